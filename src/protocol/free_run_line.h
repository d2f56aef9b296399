#pragma once
// The controller's free-running telemetry text: a line feed, blank-separated tokens in the
// wire order of the mask in force (see telemetry.h), then ";". Decimal numbers for the
// counter and the floats, hexadecimal for the status bytes and the flag word:
//
//   \n1234 27.50 300.10 70 10;
//
// The scanner and the parser are fed from any byte source, so tests drive them from
// buffers and the reader thread from the port.

#include "protocol/telemetry.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kt::protocol {

constexpr std::size_t kFreeRunMaxLine = 80;    // longer lines are dropped
constexpr std::size_t kFreeRunReadBuffer = 84; // the longest line asked for in one read

// Cuts the received characters into lines: characters before a line feed are dropped,
// after it they are collected until ";". A line that passes 80 characters is dropped and
// the scanner waits for the next line feed; a line feed always starts a new line.
class FreeRunLineScanner {
public:
    // Calls onLine(std::string_view) for every complete line, without the ";".
    template <typename OnLine> void Feed(const char* data, std::size_t size, OnLine&& onLine) {
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\n') {
                collecting_ = true;
                length_ = 0;
                continue;
            }
            if (!collecting_) continue;
            if (c == ';') {
                collecting_ = false;
                onLine(std::string_view(line_, length_));
                continue;
            }
            if (length_ == kFreeRunMaxLine) {
                collecting_ = false;
                continue;
            }
            line_[length_++] = c;
        }
    }

private:
    bool collecting_ = false;
    char line_[kFreeRunMaxLine + 1] = {};
    std::size_t length_ = 0;
};

// Parses one line's tokens into the record by the mask. A token that does not parse, and a
// field whose token is missing, leaves that field as it was.
void ParseFreeRunLine(std::string_view line, std::uint16_t mask, TelemetryRecord& record);

// Characters the reader asks for in one read, from the mask and the firmware version.
std::size_t ExpectedLineLength(std::uint16_t mask, std::uint16_t firmwareVersion);

} // namespace kt::protocol
