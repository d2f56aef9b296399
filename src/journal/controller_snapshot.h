#pragma once
// A snapshot of the controller: its parameter image read as the flash page reads it, kept
// in the journal under the controller it came from.

#include "journal/journal_store.h"
#include "protocol/kt7200_adv.h"

#include <cstdint>
#include <string>

namespace kt::journal {

struct ControllerImage {
    bool ok = false;
    std::string error; // why there is no image
    std::string dump;  // the dump text, as a backup file holds it
    int generation = 0;
    ControllerIdentity controller;
};

// Reads the identified controller's parameter image; run it as the controller object's
// long operation, off the window's thread.
ControllerImage ReadControllerImage(protocol::TKT7200Adv& device);

// Records the controller and its image; the snapshot's id, or 0 with the store's error.
std::int64_t RecordControllerImage(JournalStore& store, const ControllerImage& image,
                                   const SnapshotEvent& event);

// The identified controller as its identification left it.
ControllerIdentity IdentityOf(const protocol::TKT7200Adv& device);

// The image `dump` of the identified controller, as a backup or a restore got it.
ControllerImage ImageOf(const protocol::TKT7200Adv& device, int generation, std::string dump);

// Keeps `image` in the journal of `folder` as a snapshot taken now by the running user, for
// `reason` ("backup", "before restore"); its id, or 0 with `error` when the journal would
// not take it. The work it was taken for goes on either way.
std::int64_t KeepSnapshot(const std::string& folder, const ControllerImage& image,
                          const std::string& source, const std::string& reason, std::string& error);

} // namespace kt::journal
