#include "cli_context.h"

#include "cli_command.h"

#include "serial/port_io.h"
#include "serial/serial_port.h"

#include <cstring>
#include <ostream>

namespace kt::cli {

CliContext::CliContext(GlobalOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {}

CliContext::~CliContext() {
    if (!controller_) return;
    // Give the port back as it was found rather than with our settings.
    protocol::PortSlot& slot = controller_->GetPortSlot(0);
    if (slot.handle) CloseCOM(slot.handle);
    slot.handle = nullptr;
    slot.open = false;
}

int CliContext::usageError(const std::string& message) {
    err_ << "kt7200: " << message << "\n";
    return kExitUsage;
}

protocol::TKT7200Adv* CliContext::controller() {
    if (controller_) return controller_.get();
    if (options_.port.empty()) {
        err_ << "kt7200: no port given (use --port PATH)\n";
        return nullptr;
    }
    HANDLE handle = OpenCOM(options_.port.c_str(), options_.baud, nullptr, nullptr);
    if (!handle) {
        err_ << "kt7200: cannot open " << options_.port << ": "
             << std::strerror(static_cast<int>(serial::lastError())) << "\n";
        return nullptr;
    }
    auto controller = std::make_unique<protocol::TKT7200Adv>();
    protocol::PortSlot slot;
    slot.baudRate = options_.baud;
    slot.handle = handle;
    const auto records = serial::workingRecords();
    slot.lineSettings = records.lineSettings;
    slot.timeouts = records.timeouts;
    slot.open = true;
    slot.addressed = options_.address != 0;
    controller->SetPortSlots(&slot, nullptr);
    controller->SetAddress(static_cast<std::uint8_t>(options_.address), options_.advAddress);
    controller_ = std::move(controller);
    return controller_.get();
}

} // namespace kt::cli
