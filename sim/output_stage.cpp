/*
 * Models a channel's output stage when DAC codes drive it directly. The command handlers set the
 * stage's code and switch under the state lock, and MeasuredOutputVolts later turns them into the
 * voltage seen at the load. Requests in volts pass through the firmware's coefficients, while the
 * measurement uses the stage's true offset and slope, so the two do not cancel out.
 */
#include "output_stage.h"

#include "firmware.h"
#include "protocol/device_link.h"
#include "protocol/device_status.h"

#include <algorithm>
#include <cmath>

namespace kt::sim {
namespace {

using protocol::ByteReader;
using protocol::Cmd;

constexpr std::uint8_t kStageOff = 0;
constexpr std::uint8_t kStageOn = 2;

} // namespace

// Clamps before the cast, because converting a value outside 16 bits is undefined. `volts` must
// not be NaN, which the clamp would let through.
std::uint16_t DacCodeFor(const ChannelState& ch, double volts) {
    const double code = double(ch.dacA) + double(ch.dacB) * volts;
    return std::uint16_t(std::clamp(std::trunc(code), 0.0, 65535.0));
}

double MeasuredOutputVolts(const ChannelState& ch, double loadOhms) {
    const OutputStage& stage = ch.stage;
    if (stage.on) {
        if (loadOhms <= 0) return 0;
        // With an offset of 32782 codes, code 32782 drives 0 V; a 1.9 ohm load then receives 1.9 /
        // 2.0, or 95 %, of the driven voltage.
        const double driven = (double(stage.code) - stage.offsetCodes) / stage.codesPerVolt;
        return driven * loadOhms / (loadOhms + OutputStage::kOutputOhms);
    }
    if (ch.regulation == protocol::kModeIdle)
        return ThermalPlant::kSeebeck * (ch.plant.loadTemperature() - kAmbientK);
    return ch.outputVoltage;
}

void AddOutputStageCommands(SimFirmware& fw) {
    fw.AddCommand(Cmd::WriteDacVoltage, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8();
        const float volts = in.getFloat();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        if (!ch || !std::isfinite(volts)) return BadRequest();
        ch->stage.code = DacCodeFor(*ch, volts);
        return Reply{};
    });
    fw.AddCommand(Cmd::WriteDacCode, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8();
        const std::uint16_t code = in.get16();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        if (!ch) return BadRequest();
        ch->stage.code = code;
        return Reply{};
    });
    fw.AddCommand(Cmd::SetOutputState, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8(), state = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        // State 1 is refused like any other unknown value. Switching off keeps the code, so
        // switching on again drives the same one.
        if (!ch || (state != kStageOff && state != kStageOn)) return BadRequest();
        ch->stage.on = state == kStageOn;
        return Reply{};
    });
}

} // namespace kt::sim
