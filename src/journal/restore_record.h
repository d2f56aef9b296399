#pragma once
// The journal's entry for a restore. The image goes to the controller as raw characters
// with no reply frame, so the exchange observer never sees it: the restore records its own
// entry. The image sent is kept as a snapshot (reason "restore"), each distinct image once,
// and the entry names images by snapshot and SHA-256, so an entry's value before, value
// sent and read-back compare as text and the images open as snapshots.

#include "flash/flash_backup.h"
#include "journal/journal_entry.h"
#include "protocol/kt7200_adv.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kt::journal {

inline constexpr std::string_view kRestoreCommandName = "Restore";
inline constexpr char kRestoreSnapshotReason[] = "restore";

// An image read from the controller and the snapshot it was kept as (0: none).
struct KeptImage {
    std::string dump;
    std::int64_t snapshot = 0;
};

// The controller's image read before a restore and kept as the snapshot "before restore"
// in the journal of `folder`, for the current write source; nothing when it could not be
// read. `error` says why there is no snapshot.
std::optional<KeptImage> KeepImageBeforeRestore(protocol::TKT7200Adv& device,
                                                const std::string& folder, std::string& error);

// "snapshot 12 sha256 3FA9…" (64 digits), without the snapshot when it is 0.
std::string ImageValue(std::string_view dump, std::int64_t snapshot);

// The entry of a restore that sent `written` to controller `serialNumber`, `before` the
// image it held when one was read: accepted only when the read-back is the image sent,
// refused when a different image came back, no answer when none came back whole.
WriteEntry RestoreEntry(std::int32_t serialNumber, const std::optional<KeptImage>& before,
                        const flash::FlashResult::ImageWrite& written, std::int64_t sentSnapshot);

// Records a restore that sent its image to `controller` (as identified before it): the
// image as a snapshot in the journal of `folder`, then the entry through `sink`, by the
// running user for the current write source. Nothing when the restore sent nothing. An
// image the journal would not keep is named in `error`, and the entry still goes.
void RecordRestore(JournalSink& sink, const std::string& folder,
                   const ControllerIdentity& controller, const std::optional<KeptImage>& before,
                   const flash::FlashResult& result, std::string& error);

} // namespace kt::journal
