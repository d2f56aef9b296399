/*
 * Carries a raw transfer from the announcing frame to its last byte. Begin checks a decoded
 * request and leaves Idle when it names a transfer meant for this controller; Feed then takes the
 * bytes one at a time and returns to Idle once the text is handed out, a full dump is stored or a
 * FEND arrives. Feed takes the firmware's state lock itself, so its caller must not hold it.
 */
#include "flash_transfer.h"

#include "parameter_image.h"
#include "protocol/command_table.h"
#include "protocol/flash_image.h"

#include <cstdio>

namespace kt::sim {
namespace {

constexpr std::uint8_t kStart = '0';

// The announcing data: the extended address as two bytes or as its four digits; the
// older firmware's dump read always carries 02 00.
bool addressedHere(const std::vector<std::uint8_t>& data, std::uint16_t advAddress) {
    if (data == std::vector<std::uint8_t>{std::uint8_t(advAddress >> 8), std::uint8_t(advAddress)})
        return true;
    if (data == std::vector<std::uint8_t>{0x02, 0x00}) return true;
    char text[8];
    std::snprintf(text, sizeof text, "%04X", unsigned(advAddress));
    std::string given(data.begin(), data.end());
    // The digits may come in lower case while %04X prints capitals: 0x7A00 matches both 7A00 and
    // 7a00.
    for (char& c : given)
        if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    return given == text;
}

} // namespace

bool FlashTransfer::Begin(SimFirmware& firmware, const wake::Frame& request) {
    if (request.command != protocol::kReadDumpCode && request.command != protocol::kWriteDumpCode &&
        request.command != protocol::kReadTableBlockCode)
        return false;
    if (firmware.Busy()) return false;
    const SimOptions options = firmware.options();
    if (request.address != 0 && request.address != options.address) return false;
    if (!addressedHere(request.data, options.advAddress)) return false;
    // An abandoned transfer can leave characters behind; without this they would count towards the
    // next dump.
    received_.clear();
    expected_ = protocol::DumpLength(protocol::GenerationOfFirmware(options.firmware));
    state_ = request.command == protocol::kReadDumpCode         ? State::AwaitDumpStart
             : request.command == protocol::kReadTableBlockCode ? State::AwaitTableStart
                                                                : State::Receiving;
    return true;
}

FlashTransfer::Step FlashTransfer::Feed(SimFirmware& firmware, std::uint8_t byte) {
    Step step;
    // Tested in every state, so a dump cut short is not stored, and the byte itself goes back to
    // the frame parser.
    if (byte == wake::FEND) {
        state_ = State::Idle;
        step.consumed = false;
        return step;
    }
    std::lock_guard lock(firmware.stateLock());
    switch (state_) {
    case State::AwaitDumpStart:
    case State::AwaitTableStart:
        if (byte != kStart) break;
        {
            // Built when the start character comes, not at Begin, so the text shows the state at
            // that moment.
            const std::string text = state_ == State::AwaitDumpStart ? DumpTextLocked(firmware)
                                                                     : TableBlockLocked(firmware);
            step.reply.assign(text.begin(), text.end());
        }
        state_ = State::Idle;
        break;
    case State::Receiving:
        received_.push_back(char(byte));
        if (received_.size() == expected_) {
            StoreDumpTextLocked(firmware, received_);
            state_ = State::Idle;
        }
        break;
    case State::Idle:
        step.consumed = false;
        break;
    }
    return step;
}

} // namespace kt::sim
