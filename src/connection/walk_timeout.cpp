#include "connection/walk_timeout.h"

#include "common/typed_number.h"

#include <cmath>

namespace kt::connection {
namespace {

// The probe's request (FEND, address, command, N, two data bytes, CRC) and the reply's
// first byte are on the wire before the first byte can be read; later reply bytes follow
// back to back and are due sooner.
constexpr double kBytesBeforeFirstReplyByte = 7 + 1;
constexpr double kBitsPerByte = 10; // start bit, 8 data bits, stop bit
// A USB serial adapter holds received bytes until its latency timer runs out (16 ms unless
// the driver lowers it); in low-latency mode it passes them on within one USB frame.
constexpr double kAdapterLatencyMs = 16;
constexpr double kLowLatencyAdapterMs = 1;
// The latency timer is a hard bound of the adapter and needs no margin; the wire time and
// the controller's answer get twice their figure, for a controller on its slow side and a
// busy host that reads the reply late.
constexpr double kSafetyFactor = 2;
// A port whose speed could not be read is waited on as at the controller's slowest speed.
constexpr DWORD kSlowestControllerBaud = 9600;

} // namespace

DWORD WalkProbeTimeoutMs(DWORD baud, bool lowLatency) {
    if (baud == 0) baud = kSlowestControllerBaud;
    const double wireMs = kBytesBeforeFirstReplyByte * kBitsPerByte * 1000.0 / baud;
    const double adapterMs = lowLatency ? kLowLatencyAdapterMs : kAdapterLatencyMs;
    return static_cast<DWORD>(std::ceil(adapterMs + kSafetyFactor * (wireMs + kWalkAnswerBoundMs)));
}

BusWalkOptions ReadWalkRange(const common::IniFile& settings) {
    BusWalkOptions walk;
    auto read = [&settings](const char* key, long long missing) {
        const auto text = settings.Value("RS485", key);
        return text ? common::ParseTypedInteger(*text) : std::optional<long long>(missing);
    };
    const auto first = read("WalkFirstAddress", walk.from);
    const auto last = read("WalkLastAddress", walk.to);
    if (!first || !last || *first < walk.from || *last > walk.to || *first > *last) return walk;
    walk.from = static_cast<std::uint8_t>(*first);
    walk.to = static_cast<std::uint8_t>(*last);
    return walk;
}

} // namespace kt::connection
