#pragma once
// Typed values on the tool's command line and values in its JSON output.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt::cli {

// "1" → channel index 0, "2" → 1.
std::optional<std::uint8_t> ParseChannel(const std::string& text);
// A whole number in [lo, hi]; "0x" starts a hexadecimal one, any other is read as every
// typed number is (common/typed_number.h, which also reads the decimal arguments).
std::optional<unsigned long> ParseUnsigned(const std::string& text, unsigned long lo,
                                           unsigned long hi);
// Hexadecimal digits alone ("0200", "7f"), up to `hi`.
std::optional<unsigned long> ParseHexNumber(std::string_view digits, unsigned long hi);

// A float as JSON: its shortest text, null when it is not finite.
std::string JsonNumber(float value);
const char* JsonBool(bool value);
// Texts as a JSON array of strings.
std::string JsonStringArray(const std::vector<std::string>& texts);
// One terminal command line and its log: a JSON object (line, log, ok) or the log's lines.
void WriteTerminalSend(std::ostream& out, bool json, const std::string& line,
                       const std::vector<std::string>& log);

} // namespace kt::cli
