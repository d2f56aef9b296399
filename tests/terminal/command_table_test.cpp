// The command table the program talks by, held against the catalogue it ships: per command
// code, the request and reply sizes that "CmdFormat.ini" implies must be the table's.

#include "protocol/command_table.h"
#include "terminal/command_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kt::terminal {
namespace {

using protocol::CommandLayout;
using protocol::kCommandTable;
using protocol::LayoutBytes;
using Size = std::optional<std::size_t>;

// The bytes a catalogue format covers; nothing when it takes text of any length.
Size FormatBytes(std::string_view format) {
    std::size_t bytes = 0;
    std::size_t count = 0; // digits written before an x
    for (const char item : format) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(item)));
        if (std::isdigit(static_cast<unsigned char>(c))) {
            count = count * 10 + std::size_t(c - '0');
            continue;
        }
        if (c == 'c') bytes += 1;
        if (c == 'd' || c == 'i') bytes += 2;
        if (c == 'l' || c == 'e' || c == 'f') bytes += 4;
        if (c == 'x') bytes += count ? count : 1;
        if (c == 's') return std::nullopt;
        count = 0;
    }
    return bytes;
}

Size Less(Size size, std::size_t bytes) {
    return size ? Size(*size - bytes) : std::nullopt;
}

// The catalogue's send formats start with the extended address (xx) and its reply formats
// end with the status word (x x); the table describes neither.
constexpr std::size_t kAddressBytes = 2;
constexpr std::size_t kStatusBytes = 2;

TEST(CommandTable, AgreesWithTheShippedCatalogue) {
    TCommands catalogue;
    ASSERT_TRUE(catalogue.Load(KT_DATA_DIR "/CmdFormat.ini").loaded);

    // Codes the catalogue describes that are no exchange: each announces a raw transfer of
    // the flash dump or the table block, and no reply frame follows.
    const std::set<int> notInTable = {protocol::kReadDumpCode, protocol::kWriteDumpCode,
                                      protocol::kReadTableBlockCode};
    // The catalogue prints up to 64 bytes after the telemetry counter, the most any mask
    // asks for; the table leaves the fields to the mask in force.
    const std::set<int> replyByMask = {0x46};

    std::map<int, std::vector<const CommandLayout*>> rowsByCode;
    for (const CommandLayout& row : kCommandTable)
        rowsByCode[row.code].push_back(&row);

    std::set<int> described;
    for (const TCMD& command : catalogue.Commands()) {
        const int code = std::stoi(command.name, nullptr, 16);
        described.insert(code);
        if (notInTable.count(code)) {
            EXPECT_FALSE(rowsByCode.count(code)) << command.name;
            continue;
        }
        ASSERT_TRUE(rowsByCode.count(code)) << command.name << " is missing from the table";
        const std::vector<const CommandLayout*>& rows = rowsByCode[code];

        // The catalogue writes the longest request; the shorter ones (the reads of a
        // read-and-write code) leave its trailing items out.
        const Size request = Less(FormatBytes(command.sendFormat), kAddressBytes);
        std::size_t longest = 0;
        for (const CommandLayout* row : rows) {
            const Size bytes = LayoutBytes(row->request);
            ASSERT_TRUE(bytes) << row->name;
            EXPECT_LE(*bytes, request.value_or(0)) << row->name;
            longest = std::max(longest, *bytes);
        }
        EXPECT_EQ(Size(longest), request) << command.name << " request";

        if (replyByMask.count(code)) continue;
        // Every variant that answers with fields answers with the catalogue's.
        const Size reply = Less(FormatBytes(command.replyFormat), kStatusBytes);
        bool answers = false;
        for (const CommandLayout* row : rows) {
            if (row->reply.empty()) continue;
            answers = true;
            EXPECT_EQ(LayoutBytes(row->reply), reply) << row->name << " reply";
        }
        if (!answers) {
            EXPECT_EQ(reply, Size(0)) << command.name << " reply";
        }
    }

    for (const auto& [code, rows] : rowsByCode)
        EXPECT_TRUE(described.count(code)) << rows.front()->name << " is not in the catalogue";
}

} // namespace
} // namespace kt::terminal
