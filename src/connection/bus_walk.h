#pragma once
// The controllers on an RS-485 line: one probe at a chosen network address, and a walk that
// probes a range of addresses in turn on one open port.

#include "protocol/command_table.h"
#include "serial/win32_types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kt::connection {

// The walk's per-byte reply time-out that asks for one derived from the line in use
// (WalkProbeTimeoutMs of its speed and adapter).
constexpr DWORD kWalkTimeoutFromLine = 0;
// The single probe of a chosen address waits as long as the terminal does.
constexpr DWORD kAddressProbeTimeoutMs = 2000;

// A controller that answered a probe.
struct ControllerAnswer {
    std::uint8_t address = 0;
    std::string interfaceName;   // "RS232", "RS485 (network)"; "Unknown" when it answered
                                 // without its settings (a refusal, symbolic WAKE mode)
    std::string identity;        // its device information text; empty when it gives none
    bool identityFailed = false; // asked for its identity, it gave no good reply
};

// Sends a communication settings read to `address` with `advAddress` as its data and waits
// `byteTimeoutMs` for each reply byte. An answer counts only when it is a good frame from
// that very address with that command: a late reply from another controller is read past,
// never taken for this one.
std::optional<ControllerAnswer> ProbeAddress(HANDLE port, std::uint8_t address,
                                             std::uint16_t advAddress, DWORD byteTimeoutMs);

// The device information text of the controller at `address`, asked a few times;
// nothing when no good reply came.
std::optional<std::string> ReadIdentityText(HANDLE port, std::uint8_t address,
                                            std::uint16_t advAddress);

struct BusWalkOptions {
    std::uint8_t from = 1;
    std::uint8_t to = 127;
    std::uint16_t advAddress = protocol::kDefaultAdvAddress;
    DWORD byteTimeoutMs = kWalkTimeoutFromLine;
    bool readIdentity = true;
};

struct BusWalkResult {
    std::vector<ControllerAnswer> found; // in address order
    bool cancelled = false;              // stopped before the last address
    bool lineLost = false;               // the port hung up: the walk was cut short there
    std::uint8_t lastAsked = 0;          // the last address probed
    DWORD byteTimeoutMs = 0;             // the per-byte time-out the probes waited
    bool lowLatencyRefused = false;      // a derived time-out allowed for the adapter's
                                         // latency timer: its driver kept batching bytes

    // Every address of the range was asked and every controller found was identified:
    // only then is the list the line's whole truth.
    bool Complete() const;
};

// Probes every address of the range on the open `port`; a time-out derived from the line
// first asks the port's driver for low-latency mode. `progress` hears each address before
// it is probed; a stop request is honoured between two addresses, and a port that
// hangs up ends the walk at once.
BusWalkResult WalkBus(HANDLE port, const BusWalkOptions& options,
                      const std::function<void(std::uint8_t address)>& progress = {},
                      std::stop_token stop = {});

} // namespace kt::connection
