// kt7200 telemetry [--mask M] [--period P] [--count N] [--free-port PATH]: records by
// command, or from the controller's free-running output on a second port. With --json one
// object a line (JSON Lines); a value the mask leaves out is null. Ctrl+C or SIGTERM
// switches the controller's output off before the tool ends.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_interrupt.h"
#include "cli_values.h"

#include "connection/port_open_error.h"
#include "protocol/telemetry_taker.h"
#include "serial/port_io.h"

#include <chrono>
#include <ostream>
#include <thread>

namespace kt::cli {
namespace {

using protocol::TelemetryRecord;

constexpr unsigned kCommandMask = 0x337F; // every measured value, statuses and setpoints
constexpr unsigned kFreeRunMask = 0xB77F; // the same plus the flag word, free-running
constexpr std::uint8_t kStopPeriod = 10;
// How long a take waits for a free-running line before the loop looks at its deadline and
// at an interrupt again.
constexpr std::chrono::milliseconds kLineWait{100};

struct TelemetryOptions {
    unsigned mask = 0;
    bool maskGiven = false;
    unsigned period = 10;
    unsigned count = 1;
    std::string freePort;
};

// Whether records with `mask` carry the field: what the mask leaves out was not measured,
// nor is the flag word, which only the free-running output sends.
bool measured(const protocol::TelemetryField& field, unsigned mask) {
    if (!(mask & field.bit)) return false;
    return field.kind != protocol::TelemetryKind::FlagWord || (mask & protocol::kTelFreeRunning);
}

void printRecord(std::ostream& out, const TelemetryRecord& r, unsigned mask, bool json) {
    const char* separator = json ? "," : " ";
    out << (json ? "{\"counter\":" : "counter=") << r.counter;
    for (const protocol::TelemetryField& field : protocol::kTelemetryWireOrder) {
        out << separator << (json ? "\"" : "") << field.name << (json ? "\":" : "=");
        if (!measured(field, mask)) {
            out << "null";
            continue;
        }
        switch (field.kind) {
        case protocol::TelemetryKind::Float:
            out << JsonNumber(r.*field.real);
            break;
        case protocol::TelemetryKind::StatusByte:
            out << unsigned(r.*field.status);
            break;
        case protocol::TelemetryKind::FlagWord:
            out << r.flags;
            break;
        }
    }
    out << (json ? "}\n" : "\n");
}

bool parseOptions(CliContext& context, const std::vector<std::string>& args,
                  TelemetryOptions& options, int& exitCode) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (i + 1 >= args.size()) {
            exitCode = context.usageError("missing value after " + name);
            return false;
        }
        const std::string& value = args[++i];
        std::optional<unsigned long> number;
        if (name == "--mask") {
            number = ParseUnsigned(value, 0, 0xFFFF);
            options.maskGiven = true;
        } else if (name == "--period") {
            number = ParseUnsigned(value, 1, 255);
        } else if (name == "--count") {
            number = ParseUnsigned(value, 1, 1000000);
        } else if (name == "--free-port") {
            options.freePort = value;
            continue;
        } else {
            exitCode = context.usageError("unknown option " + name);
            return false;
        }
        if (!number) {
            exitCode = context.usageError("bad value for " + name + ": " + value);
            return false;
        }
        if (name == "--mask") options.mask = unsigned(*number);
        if (name == "--period") options.period = unsigned(*number);
        if (name == "--count") options.count = unsigned(*number);
    }
    if (!options.maskGiven) options.mask = options.freePort.empty() ? kCommandMask : kFreeRunMask;
    if (!options.freePort.empty()) options.mask |= protocol::kTelFreeRunning;
    return true;
}

// Gives the free-running port back when the command ends, however it ends.
class FreeRunPort {
public:
    explicit FreeRunPort(protocol::TKT7200Adv& device) : device_(device) {}
    ~FreeRunPort() { device_.CloseFreeRunPort(); }
    // Empty when the reader runs, else why it does not.
    std::string open(const std::string& path, unsigned baud) {
        protocol::PortSlot slot = protocol::OpenPortSlot(path, baud, false);
        if (!slot.handle) return connection::PortOpenErrorText(path, serial::lastError());
        slot.portNumber = 1;
        device_.SetPortSlots(nullptr, &slot);
        if (!device_.StartFreeRunReader()) return "cannot read the free-running output on " + path;
        return {};
    }

private:
    protocol::TKT7200Adv& device_;
};

int runTelemetry(CliContext& context, const std::vector<std::string>& args) {
    TelemetryOptions options;
    int exitCode = kExitOk;
    if (!parseOptions(context, args, options, exitCode)) return exitCode;
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;

    FreeRunPort freeRun(*device);
    if (!options.freePort.empty()) {
        const std::string failure = freeRun.open(options.freePort, context.options().baud);
        if (!failure.empty()) {
            context.err() << "kt7200: " << failure << "\n";
            return kExitFailed;
        }
    }
    if (!device->SetTelemetryOutput(std::uint8_t(options.period), std::uint16_t(options.mask))) {
        context.err() << "kt7200: the controller refused the telemetry output (flags "
                      << device->GetFlags() << ")\n";
        return kExitFailed;
    }
    // The newest line at each take, and only lines of the output just configured.
    protocol::TelemetryTaker taker(*device, protocol::RecordRule::Newest);
    taker.SkipParsed();

    // Generous: three periods a record plus the time an exchange may take.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5) +
                          std::chrono::milliseconds(30ull * options.period * options.count);
    TelemetryRecord record;
    unsigned received = 0;
    // Left streaming, the controller would go on filling the line after the tool is gone.
    const InterruptScope interrupts;
    while (received < options.count && std::chrono::steady_clock::now() < deadline &&
           !device->PortLost() && !InterruptScope::Received()) {
        if (taker.Take(record, kLineWait)) {
            printRecord(context.out(), record, options.mask, context.options().json);
            // Scripts read the records as they come, through a pipe or a file as well.
            context.out().flush();
            ++received;
        } else if (options.freePort.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    device->StopFreeRunReader(false);
    const bool stopped = device->SetTelemetryOutput(kStopPeriod, 0);
    if (const int signal = InterruptScope::Received()) {
        if (stopped)
            context.err() << "kt7200: interrupted; the controller's telemetry output is off\n";
        else
            context.err() << "kt7200: interrupted, and the controller did not confirm that its "
                             "telemetry output is off (flags "
                          << device->GetFlags() << ")\n";
        return InterruptedExitCode(signal);
    }
    if (received < options.count) {
        context.err() << "kt7200: " << received << " of " << options.count
                      << " records arrived in time\n";
        return kExitFailed;
    }
    return kExitOk;
}

const CliCommandRegistration registration{
    {"telemetry",
     "telemetry [--mask M] [--period P] [--count N] [--free-port PATH]  read telemetry records",
     runTelemetry,
     {{"--mask", "M", "the values a record holds (a bit each)"},
      {"--period", "P", "period of the output, 1..255 (x 10 ms)"},
      {"--count", "N", "records to read"},
      {"--free-port", "PATH", "read the free-running output on this port"}}}};

} // namespace
} // namespace kt::cli
