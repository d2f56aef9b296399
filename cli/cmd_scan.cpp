// kt7200 scan [--from N] [--to N] [--timeout MS]: walks the RS-485 line on --port and lists
// the controllers that answered, with their interface and identity.

#include "cli_command.h"
#include "cli_context.h"

#include "app/port_open_error.h"
#include "common/json_text.h"
#include "serial/bus_walk.h"
#include "serial/port_io.h"
#include "serial/serial_port.h"

#include <charconv>
#include <cstdio>
#include <ostream>

namespace kt::cli {
namespace {

bool parseUnsigned(const std::string& text, unsigned& out, unsigned lo, unsigned hi) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < lo ||
        value > hi)
        return false;
    out = value;
    return true;
}

int runScan(CliContext& context, const std::vector<std::string>& args) {
    unsigned from = 1, to = 127, timeout = serial::kWalkProbeTimeoutMs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        unsigned* target = name == "--from"      ? &from
                           : name == "--to"      ? &to
                           : name == "--timeout" ? &timeout
                                                 : nullptr;
        if (!target) return context.usageError("scan: unknown argument " + name);
        if (i + 1 >= args.size()) return context.usageError("scan: missing value after " + name);
        const unsigned hi = target == &timeout ? 60000u : 127u;
        if (!parseUnsigned(args[++i], *target, 1, hi))
            return context.usageError("scan: bad value for " + name + ": " + args[i]);
    }
    if (from > to) return context.usageError("scan: --from is above --to");

    const GlobalOptions& options = context.options();
    if (options.port.empty()) return context.usageError("no port given (use --port PATH)");
    serial::OwnedPort port =
        serial::openOwnedPort(options.port.c_str(), options.baud, nullptr, nullptr);
    if (!port) {
        context.err() << "kt7200: " << app::PortOpenErrorText(options.port, serial::lastError())
                      << "\n";
        return kExitFailed;
    }
    serial::BusWalkOptions walk;
    walk.from = static_cast<std::uint8_t>(from);
    walk.to = static_cast<std::uint8_t>(to);
    walk.advAddress = static_cast<std::uint16_t>(options.advAddress);
    walk.byteTimeoutMs = timeout;
    const serial::BusWalkResult result = serial::WalkBus(port, walk);

    std::ostream& out = context.out();
    if (options.json) {
        out << "{\"port\":" << common::JsonString(options.port) << ",\"baud\":" << options.baud
            << ",\"from\":" << from << ",\"to\":" << to << ",\"controllers\":[";
        for (std::size_t i = 0; i < result.found.size(); ++i) {
            const serial::ControllerAnswer& found = result.found[i];
            out << (i ? "," : "") << "{\"address\":" << unsigned(found.address)
                << ",\"interface\":" << common::JsonString(found.interfaceName)
                << ",\"identity\":" << common::JsonString(found.identity) << "}";
        }
        out << "]}\n";
        return kExitOk;
    }
    if (result.found.empty()) {
        out << "no controller answered at addresses " << from << ".." << to << "\n";
        return kExitOk;
    }
    char line[512];
    std::snprintf(line, sizeof line, "%-8s %-16s %s\n", "ADDRESS", "INTERFACE", "IDENTITY");
    out << line;
    for (const serial::ControllerAnswer& found : result.found) {
        std::snprintf(line, sizeof line, "%-8u %-16s %s\n", unsigned(found.address),
                      found.interfaceName.c_str(), found.identity.c_str());
        out << line;
    }
    return kExitOk;
}

const CliCommandRegistration registration{
    {"scan",
     "scan [--from N] [--to N] [--timeout MS]  list the controllers on the RS-485 line "
     "(addresses 1..127, 100 ms a silent address)",
     runScan}};

} // namespace
} // namespace kt::cli
