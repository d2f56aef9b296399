// Regulation modes, channel settings, auto-PID and the Z-meter.

#include "firmware.h"

#include "protocol/device_link.h"
#include "regulation.h"

#include <cmath>

namespace kt::sim {
namespace {

using protocol::ByteReader;
using protocol::Cmd;
using protocol::RequestBytes;

// False for NaN and both infinities. Several range checks below are written as !(x >= lo && x <=
// hi) instead, which refuses NaN too, since a comparison with NaN is false.
bool finite(float value) {
    return std::isfinite(value);
}

// The body shared by a setpoint read, an accepted write and a write refused for its value, so the
// client gets the stored values back each time.
Reply setpointReply(std::uint8_t index, const ChannelState& ch) {
    return Reply{}
        .put8(index)
        .putFloat(ch.setpoint)
        .putFloat(ch.inRangeBand)
        .put8(ch.inRangeOn)
        .put8(ch.inRangeOff);
}

// The value of an auto-start mode within what the channel allows: a stored program, a
// setpoint inside the temperature limits, a voltage inside the voltage limit.
bool autoStartValueFits(const ChannelState& ch, std::uint8_t mode, float value) {
    // Checked ahead of the switch because the idle case looks at no value: without this a NaN
    // could be stored with idle mode.
    if (!finite(value)) return false;
    switch (mode) {
    case protocol::kModeIdle:
        return true;
    case protocol::kModeProgram:
        // Program numbers arrive as floats, so a fraction has to be refused: 3.0 passes, 3.5 and
        // 16 do not.
        return value >= 0 && value <= 15 && std::trunc(value) == value;
    case protocol::kModeTRegulation:
    case protocol::kModePid:
        return value >= ch.limitMin && value <= ch.limitMax;
    case protocol::kModeConstantVoltage:
        // The limit bounds the magnitude, so either polarity passes: with vMax 12, -12 fits and
        // 12.5 does not.
        return std::fabs(value) <= ch.vMax;
    default:
        return false;
    }
}

// Puts the controller to sleep for `job`; it answers nothing until the job is done.
void startBusy(SimFirmware& f, BusyJob job, std::uint8_t index, std::uint8_t kind) {
    DeviceState& d = f.device();
    d.busy = job;
    d.busyChannel = index;
    d.busyKind = kind;
    // The same length serves both jobs: started at 100 with zmeterSeconds 20, either one runs
    // until 120 on the clock of d.now.
    d.busyUntil = d.now + f.state().zmeterSeconds;
}

// The handlers that assign channel settings themselves share one pattern: lock the state, find the
// channel, check the values, and only then assign, so a refused write leaves the settings as they
// were. They capture nothing and work on the firmware passed as f.
void addModeAndSetpoint(SimFirmware& fw) {
    fw.AddCommand(Cmd::SetRegulationMode, [](SimFirmware& f, ByteReader& in) {
        // Variables in one declaration are initialized left to right, so index is taken before
        // mode. Written as arguments of one call, the reads would have no fixed order.
        const std::uint8_t index = in.get8(), mode = in.get8();
        const float value = in.getFloat();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        if (!ch || !StartMode(*ch, f.device().parameters, mode, value)) return BadRequest();
        return Reply{};
    });
    fw.AddCommand({Cmd::ReadSetpoint, Cmd::WriteSetpoint}, [](SimFirmware& f, ByteReader& in) {
        // Both commands come to this handler and are told apart by the length of the body. It has
        // to be measured before the first get8, which shortens what remains.
        const bool write = in.remaining() == RequestBytes(Cmd::WriteSetpoint);
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        if (!ch) return NothingAt(Cmd::ReadSetpoint, index).refused();
        if (write) {
            const float tset = in.getFloat();
            // Both limits are allowed values. The check is negated so NaN fails it, and the
            // refusal carries the setpoint still stored: with limits 270 to 340, writing 350
            // returns the old one.
            if (!(tset >= ch->limitMin && tset <= ch->limitMax))
                return setpointReply(index, *ch).refused();
            ch->setpoint = tset;
        }
        return setpointReply(index, *ch);
    });
    fw.AddCommand(Cmd::WriteSignalCriterion, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8(), d1 = in.get8(), d2 = in.get8();
        const float band = in.getFloat();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        if (!ch || d1 < 2 || d2 < 2 || !(band > 0 && finite(band))) return BadRequest();
        ch->inRangeOn = d1;
        ch->inRangeOff = d2;
        ch->inRangeBand = band;
        return Reply{};
    });
}

void addLimitsAndAutoStart(SimFirmware& fw) {
    fw.AddCommand(Cmd::ReadTemperatureLimits, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        if (!ch) return NothingAt(Cmd::ReadTemperatureLimits, index).refused();
        return Reply{}
            .put8(index)
            .putFloat(ch->limitMin)
            .putFloat(ch->limitMax)
            .put8(ch->limitTime);
    });
    fw.AddCommand(Cmd::WriteTemperatureLimits, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8();
        const float tmin = in.getFloat(), tmax = in.getFloat();
        const std::uint8_t time = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        // Only tmax needs finite: tmin > 0 fails for NaN, and a tmin below a finite tmax is finite
        // too. Equal limits are refused, as is a time of 0.
        if (!ch || !(tmin > 0 && tmin < tmax && finite(tmax)) || time < 1) return BadRequest();
        ch->limitMin = tmin;
        ch->limitMax = tmax;
        ch->limitTime = time;
        return Reply{};
    });
    fw.AddCommand({Cmd::ReadAutoStart, Cmd::WriteAutoStart}, [](SimFirmware& f, ByteReader& in) {
        const bool write = in.remaining() == RequestBytes(Cmd::WriteAutoStart);
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        if (!ch) return write ? BadRequest() : NothingAt(Cmd::ReadAutoStart, index).refused();
        if (!write)
            return Reply{}
                .put8(index)
                .put8(ch->autoStartMode)
                .putFloat(ch->autoStartValue)
                .put16(ch->autoStartDelay);
        const std::uint8_t mode = in.get8();
        const float value = in.getFloat();
        const std::uint16_t delay = in.get16();
        if (!autoStartValueFits(*ch, mode, value)) return BadRequest();
        ch->autoStartMode = mode;
        ch->autoStartValue = value;
        // The delay is kept for the program mode alone. Writing PID with a delay of 30 stores 0,
        // and a later read returns 0.
        ch->autoStartDelay = mode == protocol::kModeProgram ? delay : 0;
        return Reply{};
    });
}

void addPidAndOutput(SimFirmware& fw) {
    fw.AddCommand(Cmd::ReadPidCoefficients, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        if (!ch) return NothingAt(Cmd::ReadPidCoefficients, index).refused();
        return Reply{}.put8(index).putFloat(ch->kp).putFloat(ch->ki).putFloat(ch->kd);
    });
    fw.AddCommand(Cmd::WritePidCoefficients, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8();
        const float kp = in.getFloat(), ki = in.getFloat(), kd = in.getFloat();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        // Zero and negative coefficients are accepted. One bad value refuses all three, so the set
        // is not half replaced.
        if (!ch || !finite(kp) || !finite(ki) || !finite(kd)) return BadRequest();
        ch->kp = kp;
        ch->ki = ki;
        ch->kd = kd;
        return Reply{};
    });
    fw.AddCommand(Cmd::StartAutoPid, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        // The pointer is only tested, as startBusy takes the index. Unlike a Z measurement, this
        // handler leaves the channel's mode and output voltage as they are.
        if (!ChannelAt(f.device(), index)) return BadRequest();
        startBusy(f, BusyJob::AutoPid, index, 0);
        return Reply{};
    });
    fw.AddCommand({Cmd::ReadTRegulationVoltage, Cmd::WriteTRegulationVoltage}, [](SimFirmware& f,
                                                                                  ByteReader& in) {
        const bool write = in.remaining() == RequestBytes(Cmd::WriteTRegulationVoltage);
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        if (!ch)
            return write ? BadRequest() : NothingAt(Cmd::ReadTRegulationVoltage, index).refused();
        if (!write) return Reply{}.put8(index).putFloat(ch->tRegVoltage);
        const float volts = in.getFloat();
        if (!(std::fabs(volts) <= ch->vMax)) return BadRequest();
        ch->tRegVoltage = volts;
        return Reply{};
    });
    fw.AddCommand(Cmd::ReadDacParameters, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        if (!ch) return NothingAt(Cmd::ReadDacParameters, index).refused();
        return Reply{}.put8(index).putFloat(ch->dacA).putFloat(ch->dacB).putFloat(ch->vMax);
    });
    fw.AddCommand(Cmd::WriteDacCoefficients, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8();
        const float a = in.getFloat(), b = in.getFloat();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        if (!ch || !finite(a) || !finite(b)) return BadRequest();
        ch->dacA = a;
        ch->dacB = b;
        return Reply{};
    });
    fw.AddCommand(Cmd::WriteVoltageLimit, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8();
        const float vmax = in.getFloat();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        // 24 itself is accepted; 0, 24.5, NaN and infinity are refused. A positive vMax keeps 0 V
        // within the fabs checks made against it.
        if (!ch || !(vmax > 0 && vmax <= 24)) return BadRequest();
        ch->vMax = vmax;
        return Reply{};
    });
}

// index is a separate argument because a stored reference is reported under the channel asked for,
// while the last result is reported under its own z.channel.
Reply zReply(const ZResult& z, std::uint8_t index) {
    return Reply{}.put8(index).putFloat(z.resistance).putFloat(z.z).putFloat(z.tau);
}

void addZMeter(SimFirmware& fw) {
    fw.AddCommand(Cmd::StartZMeasurement, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8();
        in.get8(); // the application always sends 20
        // This is the right byte only because the one before it was taken from the reader, though
        // its value is dropped.
        const std::uint8_t kind = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        if (!ch || kind > 1) return BadRequest();
        // The measurement needs the module at rest; a driven TEC spoils it.
        f.device().busyVoltageDidNotDrop = std::fabs(ch->outputVoltage) > 0.01;
        // The voltage has to be sampled above, before these two lines bring the output to rest.
        // Sampled after them it would be 0, and busyVoltageDidNotDrop would stay false even for a
        // channel driven at 3 V.
        StartMode(*ch, f.device().parameters, protocol::kModeIdle, 0);
        ch->outputVoltage = 0;
        startBusy(f, BusyJob::ZMeasurement, index, kind);
        return Reply{};
    });
    fw.AddCommand(Cmd::StoreZResult, [](SimFirmware& f, ByteReader&) {
        std::lock_guard lock(f.stateLock());
        DeviceState& d = f.device();
        // The request names no channel; the result carries its own. It becomes the reference only
        // if it is valid and was not marked by a voltage that failed to drop.
        if (!d.lastZ.valid || d.lastZ.voltageDidNotDrop) return BadRequest();
        d.channels[d.lastZ.channel].reference = d.lastZ;
        return Reply{};
    });
    fw.AddCommand(Cmd::ReadZResult, [](SimFirmware& f, ByteReader&) {
        std::lock_guard lock(f.stateLock());
        // A reference into the shared state, so the reply has to be built while the lock is held.
        const ZResult& z = f.device().lastZ;
        if (!z.valid) return zReply(z, z.channel).refused();
        Reply reply = zReply(z, z.channel);
        // The numbers are still sent, under a status that marks them. Without any valid result the
        // reply was refused above.
        if (z.voltageDidNotDrop) reply.status = protocol::kStatusZMeterVoltage;
        return reply;
    });
    fw.AddCommand(Cmd::ReadZReference, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = ChannelAt(f.device(), index);
        if (!ch) return NothingAt(Cmd::ReadZReference, index).refused();
        return zReply(ch->reference, index);
    });
}

} // namespace

void AddRegulationCommands(SimFirmware& fw) {
    addModeAndSetpoint(fw);
    addLimitsAndAutoStart(fw);
    addPidAndOutput(fw);
    addZMeter(fw);
}

} // namespace kt::sim
