#include "journal/controller_snapshot.h"

#include "flash/flash_backup.h"

#include <pwd.h>
#include <unistd.h>

namespace kt::journal {

ControllerImage ReadControllerImage(protocol::TKT7200Adv& device) {
    ControllerImage image;
    image.generation = flash::ControllerGeneration(device);
    const int read = device.ReadFlashDump(image.generation);
    if (read != 1) {
        image.error = read < 0 ? "the controller's command port is not open"
                               : "the image read could not be started (the link is busy or the "
                                 "port failed)";
        return image;
    }
    const protocol::DumpReadReport& report = device.LastDumpRead();
    if (!report.check.ok()) {
        image.error = "the controller's image arrived damaged: " + report.check.Describe() + " (" +
                      std::to_string(report.received) + " characters arrived)";
        return image;
    }
    image.dump = device.FlashDump(image.generation);
    image.controller = {device.serialNumber, device.deviceInfo, device.firmwareText};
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

std::string CurrentUser() {
    const uid_t uid = geteuid();
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

} // namespace kt::journal
