/*
 * Turns numbers into text in scientific, fixed, general and shortest form. Each formatter first
 * lets NonFinite deal with NaN and infinities, then prints through Printf or std::to_chars.
 * ShortestDouble goes one step further and reads the shortest float text back as a double.
 */
#include "common/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kt::common {

namespace {

// True when the value was not finite and its name is now in text; otherwise text is left
// untouched.
bool NonFinite(double value, std::string& text) {
    if (std::isnan(value))
        text = "NAN";
    else if (std::isinf(value))
        text = value < 0 ? "-INF" : "INF";
    else
        return false;
    return true;
}

std::string Printf(const char* format, int precision, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, precision, value);
    return buffer;
}

template <typename Number> std::string shortest(Number value) {
    std::string text;
    if (NonFinite(value, text)) return text;
    char buffer[32]; // the longest shortest double, "-2.2250738585072014e-308", fits
    // The template keeps a float a float, so to_chars picks the digits for that type. It writes no
    // terminating null, hence the string from two pointers.
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

} // namespace

std::string FormatScientific(double value) {
    std::string text;
    if (NonFinite(value, text)) return text;
    return Printf("%.*e", 6, value);
}

std::string FormatFixed(double value, int decimals) {
    std::string text;
    if (NonFinite(value, text)) return text;
    text = Printf("%.*f", decimals, value);
    // Only signs, zeros and points left means the value rounded to zero: -0.004 with two decimals
    // prints "-0.00" and becomes "0.00".
    if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-')
        text.erase(0, 1); // no "-0.00"
    return text;
}

std::string FormatGeneral(double value) {
    std::string text;
    if (NonFinite(value, text)) return text;
    return Printf("%.*g", 15, value);
}

std::string FormatShortest(double value) {
    return shortest(value);
}

std::string FormatShortest(float value) {
    return shortest(value);
}

double ShortestDouble(float value) {
    if (!std::isfinite(value)) return value;
    const std::string text = shortest(value);
    // 0.1f widens to about 0.100000001490116, but its text "0.1" reads back as the double 0.1.
    double widened = value;
    std::from_chars(text.data(), text.data() + text.size(), widened);
    return widened;
}

} // namespace kt::common
