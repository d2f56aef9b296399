#include "flash_link.h"

#include "terminal/command_format.h"

#include <ostream>

namespace kt::cli {

protocol::TKT7200Adv* FlashController(CliContext& context) {
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return nullptr;
    const terminal::TCommands& catalogue = context.catalogue();
    device->SetRequestEncoder(
        [&catalogue](std::uint8_t code,
                     std::string_view text) -> std::optional<std::vector<std::uint8_t>> {
            // Without a catalogue entry the address goes out as the two bytes "xx" makes of it.
            if (catalogue.SendFormat(code).empty()) return terminal::EncodeWithFormat("xx", text).bytes;
            return catalogue.EncodeRequest(code, text);
        });
    device->GetPortSlot(0).wakeMode = context.options().symbolic;
    protocol::BusStatus bus;
    protocol::ChannelStatus ch1, ch2;
    if (!device->Identify(bus, ch1, ch2)) {
        context.err() << "kt7200: " << device->lastError << "\n";
        return nullptr;
    }
    if (device->firmwareVersion == 0) {
        context.err() << "kt7200: the controller did not tell its firmware version\n";
        return nullptr;
    }
    return device;
}

} // namespace kt::cli
