// The flash dump transfers. They leave the request-reply scheme: one WAKE frame announces
// the transfer and no reply frame follows; the dump then travels as raw characters on the
// command port. A read is started by the single character "0" once the controller has
// had time to prepare it.

#include "protocol/kt7200_adv.h"

#include "serial/port_io.h"
#include "serial/serial_port.h"
#include "serial/wake.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace kt::protocol {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kReadDumpCommand = 0x41;
constexpr std::uint8_t kWriteDumpCommand = 0x42;
constexpr std::uint8_t kReadTableCommand = 0x1E;
constexpr char kStartCharacter = '0';
constexpr auto kStartPause = 100ms; // before and after the start character
constexpr auto kWritePause = 500ms; // for the controller to get ready to receive
// Per character. A gap this long means the controller has stopped sending: the rest of
// the buffer stays zero, as it would after as many empty reads.
constexpr DWORD kDumpByteTimeoutMs = 500;
constexpr char kTableValidMark = '5';

// The transfers purge only what came in: purging the output as well could drop the frame
// or the dump just written before the controller has taken it.
void purgeInput(HANDLE port) {
    kt::serial::purgePort(port, PURGE_RXABORT | PURGE_RXCLEAR);
}

} // namespace

std::string& TKT7200Adv::FlashDump(int generation) {
    return generation == kGeneration333 ? dump333_ : dump334_;
}

const DecodedDump& TKT7200Adv::DecodedImage(int generation) const {
    return generation == kGeneration333 ? image333_ : image334_;
}

bool TKT7200Adv::SendAnnounce(std::uint8_t command, bool fixedData) {
    const PortSlot& slot = GetPortSlot(0);
    // The GUI and the command-line tool announce alike: the extended address as two bytes,
    // or as its four hexadecimal digits on a symbolic line; the older firmware's dump read
    // always carries the default one as two bytes.
    const std::uint16_t advAddress =
        fixedData ? kDefaultAdvAddress : static_cast<std::uint16_t>(GetAdvAddress());
    std::vector<std::uint8_t> data{std::uint8_t(advAddress >> 8), std::uint8_t(advAddress)};
    if (!fixedData && slot.wakeMode) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(advAddress));
        data.assign(text, text + 4);
    }
    return TxFrame(slot.handle, GetAddress(), command, static_cast<BYTE>(data.size()), data.data());
}

void TKT7200Adv::ReceiveRaw(char* buffer, std::size_t count, std::size_t& received) {
    HANDLE port = GetPortSlot(0).handle;
    received = 0;
    std::fill_n(buffer, count, '\0');
    purgeInput(port);
    std::this_thread::sleep_for(kStartPause);
    const char start = kStartCharacter;
    DWORD written = 0;
    kt::serial::writePort(port, &start, 1, written);
    std::this_thread::sleep_for(kStartPause);
    if (!kt::serial::applyReadTimeout(port, kDumpByteTimeoutMs)) return;
    for (std::size_t i = 0; i < count; ++i) {
        DWORD got = 0;
        if (!kt::serial::readPort(port, buffer + i, 1, got) || got == 0) break;
        ++received;
    }
}

int TKT7200Adv::ReadFlashDumpLocked(int generation) {
    purgeInput(GetPortSlot(0).handle);
    if (!SendAnnounce(kReadDumpCommand, generation == kGeneration333)) return 0;
    std::string& dump = FlashDump(generation);
    dump.assign(DumpLength(generation), '\0');
    ReceiveRaw(dump.data(), dump.size(), lastDumpRead_.received);
    lastDumpRead_.check = CheckDump(dump, generation);
    return 1;
}

int TKT7200Adv::ReadFlashDump(int generation) {
    lastDumpRead_ = DumpReadReport{};
    lastDumpRead_.check = CheckDump("", generation);
    const PortSlot& slot = GetPortSlot(0);
    if (!slot.open || !slot.handle) return -1;
    if (!IsGeneration(generation)) return 0;
    if (refusedByLongOperation()) return 0;
    std::unique_lock lock(LinkLock(), std::try_to_lock);
    if (!lock.owns_lock()) return 0;
    return ReadFlashDumpLocked(generation);
}

int TKT7200Adv::WriteFlashDump(int generation) {
    const PortSlot& slot = GetPortSlot(0);
    if (!slot.open || !slot.handle || !IsGeneration(generation)) return 0;
    if (refusedByLongOperation()) return 0;
    std::unique_lock lock(LinkLock(), std::try_to_lock);
    if (!lock.owns_lock()) return 0;
    HANDLE port = slot.handle;
    if (!SendAnnounce(kWriteDumpCommand, false)) return 0;
    std::this_thread::sleep_for(kWritePause);

    std::string& dump = FlashDump(generation);
    dump.resize(DumpLength(generation), '0');
    DWORD written = 0;
    if (!kt::serial::writePort(port, dump.data(), static_cast<DWORD>(dump.size()), written))
        return 0;
    if (written < dump.size()) return 1;

    purgeInput(port);
    const std::string sent = dump;
    dump.assign(dump.size(), '\0');
    if (ReadFlashDumpLocked(generation) != 1 || !SameDumpText(dump, sent)) return -3;
    return static_cast<int>(dump.size());
}

int TKT7200Adv::ReadTableBlock() {
    const PortSlot& slot = GetPortSlot(0);
    if (!slot.open || !slot.handle) return lastTableBlockResult_ = -1;
    if (refusedByLongOperation()) return lastTableBlockResult_ = 0;
    std::unique_lock lock(LinkLock(), std::try_to_lock);
    if (!lock.owns_lock()) return lastTableBlockResult_ = 0;
    purgeInput(slot.handle);
    if (!SendAnnounce(kReadTableCommand, false)) return lastTableBlockResult_ = 0;
    std::size_t received = 0;
    ReceiveRaw(tableBlock_.data(), tableBlock_.size(), received);
    for (std::size_t line = 0; line < kTableLines; ++line) {
        const std::size_t at = line * kTableLineLength;
        tableValid_[line] =
            tableBlock_[at + 14] == kTableValidMark && tableBlock_[at + 15] == kTableValidMark;
    }
    return lastTableBlockResult_ = 1;
}

void TKT7200Adv::ConvertFlashDump(int from, int to) {
    if (!IsGeneration(from) || !IsGeneration(to) || from == to) return;
    FlashDump(to) = ConvertDumpText(FlashDump(from), from, to);
}

bool TKT7200Adv::DecodeFlashImage(int generation) {
    if (!IsGeneration(generation)) return false;
    (generation == kGeneration333 ? image333_ : image334_) =
        DecodeDump(FlashDump(generation), generation);
    return true;
}

} // namespace kt::protocol
