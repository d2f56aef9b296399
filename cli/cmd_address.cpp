// kt7200 address N: gives the controller at --address the network address N and checks that
// it answers there.

#include "cli_command.h"
#include "cli_context.h"

#include "app/device_address.h"
#include "common/json_text.h"
#include "protocol/exchange_failure.h"
#include "serial/bus_walk.h"

#include <ostream>

namespace kt::cli {
namespace {

int runAddress(CliContext& context, const std::vector<std::string>& args) {
    if (args.size() != 1) return context.usageError("address takes one argument: the new address");
    const auto address = app::ParseDeviceAddressInput(args.front());
    if (!address) return context.usageError(app::kInvalidAddressMessage);
    const GlobalOptions& options = context.options();
    if (options.address == 0)
        return context.usageError("address: the controller's present address is needed "
                                  "(--address 1..127)");
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;

    const bool written = *address == options.address || device->WriteDeviceAddress(*address);
    if (!written) {
        context.err() << "kt7200: the address was not changed: "
                      << protocol::ExchangeFailureText(*device) << "\n";
        return kExitFailed;
    }
    const HANDLE port = device->GetPortSlot(0).handle;
    const auto answer =
        serial::ProbeAddress(port, *address, static_cast<std::uint16_t>(options.advAddress),
                             serial::kAddressProbeTimeoutMs);
    std::string identity;
    if (answer)
        identity = serial::ReadIdentityText(port, *address,
                                            static_cast<std::uint16_t>(options.advAddress));
    if (options.json) {
        context.out() << "{\"previous\":" << options.address
                      << ",\"address\":" << unsigned(*address)
                      << ",\"verified\":" << (answer ? "true" : "false") << ",\"interface\":"
                      << common::JsonString(answer ? answer->interfaceName : "")
                      << ",\"identity\":" << common::JsonString(identity) << "}\n";
    } else if (answer) {
        context.out() << "address " << unsigned(*address) << ": " << answer->interfaceName
                      << (identity.empty() ? "" : ", " + identity) << "\n";
    }
    if (answer) return kExitOk;
    context.err() << "kt7200: " << app::kDeviceNotFoundMessage << " No answer at address "
                  << unsigned(*address) << " after the change.\n";
    return kExitFailed;
}

const CliCommandRegistration registration{
    {"address",
     "address N  give the controller at --address the network address N (1..127) "
     "and check that it answers there",
     runAddress}};

} // namespace
} // namespace kt::cli
