/*
 * Converts between typed text and numbers: both parsers trim blanks, drop a leading plus and
 * accept the text only if from_chars consumes all of it.
 */
#include "monitor/typed_number.h"

#include "common/number_format.h"

#include <charconv>
#include <cmath>

namespace kt::monitor {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Past this test a non-blank exists, so the search from the end finds one too.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::optional<double> ParseTypedNumber(std::string_view text) {
    std::string number(trimmed(text));
    // from_chars knows only the point, whatever the locale. "1,234.5" becomes "1.234.5", stops at
    // the second point and is refused.
    for (char& c : number)
        if (c == ',') c = '.';
    if (!number.empty() && number.front() == '+') number.erase(0, 1);
    double value = 0;
    const char* end = number.data() + number.size();
    auto [stop, error] = std::from_chars(number.data(), end, value);
    // from_chars also reads "inf" and "nan", hence the finite test.
    if (number.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long> ParseTypedInteger(std::string_view text) {
    std::string_view number = trimmed(text);
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    long value = 0;
    const char* end = number.data() + number.size();
    auto [stop, error] = std::from_chars(number.data(), end, value);
    if (number.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::string FormatUpToTwoDecimals(double value) {
    std::string text = common::FormatFixed(value, 2);
    const auto separator = text.find_first_of(".,");
    // Without a separator the zeros are part of the number: "100" must not become "1".
    if (separator == std::string::npos) return text;
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.' || text.back() == ',') text.pop_back();
    // A small negative such as -0.001 can round to "-0.00", which is stripped to "-0".
    return text == "-0" ? std::string("0") : text;
}

} // namespace kt::monitor
