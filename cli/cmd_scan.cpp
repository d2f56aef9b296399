// kt7200 scan [--from N] [--to N] [--timeout MS]: walks the RS-485 line on --port and lists
// the controllers that answered, with their interface and identity. Without --timeout the
// wait at a silent address follows from the baud rate and the adapter. A walk cut short by a
// hang-up, or a controller that could not be identified, makes the list incomplete: exit 1.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include "connection/port_open_error.h"
#include "common/json_text.h"
#include "connection/bus_walk.h"
#include "serial/port_io.h"
#include "serial/serial_port.h"

#include <cstdio>
#include <ostream>

namespace kt::cli {
namespace {

// Opens the port itself instead of asking the context for a controller, since the walk has to find
// out which addresses are occupied. The arguments become a BusWalkOptions, WalkBus does the
// asking, and its result is printed as a table or one JSON object. Notes and failures go to
// standard error in both forms, so standard output holds just the list. An empty but complete walk
// is judged by Complete() like any other, not by the number of controllers found.
int runScan(CliContext& context, const std::vector<std::string>& args) {
    // The initial timeout is a marker that leaves the choice of waiting time to the walk; a typed
    // value replaces it.
    unsigned from = 1, to = 127, timeout = connection::kWalkTimeoutFromLine;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Points at the variable the option sets, so that all three options share the checks
        // below. A null pointer means an unknown name, and a repeated option overwrites its
        // earlier value.
        unsigned* target = name == "--from"      ? &from
                           : name == "--to"      ? &to
                           : name == "--timeout" ? &timeout
                                                 : nullptr;
        if (!target) return context.usageError("scan: unknown argument " + name);
        if (i + 1 >= args.size()) return context.usageError("scan: missing value after " + name);
        // Comparing pointers tells which option is being read: the timeout may go up to 60000, the
        // two addresses up to 127.
        const unsigned hi = target == &timeout ? 60000u : 127u;
        const auto value = ParseUnsigned(args[++i], 1, hi);
        // The index has moved on to the value by now, while name still refers to the option, so
        // the message shows both.
        if (!value) return context.usageError("scan: bad value for " + name + ": " + args[i]);
        *target = unsigned(*value);
    }
    // Checked after the loop because the options may come in either order. Equal ends are allowed:
    // --from 5 --to 5 asks one address.
    if (from > to) return context.usageError("scan: --from is above --to");

    const GlobalOptions& options = context.options();
    if (options.port.empty()) return context.usageError("no port given (use --port PATH)");
    serial::OwnedPort port =
        serial::openOwnedPort(options.port.c_str(), options.baud, nullptr, nullptr);
    if (!port) {
        context.err() << "kt7200: " << connection::PortOpenErrorText(options.port, serial::lastError())
                      << "\n";
        return kExitFailed;
    }
    connection::BusWalkOptions walk;
    // The casts lose nothing, as both ends were limited to 1..127 above.
    walk.from = static_cast<std::uint8_t>(from);
    walk.to = static_cast<std::uint8_t>(to);
    walk.advAddress = static_cast<std::uint16_t>(options.advAddress);
    walk.byteTimeoutMs = timeout;
    const connection::BusWalkResult result = connection::WalkBus(port, walk);
    // The walk then waited for an adapter's latency timer at every silent address.
    if (result.lowLatencyRefused)
        context.err() << "kt7200: note: the port's driver refused low-latency mode; each silent "
                      << "address waited " << result.byteTimeoutMs << " ms\n";

    std::ostream& out = context.out();
    if (options.json) {
        // A walk cut short still gives a whole object: complete and line_lost tell it apart, and
        // the controllers found before the loss are listed.
        out << "{\"port\":" << common::JsonString(options.port) << ",\"baud\":" << options.baud
            << ",\"from\":" << from << ",\"to\":" << to
            << ",\"complete\":" << JsonBool(result.Complete())
            << ",\"line_lost\":" << JsonBool(result.lineLost) << ",\"controllers\":[";
        for (std::size_t i = 0; i < result.found.size(); ++i) {
            const connection::ControllerAnswer& found = result.found[i];
            // The comma goes before each entry but the first, which leaves none trailing and makes
            // an empty list "[]".
            out << (i ? "," : "") << "{\"address\":" << unsigned(found.address)
                << ",\"interface\":" << common::JsonString(found.interfaceName)
                << ",\"identity\":" << common::JsonString(found.identity)
                << ",\"identified\":" << JsonBool(!found.identityFailed) << "}";
        }
        out << "]}\n";
    } else if (result.found.empty()) {
        // After a lost line this sentence would claim silence for addresses that were perhaps not
        // asked, so only the message on standard error appears.
        if (!result.lineLost)
            out << "no controller answered at addresses " << from << ".." << to << "\n";
    } else {
        char line[512];
        std::snprintf(line, sizeof line, "%-8s %-16s %s\n", "ADDRESS", "INTERFACE", "IDENTITY");
        out << line;
        for (const connection::ControllerAnswer& found : result.found) {
            // The widths 8 and 16 match those of the heading; change them together.
            std::snprintf(line, sizeof line, "%-8u %-16s %s\n", unsigned(found.address),
                          found.interfaceName.c_str(),
                          found.identityFailed ? "(not identified)" : found.identity.c_str());
            out << line;
        }
    }
    for (const connection::ControllerAnswer& found : result.found)
        if (found.identityFailed)
            context.err() << "kt7200: the controller at address " << unsigned(found.address)
                          << " answered, but its identification failed\n";
    // With --to 20 and the line lost at address 14, the message names 14..20, because the answer
    // of 14 itself is in doubt.
    if (result.lineLost)
        context.err() << "kt7200: the walk was cut short at address " << unsigned(result.lastAsked)
                      << ": the port hung up (adapter unplugged or the line went away); "
                      << "addresses " << unsigned(result.lastAsked) << ".." << to
                      << " were not all asked\n";
    return result.Complete() ? kExitOk : kExitFailed;
}

// The limits in these texts repeat those that runScan checks, so a change belongs in both places.
const CliCommandRegistration registration{
    {"scan",
     "scan [--from N] [--to N] [--timeout MS]  list the controllers on the RS-485 line "
     "(addresses 1..127; a silent address waits a time-out derived from the baud rate unless "
     "--timeout gives one)",
     runScan,
     {{"--from", "N", "first address, 1..127"},
      {"--to", "N", "last address, 1..127"},
      {"--timeout", "MS", "wait at a silent address, 1..60000 ms"}}}};

} // namespace
} // namespace kt::cli
