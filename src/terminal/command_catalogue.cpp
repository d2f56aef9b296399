/*
 * Loads the command catalogue from an INI text and uses its formats to turn typed text into
 * request bytes and reply bytes into text. LoadText fills two things at once: the list of records
 * in file order, which serves lookups by index or name, and two tables of formats indexed by
 * command code, which serve encoding and decoding. Each load starts from an empty catalogue, so
 * nothing of an earlier file survives. The conversion itself is done by EncodeWithFormat and
 * DecodeWithFormat; the methods here add the check of the code's range and the log entry.
 */
#include "terminal/command_catalogue.h"

#include "common/atomic_file.h"
#include "common/ini_file.h"
#include "diagnostics/logger.h"
#include "terminal/command_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace kt::terminal {

namespace {

// The section name as a hexadecimal command code; nothing when it is no such number.
// Numbers too large for any type come back as a code above 7F.
std::optional<unsigned long> sectionCode(const std::string& name) {
    unsigned long value = 0;
    // from_chars takes no prefix, sign or blank, and the whole name must be consumed: "4B" gives
    // 75, while "0x4B" stops after the 0 and is rejected, as is an empty name.
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value, 16);
    // The result is one above the highest code, 128, so LoadText drops such a section through its
    // range check, without a warning.
    if (ec == std::errc::result_out_of_range && end == name.data() + name.size())
        return kHighestCommandCode + 1ul;
    if (ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return value;
}

std::string limited(std::string text, const std::string& where,
                    std::vector<std::string>& warnings) {
    // A format of exactly 511 characters passes unchanged; a longer one is cut and the section is
    // still used.
    if (text.size() > kMaxFormatLength) {
        text.resize(kMaxFormatLength);
        warnings.push_back(where + " cut to " + std::to_string(kMaxFormatLength) + " characters");
    }
    return text;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    // This check must come first, because std::equal reads as many characters from text as prefix
    // has.
    if (prefix.size() > text.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char pair[4];
    for (std::uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

} // namespace

CatalogueLoadResult TCommands::Load(const std::filesystem::path& path) {
    // The shipped catalogue is a few kilobytes; even one describing every possible command
    // code at length stays far below this.
    constexpr std::uintmax_t kCatalogueLimitBytes = 4 * 1024 * 1024;
    std::string text, error;
    // A failed read also clears what an earlier load left, so stale formats are not used with a
    // file that could not be read.
    if (!common::ReadWholeFile(path, text, error, kCatalogueLimitBytes)) {
        *this = TCommands{};
        return CatalogueLoadResult{false, {error}};
    }
    return LoadText(text);
}

CatalogueLoadResult TCommands::LoadText(std::string_view text) {
    *this = TCommands{};
    CatalogueLoadResult result;
    common::IniFile ini;
    ini.Parse(text);
    for (const std::string& section : ini.Sections()) {
        const auto code = sectionCode(section);
        if (!code) {
            result.warnings.push_back("section [" + section +
                                      "] skipped: its name is no hexadecimal command code");
            continue;
        }
        // Keeps the table indexes below within their 128 entries.
        if (*code > kHighestCommandCode) continue;
        TCMD command;
        command.name = section;
        command.category = ini.ReadString(section, "CATEGORY", "");
        command.description = ini.ReadString(section, "DESCRIPTION", "");
        // The default "h" is no conversion letter, so a command without OUT is encoded to a
        // request without data bytes.
        command.replyFormat =
            limited(ini.ReadString(section, "IN", "h"), "[" + section + "] IN", result.warnings);
        command.sendFormat =
            limited(ini.ReadString(section, "OUT", "h"), "[" + section + "] OUT", result.warnings);
        // Names such as 4B and 04B give the same code: both records stay in the list, but the
        // later section's formats replace the earlier ones here.
        replyFormats_[*code] = command.replyFormat;
        sendFormats_[*code] = command.sendFormat;
        Add(command);
    }
    result.loaded = !commands_.empty();
    return result;
}

TCMD TCommands::Get(std::size_t index, const char* file, int line) const {
    if (index >= commands_.size())
        throw std::out_of_range("index out of range! " + std::string(file) + ":" +
                                std::to_string(line));
    return commands_[index];
}

// Compares names as text and in file order, so a record named 4 that stands before 4B is the one
// found for "4b 01".
std::optional<TCMD> TCommands::FindByPrefix(std::string_view text) const {
    for (const TCMD& command : commands_)
        if (startsWithIgnoringCase(text, command.name)) return command;
    return std::nullopt;
}

const std::string& TCommands::SendFormat(std::uint8_t code) const {
    // Static, so the returned reference stays valid after the call.
    static const std::string kNone;
    return code <= kHighestCommandCode ? sendFormats_[code] : kNone;
}

const std::string& TCommands::ReplyFormat(std::uint8_t code) const {
    static const std::string kNone;
    return code <= kHighestCommandCode ? replyFormats_[code] : kNone;
}

std::optional<std::vector<std::uint8_t>>
TCommands::EncodeRequest(std::uint8_t code, std::string_view text, std::string* error) const {
    if (code > kHighestCommandCode) {
        if (error) *error = "command codes go up to 7F";
        return std::nullopt;
    }
    EncodeResult encoded = EncodeWithFormat(sendFormats_[code], text);
    if (!encoded.ok()) {
        // The caller may pass no error string, so each message is stored behind a null check.
        if (error) *error = encoded.error;
        return std::nullopt;
    }
    char head[48];
    std::snprintf(head, sizeof head, "encoded %zu bytes for command %02X: ", encoded.bytes.size(),
                  code);
    diagnostics::Log(diagnostics::LogLevel::Debug, head + hexBytes(encoded.bytes));
    // The bytes are a member of a local object, which is not moved implicitly on return; without
    // std::move they would be copied.
    return std::move(encoded.bytes);
}

std::optional<std::string> TCommands::DecodeReply(std::uint8_t code, std::size_t length,
                                                  const std::uint8_t* bytes,
                                                  bool fixedFormat) const {
    if (code > kHighestCommandCode) return std::nullopt;
    // The fixed format replaces the table entry whatever the code is. It consumes 22 bytes: 4 for
    // ul, 16 for four floats and 2 for the two x. DecodeWithFormat takes the pointer before the
    // length, the reverse of this method.
    return DecodeWithFormat(fixedFormat ? kFixedTelemetryReplyFormat : replyFormats_[code], bytes,
                            length);
}

} // namespace kt::terminal
