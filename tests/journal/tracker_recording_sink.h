/*
 * Appends the controllers and writes it is handed to two vectors, in call order, and gives a test
 * copies of them. One mutex guards both, so entries may arrive from another thread while the test
 * reads.
 */
#pragma once
// A journal sink that keeps what it is handed, for the tests to look at.

#include "journal/journal_entry.h"

#include <mutex>
#include <vector>

namespace kt::testing {

class RecordingSink final : public journal::JournalSink {
public:
    void ControllerSeen(const journal::ControllerIdentity& controller) override {
        std::lock_guard lock(mutex_);
        controllers_.push_back(controller);
    }
    void WriteMade(const journal::WriteEntry& entry) override {
        std::lock_guard lock(mutex_);
        writes_.push_back(entry);
    }
    std::vector<journal::WriteEntry> writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    std::vector<journal::ControllerIdentity> controllers() const {
        std::lock_guard lock(mutex_);
        return controllers_;
    }

private:
    // Mutable because the const getters lock it too.
    mutable std::mutex mutex_;
    std::vector<journal::WriteEntry> writes_;
    std::vector<journal::ControllerIdentity> controllers_;
};

} // namespace kt::testing
