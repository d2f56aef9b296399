/*
 * Parses version texts into lists of numbers and compares those lists. The newer-version test
 * parses both texts first and compares only if both could be read.
 */
#include "about/dotted_version.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace kt::about {

std::optional<DottedVersion> ParseDottedVersion(std::string_view text) {
    std::string bare;
    // Brackets go before the blanks are trimmed, so "[ 1.2 ]" is read as 1.2.
    for (char c : text)
        if (c != '[' && c != ']') bare += c;
    const auto first = bare.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    bare = bare.substr(first, bare.find_last_not_of(" \t") - first + 1);

    DottedVersion parts;
    std::string_view rest = bare;
    while (true) {
        const auto dot = rest.find('.');
        const std::string_view part = rest.substr(0, dot);
        unsigned long number = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), number);
        // Refuses empty parts, as in "1..2" or "1.", numbers too large for the type, and trailing
        // characters such as the "b" in "3b".
        if (part.empty() || ec != std::errc() || end != part.data() + part.size())
            return std::nullopt;
        parts.push_back(number);
        if (dot == std::string_view::npos) break;
        rest = rest.substr(dot + 1);
    }
    return parts;
}

int CompareVersions(const DottedVersion& a, const DottedVersion& b) {
    const std::size_t count = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < count; ++i) {
        // For 1.2 against 1.2.1 the third round compares 0 with 1 and gives -1.
        const unsigned long x = i < a.size() ? a[i] : 0;
        const unsigned long y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool IsNewerVersion(std::string_view current, std::string_view available) {
    const auto mine = ParseDottedVersion(current);
    const auto offered = ParseDottedVersion(available);
    return mine && offered && CompareVersions(*mine, *offered) < 0;
}

} // namespace kt::about
