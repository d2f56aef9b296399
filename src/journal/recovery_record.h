#pragma once
// The journal's entry for a connection recovery. The recovery worker talks to the port on
// its own, without a controller object, so the exchange observer never sees its frames: the
// program records one entry per run that wrote something. It is filed under the controller
// that answered and identified itself at the new settings, else under serial number 0, the
// unidentified controller: which controller took frames that nobody answered is unknown.
// The access code the worker sent is not kept.

#include "connection/connection_recovery.h"
#include "journal/journal_entry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kt::journal {

inline constexpr std::string_view kRecoveryCommandName = "Recovery";

// The entry of a recovery run towards `targetBaud` that ended with `result` (a
// connection::kRecovery… code), for `source`: what it set ("address 1 RS232 BIN 19200"),
// accepted with that as its read-back only when a controller answered at those settings
// afterwards, no answer otherwise.
WriteEntry RecoveryEntry(std::uint32_t targetBaud, int result, std::string source);

// Hands `sink` the entry of a recovery that wrote, under the controller that answered
// (which is handed over as seen) when it identified itself.
void RecordRecovery(JournalSink& sink, const connection::ThreadConnection& worker,
                    std::uint32_t targetBaud, std::string source);

} // namespace kt::journal
