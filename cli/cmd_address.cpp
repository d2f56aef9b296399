// kt7200 address N: gives the controller at --address the network address N and checks that
// it answers there.

#include "cli_command.h"
#include "cli_context.h"

#include "connection/device_address.h"
#include "common/json_text.h"
#include "protocol/exchange_failure.h"
#include "connection/bus_walk.h"

#include <ostream>

namespace kt::cli {
namespace {

// Writes the new address, then probes for a controller there. The exit code follows that probe,
// not the reply to the write.
int runAddress(CliContext& context, const std::vector<std::string>& args) {
    if (args.size() != 1) return context.usageError("address takes one argument: the new address");
    const auto address = connection::ParseDeviceAddressInput(args.front());
    if (!address) return context.usageError(connection::kInvalidAddressMessage);
    const GlobalOptions& options = context.options();
    // The present address is needed later, for the second probe and the "previous" value, so 0
    // cannot stand in for it.
    if (options.address == 0)
        return context.usageError("address: the controller's present address is needed "
                                  "(--address 1..127)");
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;

    const auto advAddress = static_cast<std::uint16_t>(options.advAddress);
    const HANDLE port = device->GetPortSlot(0).handle;
    // The probe works on the port handle and takes the address as an argument, so one lambda
    // serves both the new and the old address.
    const auto probe = [&](unsigned at) {
        return connection::ProbeAddress(port, static_cast<std::uint8_t>(at), advAddress,
                                    connection::kAddressProbeTimeoutMs);
    };
    // When the controller is already at the requested address nothing is written, and the probe
    // alone decides the result.
    const bool written = *address == options.address || device->WriteDeviceAddress(*address);
    // The reply to the change may be lost while the controller took it: where it answers now
    // says what happened, not the missing reply.
    const std::string failure = written ? "" : protocol::ExchangeFailureText(*device);
    // A lost port is not probed; it counts as no answer.
    const auto answer = device->PortLost() ? std::nullopt : probe(*address);
    if (!written && !answer) {
        if (device->PortLost()) return kExitFailed; // told by the tool's ending
        // The probe at the old address tells a controller that kept its address from one that
        // answers at neither.
        if (probe(options.address))
            context.err() << "kt7200: the address was not changed: " << failure << "\n";
        else
            context.err() << "kt7200: the change of address got no good reply (" << failure
                          << ") and no controller answers at address " << unsigned(*address)
                          << " nor at address " << options.address << "\n";
        return kExitFailed;
    }
    // A lost reply is only a note on the error stream; the command goes on and succeeds because
    // the controller was found.
    if (!written)
        context.err() << "kt7200: the reply to the change was lost (" << failure
                      << "), but the controller answers at its new address\n";
    std::string identity;
    // The identity is an extra: if reading it fails, the text stays empty and the result is
    // unchanged.
    if (answer) identity = connection::ReadIdentityText(port, *address, advAddress).value_or("");
    // The JSON object is printed even when nobody answered, with "verified" false, so a script
    // must look at that value or at the exit code.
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
    // Without an answer this point is reached only when the write was reported good or was not
    // needed.
    if (answer) return kExitOk;
    context.err() << "kt7200: " << connection::kDeviceNotFoundMessage << " No answer at address "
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
