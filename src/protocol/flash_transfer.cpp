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

DumpRead TKT7200Adv::ReadFlashDumpLocked(int generation) {
    DumpRead read;
    read.check = CheckDump("", generation);
    purgeInput(GetPortSlot(0).handle);
    if (!SendAnnounce(kReadDumpCode, generation == kGeneration333)) return read;
    read.sent = 1;
    read.dump.assign(DumpLength(generation), '\0');
    ReceiveRaw(read.dump.data(), read.dump.size(), read.received);
    read.check = CheckDump(read.dump, generation);
    return read;
}

DumpRead TKT7200Adv::ReadFlashDump(int generation) {
    DumpRead refused;
    refused.check = CheckDump("", generation);
    const PortSlot& slot = GetPortSlot(0);
    if (!slot.open || !slot.handle) {
        refused.sent = -1;
        return refused;
    }
    if (!IsGeneration(generation) || refusedByLongOperation()) return refused;
    std::unique_lock lock(LinkLock(), std::try_to_lock);
    if (!lock.owns_lock()) return refused;
    return ReadFlashDumpLocked(generation);
}

int TKT7200Adv::WriteFlashDump(int generation, std::string dump, DumpRead* readBack) {
    const PortSlot& slot = GetPortSlot(0);
    if (!slot.open || !slot.handle || !IsGeneration(generation)) return 0;
    if (refusedByLongOperation()) return 0;
    std::unique_lock lock(LinkLock(), std::try_to_lock);
    if (!lock.owns_lock()) return 0;
    HANDLE port = slot.handle;
    if (!SendAnnounce(kWriteDumpCode, false)) return 0;
    std::this_thread::sleep_for(kWritePause);

    dump.resize(DumpLength(generation), '0');
    DWORD written = 0;
    if (!kt::serial::writePort(port, dump.data(), static_cast<DWORD>(dump.size()), written))
        return 0;
    if (written < dump.size()) return 1;

    purgeInput(port);
    DumpRead back = ReadFlashDumpLocked(generation);
    const bool same = back.sent == 1 && SameDumpText(back.dump, dump);
    if (readBack) *readBack = std::move(back);
    if (!same) return -3;
    return static_cast<int>(dump.size());
}

int TKT7200Adv::ReadTableBlock() {
    const PortSlot& slot = GetPortSlot(0);
    if (!slot.open || !slot.handle) return lastTableBlockResult_ = -1;
    if (refusedByLongOperation()) return lastTableBlockResult_ = 0;
    std::unique_lock lock(LinkLock(), std::try_to_lock);
    if (!lock.owns_lock()) return lastTableBlockResult_ = 0;
    purgeInput(slot.handle);
    if (!SendAnnounce(kReadTableBlockCode, false)) return lastTableBlockResult_ = 0;
    std::size_t received = 0;
    ReceiveRaw(tableBlock_.data(), tableBlock_.size(), received);
    for (std::size_t line = 0; line < kTableLines; ++line) {
        const std::size_t at = line * kTableLineLength;
        tableValid_[line] =
            tableBlock_[at + 14] == kTableValidMark && tableBlock_[at + 15] == kTableValidMark;
    }
    return lastTableBlockResult_ = 1;
}

} // namespace kt::protocol
