#pragma once
// The terminal's send operation: one command line, written as text, goes out as one WAKE
// frame on an open port and its reply comes back as text, both described by the command
// catalogue. The caller gets the log lines to show.
//
// Command line: two hexadecimal digits of the command code, then after one blank the
// parameters as the command's send format reads them ("4B", "46 01").
// Address text: two hexadecimal digits of the network address, "-", and the extended
// address as up to four characters ("01-0200").

#include "protocol/exchange_observer.h"
#include "serial/win32_types.h"
#include "terminal/command_catalogue.h"

#include <string>
#include <string_view>
#include <vector>

namespace kt::terminal {

constexpr DWORD kTerminalByteTimeoutMs = 2000;

struct TerminalTarget {
    HANDLE port = nullptr;   // the open port; null sends nothing
    std::string addressText; // "01-0200"
    bool symbolic = false;   // WAKE mode: false binary, true symbolic (data are the text)
    // Told of each exchange, as the controller object's own are (its observer); a symbolic
    // frame as the bytes its text stands for.
    protocol::ExchangeObserver* observer = nullptr;
};

// The log lines of one send ("014B> ", "014B< 0 0 1 00 00", " --- RX failed", ...); none
// when there is no port.
std::vector<std::string> TerminalSend(const TCommands& catalogue, const TerminalTarget& target,
                                      std::string_view commandLine);

// Whether the log of one send ends in a failure ("CMD", "TX" or "RX failed") or is empty.
bool TerminalSendFailed(const std::vector<std::string>& log);

// The text of the command line once `key` is typed at its end (Backspace, 0x08, takes the
// last character away).
std::string TextAfterKey(std::string_view text, char key);

// "cmd: 4B          description          Send(Out): ...          Response(In): ..." for
// the first catalogue entry whose name begins `text`; empty when none does.
std::string CommandHint(const TCommands& catalogue, std::string_view text);

} // namespace kt::terminal
