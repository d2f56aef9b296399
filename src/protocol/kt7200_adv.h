#pragma once
// The controller object: one method per controller command on top of the link.

#include "protocol/device_link.h"

namespace kt::protocol {

class TKT7200Adv : public CKt7200Device {};

} // namespace kt::protocol
