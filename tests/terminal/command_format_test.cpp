// The format language: request encoding and reply decoding, as tables of cases.

#include "terminal/command_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kt::terminal {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct EncodeCase {
    const char* format;
    const char* text;
    Bytes bytes;
};

TEST(CommandFormat, EncodesRequests) {
    const EncodeCase cases[] = {
        {"xx c", "0200 5", {0x02, 0x00, 0x05}},
        {"xxuc", "02007", {0x02, 0x00}}, // the second x moves to the end: no c
        {"xx f", "0200 1.5", {0x02, 0x00, 0x3F, 0xC0, 0x00, 0x00}},
        {"XX F", "0200 -2", {0x02, 0x00, 0xC0, 0x00, 0x00, 0x00}},
        {"xx e", "0200 1e0", {0x02, 0x00, 0x3F, 0x80, 0x00, 0x00}},
        {"xx c", "0200", {0x02, 0x00}}, // items without text are not sent
        {"c c c", "1 2", {0x01, 0x02}},
        {"x x", "a Bc", {0x0A, 0xBC}},
        {"xx", "2", {0x02}},   // a lone digit is a byte; the text is used up
        {"c", "300", {0x2C}},  // low 8 bits
        {"c", "0x1F", {0x1F}}, // %i reads hexadecimal ...
        {"c", "010", {0x08}},  // ... and octal
        {"uc", "010", {0x0A}}, // %u reads decimal
        {"c", "-1", {0xFF}},
        {"d", "-2", {0xFF, 0xFE}},
        {"i", "0x1234", {0x12, 0x34}},
        {"l", "305419896", {0x12, 0x34, 0x56, 0x78}},
        {"ul", "4294967295", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"c", "99999999999999999999999", {0xFF}}, // saturates instead of overflowing
        {"c", "7abc", {0x07}},                    // scanf stops at the first non-digit
        {"  c", "   9", {0x09}},
        {"s c", "\"hi there\" 7", {'h', 'i', ' ', 't', 'h', 'e', 'r', 'e', 0, 0x07}},
        {"s", "\"open", {'o', 'p', 'e', 'n', 0}}, // no closing quote: to the end
        {"s c", "5", {}},                         // no quoted text: nothing more is read
        {"h", "0200 1", {}},                      // the default format sends nothing
        {"", "0200", {}},
        {"c", "", {}},
    };
    for (const auto& c : cases) {
        const EncodeResult result = EncodeWithFormat(c.format, c.text);
        EXPECT_TRUE(result.ok()) << c.format << " / " << c.text << ": " << result.error;
        EXPECT_EQ(result.bytes, c.bytes) << c.format << " / " << c.text;
    }
}

TEST(CommandFormat, RefusesTextTheFormatCannotRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"c", "zz"}, {"xx c", "0200 q"}, {"x", "g1"}, {"f", "abc"}, {"uc", "-"},
    };
    for (const auto& [format, text] : cases)
        EXPECT_FALSE(EncodeWithFormat(format, text).ok()) << format << " / " << text;

    // More than one frame carries is refused, not cut.
    const std::string longText = "\"" + std::string(300, 'a') + "\"";
    EXPECT_FALSE(EncodeWithFormat("s", longText).ok());
    EXPECT_TRUE(EncodeWithFormat("s", "\"" + std::string(254, 'a') + "\"").ok());
}

struct DecodeCase {
    const char* format;
    Bytes bytes;
    const char* text;
};

TEST(CommandFormat, DecodesReplies) {
    const DecodeCase cases[] = {
        {"c 4x", {0x05, 0x01, 0x02, 0x03, 0x04}, "5 01020304"},
        {"ul f f f f x x",
         {0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0x80, 0,    0, 0x40, 0,    0,
          0,    0x40, 0x40, 0,    0,    0x40, 0x80, 0, 0,    0x00, 0x10},
         "4294967295 1.000000 2.000000 3.000000 4.000000 00 10"},
        {"c", {0xFF}, "-1"},
        {"uc", {0xFF}, "255"},
        {"uc c", {0xFF, 0xFF}, "255 -1"}, // u lasts up to the blank
        {"ucc", {0xFF, 0xFF}, "255255"},
        {"d", {0xFF, 0xFE}, "-2"},
        {"ui", {0xFF, 0xFE}, "65534"},
        {"l", {0x80, 0, 0, 0}, "-2147483648"},
        {"E", {0x3F, 0xC0, 0, 0}, "1.500000E+00"},
        {"e", {0x3F, 0xC0, 0, 0}, "1.500000e+00"},
        {"s x", {'a', 'b', 0, 0x07}, "\"ab\" 07"},
        {"s", {'a', 'b'}, "\"ab\""}, // no closing zero: stops at the reply's end
        {"x", {0xAB}, "ab"},
        {"3x", {0x01, 0x02}, "0102"}, // at most the bytes left
        {"0x c", {0x05}, " 5"},       // a count of 0 prints nothing
        {"2 x", {0x01}, "2 01"},      // digits unused by an x print before a blank
        {"99999999999999999999x", {1, 2, 3}, "010203"},
        {"h", {0x01, 0x02}, "h"},
        {"c c c", {0x01, 0x02}, "1 2 "}, // stops at the item that does not fit
        {"f", {0x01, 0x02, 0x03}, ""},
        {"c:c", {0x01, 0x02}, "1:2"},
        {"", {0x01}, ""},
        {"x s c", {}, " \"\" "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeWithFormat(c.format, c.bytes.data(), c.bytes.size()), c.text) << c.format;
}

TEST(CommandFormat, DecoderNeverReadsPastTheReply) {
    // The reply lies at the end of a larger buffer whose tail is poisoned: nothing of it
    // may show up, whatever the format asks for.
    const Bytes buffer = {'o', 'k', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    for (const char* format : {"s", "l", "f", "99x", "d d d", "c c c c c"}) {
        const std::string text = DecodeWithFormat(format, buffer.data(), 2);
        EXPECT_EQ(text.find("ee"), std::string::npos) << format;
        EXPECT_EQ(text.find('\xEE'), std::string::npos) << format;
    }
}

} // namespace
} // namespace kt::terminal
