#include "common/number_format.h"

#include <cmath>
#include <cstdio>

namespace kt::common {

namespace {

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
    if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-')
        text.erase(0, 1); // no "-0.00"
    return text;
}

std::string FormatGeneral(double value) {
    std::string text;
    if (NonFinite(value, text)) return text;
    return Printf("%.*g", 15, value);
}

} // namespace kt::common
