#pragma once
// WAKE framing: one request frame out, one reply frame back.
//
//   FEND | [address | 0x80] | command | N | data[N] | CRC-8
//
// After the leading FEND every byte equal to FEND or FESC is sent as FESC TFEND or
// FESC TFESC. The CRC (Dallas/Maxim 1-Wire polynomial, reflected 0x8C, start 0xDE) runs
// over the unstuffed frame from FEND on, with the address's bit 7 clear.

#include "serial/win32_types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kt::wake {

constexpr std::uint8_t FEND = 0xC0;
constexpr std::uint8_t FESC = 0xDB;
constexpr std::uint8_t TFEND = 0xDC;
constexpr std::uint8_t TFESC = 0xDD;
constexpr std::uint8_t kCrcStart = 0xDE;
constexpr std::size_t kMaxData = 255;
constexpr std::size_t kMaxStuffedFrame = 520; // 1 + 2 × 259 fits with one to spare
constexpr std::size_t kHuntLimit = 512;       // bytes read while looking for FEND
constexpr DWORD kReplyByteTimeoutMs = 800;

std::uint8_t crcFold(std::uint8_t crc, std::uint8_t byte);

// The whole stuffed frame as it goes on the line. Address 0 sends no address byte.
std::vector<std::uint8_t> encodeFrame(std::uint8_t address, std::uint8_t command,
                                      const std::uint8_t* data, std::size_t length);

struct Frame {
    std::uint8_t address = 0; // 0 when the frame carried none
    std::uint8_t command = 0;
    std::vector<std::uint8_t> data;
};

// A receiver fed one byte at a time, for the peers that read a stream rather than a port
// (the virtual controller, tools that watch a line). A FEND always starts a new frame
// here; a broken frame is dropped and counted.
class FrameParser {
public:
    std::optional<Frame> feed(std::uint8_t byte);
    std::size_t brokenFrames() const { return broken_; }

private:
    enum class State { Hunting, Header, Command, Length, Data, Crc };
    void drop();

    State state_ = State::Hunting;
    bool escaped_ = false;
    std::uint8_t crc_ = kCrcStart;
    std::size_t expected_ = 0;
    Frame frame_;
    std::size_t broken_ = 0;
};

} // namespace kt::wake

KT_SERIAL_API BYTE KT_SERIAL_CALL TxFrame(HANDLE port, BYTE address, BYTE command, BYTE length,
                                          const BYTE* data);
KT_SERIAL_API BYTE KT_SERIAL_CALL RxFrame(HANDLE port, DWORD byteTimeoutMs, BYTE* address,
                                          BYTE* command, BYTE* length, BYTE* data);
