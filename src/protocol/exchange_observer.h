#pragma once
// Who may watch the line: an observer is told of every finished exchange of a controller
// object, the command methods' and the raw ones (terminal, macros, flash transfers) alike.
// It runs on the thread that holds the line, so it copies what it needs and returns.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kt::protocol {

struct FinishedExchange {
    std::uint8_t command = 0;
    // The request's data after the extended address an addressed frame carries first, so
    // its length tells a command's variants apart as the table does.
    std::span<const std::uint8_t> request;
    bool replied = false;                // a reply to this command came, good or refused
    std::span<const std::uint8_t> reply; // its data before the status word
    std::uint16_t status = 0;            // its status word, when it came
};

class ExchangeObserver {
public:
    virtual ~ExchangeObserver() = default;
    virtual void ExchangeFinished(const FinishedExchange& exchange) noexcept = 0;
};

// `data` and `length` as a frame holds them; `addressed` when its first two bytes are the
// extended address.
inline std::span<const std::uint8_t> RequestAfterAddress(const std::uint8_t* data,
                                                         std::size_t length, bool addressed) {
    const std::size_t skip = addressed && length >= 2 ? 2 : 0;
    return {data + skip, length - skip};
}

inline FinishedExchange UnansweredExchange(std::uint8_t command,
                                           std::span<const std::uint8_t> request) {
    FinishedExchange exchange;
    exchange.command = command;
    exchange.request = request;
    return exchange;
}

// A reply frame's `length` bytes split into its data and status word; nothing replied when
// the frame is too short to hold the word.
inline FinishedExchange ReplyExchange(std::uint8_t command, std::span<const std::uint8_t> request,
                                      const std::uint8_t* reply, std::size_t length) {
    FinishedExchange exchange = UnansweredExchange(command, request);
    if (length < 2) return exchange;
    exchange.replied = true;
    exchange.reply = {reply, length - 2};
    exchange.status = static_cast<std::uint16_t>((reply[length - 2] << 8) | reply[length - 1]);
    return exchange;
}

} // namespace kt::protocol
