/*
 * Hands out the controller for flash work only once it has identified itself and told a firmware
 * version other than 0; otherwise the caller gets null and must stop.
 */
#include "flash_link.h"

#include <ostream>

namespace kt::cli {

protocol::TKT7200Adv* FlashController(CliContext& context) {
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return nullptr;
    // Set before Identify, so that this first exchange here already runs with the chosen mode.
    device->GetPortSlot(0).wakeMode = context.options().symbolic;
    protocol::BusStatus bus;
    protocol::ChannelStatus ch1, ch2;
    if (!device->Identify(bus, ch1, ch2)) {
        context.err() << "kt7200: " << device->lastError << "\n";
        return nullptr;
    }
    if (device->FirmwareVersion() == 0) {
        context.err() << "kt7200: the controller did not tell its firmware version\n";
        return nullptr;
    }
    return device;
}

} // namespace kt::cli
