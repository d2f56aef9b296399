#pragma once
// What the journal knows of the command table: which commands change the controller, how
// a request on the wire is told apart from its code's other variants, which read shows
// what a write changes, and the fields of a request or reply as text.

#include "protocol/command_table.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kt::journal {

// Whether the command changes what the controller holds or does: writes, set, start, store
// and reset, address and line settings. Reads change nothing and are not journalled, nor is
// the telemetry output the program itself asks for. A program line changes the controller
// only as a write or a mark (RecogniseRequest).
bool ChangesController(protocol::Cmd command);

// A request as the controller takes it: its command, and whether it changes the
// controller (program lines and parameter access by their operation byte).
struct RequestKind {
    protocol::Cmd command;
    bool write = false;
};

// The command of a request's data (after the extended address) with `code`, as the
// controller tells variants apart: by the length, and 0x44 by its operation byte. Nothing
// when no row of the table fits, which the controller refuses.
std::optional<RequestKind> RecogniseRequest(std::uint8_t code,
                                            std::span<const std::uint8_t> request);

// The read that shows what a write changes, and the request bytes both carry at the same
// place to name the one target (channel, coefficient index, parameter address).
struct ReadPair {
    protocol::Cmd write;
    protocol::Cmd read;
    std::size_t keyFrom;
    std::size_t keyTo;
    // The operation byte each side carries first, when the command holds both (program lines).
    std::optional<std::uint8_t> writeOperation = std::nullopt;
    std::optional<std::uint8_t> readOperation = std::nullopt;
};
const ReadPair* PairOfWrite(protocol::Cmd write, std::span<const std::uint8_t> request);
const ReadPair* PairOfRead(protocol::Cmd read, std::span<const std::uint8_t> request);

// The channel (0 or 1) a request's first byte names, -1 when its command has none.
int ChannelOf(protocol::Cmd command, std::span<const std::uint8_t> request);

// The fields of `bytes` by a table layout, separated by single blanks ("1 25.5 0.3"):
// bytes, words and longs as unsigned decimals, floats in their shortest exact form, text
// as it is. Nothing when the bytes run out before the layout or it varies (telemetry).
std::optional<std::string> FieldsText(std::string_view layout, std::span<const std::uint8_t> bytes);

} // namespace kt::journal
