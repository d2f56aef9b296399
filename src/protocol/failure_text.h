#pragma once
// Why an exchange failed, in words for the user, from the flags word of the last exchange.

#include <cstdint>
#include <string>

namespace kt::protocol {

// "no answer", "refused: bad parameters", ...; empty when the flags hold no failure.
std::string FailureText(std::uint32_t flags);

} // namespace kt::protocol
