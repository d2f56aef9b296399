/*
 * Gets a controller's parameter image as dump text and files it in the journal as a snapshot.
 * ReadControllerImage reads and checks the dump, ImageOf joins it with the controller's identity,
 * and KeepSnapshot opens the store for a single recording through RecordControllerImage. A failed
 * read travels as an image with ok false and its error text, which KeepSnapshot passes on without
 * opening the journal.
 */
#include "journal/controller_snapshot.h"

#include "diagnostics/system_state.h"
#include "flash/flash_backup.h"
#include "journal/journal_recorder.h"

namespace kt::journal {

ControllerImage ReadControllerImage(protocol::TKT7200Adv& device) {
    ControllerImage image;
    image.generation = flash::ControllerGeneration(device);
    const protocol::DumpRead read = device.ReadFlashDump(image.generation);
    if (read.sent != 1) {
        image.error = read.sent < 0 ? "the controller's command port is not open"
                                    : "the image read could not be started (the link is busy or "
                                      "the port failed)";
        return image;
    }
    // A dump can be read to its end and still be damaged, so its check decides before ok is set.
    if (!read.check.ok()) {
        image.error = "the controller's image arrived damaged: " + read.check.Describe() + " (" +
                      std::to_string(read.received) + " characters arrived)";
        return image;
    }
    return ImageOf(device, image.generation, read.dump);
}

ControllerIdentity IdentityOf(const protocol::TKT7200Adv& device) {
    return {device.SerialNumber(), device.deviceInfo, device.firmwareText};
}

ControllerImage ImageOf(const protocol::TKT7200Adv& device, int generation, std::string dump) {
    ControllerImage image;
    image.generation = generation;
    image.dump = std::move(dump);
    image.controller = IdentityOf(device);
    image.ok = true;
    return image;
}

std::int64_t RecordControllerImage(JournalStore& store, const ControllerImage& image,
                                   const SnapshotEvent& event) {
    // The controller is committed on its own first; if the snapshot then fails, the controller's
    // row stays.
    if (!store.RecordController(image.controller, event.timeMs)) return 0;
    SnapshotEvent own = event;
    // The serial number comes from the image, whatever the event carried; KeepSnapshot passes 0
    // there.
    own.serialNumber = image.controller.serialNumber;
    return store.RecordSnapshot(own, {image.dump.begin(), image.dump.end()});
}

std::int64_t KeepSnapshot(const std::string& folder, const ControllerImage& image,
                          const std::string& source, const std::string& reason,
                          std::string& error) {
    if (!image.ok) {
        error = image.error;
        return 0;
    }
    const std::unique_ptr<JournalStore> store = JournalStore::Open(folder, error);
    if (!store) return 0;
    const SnapshotEvent event{NowMs(), diagnostics::UserName(), source, 0, reason};
    const std::int64_t id = RecordControllerImage(*store, image, event);
    if (id == 0) error = store->error();
    return id;
}

} // namespace kt::journal
