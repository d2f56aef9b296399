/*
 * Turns typed text into numbers and numbers into short text for messages. Both parsers trim
 * blanks, drop one leading plus and then require from_chars to consume everything that is left, so
 * "12abc" is refused rather than read as 12. ReadTypedNumber adds a message that names the field,
 * and its ranged overload builds on the plain one, so a result carries either a value or an error.
 */
#include "common/typed_number.h"

#include "common/number_format.h"

#include <charconv>
#include <cmath>

namespace kt::common {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// from_chars takes a leading "+" from nobody and "-" only before a digit or a point, so
// "+-5" and "-+5" stay refused once a single "+" is dropped here.
std::string_view withoutPlus(std::string_view number) {
    // A lone "+" keeps its sign, and from_chars then refuses it.
    if (number.size() > 1 && number.front() == '+' && number[1] != '-' && number[1] != '+')
        number.remove_prefix(1);
    return number;
}

} // namespace

std::optional<double> ParseTypedNumber(std::string_view text) {
    // A copy, because the loop below rewrites a comma to the point from_chars expects: "2,5E4"
    // becomes "2.5E4".
    std::string number(withoutPlus(trimmed(text)));
    int separators = 0;
    for (char& c : number) {
        if (c == ',') c = '.';
        if (c == '.') ++separators;
    }
    // One separator at most: a second one can only be a group separator, whose meaning
    // depends on who typed it ("1.000,5" or "1,000.5"), so such a text is refused.
    if (number.empty() || separators > 1) return std::nullopt;
    double value = 0;
    const char* end = number.data() + number.size();
    auto [stop, error] = std::from_chars(number.data(), end, value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which the finite check turns away.
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<long long> ParseTypedInteger(std::string_view text) {
    const std::string_view number = withoutPlus(trimmed(text));
    long long value = 0;
    const char* end = number.data() + number.size();
    auto [stop, error] = std::from_chars(number.data(), end, value);
    if (number.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

TypedValue ReadTypedNumber(std::string_view field, std::string_view text) {
    TypedValue result;
    if (trimmed(text).empty()) {
        result.error = std::string(field) + ": nothing typed";
        return result;
    }
    result.value = ParseTypedNumber(text);
    if (!result.value)
        result.error = std::string(field) + ": \"" + std::string(trimmed(text)) +
                       "\" is not a number (one \".\" or \",\" as the decimal separator, "
                       "no thousands separator)";
    return result;
}

TypedValue ReadTypedNumber(std::string_view field, std::string_view text, double minimum,
                           double maximum) {
    TypedValue result = ReadTypedNumber(field, text);
    // Both bounds are allowed values. A text that was already refused keeps its first message.
    if (result.value && (*result.value < minimum || *result.value > maximum)) {
        result.error = std::string(field) + ": " + FormatUpToTwoDecimals(*result.value) +
                       " is outside " + FormatUpToTwoDecimals(minimum) + " … " +
                       FormatUpToTwoDecimals(maximum);
        // Cleared last, as the message above still quotes the value.
        result.value.reset();
    }
    return result;
}

std::string FormatUpToTwoDecimals(double value) {
    std::string text = FormatFixed(value, 2);
    const auto separator = text.find_first_of(".,");
    if (separator == std::string::npos) return text;
    // The loop stops at the separator at the latest, so "100.00" becomes "100." and then "100",
    // its own zeros untouched.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.' || text.back() == ',') text.pop_back();
    // A small negative value rounded to "-0.00" has been cut to "-0" by now and loses its sign.
    return text == "-0" ? std::string("0") : text;
}

} // namespace kt::common
