// Regulation modes, channel settings, auto-PID and the Z-meter.

#include "firmware.h"

#include "protocol/device_link.h"
#include "regulation.h"

#include <cmath>

namespace kt::sim {
namespace {

using protocol::ByteReader;
using protocol::kStatusBadParameters;

Reply bad() {
    return Reply::error(kStatusBadParameters);
}

// The channel named by the request's first byte, when it exists and is fitted.
ChannelState* channelOf(DeviceState& d, std::uint8_t index) {
    if (index >= d.channels.size() || !d.channels[index].present) return nullptr;
    return &d.channels[index];
}

bool finite(float value) {
    return std::isfinite(value);
}

// Reply fields after the channel byte.
constexpr std::size_t kSetpointFields = 10;   // TSet, dTSet, d1, d2
constexpr std::size_t kLimitFields = 9;       // Tmin, Tmax, time
constexpr std::size_t kAutoStartFields = 7;   // mode, value, delay
constexpr std::size_t kThreeFloatFields = 12; // PID, DAC parameters, Z results
constexpr std::size_t kOneFloatField = 4;     // T-regulation voltage

Reply setpointReply(std::uint8_t index, const ChannelState& ch) {
    return Reply{}
        .put8(index)
        .putFloat(ch.setpoint)
        .putFloat(ch.inRangeBand)
        .put8(ch.inRangeOn)
        .put8(ch.inRangeOff);
}

// Puts the controller to sleep for `job`; it answers nothing until the job is done.
void startBusy(SimFirmware& f, BusyJob job, std::uint8_t index, std::uint8_t kind) {
    DeviceState& d = f.device();
    d.busy = job;
    d.busyChannel = index;
    d.busyKind = kind;
    d.busyUntil = d.now + f.state().zmeterSeconds;
}

void addModeAndSetpoint(SimFirmware& fw) {
    fw.AddCommand(0x35, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 6) return bad();
        const std::uint8_t index = in.get8(), mode = in.get8();
        const float value = in.getFloat();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch || !StartMode(*ch, f.device().parameters, mode, value)) return bad();
        return Reply{};
    });
    fw.AddCommand(0x34, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 1 && in.remaining() != 5) return bad();
        const bool write = in.remaining() == 5;
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch) return NothingAt(index, kSetpointFields).refused();
        if (write) {
            const float tset = in.getFloat();
            if (!(tset >= ch->limitMin && tset <= ch->limitMax))
                return setpointReply(index, *ch).refused();
            ch->setpoint = tset;
        }
        return setpointReply(index, *ch);
    });
    fw.AddCommand(0x49, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 7) return bad();
        const std::uint8_t index = in.get8(), d1 = in.get8(), d2 = in.get8();
        const float band = in.getFloat();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch || d1 < 2 || d2 < 2 || !(band > 0 && finite(band))) return bad();
        ch->inRangeOn = d1;
        ch->inRangeOff = d2;
        ch->inRangeBand = band;
        return Reply{};
    });
}

void addLimitsAndAutoStart(SimFirmware& fw) {
    fw.AddCommand(0x3D, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 1) return bad();
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch) return NothingAt(index, kLimitFields).refused();
        return Reply{}
            .put8(index)
            .putFloat(ch->limitMin)
            .putFloat(ch->limitMax)
            .put8(ch->limitTime);
    });
    fw.AddCommand(0x3C, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 10) return bad();
        const std::uint8_t index = in.get8();
        const float tmin = in.getFloat(), tmax = in.getFloat();
        const std::uint8_t time = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch || !(tmin > 0 && tmin < tmax && finite(tmax)) || time < 1) return bad();
        ch->limitMin = tmin;
        ch->limitMax = tmax;
        ch->limitTime = time;
        return Reply{};
    });
    fw.AddCommand(0x3B, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 1 && in.remaining() != 8) return bad();
        const bool write = in.remaining() == 8;
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch) return write ? bad() : NothingAt(index, kAutoStartFields).refused();
        if (!write)
            return Reply{}
                .put8(index)
                .put8(ch->autoStartMode)
                .putFloat(ch->autoStartValue)
                .put16(ch->autoStartDelay);
        const std::uint8_t mode = in.get8();
        const float value = in.getFloat();
        const std::uint16_t delay = in.get16();
        if (mode > protocol::kModeConstantVoltage || !finite(value)) return bad();
        ch->autoStartMode = mode;
        ch->autoStartValue = value;
        ch->autoStartDelay = mode == protocol::kModeProgram ? delay : 0;
        return Reply{};
    });
}

void addPidAndOutput(SimFirmware& fw) {
    fw.AddCommand(0x32, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 1) return bad();
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch) return NothingAt(index, kThreeFloatFields).refused();
        return Reply{}.put8(index).putFloat(ch->kp).putFloat(ch->ki).putFloat(ch->kd);
    });
    fw.AddCommand(0x31, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 13) return bad();
        const std::uint8_t index = in.get8();
        const float kp = in.getFloat(), ki = in.getFloat(), kd = in.getFloat();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch || !finite(kp) || !finite(ki) || !finite(kd)) return bad();
        ch->kp = kp;
        ch->ki = ki;
        ch->kd = kd;
        return Reply{};
    });
    fw.AddCommand(0x51, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 1) return bad();
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        if (!channelOf(f.device(), index)) return bad();
        startBusy(f, BusyJob::AutoPid, index, 0);
        return Reply{};
    });
    fw.AddCommand(0x26, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 1 && in.remaining() != 5) return bad();
        const bool write = in.remaining() == 5;
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch) return write ? bad() : NothingAt(index, kOneFloatField).refused();
        if (!write) return Reply{}.put8(index).putFloat(ch->tRegVoltage);
        const float volts = in.getFloat();
        if (!(std::fabs(volts) <= ch->vMax)) return bad();
        ch->tRegVoltage = volts;
        return Reply{};
    });
    fw.AddCommand(0x24, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 1) return bad();
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch) return NothingAt(index, kThreeFloatFields).refused();
        return Reply{}.put8(index).putFloat(ch->dacA).putFloat(ch->dacB).putFloat(ch->vMax);
    });
    fw.AddCommand(0x23, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 9) return bad();
        const std::uint8_t index = in.get8();
        const float a = in.getFloat(), b = in.getFloat();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch || !finite(a) || !finite(b)) return bad();
        ch->dacA = a;
        ch->dacB = b;
        return Reply{};
    });
    fw.AddCommand(0x25, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 5) return bad();
        const std::uint8_t index = in.get8();
        const float vmax = in.getFloat();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch || !(vmax > 0 && vmax <= 24)) return bad();
        ch->vMax = vmax;
        return Reply{};
    });
}

Reply zReply(const ZResult& z, std::uint8_t index) {
    return Reply{}.put8(index).putFloat(z.resistance).putFloat(z.z).putFloat(z.tau);
}

void addZMeter(SimFirmware& fw) {
    fw.AddCommand(0x37, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 3) return bad();
        const std::uint8_t index = in.get8();
        in.get8(); // the application always sends 20
        const std::uint8_t kind = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch || kind > 1) return bad();
        // The measurement needs the module at rest; a driven TEC spoils it.
        f.device().busyVoltageDidNotDrop = std::fabs(ch->outputVoltage) > 0.01;
        StartMode(*ch, f.device().parameters, protocol::kModeIdle, 0);
        ch->outputVoltage = 0;
        startBusy(f, BusyJob::ZMeasurement, index, kind);
        return Reply{};
    });
    fw.AddCommand(0x38, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 0) return bad();
        std::lock_guard lock(f.stateLock());
        DeviceState& d = f.device();
        if (!d.lastZ.valid || d.lastZ.voltageDidNotDrop) return bad();
        d.channels[d.lastZ.channel].reference = d.lastZ;
        return Reply{};
    });
    fw.AddCommand(0x3E, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 0) return bad();
        std::lock_guard lock(f.stateLock());
        const ZResult& z = f.device().lastZ;
        if (!z.valid) return zReply(z, z.channel).refused();
        Reply reply = zReply(z, z.channel);
        if (z.voltageDidNotDrop) reply.status = protocol::kStatusZMeterVoltage;
        return reply;
    });
    fw.AddCommand(0x3F, [](SimFirmware& f, ByteReader& in) {
        if (in.remaining() != 1) return bad();
        const std::uint8_t index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = channelOf(f.device(), index);
        if (!ch) return NothingAt(index, kThreeFloatFields).refused();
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
