// The image's fields as the flash page shows them, and a dump file compared with the
// controller's image field by field.

#include "flash/image_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace kt::flash {
namespace {

using protocol::kGeneration333;
using protocol::kGeneration334;

// A sound dump of `generation` with some recognisable values.
std::string dumpWith(int generation, std::uint8_t address, float kp1) {
    // Decoding an empty byte list is the starting point, so the fields not set below read as zero;
    // the format test relies on this for edA00334 and edSerNum334.
    protocol::FlashImage image = protocol::DecodeImageBytes({}, generation);
    image.address = address;
    image.pid[0] = kp1;
    image.limits[0] = {330.0f, 250.0f, 7};
    std::vector<std::uint8_t> bytes = protocol::EncodeImageBytes(image);
    // The last byte holds the checksum. It is computed after every field is set and encoded, since
    // a later change to the bytes would leave the dump failing its own check.
    bytes.back() = protocol::ImageChecksum(bytes);
    return protocol::DumpOfImageBytes(bytes);
}

// The names keep the order of comparison.fields, so a test can compare them with an exact list.
std::vector<std::string> differing(const ImageComparison& comparison) {
    std::vector<std::string> names;
    for (const ComparedField& field : comparison.fields)
        if (field.differs) names.push_back(field.name);
    return names;
}

TEST(ImageCompareTest, FieldsCarryTheirEditNamesAndDisplayFormats) {
    const auto fields = ImageFields(
        protocol::DecodeDump(dumpWith(kGeneration334, 0x0A, 1.25f), kGeneration334).image);
    auto text = [&](const std::string& name) {
        // A name that is not among the fields gives "<missing>", which fails the expectation with
        // readable text instead of dereferencing end().
        auto found = std::find_if(fields.begin(), fields.end(),
                                  [&](const ImageField& f) { return f.name == name; });
        return found == fields.end() ? std::string("<missing>") : found->text;
    };
    EXPECT_EQ(text("edAddress334"), "0A");
    // The number of decimals depends on the field: 1.25 has four here, while the zeros of edA00334
    // and edUMax1_V334 have six and two.
    EXPECT_EQ(text("edPID1334"), "1.2500E+00");
    EXPECT_EQ(text("edT1334"), "330.00");
    EXPECT_EQ(text("edT3334"), "7");
    EXPECT_EQ(text("edA00334"), "0.000000E+00");
    EXPECT_EQ(text("edUMax1_V334"), "0.00E+00");
    EXPECT_EQ(text("edPGA7334"), "00");
    EXPECT_EQ(text("edSerNum334"), "0");

    // A generation 333 image must not offer fields it does not have: no serial number and no
    // edPGA6.
    const auto older = ImageFields(protocol::DecodeImageBytes({}, kGeneration333));
    EXPECT_TRUE(std::none_of(older.begin(), older.end(),
                             [](const ImageField& f) { return f.name.starts_with("edSerNum"); }));
    EXPECT_TRUE(std::none_of(older.begin(), older.end(),
                             [](const ImageField& f) { return f.name == "edPGA6333"; }));
}

TEST(ImageCompareTest, TheBootProgramFieldShowsTheLastSetpointForRegulatingModes) {
    for (const int generation : {kGeneration333, kGeneration334}) {
        protocol::FlashImage image = protocol::DecodeImageBytes({}, generation);
        // The program number sits above the low three bits, which hold the mode: 3 | (5 << 3) is
        // 43, and 1 | (6 << 3) is 49.
        image.boot[0].flags = 3 | (5 << 3); // PID, program 5
        image.boot[1].flags = 1 | (6 << 3); // program 6
        const LastSetpoints last{{301.5f, 280.0f}};
        const std::string suffix = std::to_string(generation);
        std::map<std::string, std::string> texts;
        for (const ImageField& field : ImageFields(image, &last))
            texts[field.name] = field.text;
        // Entry 0 is in a regulating mode, so generation 334 shows its last setpoint, 301.5, with
        // two decimals. Generation 333 shows the program number 5 even though setpoints were
        // passed.
        EXPECT_EQ(texts["edBoot2" + suffix], generation == kGeneration334 ? "301.50" : "5");
        // Mode 1 is not a regulating mode, so the second entry shows program 6 in both generations
        // and its setpoint of 280 is left out.
        EXPECT_EQ(texts["edBoot5" + suffix], "6");
    }
}

TEST(ImageCompareTest, OnlyTheChangedFieldsAndTheChecksumDiffer) {
    const std::string controller = dumpWith(kGeneration334, 1, 0.3f);
    EXPECT_TRUE(
        differing(CompareDumpWithController(controller, controller, kGeneration334)).empty());
    const ImageComparison changed =
        CompareDumpWithController(dumpWith(kGeneration334, 5, 0.5f), controller, kGeneration334);
    ASSERT_TRUE(changed.ok) << changed.error;
    // The address goes from 1 to 5 and the coefficient from 0.3 to 0.5. The checksum covers both,
    // so it differs as a third field.
    EXPECT_EQ(differing(changed),
              (std::vector<std::string>{"edAddress334", "edPID1334", "edChecksum334"}));
    EXPECT_EQ(changed.differences, 3u);
}

TEST(ImageCompareTest, AnOlderGenerationsFileIsComparedAsItWouldBeRestored) {
    const std::string file = dumpWith(kGeneration333, 1, 0.3f);
    // The expected controller image is the file itself after conversion. The comparison has to
    // convert the file in the same way, or fields that exist only in 334 would show up as
    // differences.
    const std::string controller = protocol::ConvertDumpText(file, kGeneration333, kGeneration334);
    const ImageComparison comparison = CompareDumpWithController(file, controller, kGeneration334);
    ASSERT_TRUE(comparison.ok) << comparison.error;
    EXPECT_EQ(comparison.fileGeneration, kGeneration333);
    EXPECT_TRUE(differing(comparison).empty());
}

TEST(ImageCompareTest, UnsoundFilesAreRefusedWithTheReason) {
    const std::string controller = dumpWith(kGeneration334, 1, 0.3f);
    std::string badChecksum = controller;
    // Only the last hex digit, part of the checksum, is swapped for another digit. The text keeps
    // its length and stays valid hex, so the checksum alone is the reason for refusal.
    badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
    struct Case {
        std::string file;
        const char* reason;
    };
    // The first case is 550 characters of valid hex digits, the last 552 characters of which none
    // is a hex digit. Both are refused as no dump, while the bad checksum is reported as a fault
    // of the file.
    for (const Case& c :
         {Case{"0112" + std::string(546, '0'), "no dump"}, Case{badChecksum, "the file: "},
          Case{std::string(552, 'x'), "no dump"}}) {
        const ImageComparison comparison =
            CompareDumpWithController(c.file, controller, kGeneration334);
        EXPECT_FALSE(comparison.ok);
        EXPECT_NE(comparison.error.find(c.reason), std::string::npos) << comparison.error;
    }
}

} // namespace
} // namespace kt::flash
