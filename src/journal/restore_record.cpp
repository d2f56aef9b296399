/*
 * Keeps the controller's image before a restore and journals the restore afterwards.
 * KeepImageBeforeRestore must run before the flash, because its result becomes the `before` of
 * RecordRestore. The entry holds no image itself, only the text ImageValue makes from a snapshot
 * id and a hash.
 */
#include "journal/restore_record.h"

#include "common/hex_text.h"
#include "diagnostics/system_state.h"
#include "journal/controller_snapshot.h"
#include "journal/journal_recorder.h"
#include "journal/journal_store.h"
#include "journal/write_source.h"

#include <sodium.h>

namespace kt::journal {

std::optional<KeptImage> KeepImageBeforeRestore(protocol::TKT7200Adv& device,
                                                const std::string& folder, std::string& error) {
    const ControllerImage image = ReadControllerImage(device);
    const std::int64_t snapshot =
        KeepSnapshot(folder, image, CurrentWriteSource(), "before restore", error);
    // Only a failed read gives an empty result. With a snapshot id of 0 the dump is still
    // returned, and the entry then names it by hash alone.
    if (!image.ok) return std::nullopt;
    return KeptImage{image.dump, snapshot};
}

std::string ImageValue(std::string_view dump, std::int64_t snapshot) {
    // Id 12 gives "snapshot 12 sha256 ..."; id 0 means no stored snapshot and leaves that part
    // out.
    std::string value = snapshot != 0 ? "snapshot " + std::to_string(snapshot) + " " : "";
    // ImageHash needs libsodium started. Repeated calls are harmless and return 1, so only a
    // negative result is a failure.
    if (sodium_init() < 0) return value + "sha256 unknown";
    const std::vector<std::uint8_t> hash = ImageHash(dump);
    return value + "sha256 " + common::HexString(hash.data(), hash.size());
}

WriteEntry RestoreEntry(std::int32_t serialNumber, const std::optional<KeptImage>& before,
                        const flash::FlashResult::ImageWrite& written, std::int64_t sentSnapshot) {
    WriteEntry entry;
    entry.timeMs = NowMs();
    entry.user = diagnostics::UserName();
    entry.source = CurrentWriteSource();
    entry.serialNumber = serialNumber;
    entry.command = kRestoreCommandName;
    if (before) entry.before = ImageValue(before->dump, before->snapshot);
    entry.sent = ImageValue(written.sent, sentSnapshot);
    // A match reuses the sent text as read-back. A differing image counts as refused and is named
    // by its own hash, without a snapshot. With nothing read back, the outcome keeps its default.
    if (written.matched) {
        entry.outcome = WriteOutcome::Accepted;
        entry.readBack = entry.sent;
    } else if (written.readBack) {
        entry.outcome = WriteOutcome::Refused;
        entry.readBack = ImageValue(*written.readBack, 0);
    }
    return entry;
}

void RecordRestore(JournalSink& sink, const std::string& folder,
                   const ControllerIdentity& controller, const std::optional<KeptImage>& before,
                   const flash::FlashResult& result, std::string& error) {
    // Without a write there is neither a snapshot nor an entry.
    if (!result.written) return;
    ControllerImage image;
    // This image is assembled from the bytes sent, not read from the device, so it is marked good
    // by hand.
    image.ok = true;
    image.dump = result.written->sent;
    image.generation = result.generation;
    image.controller = controller;
    // The snapshot comes first because the entry's text carries its id; the entry is handed over
    // even when that id is 0.
    const std::int64_t sentSnapshot =
        KeepSnapshot(folder, image, CurrentWriteSource(), kRestoreSnapshotReason, error);
    sink.WriteMade(RestoreEntry(controller.serialNumber, before, *result.written, sentSnapshot));
}

} // namespace kt::journal
