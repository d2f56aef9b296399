#pragma once
// The journal's entry for a connection recovery. The recovery worker talks to the port on
// its own, before anything identified the controller and without a controller object, so
// the exchange observer never sees its frames: the program records one entry per run that
// wrote something. It is filed under serial number 0, the unidentified controller, since
// the worker never learns which controller took its settings. The access code it sent is
// not kept.

#include "journal/journal_entry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kt::journal {

inline constexpr std::string_view kRecoveryCommandName = "Recovery";
inline constexpr std::int32_t kUnidentifiedController = 0;

// The entry of a recovery run towards `targetBaud` that ended with `result` (a
// connection::kRecovery… code), for `source`: what it set ("address 1 RS232 BIN 19200"),
// accepted with that as its read-back only when a controller answered at those settings
// afterwards, no answer otherwise.
WriteEntry RecoveryEntry(std::uint32_t targetBaud, int result, std::string source);

} // namespace kt::journal
