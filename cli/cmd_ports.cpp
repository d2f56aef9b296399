// kt7200 ports [--json]: the serial ports of this machine and the running virtual
// controllers, grouped by device, each probed for a controller.

#include "connection/port_open_error.h"
#include "connection/port_table.h"
#include "cli_command.h"
#include "cli_context.h"
#include "common/json_text.h"
#include "serial/virtual_ports.h"

#include <cstdio>
#include <ostream>

namespace kt::cli {
namespace {

// Interface 0 becomes "A" and 2 becomes "C"; a negative number means that there is no interface
// and gives an empty text.
std::string interfaceLetter(int idInterface) {
    return idInterface < 0 ? "" : std::string(1, char('A' + idInterface));
}

int runPorts(CliContext& context, const std::vector<std::string>& args) {
    if (!args.empty()) return context.usageError("ports takes no arguments: " + args.front());
    const GlobalOptions& options = context.options();
    // Ports that are added to those the system enumerator finds: the running virtual controllers,
    // and the port the user named, so that a named port is probed even when the system does not
    // list it.
    std::vector<serial::EnumeratedPort> extra = serial::RunningVirtualControllerPorts();
    if (!options.port.empty()) extra.push_back({options.port, "", "Port named by the user", ""});

    std::vector<connection::SSerInfo> found;
    // A failed enumeration ends the command before any output, so JSON mode never leaves a begun
    // array behind.
    try {
        // An address of 0 in the options stands for none given, and address 1 is probed instead.
        connection::DiscoverPorts(found, false, options.baud,
                              static_cast<std::uint8_t>(options.address ? options.address : 1),
                              *serial::SystemPortEnumerator(), extra);
    } catch (const serial::DiscoveryError& error) {
        context.err() << "kt7200: " << error.what() << "\n";
        return kExitFailed;
    }
    // Both output forms print the table's rows, while `found` is kept because the reason for a
    // failed opening is looked up there.
    connection::TPortTable table;
    table.Rebuild(found, "");
    // Why a port would not open, told apart: a user outside the dialout group is no "busy".
    const auto openProblem = [&found](const connection::PortRow& row) -> std::string {
        // A row and its discovery record are matched by device path. If no record has that path,
        // the plain word "busy" is the answer.
        if (!row.Busy) return {};
        for (const connection::SSerInfo& info : found)
            if (info.devicePath == row.DevPath) return connection::PortOpenErrorShort(info.openError);
        return "busy";
    };

    std::ostream& out = context.out();
    if (options.json) {
        // All ports form one array, unlike the journal's object on each line. With no ports it is
        // still valid JSON: "[]".
        out << "[";
        bool first = true;
        for (const connection::PortRow& row : table.rows()) {
            out << (first ? "" : ",") << "{\"name\":" << common::JsonString(row.PortName)
                << ",\"path\":" << common::JsonString(row.DevPath)
                << ",\"friendly_name\":" << common::JsonString(row.FriendlyName)
                << ",\"description\":" << common::JsonString(row.PortDesc)
                << ",\"group\":" << row.ID_Group
                << ",\"interface\":" << common::JsonString(interfaceLetter(row.ID_Interface))
                << ",\"busy\":" << (row.Busy ? "true" : "false")
                << ",\"open_error\":" << (row.Busy ? common::JsonString(openProblem(row)) : "null")
                << ",\"probe\":" << common::JsonString(row.Firmware)
                << ",\"address\":" << row.DevAddress << "}";
            // Cleared after the first row, so commas stand between objects and none follows the
            // last.
            first = false;
        }
        out << "]\n";
        return kExitOk;
    }
    char line[512];
    std::snprintf(line, sizeof line, "%-10s %-5s %-3s %-27s %-7s %s\n", "PORT", "GROUP", "IF",
                  "PROBE", "ADDRESS", "NAME");
    out << line;
    for (const connection::PortRow& row : table.rows()) {
        // The text table has a single column for both results: a port that would not open shows
        // the reason there, any other port shows its probe text. JSON keeps the two apart.
        const std::string probe = row.Busy ? openProblem(row) : row.Firmware;
        // The temporary strings behind these c_str() calls live until the end of the whole
        // statement, so the pointers are valid for snprintf but must not be kept. The address is
        // hexadecimal here and decimal in JSON: 10 is shown as 0x0A.
        std::snprintf(line, sizeof line, "%-10s %-5s %-3s %-27s 0x%02X    %s  [%s]\n",
                      row.PortName.c_str(),
                      row.ID_Group < 0 ? "-" : std::to_string(row.ID_Group).c_str(),
                      row.ID_Interface < 0 ? "-" : interfaceLetter(row.ID_Interface).c_str(),
                      probe.c_str(), row.DevAddress, row.FriendlyName.c_str(), row.DevPath.c_str());
        out << line;
    }
    // Busy ports or an empty list are still a successful listing.
    return kExitOk;
}

const CliCommandRegistration registration{
    {"ports",
     "ports                  list serial ports, grouped by device, probed for a controller",
     runPorts}};

} // namespace
} // namespace kt::cli
