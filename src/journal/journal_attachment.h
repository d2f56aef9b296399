#pragma once
// The one call that starts recording a connection: the desktop program and the command-line
// tool make it where a connection to a controller is made, with the sink the program
// started with.

#include "journal/journal_entry.h"
#include "journal/write_tracker.h"
#include "protocol/device_link.h"

#include <memory>

namespace kt::journal {

// Records the writes of one connection while it lives; going, it stops watching the
// controller object and hands over what it still holds.
class JournalAttachment {
public:
    JournalAttachment(protocol::CKt7200Device& device, JournalSink& sink);
    ~JournalAttachment();
    JournalAttachment(const JournalAttachment&) = delete;
    JournalAttachment& operator=(const JournalAttachment&) = delete;

private:
    protocol::CKt7200Device& device_;
    WriteTracker tracker_;
};

// Starts recording `device`'s writes into `sink`; nothing is recorded (and nothing
// returned) without a sink. The attachment must go before the device does.
std::unique_ptr<JournalAttachment> AttachJournal(protocol::CKt7200Device& device,
                                                 JournalSink* sink);

} // namespace kt::journal
