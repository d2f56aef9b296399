#include "journal/controller_snapshot.h"

#include "flash/flash_backup.h"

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
    if (!read.check.ok()) {
        image.error = "the controller's image arrived damaged: " + read.check.Describe() + " (" +
                      std::to_string(read.received) + " characters arrived)";
        return image;
    }
    image.dump = read.dump;
    image.controller = {device.SerialNumber(), device.deviceInfo, device.firmwareText};
    image.ok = true;
    return image;
}

std::int64_t RecordControllerImage(JournalStore& store, const ControllerImage& image,
                                   const SnapshotEvent& event) {
    if (!store.RecordController(image.controller, event.timeMs)) return 0;
    SnapshotEvent own = event;
    own.serialNumber = image.controller.serialNumber;
    return store.RecordSnapshot(own, {image.dump.begin(), image.dump.end()});
}

} // namespace kt::journal
