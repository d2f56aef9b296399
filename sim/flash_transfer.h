#pragma once
// The raw transfers of the virtual controller's command port. A WAKE frame 0x41 (read the
// dump) or 0x1E (read the thermistor table block) gets no reply frame; the controller waits
// for the character "0" and then sends the 548 or 552 dump characters or the 512 table
// characters. A frame 0x42 makes it take the next 548 or 552 characters as a new dump.
// A FEND while it waits gives up the transfer and starts a frame as usual.

#include "firmware.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kt::sim {

class FlashTransfer {
public:
    // True when `request` announces a transfer to this controller; it then owns the
    // following bytes.
    bool Begin(SimFirmware& firmware, const wake::Frame& request);
    bool Active() const { return state_ != State::Idle; }

    struct Step {
        bool consumed = true;            // false: the byte belongs to the frame parser
        std::vector<std::uint8_t> reply; // raw bytes to send now
    };
    Step Feed(SimFirmware& firmware, std::uint8_t byte);

private:
    enum class State { Idle, AwaitDumpStart, AwaitTableStart, Receiving };
    State state_ = State::Idle;
    std::string received_;
    std::size_t expected_ = 0;
};

} // namespace kt::sim
