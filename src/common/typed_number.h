#pragma once
// Numbers as a user types them, in a field, a grid cell, a macro or program file or on the
// command line: "." and "," both count as the decimal separator, whatever the locale, and a
// text with a group separator ("1.000,5", "1,000.5"), two signs, letters or nothing in it
// is no number. Blanks around the number and a leading "+" are allowed; an exponent
// ("1e-3", "2,5E4") is, because sensor coefficients are typed that way.

#include <optional>
#include <string>
#include <string_view>

namespace kt::common {

std::optional<double> ParseTypedNumber(std::string_view text);
// A whole number only: "15" and "+15"; "1.5", "1e1" and "15," are no integer.
std::optional<long long> ParseTypedInteger(std::string_view text);

// The value typed into the field named `field`, or the message that says why there is none:
// `Max T: "1.000,5" is not a number` or `Max T: nothing typed`.
struct TypedValue {
    std::optional<double> value;
    std::string error;
};
TypedValue ReadTypedNumber(std::string_view field, std::string_view text);
// As ReadTypedNumber, and also refused outside [minimum, maximum], with the bounds named.
TypedValue ReadTypedNumber(std::string_view field, std::string_view text, double minimum,
                           double maximum);

// Up to two decimals without trailing zeros: 8 → "8", -8.5 → "-8.5", 0.125 → "0.13".
std::string FormatUpToTwoDecimals(double value);

} // namespace kt::common
