/*
 * Puts one or several controllers behind one command line. Answer hands the same request to each
 * controller that is not restarting, in that controller's own WAKE mode, encodes the replies and
 * merges them byte by byte. ParseBusAddresses builds the address list the constructor takes.
 */
#include "sim_bus.h"

#include "symbolic_wake.h"

#include <algorithm>
#include <charconv>

namespace kt::sim {

SimBus::SimBus(const SimOptions& options, const std::vector<std::uint8_t>& addresses) {
    if (addresses.empty()) {
        controllers_.push_back(std::make_unique<SimFirmware>(options));
        return;
    }
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        SimOptions own = options;
        own.address = addresses[i];
        // With 1234 as the given number, the addresses "1,5,17" get serial numbers 1234, 1235 and
        // 1236.
        own.serialNumber = static_cast<std::int16_t>(options.serialNumber + i);
        controllers_.push_back(std::make_unique<SimFirmware>(own));
    }
}

std::optional<std::vector<std::uint8_t>> SimBus::Answer(const wake::Frame& request) {
    std::optional<std::vector<std::uint8_t>> line;
    for (const auto& controller : controllers_) {
        if (controller->Restarting()) continue;
        // The WAKE mode is the firmware's own setting, so a 0x4B write switches it at once.
        auto reply = controller->options().wakeMode ? AnswerSymbolic(*controller, request)
                                                    : controller->Handle(request);
        if (!reply) continue;
        auto bytes = wake::encodeFrame(reply->address, reply->command, reply->data.data(),
                                       reply->data.size());
        if (!line) {
            line = std::move(bytes);
            continue;
        }
        // Padding with 0xFF stands for the idle line and leaves the longer reply's tail unchanged
        // by the AND. Where two replies overlap, 0x06 and 0x05 give 0x04.
        line->resize(std::max(line->size(), bytes.size()), 0xFF);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            (*line)[i] &= bytes[i];
    }
    return line;
}

bool ParseBusAddresses(const std::string& text, std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> addresses;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = std::min(text.find(',', begin), text.size());
        unsigned value = 0;
        const char* first = text.data() + begin;
        const char* last = text.data() + comma;
        auto [end, ec] = std::from_chars(first, last, value);
        if (first == last || ec != std::errc() || end != last || value < 1 || value > 127)
            return false;
        // A repeated address refuses the whole list, and out stays as it was.
        if (std::find(addresses.begin(), addresses.end(), value) != addresses.end()) return false;
        addresses.push_back(static_cast<std::uint8_t>(value));
        if (comma == text.size()) break;
        begin = comma + 1;
    }
    out = std::move(addresses);
    return true;
}

} // namespace kt::sim
