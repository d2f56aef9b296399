/*
 * Ties a write tracker to a device as its exchange observer for as long as the attachment lives.
 */
#include "journal/journal_attachment.h"

namespace kt::journal {

JournalAttachment::JournalAttachment(protocol::CKt7200Device& device, JournalSink& sink)
    : device_(device), tracker_(sink) {
    device_.SetExchangeObserver(&tracker_);
}

JournalAttachment::~JournalAttachment() {
    // Another observer set meanwhile is left alone; tracker_ is destroyed only after this body.
    if (device_.GetExchangeObserver() == &tracker_) device_.SetExchangeObserver(nullptr);
}

std::unique_ptr<JournalAttachment> AttachJournal(protocol::CKt7200Device& device,
                                                 JournalSink* sink) {
    if (!sink) return nullptr;
    return std::make_unique<JournalAttachment>(device, *sink);
}

} // namespace kt::journal
