#pragma once
// Why the controller object's last exchange failed, in words for the user: the pages say
// which channel a refused write belongs to and why, instead of looking as if it was taken.

#include "protocol/device_link.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kt::settings {

// "no reply from the controller", "the controller refused it (Error in parameters or
// command format)", ...; `flags` and `status` of the last exchange.
std::string ExchangeFailureText(std::uint32_t flags, std::uint16_t status);
std::string ExchangeFailureText(const protocol::CKt7200Device& device);

// "Channel #2: writing failed: the controller refused it (...)"; `ch` is 0 or 1.
std::string ChannelFailureText(std::uint8_t ch, std::string_view action,
                               const protocol::CKt7200Device& device);

} // namespace kt::settings
