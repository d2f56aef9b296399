#pragma once
// Numbers as the user types them: "." and "," both count as the decimal separator, blanks
// around the number are allowed, anything else makes the text no number.

#include <optional>
#include <string>
#include <string_view>

namespace kt::monitor {

std::optional<double> ParseTypedNumber(std::string_view text);
// A whole number only ("15"; "1.5" and "1e1" are no integer).
std::optional<long> ParseTypedInteger(std::string_view text);

// Up to two decimals without trailing zeros: 8 → "8", -8.5 → "-8.5", 0.125 → "0.13".
std::string FormatUpToTwoDecimals(double value);

} // namespace kt::monitor
