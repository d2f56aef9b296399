/*
 * Describes a finished connection recovery as one journal entry, filed first under the
 * unidentified controller and moved to the real one when the worker learned its serial number.
 */
#include "journal/recovery_record.h"

#include "diagnostics/system_state.h"
#include "journal/journal_recorder.h"
#include "protocol/baud_code.h"

namespace kt::journal {

WriteEntry RecoveryEntry(std::uint32_t targetBaud, int result, std::string source) {
    WriteEntry entry;
    entry.timeMs = NowMs();
    entry.user = diagnostics::UserName();
    entry.source = std::move(source);
    entry.serialNumber = kUnidentifiedController;
    entry.command = kRecoveryCommandName;
    // A rate without a code goes out as 19200's code: the entry names what was set.
    const std::uint32_t speed = protocol::BaudRateOfCode(protocol::BaudCodeOf(targetBaud));
    entry.sent = "address " + std::to_string(connection::kRecoveryAddress) + " RS232 BIN " +
                 std::to_string(speed);
    // Any other result leaves the outcome at the entry's default and the read-back unfilled, since
    // nothing confirmed the new settings.
    if (result == connection::kRecoveryDone) {
        entry.outcome = WriteOutcome::Accepted;
        entry.readBack = entry.sent;
    }
    return entry;
}

void RecordRecovery(JournalSink& sink, const connection::ThreadConnection& worker,
                    std::uint32_t targetBaud, std::string source) {
    // A run that sent nothing changed no controller, so it leaves no entry.
    if (!worker.Wrote()) return;
    WriteEntry entry = RecoveryEntry(targetBaud, worker.Result(), std::move(source));
    // A serial number of 0 counts as not identified: the controller is not reported as seen and
    // the entry stays where RecoveryEntry filed it.
    if (const auto& recovered = worker.Recovered(); recovered && recovered->serialNumber != 0) {
        sink.ControllerSeen({recovered->serialNumber, recovered->identity, recovered->firmware});
        entry.serialNumber = recovered->serialNumber;
    }
    sink.WriteMade(entry);
}

} // namespace kt::journal
