#pragma once
// The controller's parameter image and its dump text.
//
// Two firmware generations keep differently sized images:
//
//   generation  firmware   image      dump text    header
//   333         <= 333     272 bytes  548 chars    "0110"
//   334         >= 334     274 bytes  552 chars    "0112"
//
// Dump text: the image size as four hexadecimal digits, then every image byte as two
// hexadecimal digits. The image's last byte is its checksum: 1 + the sum of all the bytes
// before it, modulo 256. Multi-byte values in the image are big-endian.
//
// Image layout (byte offsets; where the generations differ, 333 / 334):
//
//   0          address                    the controller's network address
//   1-32/1-17  info                       identification text, zero-padded
//   -/18-19    serial number              uint16
//   -/20-31    reserved                   12 bytes
//   -/32       options                    bit 0 fast measurements, bits 1-3 boot screen,
//                                         bits 4-5 temperature unit
//   33-48      DAC coefficients           4 float: a1, b1, a2, b2
//   49-76      ADC coefficients           7 float
//   77-83      ADC filters                7 bytes
//   84-104     register offsets           7 x 3 bytes
//   105-108    output limit codes         2 x uint16 (channel 1, 2)
//   109-116    output limits              2 float [V]
//   117-140    PID coefficients           6 float: kp1 ki1 kd1 kp2 ki2 kd2
//   141-168    Z-meter                    7 float: current, then R, Z, tau per channel
//   169,172    boot flags                 per channel: bits 0-2 mode, bits 3-6 program
//   170,173    boot time                  per channel: uint16 [s]
//   175-183    temperature limits ch 1    float max, float min [K], byte time [s]
//   184-192    temperature limits ch 2
//   193-196    criterion counts           on 1, off 1, on 2, off 2
//   197-204    criterion bands            2 float [K]
//   205-209/205-211  PGA                  5 / 7 bytes
//   210/212    thermistor 1 flags         bits 0-2 degree (function), bit 4 current
//   211-234/213-236  thermistor 1         6 float coefficients
//   235/237    thermistor 2 flags
//   236-259/238-261  thermistor 2         6 float coefficients
//   260/262    WAKE flags                 bit 0 interface, bit 1 WAKE mode, bits 2-4 baud
//                                         code, bit 5 digital output
//   261-268/263-270  T-regulation voltage 2 float [V]
//   269-270/271-272  digital programs     2 bytes
//   271/273    checksum

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt::protocol {

constexpr int kGeneration333 = 333;
constexpr int kGeneration334 = 334;
constexpr std::size_t kImageBytes333 = 272;
constexpr std::size_t kImageBytes334 = 274;
constexpr std::size_t kDumpLength333 = 548;
constexpr std::size_t kDumpLength334 = 552;
constexpr std::size_t kDumpHeaderLength = 4;
constexpr std::string_view kDumpHeader333 = "0110";
constexpr std::string_view kDumpHeader334 = "0112";
constexpr std::size_t kTableBlockBytes = 512;
constexpr std::size_t kTableLines = 32;
constexpr std::size_t kTableLineLength = 16;

// 333 for firmware 333 and below, 334 from 334 on.
constexpr int GenerationOfFirmware(unsigned firmwareVersion) {
    return firmwareVersion <= 333 ? kGeneration333 : kGeneration334;
}
constexpr bool IsGeneration(int generation) {
    return generation == kGeneration333 || generation == kGeneration334;
}
constexpr std::size_t ImageBytes(int generation) {
    return generation == kGeneration333 ? kImageBytes333 : kImageBytes334;
}
constexpr std::size_t DumpLength(int generation) {
    return generation == kGeneration333 ? kDumpLength333 : kDumpLength334;
}
constexpr std::string_view DumpHeader(int generation) {
    return generation == kGeneration333 ? kDumpHeader333 : kDumpHeader334;
}

// A dump of `generation` made of "0" characters only: what the buffers hold before a read.
std::string BlankDump(int generation);

// The image bytes of a dump text, two hexadecimal digits each after the header; a pair
// that is no hexadecimal number or lies past the text's end gives 0 and is counted.
struct DumpBytes {
    std::vector<std::uint8_t> bytes;
    std::size_t badPairs = 0;
};
DumpBytes ImageBytesOfDump(std::string_view dump, int generation);

// The text of `image` (header included, checksum as it stands in the image).
std::string DumpOfImageBytes(const std::vector<std::uint8_t>& image);

// 1 + the sum of all bytes but the last, modulo 256.
std::uint8_t ImageChecksum(const std::vector<std::uint8_t>& image);
// Recomputes the checksum of a dump text over its image bytes and writes it, in uppercase,
// as the text's last two characters.
void StoreDumpChecksum(std::string& dump, int generation);

// Whether `dump` is a complete dump of `generation`: the right length and header, only
// hexadecimal digits, and a matching checksum.
struct DumpCheck {
    bool lengthOk = false;
    bool headerOk = false;
    bool digitsOk = false;
    bool checksumOk = false;
    bool ok() const { return lengthOk && headerOk && digitsOk && checksumOk; }
    std::string Describe() const; // "" when ok
};
DumpCheck CheckDump(std::string_view dump, int generation);

// Whether two dump texts say the same: character by character, with hexadecimal digits
// compared without regard to case, as CheckDump takes either.
bool SameDumpText(std::string_view a, std::string_view b);

// The generation of a dump file's text: "0110" with 548 characters or "0112" with 552.
std::optional<int> GenerationOfDumpFile(std::string_view text);

// The dump of the other generation (see the layout): 334 to 333 drops image bytes 206 and
// 208 and moves the rest down; 333 to 334 repeats byte 205 into 206 and 207, moves the rest
// up by two and clears the options byte 32. The checksum is recomputed either way.
std::string ConvertDumpText(std::string_view source, int from, int to);

// The parameter image as typed fields. Bit-field bytes are kept whole, with their parts
// as accessors, so that encoding a decoded image gives back the same bytes.
struct FlashImage {
    struct Boot {
        std::uint8_t flags = 0;
        std::uint16_t time = 0; // [s]
        std::uint8_t mode() const { return flags & 0x07; }
        std::uint8_t program() const { return (flags >> 3) & 0x0F; }
    };
    struct TemperatureLimit {
        float max = 0;         // [K]
        float min = 0;         // [K]
        std::uint8_t time = 0; // [s]
    };
    struct Thermistor {
        std::uint8_t flags = 0;
        std::array<float, 6> coefficients{};
        std::uint8_t degree() const { return flags & 0x07; }
        bool current() const { return (flags & 0x10) != 0; }
    };

    int generation = kGeneration334;
    std::uint8_t address = 0;
    std::vector<std::uint8_t> info;          // 32 or 17 bytes
    std::uint16_t serialNumber = 0;          // generation 334
    std::array<std::uint8_t, 12> reserved{}; // generation 334
    std::uint8_t options = 0;                // generation 334
    std::array<float, 4> dac{};              // a1, b1, a2, b2
    std::array<float, 7> adc{};
    std::array<std::uint8_t, 7> adcFilters{};
    std::array<std::array<std::uint8_t, 3>, 7> registerOffsets{};
    std::array<std::uint16_t, 2> outputLimitCodes{};
    std::array<float, 2> outputLimits{}; // [V]
    std::array<float, 6> pid{};          // kp, ki, kd of channel 1, then of channel 2
    std::array<float, 7> zmeter{};       // current, then R, Z, tau per channel
    std::array<Boot, 2> boot{};
    std::array<TemperatureLimit, 2> limits{};
    std::array<std::uint8_t, 4> criterionCounts{}; // on 1, off 1, on 2, off 2
    std::array<float, 2> criterionBands{};         // [K]
    std::vector<std::uint8_t> pga;                 // 5 or 7 bytes
    std::array<Thermistor, 2> thermistors{};
    std::uint8_t wake = 0;
    std::array<float, 2> tRegulationVoltage{}; // [V]
    std::array<std::uint8_t, 2> digitalPrograms{};
    std::uint8_t checksum = 0;

    // The info text up to its first zero byte.
    std::string InfoText() const;
    bool fastMeasurements() const { return options & 0x01; }
    std::uint8_t bootScreen() const { return (options >> 1) & 0x07; }
    std::uint8_t temperatureUnit() const { return (options >> 4) & 0x03; }
    std::uint8_t wakeInterface() const { return wake & 0x01; }
    std::uint8_t wakeMode() const { return (wake >> 1) & 0x01; }
    std::uint8_t wakeBaudCode() const { return (wake >> 2) & 0x07; }
    bool digitalOutput() const { return (wake & 0x20) != 0; }
};

// Decodes image bytes of `generation` (short input reads as zeros).
FlashImage DecodeImageBytes(const std::vector<std::uint8_t>& image, int generation);
// The image bytes of `image`; the checksum byte is the record's, not recomputed.
std::vector<std::uint8_t> EncodeImageBytes(const FlashImage& image);

// A decoded dump and what was wrong with its text.
struct DecodedDump {
    FlashImage image;
    DumpCheck check;
};
DecodedDump DecodeDump(std::string_view dump, int generation);

} // namespace kt::protocol
