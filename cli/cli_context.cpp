/*
 * Gives a command its controller, journal and catalogue, each created on first request and kept
 * for later ones. A request for the controller opens the port, applies the addresses, attaches the
 * journal and, if one is attached, reads the identification. terminalTarget borrows the port and
 * observer of that same controller. Failures to open are written to the error stream as they
 * occur, and finish turns a missing or lost port into the exit code once the command has returned.
 */
#include "cli_context.h"

#include "cli_command.h"

#include "common/program_data.h"
#include "connection/port_open_error.h"
#include "serial/port_io.h"

#include <cstdio>
#include <filesystem>
#include <ostream>

namespace kt::cli {

CliContext::CliContext(GlobalOptions options, std::ostream& out, std::ostream& err,
                       JournalOpener openJournal)
    : options_(std::move(options)), out_(out), err_(err), openJournal_(std::move(openJournal)) {}

CliContext::~CliContext() = default;

int CliContext::finish(int exitCode) {
    // A command that needed the controller and got no --port was given a wrong command line.
    if (portMissing_ && exitCode != kExitOk) return kExitUsage;
    if (!controller_ || !controller_->PortLost()) return exitCode;
    err_ << "kt7200: the line to the controller on " << options_.port
         << " was lost: the port hung up (adapter unplugged or the controller went away)\n";
    return kExitFailed;
}

int CliContext::usageError(const std::string& message) {
    err_ << "kt7200: " << message << "\n";
    return kExitUsage;
}

const terminal::TCommands& CliContext::catalogue() {
    if (catalogue_) return *catalogue_;
    // Stored before Load, so a catalogue that loads with warnings is still kept and the warnings
    // are written just once.
    catalogue_ = std::make_unique<terminal::TCommands>();
    const std::filesystem::path path =
        options_.catalogue.empty()
            ? common::ProgramDataPath(common::RunningProgramFolder(), "CmdFormat.ini")
            : std::filesystem::path(options_.catalogue);
    const terminal::CatalogueLoadResult result = catalogue_->Load(path);
    for (const std::string& warning : result.warnings)
        err_ << "kt7200: " << warning << "\n";
    return *catalogue_;
}

terminal::TerminalTarget CliContext::terminalTarget() {
    terminal::TerminalTarget target;
    char address[16];
    // Address 1 with extended address 0x0200 gives "01-0200"; snprintf cuts anything longer than
    // the buffer.
    std::snprintf(address, sizeof address, "%02X-%04X", options_.address, options_.advAddress);
    target.addressText = address;
    target.symbolic = options_.symbolic;
    if (protocol::TKT7200Adv* device = controller()) {
        target.port = device->GetPortSlot(0).handle;
        target.observer = device->GetExchangeObserver();
    }
    return target;
}

// The journal keeps writes under the controller they went to: it learns which one from the
// identification replies it sees. A controller that does not answer is not asked twice.
void CliContext::introduceToJournal(protocol::TKT7200Adv& device) {
    protocol::ReplyBuffer text;
    std::int16_t serial = 0;
    if (device.ReadDeviceInfo(text) && device.ReadFirmwareVersion(text))
        device.ReadSerialNumber(serial);
}

journal::JournalSink* CliContext::journal() {
    if (!journalOpened_ && openJournal_) journalSink_ = openJournal_();
    // Set even when the opener is absent or gave null, so a null sink is kept as the answer and
    // the opener is not called twice.
    journalOpened_ = true;
    return journalSink_;
}

protocol::TKT7200Adv* CliContext::controller() {
    if (controller_) return controller_.get();
    if (options_.port.empty()) {
        err_ << "kt7200: no port given (use --port PATH)\n";
        portMissing_ = true;
        return nullptr;
    }
    protocol::PortSlot slot =
        protocol::OpenPortSlot(options_.port, options_.baud, options_.address != 0);
    // A failed open leaves controller_ empty, so the next call tries the port again and writes its
    // message again.
    if (!slot.handle) {
        err_ << "kt7200: " << connection::PortOpenErrorText(options_.port, serial::lastError())
             << "\n";
        return nullptr;
    }
    auto controller = std::make_unique<protocol::TKT7200Adv>();
    controller->SetPortSlots(&slot, nullptr);
    controller->SetAddress(static_cast<std::uint8_t>(options_.address), options_.advAddress);
    // The controller is in its member before the attachment is made, since the attachment is given
    // that object; the identification is read last so that the journal sees the replies.
    controller_ = std::move(controller);
    journal_ = journal::AttachJournal(*controller_, journal());
    if (journal_) introduceToJournal(*controller_);
    return controller_.get();
}

} // namespace kt::cli
