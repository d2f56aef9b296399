#pragma once
// Why the controller object's last exchange failed, in words for the user: a page says
// which channel a refused write belongs to and why, a message box or the tool's error
// stream says why nothing happened, instead of anything looking as if it was taken.

#include "protocol/device_link.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kt::protocol {

// "no reply from the controller", "the controller refused it (Error in parameters or
// command format)", ...; `flags` and `status` of the last exchange.
std::string ExchangeFailureText(std::uint32_t flags, std::uint16_t status);
// As above for the object's last exchange; a long operation that kept it off the line is
// named.
std::string ExchangeFailureText(const CKt7200Device& device);

// "Channel #2: writing failed: the controller refused it (...)"; `ch` is 0 or 1.
std::string ChannelFailureText(std::uint8_t ch, std::string_view action,
                               const CKt7200Device& device);

// "Measurement running: the controller is busy with a Z measurement; nothing else can be
// sent until it ends." Empty when no long operation runs.
std::string LongOperationText(const CKt7200Device& device);

} // namespace kt::protocol
