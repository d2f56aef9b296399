// kt7200 identify: who the controller is and how it is connected.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"
#include "common/json_text.h"

#include <ostream>

namespace kt::cli {
namespace {

// Identify fills the fields of the device object, and both output forms are printed from those
// fields. The bus and channel states are needed for the call but are not shown.
int runIdentify(CliContext& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.usageError("identify takes no arguments");
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    protocol::BusStatus bus;
    protocol::ChannelStatus ch1, ch2;
    if (!device->Identify(bus, ch1, ch2)) {
        context.err() << "kt7200: identification failed: " << device->lastError << "\n";
        return kExitFailed;
    }
    // Identify can succeed and still leave no firmware text; that is treated as a controller that
    // did not answer, so no blank identity is printed.
    if (device->firmwareText.empty()) {
        context.err() << "kt7200: the controller did not answer\n";
        return kExitFailed;
    }
    std::ostream& out = context.out();
    // The JSON form gives the interface, wake mode and baud settings as raw codes beside the
    // connection text; the plain form has the text alone.
    if (context.options().json) {
        // The casts to unsigned make the codes print as numbers; a stream writes a byte-sized
        // integer as a character.
        out << "{\"device_info\":" << common::JsonString(device->deviceInfo)
            << ",\"firmware\":" << common::JsonString(device->firmwareText)
            << ",\"firmware_version\":" << device->FirmwareVersion()
            << ",\"device_id\":" << common::JsonString(device->deviceIdText)
            << ",\"serial_number\":" << device->SerialNumber()
            << ",\"interface\":" << unsigned(device->commInterface)
            << ",\"wake_mode\":" << unsigned(device->wakeMode)
            << ",\"baud_code\":" << unsigned(device->baudCode)
            << ",\"connection\":" << common::JsonString(device->connectionDescription)
            << ",\"options\":{\"boot_screen\":" << unsigned(device->UnitCodeLow())
            << ",\"temperature_unit\":" << unsigned(device->UnitCodeHigh()) << "}}\n";
        return kExitOk;
    }
    // The unit is put into words here: zero is kelvin, any other code degrees Celsius. JSON passes
    // the same code on as "temperature_unit".
    out << "device:        " << device->deviceInfo << "\n"
        << "firmware:      " << device->firmwareText << " (version " << device->FirmwareVersion()
        << ")\n"
        << "identifier:    " << device->deviceIdText << "\n"
        << "serial number: " << device->SerialNumber() << "\n"
        << "connection:    " << device->connectionDescription << "\n"
        << "unit:          " << (device->UnitCodeHigh() ? "degrees Celsius" : "kelvin") << "\n";
    return kExitOk;
}

const CliCommandRegistration registration{
    {"identify", "identify  read the controller's identity and connection settings", runIdentify}};

} // namespace
} // namespace kt::cli
