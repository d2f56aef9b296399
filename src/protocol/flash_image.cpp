/*
 * Converts the controller's parameter image between dump text, raw bytes and typed fields, and
 * checks dump texts or carries them over to the other generation. Text becomes bytes first, then a
 * single walk over the layout moves them into or out of the record, with a reader or a writer
 * deciding the direction. Image byte j sits at text position 4 + 2j, which the fixed positions in
 * the conversion rest on. Decoding goes ahead on damaged text too, with the findings reported
 * beside the result.
 */
#include "protocol/flash_image.h"

#include "common/hex_text.h"
#include "protocol/byte_codec.h"

#include <algorithm>

namespace kt::protocol {
namespace {

void putHexByte(std::string& text, std::size_t at, std::uint8_t value) {
    // The second call passes the whole value, so this relies on HexDigit using the low four bits
    // alone.
    text[at] = common::HexDigit(value >> 4);
    text[at + 1] = common::HexDigit(value);
}

// The image layout, written once: decoding and encoding walk the same sequence of fields.
template <typename Io> void walkImage(Io& io, FlashImage& image) {
    // The order of the calls below is the layout itself. Up to the DAC both generations take 33
    // bytes: 1 + 32, or 1 + 17 + 2 + 12 + 1.
    const bool newer = image.generation == kGeneration334;
    io.u8(image.address);
    io.bytes(image.info, newer ? 17 : 32);
    if (newer) {
        io.u16(image.serialNumber);
        for (std::uint8_t& byte : image.reserved)
            io.u8(byte);
        io.u8(image.options);
    }
    for (float& value : image.dac)
        io.f32(value);
    for (float& value : image.adc)
        io.f32(value);
    for (std::uint8_t& byte : image.adcFilters)
        io.u8(byte);
    for (auto& group : image.registerOffsets)
        for (std::uint8_t& byte : group)
            io.u8(byte);
    for (std::uint16_t& code : image.outputLimitCodes)
        io.u16(code);
    for (float& value : image.outputLimits)
        io.f32(value);
    for (float& value : image.pid)
        io.f32(value);
    for (float& value : image.zmeter)
        io.f32(value);
    for (FlashImage::Boot& boot : image.boot) {
        io.u8(boot.flags);
        io.u16(boot.time);
    }
    for (FlashImage::TemperatureLimit& limit : image.limits) {
        io.f32(limit.max);
        io.f32(limit.min);
        io.u8(limit.time);
    }
    for (std::uint8_t& count : image.criterionCounts)
        io.u8(count);
    for (float& band : image.criterionBands)
        io.f32(band);
    // The two extra bytes here shift all later fields and make the image 274 bytes instead of 272.
    io.bytes(image.pga, newer ? 7 : 5);
    for (FlashImage::Thermistor& thermistor : image.thermistors) {
        io.u8(thermistor.flags);
        for (float& value : thermistor.coefficients)
            io.f32(value);
    }
    io.u8(image.wake);
    for (float& value : image.tRegulationVoltage)
        io.f32(value);
    for (std::uint8_t& program : image.digitalPrograms)
        io.u8(program);
    io.u8(image.checksum);
}

struct ImageReader {
    ByteReader reader;
    void u8(std::uint8_t& v) { v = reader.get8(); }
    void u16(std::uint16_t& v) { v = reader.get16(); }
    void f32(float& v) { v = reader.getFloat(); }
    void bytes(std::vector<std::uint8_t>& v, std::size_t n) {
        v.assign(n, 0);
        reader.getRaw(v.data(), n);
    }
};

struct ImageWriter {
    std::vector<std::uint8_t> out;
    void u8(std::uint8_t& v) { out.push_back(v); }
    void u16(std::uint16_t& v) {
        out.push_back(std::uint8_t(v >> 8));
        out.push_back(std::uint8_t(v));
    }
    void f32(float& v) {
        // Shifting the bit pattern gives big-endian bytes on any host: 1.0 is 0x3F800000 and goes
        // out as 3F 80 00 00.
        const auto bits = std::bit_cast<std::uint32_t>(v);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(std::uint8_t(bits >> shift));
    }
    void bytes(std::vector<std::uint8_t>& v, std::size_t n) {
        // A vector shorter than its field is filled up with zeros and a longer one cut, so the
        // fields after it keep their offsets.
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(i < v.size() ? v[i] : 0);
    }
};

} // namespace

std::string BlankDump(int generation) {
    return std::string(DumpLength(generation), '0');
}

DumpBytes ImageBytesOfDump(std::string_view dump, int generation) {
    DumpBytes result;
    const std::size_t count = ImageBytes(generation);
    result.bytes.assign(count, 0);
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t at = kDumpHeaderLength + 2 * j;
        // Both characters must lie inside the text; a lone last digit makes a bad pair, not half a
        // byte.
        const int high = at + 1 < dump.size() ? common::HexDigitValue(dump[at]) : -1;
        const int low = at + 1 < dump.size() ? common::HexDigitValue(dump[at + 1]) : -1;
        if (high < 0 || low < 0) {
            ++result.badPairs;
            continue;
        }
        result.bytes[j] = std::uint8_t(high * 16 + low);
    }
    return result;
}

std::string DumpOfImageBytes(const std::vector<std::uint8_t>& image) {
    std::string text(kDumpHeaderLength + 2 * image.size(), '0');
    const std::size_t size = image.size();
    // Writes the size from its highest digit down: 272 is 0x0110, so the shifts by 12, 8, 4 and 0
    // give "0110".
    for (std::size_t i = 0; i < kDumpHeaderLength; ++i)
        text[i] = common::HexDigit(unsigned(size >> (4 * (kDumpHeaderLength - 1 - i))));
    for (std::size_t j = 0; j < size; ++j)
        putHexByte(text, kDumpHeaderLength + 2 * j, image[j]);
    return text;
}

std::uint8_t ImageChecksum(const std::vector<std::uint8_t>& image) {
    unsigned sum = 1;
    // Written as j + 1 < size so that an empty image doesn't wrap around; it gives 1. For bytes
    // 0x10, 0xFF and a last one, 1 + 16 + 255 = 272 leaves 0x10.
    for (std::size_t j = 0; j + 1 < image.size(); ++j)
        sum += image[j];
    return std::uint8_t(sum);
}

void StoreDumpChecksum(std::string& dump, int generation) {
    const std::size_t length = DumpLength(generation);
    if (dump.size() < length) dump.resize(length, '0');
    const DumpBytes image = ImageBytesOfDump(dump, generation);
    // The old checksum pair may hold anything, as ImageChecksum leaves the last byte out of the
    // sum.
    putHexByte(dump, length - 2, ImageChecksum(image.bytes));
}

DumpCheck CheckDump(std::string_view dump, int generation) {
    DumpCheck check;
    check.lengthOk = dump.size() == DumpLength(generation);
    check.headerOk = dump.substr(0, kDumpHeaderLength) == DumpHeader(generation);
    check.digitsOk =
        std::all_of(dump.begin(), dump.end(), [](char c) { return common::HexDigitValue(c) >= 0; });
    const DumpBytes image = ImageBytesOfDump(dump, generation);
    // Bad pairs read as 0 and could still add up to a matching sum, so they have to be ruled out
    // separately.
    check.checksumOk =
        check.lengthOk && image.badPairs == 0 && image.bytes.back() == ImageChecksum(image.bytes);
    return check;
}

std::string DumpCheck::Describe() const {
    // Names the first failed test only, as a wrong length also makes checksumOk false.
    if (!lengthOk) return "the dump is short";
    if (!headerOk) return "the dump's header is wrong";
    if (!digitsOk) return "the dump holds characters that are no hexadecimal digits";
    if (!checksumOk) return "the dump's checksum is wrong";
    return "";
}

bool SameDumpText(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads b as far as a goes.
    // Characters that are no digits, such as zero bytes, must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const int digit = common::HexDigitValue(x);
               return digit >= 0 ? digit == common::HexDigitValue(y) : x == y;
           });
}

std::optional<int> GenerationOfDumpFile(std::string_view text) {
    // Length and header must both fit, so one trailing newline (549 characters) already gives no
    // generation. Digits and checksum are not looked at.
    for (int generation : {kGeneration333, kGeneration334})
        if (text.size() == DumpLength(generation) &&
            text.substr(0, kDumpHeaderLength) == DumpHeader(generation))
            return generation;
    return std::nullopt;
}

std::string ConvertDumpText(std::string_view source, int from, int to) {
    // Cut or filled to the exact length, so the fixed positions below are within the text. With
    // equal generations this is the whole result, and the checksum stays as it was.
    std::string padded(source.substr(0, DumpLength(from)));
    padded.resize(DumpLength(from), '0');
    if (from == to) return padded;

    std::string target = BlankDump(to);
    target.replace(0, kDumpHeaderLength, DumpHeader(to));
    // Positions 4 to 415 are image bytes 0 to 205, since 416 = 4 + 2 * 206; they keep their
    // places.
    std::copy(padded.begin() + 4, padded.begin() + 416, target.begin() + 4);
    if (from == kGeneration334) {
        // Image byte 207 moves to 206, bytes from 209 on move down by two.
        std::copy_n(padded.begin() + 418, 2, target.begin() + 416);
        std::copy(padded.begin() + 422, padded.end(), target.begin() + 418);
    } else {
        // Bytes 206 and 207 repeat byte 205; byte j takes byte j - 2 from 208 on.
        std::copy_n(padded.begin() + 414, 2, target.begin() + 416);
        std::copy(padded.begin() + 414, padded.end(), target.begin() + 418);
        target[68] = target[69] = '0'; // the options byte 32
    }
    // Has to come last, because the dropped, repeated and cleared bytes change the sum.
    StoreDumpChecksum(target, to);
    return target;
}

std::string FlashImage::InfoText() const {
    // Without a zero byte, end is info.end() and the whole field is returned.
    const auto end = std::find(info.begin(), info.end(), std::uint8_t(0));
    return std::string(info.begin(), end);
}

FlashImage DecodeImageBytes(const std::vector<std::uint8_t>& image, int generation) {
    FlashImage decoded;
    // Must be set before the walk, which picks the layout from it.
    decoded.generation = generation;
    std::vector<std::uint8_t> full = image;
    full.resize(ImageBytes(generation), 0);
    ImageReader reader{ByteReader(full.data(), full.size())};
    walkImage(reader, decoded);
    return decoded;
}

std::vector<std::uint8_t> EncodeImageBytes(const FlashImage& image) {
    ImageWriter writer;
    // The walk takes its fields by non-const reference for the reader's sake, so the writer runs
    // over a copy.
    FlashImage copy = image;
    walkImage(writer, copy);
    return writer.out;
}

DecodedDump DecodeDump(std::string_view dump, int generation) {
    DecodedDump decoded;
    decoded.check = CheckDump(dump, generation);
    // Filled even when the check failed, with unreadable pairs as zeros, so callers must look at
    // check before relying on the fields.
    decoded.image = DecodeImageBytes(ImageBytesOfDump(dump, generation).bytes, generation);
    return decoded;
}

} // namespace kt::protocol
