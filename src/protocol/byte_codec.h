/*
 * A cursor moves forward through a buffer the caller owns, which must outlive the writer or
 * reader. Puts and gets of every width end in putRaw or getRaw, where the one bounds check sits.
 * The error flag stays set, in the writer until reset(), so a caller can run a whole series of
 * fields and test it once at the end.
 */
#pragma once
// Big-endian values in and out of a bounded byte buffer, as every controller request and
// reply carries them. Neither side ever touches memory outside its buffer: a put that does
// not fit sets `overflow`, a get past the end yields 0 and sets `overrun`.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kt::protocol {

class ByteWriter {
public:
    ByteWriter(std::uint8_t* buffer, std::size_t capacity) : buf_(buffer), cap_(capacity) {}

    void put8(std::uint8_t v) { putRaw(&v, 1); }
    void put16(std::uint16_t v) {
        std::uint8_t b[2] = {std::uint8_t(v >> 8), std::uint8_t(v)};
        putRaw(b, 2);
    }
    void put32(std::uint32_t v) {
        std::uint8_t b[4] = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                             std::uint8_t(v)};
        putRaw(b, 4);
    }
    void putFloat(float v) { put32(std::bit_cast<std::uint32_t>(v)); }
    void putRaw(const void* data, std::size_t n) {
        // Subtracting keeps a huge n from wrapping the sum, as pos_ never passes cap_. A refused
        // put leaves pos_ alone, so a shorter one may still fit: with 1 byte left, put16 fails and
        // a later put8 succeeds.
        if (n > cap_ - pos_) {
            overflow_ = true;
            return;
        }
        std::memcpy(buf_ + pos_, data, n);
        pos_ += n;
    }

    std::size_t size() const { return pos_; }
    bool overflow() const { return overflow_; }
    void reset() {
        pos_ = 0;
        overflow_ = false;
    }

private:
    std::uint8_t* buf_;
    std::size_t cap_;
    std::size_t pos_ = 0;
    bool overflow_ = false;
};

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t get8() {
        std::uint8_t b[1] = {};
        getRaw(b, 1);
        return b[0];
    }
    std::uint16_t get16() {
        std::uint8_t b[2] = {};
        getRaw(b, 2);
        return std::uint16_t((b[0] << 8) | b[1]);
    }
    std::uint32_t get32() {
        std::uint8_t b[4] = {};
        getRaw(b, 4);
        // The casts come before the shifts because 0x80 or more, shifted by 24 as an int, exceeds
        // the signed range.
        return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
               (std::uint32_t(b[2]) << 8) | b[3];
    }
    std::int16_t getI16() { return static_cast<std::int16_t>(get16()); }
    std::int32_t getI32() { return static_cast<std::int32_t>(get32()); }
    float getFloat() { return std::bit_cast<float>(get32()); }
    void getRaw(void* out, std::size_t n) {
        if (n > size_ - pos_) {
            overrun_ = true;
            // Jumping to the end makes later non-empty gets fail too, rather than read misaligned
            // fields. `out` stays untouched: the zeros come from the getters' own arrays.
            pos_ = size_;
            return;
        }
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
    }

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool overrun() const { return overrun_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool overrun_ = false;
};

} // namespace kt::protocol
