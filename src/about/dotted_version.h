#pragma once
// Version texts as the program and the update host write them ("0.2.0", "[1.0.0.53]") and
// their order. Versions compare part by part as numbers, so 1.2.10 is older than 1.3.0;
// gluing the digits together (1210 against 130) would say otherwise.

#include <optional>
#include <string_view>
#include <vector>

namespace kt::about {

using DottedVersion = std::vector<unsigned long>;

// The numbers of a dotted version, after blanks around it and the brackets "[" and "]" are
// dropped; nothing when a part is not a decimal number or the text is empty.
std::optional<DottedVersion> ParseDottedVersion(std::string_view text);

// -1, 0 or 1 as `a` is older than, the same as or newer than `b`; missing trailing parts
// count as 0 (1.2 is 1.2.0).
int CompareVersions(const DottedVersion& a, const DottedVersion& b);

// True when `available` names a newer version than `current`; false when either cannot be
// read, so that an unreadable version file never offers anything.
bool IsNewerVersion(std::string_view current, std::string_view available);

} // namespace kt::about
