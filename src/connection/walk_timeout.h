#pragma once
// How long the RS-485 walk waits at an address before taking it for silent, from the line
// in use rather than one figure for every speed: at 115200 a fixed wait sized for 9600
// makes the whole walk nothing but waiting.

#include "common/ini_file.h"
#include "connection/bus_walk.h"
#include "serial/win32_types.h"

namespace kt::connection {

// A communication settings read is answered from the controller's working memory: its reply
// starts within this many milliseconds of the request's last byte. The time-out is sized for
// a controller this slow, and the walk's reliability test runs the virtual controller at it.
constexpr DWORD kWalkAnswerBoundMs = 4;

// The wait for each byte of a probe's reply [ms] at `baud`, with the adapter passing
// received bytes on at once (`lowLatency`) or holding them for its latency timer.
DWORD WalkProbeTimeoutMs(DWORD baud, bool lowLatency);

// The addresses the walk asks, from the settings' "RS485" section: "WalkFirstAddress" and
// "WalkLastAddress" narrow the whole network for a line known to use only a few addresses,
// so that the walk does not wait at the others. A range that does not read as whole
// numbers, reaches outside the network or runs backwards leaves the whole network.
BusWalkOptions ReadWalkRange(const common::IniFile& settings);

} // namespace kt::connection
