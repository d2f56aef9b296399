#pragma once
// Why the controller object's last exchange failed, in words for a message box or the
// tool's error stream: a long operation that holds the controller, a lost line, no answer,
// or the controller's own refusal with the meaning of its status bits.

#include "protocol/device_link.h"

#include <string>

namespace kt::regulation {

std::string ExchangeFailureText(const protocol::CKt7200Device& device);

// "Measurement running: the controller is busy with a Z measurement and answers nothing
// until it ends." Empty when no long operation runs.
std::string LongOperationText(const protocol::CKt7200Device& device);

} // namespace kt::regulation
