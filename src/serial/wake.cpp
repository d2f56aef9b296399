/*
 * Builds WAKE frames from a command and its data, and takes them apart again. TxFrame has
 * encodeFrame build the whole stuffed frame in memory, then writes it to the port. Decoding comes
 * in two forms: RxFrame pulls bytes from a port until one reply is complete, while FrameParser is
 * handed bytes by its caller and keeps its place between calls. All of them run crcFold over the
 * unstuffed bytes, in frame order from FEND on.
 */
#include "serial/wake.h"

#include "serial/port_io.h"
#include "serial/serial_port.h"

namespace kt::wake {

// Takes the byte lowest bit first. Folding 0x01 into 0 gives 0x8C after the first bit and 0x5E
// after the eighth. Folding a CRC into itself leaves 0, which is how both receivers check a frame.
std::uint8_t crcFold(std::uint8_t crc, std::uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit) {
        crc = ((crc ^ byte) & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C)
                                 : static_cast<std::uint8_t>(crc >> 1);
        byte >>= 1;
    }
    return crc;
}

namespace {

// FESC has to be escaped as well as FEND, or a receiver could not tell a data byte 0xDB from the
// start of a pair. 0xC0 goes out as 0xDB 0xDC.
void appendStuffed(std::vector<std::uint8_t>& out, std::uint8_t byte) {
    if (byte == FEND) {
        out.push_back(FESC);
        out.push_back(TFEND);
    } else if (byte == FESC) {
        out.push_back(FESC);
        out.push_back(TFESC);
    } else {
        out.push_back(byte);
    }
}

} // namespace

// length must not exceed kMaxData, since it travels as one byte. address and command must stay
// below 0x80, because bit 7 marks an address.
std::vector<std::uint8_t> encodeFrame(std::uint8_t address, std::uint8_t command,
                                      const std::uint8_t* data, std::size_t length) {
    std::vector<std::uint8_t> out;
    out.reserve(kMaxStuffedFrame);
    std::uint8_t crc = crcFold(kCrcStart, FEND);
    out.push_back(FEND);
    if (address != 0) {
        crc = crcFold(crc, address);
        // Setting bit 7 can itself produce a special byte: address 0x40 becomes 0xC0, which is
        // FEND, so the address is stuffed too.
        appendStuffed(out, static_cast<std::uint8_t>(address | 0x80));
    }
    auto put = [&](std::uint8_t byte) {
        crc = crcFold(crc, byte);
        appendStuffed(out, byte);
    };
    put(command);
    put(static_cast<std::uint8_t>(length));
    for (std::size_t i = 0; i < length; ++i) put(data[i]);
    appendStuffed(out, crc);
    return out;
}

void FrameParser::drop() {
    ++broken_;
    state_ = State::Hunting;
}

std::optional<Frame> FrameParser::feed(std::uint8_t byte) {
    // Tested before the escape state, because stuffing keeps FEND out of a frame's body. A frame
    // still under way counts as broken, even one that had only its FEND.
    if (byte == FEND) {
        if (state_ != State::Hunting) ++broken_;
        state_ = State::Header;
        escaped_ = false;
        crc_ = crcFold(kCrcStart, FEND);
        frame_ = Frame{};
        return std::nullopt;
    }
    if (state_ == State::Hunting) return std::nullopt;
    if (escaped_) {
        escaped_ = false;
        if (byte == TFEND)
            byte = FEND;
        else if (byte == TFESC)
            byte = FESC;
        else {
            drop();
            return std::nullopt;
        }
    } else if (byte == FESC) {
        escaped_ = true;
        return std::nullopt;
    }

    switch (state_) {
    case State::Header:
        if (byte & 0x80) {
            frame_.address = byte & 0x7F;
            crc_ = crcFold(crc_, frame_.address);
            state_ = State::Command;
            return std::nullopt;
        }
        // Without the address bit this byte already is the command, and frame_.address stays 0.
        [[fallthrough]];
    case State::Command:
        if (byte & 0x80) {
            drop();
            return std::nullopt;
        }
        frame_.command = byte;
        crc_ = crcFold(crc_, byte);
        state_ = State::Length;
        return std::nullopt;
    case State::Length:
        expected_ = byte;
        crc_ = crcFold(crc_, byte);
        state_ = expected_ ? State::Data : State::Crc;
        return std::nullopt;
    case State::Data:
        frame_.data.push_back(byte);
        crc_ = crcFold(crc_, byte);
        if (frame_.data.size() == expected_) state_ = State::Crc;
        return std::nullopt;
    case State::Crc:
        state_ = State::Hunting;
        if (crcFold(crc_, byte) != 0) {
            ++broken_;
            return std::nullopt;
        }
        return std::move(frame_);
    case State::Hunting:
        break;
    }
    return std::nullopt;
}

} // namespace kt::wake

using namespace kt::wake;

BYTE KT_SERIAL_CALL TxFrame(HANDLE port, BYTE address, BYTE command, BYTE length,
                            const BYTE* data) {
    if (length != 0 && !data) return 0;
    const std::vector<std::uint8_t> frame = encodeFrame(address, command, data, length);
    DWORD written = 0;
    const auto size = static_cast<DWORD>(frame.size());
    return kt::serial::writePort(port, frame.data(), size, written) && written == size;
}

// The outputs are filled as bytes arrive, so they count only when 1 is returned. data needs room
// for 255 bytes, as the sender chooses the length.
BYTE KT_SERIAL_CALL RxFrame(HANDLE port, DWORD byteTimeoutMs, BYTE* address, BYTE* command,
                            BYTE* length, BYTE* data) {
    if (!address || !command || !length || !data) return 0;
    if (!kt::serial::applyReadTimeout(port, byteTimeoutMs)) return 0;

    auto readByte = [port](std::uint8_t& byte) {
        DWORD got = 0;
        return kt::serial::readPort(port, &byte, 1, got) && got == 1;
    };

    std::uint8_t byte = 0;
    bool found = false;
    // Skips whatever precedes the frame, giving up after kHuntLimit bytes or at the first read
    // that yields none.
    for (std::size_t i = 0; i < kHuntLimit && !found; ++i) {
        if (!readByte(byte)) break;
        found = byte == FEND;
    }
    if (!found) return 0;

    std::uint8_t crc = crcFold(kCrcStart, FEND);
    *address = 0;
    *length = 0;
    // Reads one byte of the frame body, undoing the stuffing.
    auto readUnstuffed = [&](std::uint8_t& out) {
        if (!readByte(out)) return false;
        if (out != FESC) return true;
        if (!readByte(out)) return false;
        if (out == TFEND)
            out = FEND;
        else if (out == TFESC)
            out = FESC;
        else
            return false;
        return true;
    };

    std::uint8_t value = 0;
    if (!readUnstuffed(value)) return 0;
    if (value & 0x80) {
        *address = value & 0x7F;
        crc = crcFold(crc, *address);
        if (!readUnstuffed(value)) return 0;
    }
    if (value & 0x80) return 0;
    *command = value;
    crc = crcFold(crc, value);
    if (!readUnstuffed(value)) return 0;
    *length = value;
    crc = crcFold(crc, value);
    for (unsigned i = 0; i < *length; ++i) {
        if (!readUnstuffed(value)) return 0;
        data[i] = value;
        crc = crcFold(crc, value);
    }
    if (!readUnstuffed(value)) return 0;
    return crcFold(crc, value) == 0;
}
