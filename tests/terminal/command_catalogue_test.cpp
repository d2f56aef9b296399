// The command catalogue: loading "CmdFormat.ini", the lookups, and the file we ship.

#include "terminal/command_catalogue.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace kt::terminal {
namespace {

// The tests load catalogue text or files, then look commands up by index, code or prefix and
// encode or decode with the formats found. Of the seven sections here five load: 80 and zz are
// dropped. Section 03 has no keys, 46 has an empty OUT and a quoted IN, and 4 is a prefix of two
// names that stand before it, so a lookup has to tell them apart.
constexpr const char* kSample = R"(; a comment
[4B]
CATEGORY=Communication
DESCRIPTION=Communication settings
OUT=xx c c c
IN=c c c x x

[03]

[46]
OUT=
IN = "ul f"

[80]
OUT=xx
[zz]
OUT=xx
[4]
DESCRIPTION=shorter name, later in the file
[7f]
CATEGORY=Last
)";

TEST(CommandCatalogue, LoadsSectionsInFileOrderWithDefaults) {
    TCommands catalogue;
    const CatalogueLoadResult result = catalogue.LoadText(kSample);
    EXPECT_TRUE(result.loaded);
    ASSERT_EQ(catalogue.Count(), 5u);
    std::vector<std::string> names;
    for (const TCMD& command : catalogue.Commands())
        names.push_back(command.name);
    // File order, not sorted order: 4 stays behind 46, and 7f keeps its lower case.
    EXPECT_EQ(names, (std::vector<std::string>{"4B", "03", "46", "4", "7f"}));

    const TCMD first = catalogue.Get(0);
    EXPECT_EQ(first.category, "Communication");
    EXPECT_EQ(first.description, "Communication settings");
    EXPECT_EQ(first.sendFormat, "xx c c c");
    EXPECT_EQ(first.replyFormat, "c c c x x");

    // Missing keys and keys without a value take their defaults.
    const TCMD bare = catalogue.Get(1);
    // The format h sends nothing, so a section without OUT can be listed but encodes to no bytes.
    EXPECT_EQ(bare.sendFormat, "h");
    EXPECT_EQ(bare.replyFormat, "h");
    EXPECT_EQ(bare.category, "");
    EXPECT_EQ(catalogue.SendFormat(0x46), "h");
    // Blanks around the equals sign and the quotes around the value are not part of the format.
    EXPECT_EQ(catalogue.ReplyFormat(0x46), "ul f");

    // Section 80 is ignored silently; [zz] is skipped with a warning, not a crash.
    EXPECT_EQ(catalogue.SendFormat(0x00), "");
    // Two sections are dropped but one warning is expected, so a warning for 80 would fail here
    // too.
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("[zz]"), std::string::npos);
    // 7f stands after both dropped sections, so this also shows that loading goes on past them.
    EXPECT_EQ(catalogue.SendFormat(0x7F), "h");
}

TEST(CommandCatalogue, MissingFileGivesAnEmptyCatalogueThatEncodesNothing) {
    TCommands catalogue;
    // Filled first, so that the zero count below proves a failed load discards the earlier
    // commands.
    catalogue.LoadText(kSample);
    const CatalogueLoadResult result = catalogue.Load("/nonexistent/CmdFormat.ini");
    EXPECT_FALSE(result.loaded);
    EXPECT_FALSE(result.warnings.empty());
    EXPECT_EQ(catalogue.Count(), 0u);
    EXPECT_EQ(catalogue.SendFormat(0x4B), "");
    // An undescribed code gives a result holding no bytes, unlike 0x80 in LookupsAndRefusals,
    // which gives no result.
    auto bytes = catalogue.EncodeRequest(0x4B, "0200 1 2 3");
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->empty());
    const std::uint8_t reply[] = {1, 2, 3};
    EXPECT_EQ(catalogue.DecodeReply(0x4B, 3, reply, false), "");
}

TEST(CommandCatalogue, AFileLargerThanAnyCatalogueIsRefusedBeforeItIsRead) {
    const std::filesystem::path path = ::kt::testing::TempPath("huge-CmdFormat.ini");
    std::string text;
    // Repeats text that loads on its own until it reaches 5 MiB, so its size is what gets it
    // refused.
    while (text.size() < 5 * 1024 * 1024)
        text += kSample;
    {
        // The inner block closes the stream, which flushes the text to the file before Load opens
        // it.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    TCommands catalogue;
    const CatalogueLoadResult result = catalogue.Load(path);
    // Removed before the checks, since a failing ASSERT returns from the test at once.
    std::filesystem::remove(path);
    EXPECT_FALSE(result.loaded);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("too large"), std::string::npos) << result.warnings[0];
    EXPECT_EQ(catalogue.Count(), 0u);
}

TEST(CommandCatalogue, LookupsAndRefusals) {
    TCommands catalogue;
    catalogue.LoadText(kSample);
    EXPECT_EQ(catalogue.FindByPrefix("4b 01")->name, "4B");
    // Section 4B comes first in the file, yet 4 is found: the typed text must cover the whole
    // section name.
    EXPECT_EQ(catalogue.FindByPrefix("4")->name, "4");
    EXPECT_EQ(catalogue.FindByPrefix("7F")->name, "7f");
    EXPECT_FALSE(catalogue.FindByPrefix("9"));
    EXPECT_FALSE(catalogue.FindByPrefix(""));

    try {
        catalogue.Get(5);
        FAIL() << "no error for an index past the end";
    } catch (const std::out_of_range& error) {
        EXPECT_EQ(std::string(error.what()).rfind("index out of range!", 0), 0u) << error.what();
        // The message names the file that called Get, here this test.
        EXPECT_NE(std::string(error.what()).find("command_catalogue_test.cpp"), std::string::npos);
    }

    EXPECT_FALSE(catalogue.EncodeRequest(0x80, "0200"));
    const std::uint8_t reply[] = {0, 0, 0, 7, 0x3F, 0x80, 0, 0};
    EXPECT_FALSE(catalogue.DecodeReply(0x80, 8, reply, false));
    // ul takes 00 00 00 07 as 7 and f takes 3F 80 00 00 as 1.0, high byte first.
    EXPECT_EQ(*catalogue.DecodeReply(0x46, 8, reply, false), "7 1.000000");
    EXPECT_EQ(*catalogue.DecodeReply(0x46, 8, reply, true), "7 1.000000 ");
}

TEST(CommandCatalogue, ShippedFileDescribesEveryControllerCommand) {
    TCommands catalogue;
    const CatalogueLoadResult result = catalogue.Load(KT_DATA_DIR "/CmdFormat.ini");
    EXPECT_TRUE(result.loaded);
    EXPECT_TRUE(result.warnings.empty());

    const std::set<int> expected = {
        0x03, 0x04, 0x05, 0x07, 0x08, 0x40, 0x46, 0x4A, 0x4B, 0x53, 0x54,             // identity
        0x35, 0x34, 0x49, 0x3D, 0x3C, 0x3B, 0x32, 0x31, 0x51, 0x26, 0x24, 0x23, 0x25, // regulation
        0x37, 0x38, 0x3E, 0x3F,                                                       // Z-meter
        0x1A, 0x1B, 0x33, 0x19, 0x1D, 0x14, 0x10, 0x11, 0x16, 0x18,                   // thermistor
        0x45, 0x44, 0x4E, 0x4D,                                                       // programs
        0x41, 0x42, 0x1E,                                                             // flash
        0x21, 0x22, 0x30,                                                             // DAC
    };
    std::set<int> found;
    for (const TCMD& command : catalogue.Commands()) {
        found.insert(std::stoi(command.name, nullptr, 16));
        EXPECT_EQ(command.sendFormat.rfind("xx", 0), 0u) << command.name;
        EXPECT_FALSE(command.category.empty()) << command.name;
        EXPECT_FALSE(command.description.empty()) << command.name;
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(found.size(), catalogue.Count()) << "a code described twice";

    // The extended address 0200 becomes the two bytes 02 00 in front of the parameters.
    EXPECT_EQ(*catalogue.EncodeRequest(0x35, "0200 1 3 300"),
              (std::vector<std::uint8_t>{0x02, 0x00, 0x01, 0x03, 0x43, 0x96, 0x00, 0x00}));
    EXPECT_EQ(*catalogue.EncodeRequest(0x1A, "0200 1 4 1.0"),
              (std::vector<std::uint8_t>{0x02, 0x00, 0x01, 0x04, 0x3F, 0x80, 0x00, 0x00}));
    // The decimal 10 fills one byte (0A) and 0x3300 is read as hexadecimal into two (33 00).
    EXPECT_EQ(*catalogue.EncodeRequest(0x40, "0200 10 0x3300"),
              (std::vector<std::uint8_t>{0x02, 0x00, 0x0A, 0x33, 0x00}));
}

} // namespace
} // namespace kt::terminal
