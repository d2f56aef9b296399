// The dump text, its checksum, the conversion between generations and the typed decoding.

#include "protocol/flash_image.h"

#include <gtest/gtest.h>

#include <bit>

namespace kt::protocol {
namespace {

// A dump whose image byte j is (j * 7 + 3) mod 256, checksum set.
std::string patternDump(int generation) {
    // Neighbouring bytes differ by 7 and values repeat after 256 bytes, so a field shifted by one
    // or two places shows up. Byte 205 is 158, for example, and byte 206 is 165.
    std::vector<std::uint8_t> image(ImageBytes(generation));
    for (std::size_t j = 0; j < image.size(); ++j)
        image[j] = std::uint8_t(j * 7 + 3);
    // The last byte of the image holds the checksum, so it is set once the other bytes are final.
    image.back() = ImageChecksum(image);
    return DumpOfImageBytes(image);
}

// Skips the four header characters and takes two hex digits for each byte: byte 205 is at
// characters 414 and 415. The dump must reach that far and hold hex digits there, or the call
// throws.
std::uint8_t byteAt(const std::string& dump, std::size_t j) {
    return std::uint8_t(std::stoi(dump.substr(4 + 2 * j, 2), nullptr, 16));
}

TEST(FlashImageTest, ABlankImageHasChecksumOne) {
    std::string dump = BlankDump(kGeneration333);
    // The header goes in because CheckDump judges it along with the length and the checksum.
    dump.replace(0, 4, kDumpHeader333);
    StoreDumpChecksum(dump, kGeneration333);
    EXPECT_EQ(dump.size(), 548u);
    // The older image has 272 bytes, so its checksum, byte 271, starts at character 4 + 2 * 271 =
    // 546.
    EXPECT_EQ(dump.substr(546), "01");
    EXPECT_TRUE(CheckDump(dump, kGeneration333).ok());
}

TEST(FlashImageTest, TheChecksumIsWrittenInUppercase) {
    std::vector<std::uint8_t> image(kImageBytes334, 0);
    image[5] = 0xA9; // checksum 1 + 0xA9 = 0xAA
    std::string dump = DumpOfImageBytes(image);
    StoreDumpChecksum(dump, kGeneration334);
    // A checksum made of two letters is needed to show the case; the last byte of the 274-byte
    // image starts at character 550.
    EXPECT_EQ(dump.substr(550), "AA");
}

// The newer layout is two bytes longer from byte 206 on, so old byte 206 moves to 208. The way
// back drops 206 and 208 and with them that old value. In the pattern, byte 206 therefore turns
// from 165 into 158, the value of byte 205, and byte 32 from 227 into 0.
TEST(FlashImageTest, ConvertingTo334AndBackRepeatsByte205IntoByte206) {
    const std::string original = patternDump(kGeneration333);
    const std::string newer = ConvertDumpText(original, kGeneration333, kGeneration334);
    ASSERT_EQ(newer.size(), kDumpLength334);
    EXPECT_EQ(newer.substr(0, 4), "0112");
    EXPECT_TRUE(CheckDump(newer, kGeneration334).ok());
    EXPECT_EQ(byteAt(newer, 32), 0);
    EXPECT_EQ(byteAt(newer, 206), byteAt(original, 205));
    EXPECT_EQ(byteAt(newer, 207), byteAt(original, 205));
    // Stops before the last byte, since the checksum is computed anew for the converted image and
    // need not match.
    for (std::size_t j = 208; j < kImageBytes334 - 1; ++j)
        ASSERT_EQ(byteAt(newer, j), byteAt(original, j - 2)) << j;

    const std::string back = ConvertDumpText(newer, kGeneration334, kGeneration333);
    ASSERT_EQ(back.size(), kDumpLength333);
    EXPECT_TRUE(CheckDump(back, kGeneration333).ok());
    std::size_t differences = 0;
    for (std::size_t j = 0; j + 1 < kImageBytes333; ++j) {
        if (byteAt(back, j) == byteAt(original, j)) continue;
        ++differences;
        EXPECT_TRUE(j == 206 || j == 32) << j; // byte 32 was cleared on the way
    }
    EXPECT_EQ(byteAt(back, 206), byteAt(original, 205));
    // Together with the check in the loop this proves that bytes 32 and 206 both changed and that
    // no other data byte did.
    EXPECT_EQ(differences, 2u);
}

TEST(FlashImageTest, Converting334To333DropsBytes206And208) {
    const std::string newer = patternDump(kGeneration334);
    const std::string older = ConvertDumpText(newer, kGeneration334, kGeneration333);
    EXPECT_EQ(older.substr(0, 4), "0110");
    for (std::size_t j = 0; j < 206; ++j)
        ASSERT_EQ(byteAt(older, j), byteAt(newer, j)) << j;
    // The first byte after the unchanged part comes from 207, because 206 is left out. From 207
    // on, the source is two bytes further.
    EXPECT_EQ(byteAt(older, 206), byteAt(newer, 207));
    for (std::size_t j = 207; j < kImageBytes333 - 1; ++j)
        ASSERT_EQ(byteAt(older, j), byteAt(newer, j + 2)) << j;
    // The dropped bytes change the sum, so a checksum copied from the newer dump would not do.
    EXPECT_TRUE(CheckDump(older, kGeneration333).ok());
}

// Stores a float as the image holds it, highest byte first: 1.0 is 0x3F800000 and becomes 3F 80 00
// 00.
void putFloat(std::vector<std::uint8_t>& image, std::size_t at, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        image[at + i] = std::uint8_t(bits >> (24 - 8 * i));
}

// Writes known values at fixed byte offsets, decodes them and encodes the result again. Offsets up
// to 205 are shared; the gain block there takes 5 bytes in the older layout and 7 in the newer, so
// what follows lies two bytes further on. Most groups are tested on one element, often not the
// first, so that a wrong element size also shows.
TEST(FlashImageTest, DecodesEveryFieldAtItsOffsetInBothGenerations) {
    struct Case {
        int generation;
        std::size_t pga, thermistor1, thermistor2, wake, tReg, digital;
    };
    for (const Case& c : {Case{kGeneration333, 205, 210, 235, 260, 261, 269},
                          Case{kGeneration334, 205, 212, 237, 262, 263, 271}}) {
        std::vector<std::uint8_t> bytes(ImageBytes(c.generation), 0);
        bytes[0] = 0x11;
        bytes[1] = 'K';
        bytes[2] = 'T';
        // In the older layout these bytes still belong to the 32-byte info text, so they are set
        // for the newer one alone. There 0x04D2 is the serial number 1234, and byte 32 packs a
        // flag in bit 0, the boot screen 3 from bit 1 and the unit 1 in bit 4.
        if (c.generation == kGeneration334) {
            bytes[18] = 0x04;
            bytes[19] = 0xD2;
            bytes[32] = 0x01 | (3 << 1) | (1 << 4);
        }
        putFloat(bytes, 33, 32768.0f);
        putFloat(bytes, 37, 2730.5f);
        putFloat(bytes, 49, 1.25f);
        bytes[77] = 0x0A;
        bytes[84] = 0x12, bytes[85] = 0x34, bytes[86] = 0x56;
        bytes[105] = 0x7F, bytes[106] = 0x01;
        putFloat(bytes, 113, 12.0f);
        putFloat(bytes, 125, 0.5f); // kd of channel 1
        putFloat(bytes, 165, 7.0f); // the last Z-meter value
        // Packs mode 1 in the low bits and program 5 from bit 3, giving 0x29. The time after it is
        // 0x012C = 300.
        bytes[169] = 0x01 | (5 << 3);
        bytes[170] = 0x01, bytes[171] = 0x2C;
        putFloat(bytes, 175, 350.0f);
        putFloat(bytes, 179, 250.0f);
        bytes[183] = 9;
        // A limits record takes 9 bytes: two floats and a time byte. The second one starts at 175
        // + 9 = 184, and its minimum follows 4 bytes later.
        putFloat(bytes, 188, 240.0f); // min of channel 2
        bytes[196] = 6;
        putFloat(bytes, 201, 0.75f);
        bytes[c.pga] = 0x03;
        bytes[c.thermistor1] = 0x05 | 0x10;
        putFloat(bytes, c.thermistor1 + 1, 34.5f);
        // Skips the thermistor's flag byte and five floats of 4 bytes each, which leads to
        // coefficient 5.
        putFloat(bytes, c.thermistor2 + 1 + 20, -3.5e-15f);
        // Adds up to 0x33: interface in bit 0, mode in bit 1, baud code 4 from bit 2 and the
        // digital output in bit 5.
        bytes[c.wake] = 0x01 | 0x02 | (4 << 2) | 0x20;
        putFloat(bytes, c.tReg + 4, 2.5f);
        bytes[c.digital + 1] = 9;
        // Comes after the last field is written, because the sum covers them.
        bytes.back() = ImageChecksum(bytes);

        const FlashImage image = DecodeImageBytes(bytes, c.generation);
        SCOPED_TRACE(c.generation);
        EXPECT_EQ(image.address, 0x11);
        EXPECT_EQ(image.InfoText(), "KT");
        EXPECT_EQ(image.info.size(), c.generation == kGeneration333 ? 32u : 17u);
        if (c.generation == kGeneration334) {
            EXPECT_EQ(image.serialNumber, 1234);
            EXPECT_TRUE(image.fastMeasurements());
            EXPECT_EQ(image.bootScreen(), 3);
            EXPECT_EQ(image.temperatureUnit(), 1);
        }
        // The floats are compared exactly, as decoding has to keep their bits.
        EXPECT_EQ(image.dac[0], 32768.0f);
        EXPECT_EQ(image.dac[1], 2730.5f);
        EXPECT_EQ(image.adc[0], 1.25f);
        EXPECT_EQ(image.adcFilters[0], 0x0A);
        EXPECT_EQ(image.registerOffsets[0], (std::array<std::uint8_t, 3>{0x12, 0x34, 0x56}));
        EXPECT_EQ(image.outputLimitCodes[0], 0x7F01);
        EXPECT_EQ(image.outputLimits[1], 12.0f);
        EXPECT_EQ(image.pid[2], 0.5f);
        EXPECT_EQ(image.zmeter[6], 7.0f);
        EXPECT_EQ(image.boot[0].mode(), 1);
        EXPECT_EQ(image.boot[0].program(), 5);
        EXPECT_EQ(image.boot[0].time, 300);
        EXPECT_EQ(image.limits[0].max, 350.0f);
        EXPECT_EQ(image.limits[0].min, 250.0f);
        EXPECT_EQ(image.limits[0].time, 9);
        EXPECT_EQ(image.limits[1].min, 240.0f);
        EXPECT_EQ(image.criterionCounts[3], 6);
        EXPECT_EQ(image.criterionBands[1], 0.75f);
        EXPECT_EQ(image.pga.size(), c.generation == kGeneration333 ? 5u : 7u);
        EXPECT_EQ(image.pga[0], 0x03);
        EXPECT_EQ(image.thermistors[0].degree(), 5);
        EXPECT_TRUE(image.thermistors[0].current());
        EXPECT_EQ(image.thermistors[0].coefficients[0], 34.5f);
        EXPECT_EQ(image.thermistors[1].coefficients[5], -3.5e-15f);
        EXPECT_EQ(image.wakeInterface(), 1);
        EXPECT_EQ(image.wakeMode(), 1);
        EXPECT_EQ(image.wakeBaudCode(), 4);
        EXPECT_TRUE(image.digitalOutput());
        EXPECT_EQ(image.tRegulationVoltage[1], 2.5f);
        EXPECT_EQ(image.digitalPrograms[1], 9);
        EXPECT_EQ(image.checksum, bytes.back());
        // Encoding must give back every byte, including those left at zero, so a field that is
        // decoded but not written out again would be caught if it was set above.
        EXPECT_EQ(EncodeImageBytes(image), bytes);
    }
}

TEST(FlashImageTest, ADamagedDumpIsReportedAndDecodesWithZeros) {
    const std::string good = patternDump(kGeneration334);
    struct Case {
        std::string dump;
        const char* problem;
    };
    std::string badChecksum = good;
    // Picks a digit that is sure to differ from the present one, whatever the checksum is.
    badChecksum[551] = badChecksum[551] == '0' ? '1' : '0';
    std::string notHex = good;
    notHex[100] = 'G';
    const Case cases[] = {
        {good.substr(0, 300) + std::string(252, '\0'), "the dump holds characters"},
        {good.substr(0, 500), "the dump is short"},
        {badChecksum, "the dump's checksum is wrong"},
        {notHex, "the dump holds characters"},
        {"0110" + good.substr(4), "the dump's header is wrong"},
    };
    // The first case is padded with zero characters to the full 552, so it is reported for its
    // characters and not for its length. The last carries the header of the older generation.
    for (const Case& c : cases) {
        const DecodedDump decoded = DecodeDump(c.dump, kGeneration334);
        EXPECT_FALSE(decoded.check.ok());
        EXPECT_EQ(decoded.check.Describe().rfind(c.problem, 0), 0u) << decoded.check.Describe();
    }
    // 300 characters hold the header and 148 whole bytes. The address in byte 0 survives, while
    // the checksum in byte 273 is missing and reads as zero.
    const DecodedDump shortDump = DecodeDump(good.substr(0, 300), kGeneration334);
    EXPECT_EQ(shortDump.image.checksum, 0);
    EXPECT_EQ(shortDump.image.address, byteAt(good, 0));
    EXPECT_TRUE(CheckDump(good, kGeneration334).ok());
}

TEST(FlashImageTest, OnlyTheTwoDumpShapesAreFiles) {
    const std::string newer = patternDump(kGeneration334);
    const std::string older = patternDump(kGeneration333);
    EXPECT_EQ(GenerationOfDumpFile(newer), kGeneration334);
    EXPECT_EQ(GenerationOfDumpFile(older), kGeneration333);
    // Cut and padded to 550 characters, which lies between the two valid lengths of 548 and 552.
    EXPECT_FALSE(GenerationOfDumpFile(older.substr(0, 546) + "0000"));
    // Header and length are each valid but belong to different generations, so both have to agree.
    EXPECT_FALSE(GenerationOfDumpFile("0112" + older.substr(4)));
    EXPECT_FALSE(GenerationOfDumpFile(""));
}

} // namespace
} // namespace kt::protocol
