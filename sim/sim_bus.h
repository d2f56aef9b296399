#pragma once
// The controllers behind the virtual controller's command port. Usually one; with a bus
// several controllers share one RS-485 line, each with its own firmware state, and only
// the one a frame is addressed to answers it.
//
// A frame without an address byte reaches every controller on the line. All of them act on
// it and answer at the same moment, so when more than one answers the replies collide: the
// line carries the bitwise AND of their bytes (a driven space wins over an idle mark), which
// no receiver can read as a good frame. The protocol has no broadcast address; this is what
// the hardware does with such a frame.

#include "firmware.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kt::sim {

class SimBus {
public:
    // One controller with `options` when `addresses` is empty; otherwise one per address,
    // each from `options` with that address and its own serial number (the given one for
    // the first, one more for each next), so their identities differ.
    SimBus(const SimOptions& options, const std::vector<std::uint8_t>& addresses);

    // The first controller: the one whose free-running output the second port carries.
    SimFirmware& primary() { return *controllers_.front(); }
    const SimFirmware& primary() const { return *controllers_.front(); }
    const std::vector<std::unique_ptr<SimFirmware>>& controllers() const { return controllers_; }

    // The bytes the line carries in answer to `request` (one stuffed reply frame, or the
    // collision of several); nothing when no controller answers.
    std::optional<std::vector<std::uint8_t>> Answer(const wake::Frame& request);

private:
    std::vector<std::unique_ptr<SimFirmware>> controllers_;
};

// "1,5,17": distinct network addresses 1..127. False when the text is anything else.
bool ParseBusAddresses(const std::string& text, std::vector<std::uint8_t>& out);

} // namespace kt::sim
