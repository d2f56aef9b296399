#pragma once
// JSON text for the machine-readable output of the programs.

#include <string>
#include <string_view>

namespace kt::common {

// `text` as a JSON string, quoted: quotes and backslashes escaped, control characters as
// "\u001F".
std::string JsonString(std::string_view text);

} // namespace kt::common
