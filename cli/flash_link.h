#pragma once
// The controller set up for the flash commands: identified (its firmware decides the
// dump's generation).

#include "cli_context.h"

namespace kt::cli {

// Null after writing a message when the controller cannot be reached.
protocol::TKT7200Adv* FlashController(CliContext& context);

} // namespace kt::cli
