/*
 * Converts between typed text and the bytes of a command by walking a format string letter by
 * letter. EncodeWithFormat takes one piece of text per conversion letter and writes it to a
 * bounded buffer, and stops with an error at a piece it cannot read or when the buffer overflows.
 * DecodeWithFormat reads the bytes in the order of the letters and copies other characters of the
 * format to the output. The helpers above them read and print single values; c takes 1 byte, d and
 * i 2, l, e and f 4, s a zero-terminated string and x a hexadecimal byte.
 */
#include "terminal/command_format.h"

#include "common/hex_text.h"
#include "protocol/byte_codec.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

namespace kt::terminal {

namespace {

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

int digitValue(char c, int base) {
    const int value = common::HexDigitValue(c);
    // A digit that is too large for the base counts as no digit, so '8' ends an octal number.
    return value < base ? value : -1;
}

// An integer at the front of `text` as scanf reads it: "%i" takes a sign and a base prefix
// (0x hexadecimal, 0 octal), "%u" a sign and decimal digits. Values too large saturate;
// the caller keeps the low bits. Nothing when no digit is there.
std::optional<std::uint64_t> readInteger(std::string_view text, bool asUnsigned) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (!asUnsigned && i < text.size() && text[i] == '0') {
        // The prefix counts just when a hexadecimal digit follows: "0x1F" gives 31, while "0x"
        // alone is read as the octal number 0.
        if (i + 2 < text.size() && lower(text[i + 1]) == 'x' && digitValue(text[i + 2], 16) >= 0) {
            base = 16;
            i += 2;
        } else {
            // The 0 is not skipped, so it counts as a digit and a lone "0" is a valid number.
            // "010" gives 8.
            base = 8;
        }
    }
    std::uint64_t value = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0) break;
        any = true;
        // Tests before multiplying, since the product could wrap around. Once the maximum is
        // reached the test stays true, so further digits leave it there.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base)
            value = std::numeric_limits<std::uint64_t>::max();
        else
            value = value * base + static_cast<std::uint64_t>(digit);
    }
    if (!any) return std::nullopt;
    // Negating in unsigned arithmetic gives the two's complement pattern, so the low bits are
    // right at each width: "-1" becomes FF as one byte and FFFF as two.
    return negative ? std::uint64_t(0) - value : value;
}

std::optional<float> readFloat(std::string_view text) {
    // from_chars accepts a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Like scanf: an overflowing value becomes infinite, an underflowing one zero.
        double wide = 0;
        std::from_chars(text.data(), text.data() + text.size(), wide);
        return static_cast<float>(wide);
    }
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

std::optional<std::uint8_t> readHexByte(std::string_view text) {
    int value = 0, digits = 0;
    // Takes at most two digits and stops at the first other character: "4B7" gives 4B, and "4 "
    // gives 04.
    for (; digits < 2 && digits < static_cast<int>(text.size()); ++digits) {
        const int digit = digitValue(text[digits], 16);
        if (digit < 0) break;
        value = value * 16 + digit;
    }
    if (digits == 0) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

std::string printInteger(std::uint32_t bits, int width, bool asUnsigned) {
    // The longest output is "-2147483648", 11 characters and the terminating zero.
    char buffer[16];
    if (asUnsigned) {
        std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(bits));
    } else {
        long long value = bits;
        // The narrowing cast brings back the sign: the bits FF at width 8 print as -1, but as 255
        // when unsigned.
        if (width == 8)
            value = static_cast<std::int8_t>(bits);
        else if (width == 16)
            value = static_cast<std::int16_t>(bits);
        else
            value = static_cast<std::int32_t>(bits);
        std::snprintf(buffer, sizeof buffer, "%lli", value);
    }
    return buffer;
}

std::string printFloat(float value, char letter) {
    // The letter goes into the printf format as written, so E prints an upper-case exponent.
    const char format[] = {'%', letter, '\0'};
    char buffer[64];
    const int needed = std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
    if (needed < static_cast<int>(sizeof buffer)) return buffer;
    std::string wide(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(wide.data(), wide.size(), format, static_cast<double>(value));
    wide.resize(static_cast<std::size_t>(needed));
    return wide;
}

// Includes u, although it converts nothing itself, so that DecodeWithFormat does not clear the
// unsigned flag at the very letter that sets it.
bool isConversionLetter(char c) {
    switch (lower(c)) {
    case 'c':
    case 'd':
    case 'i':
    case 'l':
    case 'e':
    case 'f':
    case 's':
    case 'x':
    case 'u':
        return true;
    default:
        return false;
    }
}

} // namespace

EncodeResult EncodeWithFormat(std::string_view format, std::string_view text) {
    EncodeResult result;
    std::uint8_t buffer[kMaxRequestBytes];
    protocol::ByteWriter out(buffer, sizeof buffer);
    bool asUnsigned = false;
    std::size_t pos = 0;
    auto nextBlank = [&](std::size_t from) {
        while (from < text.size() && !isBlank(text[from]))
            ++from;
        return from;
    };

    for (std::size_t f = 0; f < format.size(); ++f) {
        const char item = lower(format[f]);
        if (item == 'u') {
            // The flag is not cleared in this function, so it holds for all later numbers of the
            // format. It turns off the base prefixes: "010" is then 10, not 8.
            asUnsigned = true;
            continue;
        }
        if (!isConversionLetter(item)) continue;
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
        // Text that ends early is no error; the remaining letters add nothing, so the format "i i"
        // with the text "5" gives 2 bytes.
        if (pos >= text.size()) break;
        const std::size_t start = pos;
        const std::string_view rest = text.substr(pos);
        const std::string_view token = text.substr(pos, nextBlank(pos) - pos);
        // The bytes are assigned at the very end, so a refused request returns the message and no
        // partial data.
        auto refuse = [&](const char* what) {
            result.error =
                "\"" + std::string(token) + "\" is not " + what + " (format '" + format[f] + "')";
            return result;
        };

        // The next item starts at the following blank even if the value ended sooner: "12abc" is
        // encoded as 12 and the rest of the word is skipped.
        std::size_t after = nextBlank(start);
        switch (item) {
        case 'c':
        case 'd':
        case 'i':
        case 'l': {
            auto value = readInteger(rest, asUnsigned);
            if (!value) return refuse("a number");
            // Values too large for the width lose their high bits: 300 under c is sent as 44.
            if (item == 'c')
                out.put8(static_cast<std::uint8_t>(*value));
            else if (item == 'l')
                out.put32(static_cast<std::uint32_t>(*value));
            else
                out.put16(static_cast<std::uint16_t>(*value));
            break;
        }
        case 'e':
        case 'f': {
            auto value = readFloat(rest);
            if (!value) return refuse("a floating-point number");
            out.putFloat(*value);
            break;
        }
        case 's': {
            // The quote is searched from the current position onwards, so anything typed before it
            // is skipped. Blanks inside the quotes belong to the string.
            const std::size_t open = text.find('"', start);
            if (open == std::string_view::npos) {
                pos = text.size(); // no quoted text left: the text is used up
                continue;
            }
            std::size_t close = text.find('"', open + 1);
            // A missing closing quote makes the string run to the end of the text.
            if (close == std::string_view::npos) close = text.size();
            out.putRaw(text.data() + open + 1, close - open - 1);
            out.put8(0);
            // Without a closing quote close + 1 would lie past the end of the text, hence the
            // limit.
            after = nextBlank(std::min(close + 1, text.size()));
            break;
        }
        case 'x': {
            auto value = readHexByte(rest);
            if (!value) return refuse("a hexadecimal byte");
            out.put8(*value);
            // Adjacent x letters read digits written together: "xx" turns "4B01" into 4B and 01.
            // With "x x" the first x would skip the whole word and the second would find nothing.
            if (f + 1 < format.size() && lower(format[f + 1]) == 'x')
                after = std::min(start + 2, text.size());
            break;
        }
        }
        // Checked after each item, before anything is copied to the result.
        if (out.overflow()) {
            result.error = "the request is longer than the " + std::to_string(kMaxRequestBytes) +
                           " bytes a frame carries";
            return result;
        }
        pos = after;
    }
    result.bytes.assign(buffer, buffer + out.size());
    return result;
}

std::string DecodeWithFormat(std::string_view format, const std::uint8_t* bytes,
                             std::size_t length) {
    protocol::ByteReader in(bytes, length);
    std::string text;
    std::string countDigits; // digits written since the last x or blank
    bool asUnsigned = false;

    for (char written : format) {
        const char item = lower(written);
        // Runs before the switch, so u lasts through the conversion letters directly after it: in
        // "ul i" the blank ends it and i is signed.
        if (!isConversionLetter(item)) asUnsigned = false;
        // Digits are held back because their meaning depends on what follows: a count before x,
        // plain text before a blank.
        if (item >= '0' && item <= '9') {
            countDigits += item;
            continue;
        }
        switch (item) {
        case 'u':
            asUnsigned = true;
            break;
        case ' ':
            text += countDigits;
            countDigits.clear();
            text += ' ';
            break;
        case 'c':
            // A reply too short for the next value ends the decoding, and the text produced so far
            // is returned; the other numeric letters do the same.
            if (in.remaining() < 1) return text;
            text += printInteger(in.get8(), 8, asUnsigned);
            break;
        case 'd':
        case 'i':
            if (in.remaining() < 2) return text;
            text += printInteger(in.get16(), 16, asUnsigned);
            break;
        case 'l':
            if (in.remaining() < 4) return text;
            text += printInteger(in.get32(), 32, asUnsigned);
            break;
        case 'e':
        case 'f':
            if (in.remaining() < 4) return text;
            text += printFloat(in.getFloat(), written);
            break;
        case 's': {
            text += '"';
            // The string ends at a zero byte, which is consumed but not printed, or at the end of
            // the reply.
            while (in.remaining() > 0) {
                const std::uint8_t byte = in.get8();
                if (byte == 0) break;
                text += static_cast<char>(byte);
            }
            text += '"';
            break;
        }
        case 'x': {
            std::size_t count = 1;
            if (!countDigits.empty()) {
                count = 0;
                // The cap at 1000 keeps a long run of digits from overflowing the count.
                for (char digit : countDigits)
                    count = std::min<std::size_t>(count * 10 + std::size_t(digit - '0'), 1000);
            }
            // Cleared so that a following x without digits prints one byte again.
            countDigits.clear();
            static constexpr char kDigits[] = "0123456789abcdef";
            // Prints no more bytes than are left: "3x" on 01 AB FF gives "01abff", and on 01 AB
            // gives "01ab".
            for (std::size_t n = std::min(count, in.remaining()); n > 0; --n) {
                const std::uint8_t byte = in.get8();
                text += kDigits[byte >> 4];
                text += kDigits[byte & 0x0F];
            }
            break;
        }
        default:
            text += written;
        }
    }
    return text;
}

} // namespace kt::terminal
