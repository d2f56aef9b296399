// Regulation modes, channel settings and the Z-meter.

#include "protocol/kt7200_adv.h"

namespace kt::protocol {
namespace {

// The reply of 0x34: channel, TSet, dTSet, d1, d2.
void decodeSetpoint(ByteReader& reader, float& tset, float& dtset, std::uint8_t& d1,
                    std::uint8_t& d2) {
    reader.get8();
    tset = reader.getFloat();
    dtset = reader.getFloat();
    d1 = reader.get8();
    d2 = reader.get8();
}

} // namespace

bool TKT7200Adv::SetRegulationMode(std::uint8_t ch, std::uint8_t mode, float value, int attempts) {
    if (mode & 0x02) RememberSetpoint(ch, value);
    CommandFrame frame(0x35);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.put8(mode);
    frame.writer.putFloat(value);
    return Transact(frame, attempts);
}

bool TKT7200Adv::ReadSetpoint(std::uint8_t ch, float& tset, float& dtset, std::uint8_t& d1,
                              std::uint8_t& d2) {
    CommandFrame frame(0x34);
    BeginRequest(frame);
    frame.writer.put8(ch);
    auto [ok, decode] = Exchange(frame, 11);
    if (decode) {
        decodeSetpoint(frame.reader, tset, dtset, d1, d2);
        RememberSetpoint(ch, tset);
    }
    return ok;
}

bool TKT7200Adv::WriteSetpoint(std::uint8_t ch, float& tset, float& dtset, std::uint8_t& d1,
                               std::uint8_t& d2) {
    CommandFrame frame(0x34);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.putFloat(tset);
    auto [ok, decode] = Exchange(frame, 11);
    if (decode) {
        decodeSetpoint(frame.reader, tset, dtset, d1, d2);
        RememberSetpoint(ch, tset);
    }
    return ok;
}

bool TKT7200Adv::WriteSignalCriterion(std::uint8_t ch, std::uint8_t d1, std::uint8_t d2,
                                      float dtset) {
    CommandFrame frame(0x49);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.put8(d1);
    frame.writer.put8(d2);
    frame.writer.putFloat(dtset);
    return Exchange(frame, 0).decode;
}

bool TKT7200Adv::ReadTemperatureLimits(std::uint8_t ch, float& tmin, float& tmax,
                                       std::uint8_t& time) {
    CommandFrame frame(0x3D);
    BeginRequest(frame);
    frame.writer.put8(ch);
    auto [ok, decode] = Exchange(frame, 10);
    if (decode) {
        frame.reader.get8();
        tmin = frame.reader.getFloat();
        tmax = frame.reader.getFloat();
        time = frame.reader.get8();
    }
    return ok;
}

bool TKT7200Adv::WriteTemperatureLimits(std::uint8_t ch, float tmin, float tmax,
                                        std::uint8_t time) {
    CommandFrame frame(0x3C);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.putFloat(tmin);
    frame.writer.putFloat(tmax);
    frame.writer.put8(time);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::ReadAutoStart(std::uint8_t ch, std::uint8_t& mode, float& value,
                               std::uint16_t& delay) {
    CommandFrame frame(0x3B);
    BeginRequest(frame);
    frame.writer.put8(ch);
    auto [ok, decode] = Exchange(frame, 8);
    if (decode) {
        frame.reader.get8();
        mode = frame.reader.get8();
        value = frame.reader.getFloat();
        delay = frame.reader.get16();
    }
    return ok;
}

bool TKT7200Adv::WriteAutoStart(std::uint8_t ch, std::uint8_t mode, float value,
                                std::uint16_t delay) {
    CommandFrame frame(0x3B);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.put8(mode);
    frame.writer.putFloat(value);
    frame.writer.put16(delay);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::ReadPidCoefficients(std::uint8_t ch, float& kp, float& ki, float& kd) {
    CommandFrame frame(0x32);
    BeginRequest(frame);
    frame.writer.put8(ch);
    auto [ok, decode] = Exchange(frame, 13);
    if (decode) {
        frame.reader.get8();
        kp = frame.reader.getFloat();
        ki = frame.reader.getFloat();
        kd = frame.reader.getFloat();
    }
    return ok;
}

bool TKT7200Adv::WritePidCoefficients(std::uint8_t ch, float kp, float ki, float kd) {
    CommandFrame frame(0x31);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.putFloat(kp);
    frame.writer.putFloat(ki);
    frame.writer.putFloat(kd);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::StartAutoPid(std::uint8_t ch) {
    CommandFrame frame(0x51);
    BeginRequest(frame);
    frame.writer.put8(ch);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::ReadTRegulationVoltage(std::uint8_t ch, float& volts) {
    CommandFrame frame(0x26);
    BeginRequest(frame);
    frame.writer.put8(ch);
    auto [ok, decode] = Exchange(frame, 5);
    if (decode) {
        frame.reader.get8();
        volts = frame.reader.getFloat();
    }
    return ok;
}

bool TKT7200Adv::WriteTRegulationVoltage(std::uint8_t ch, float volts) {
    CommandFrame frame(0x26);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.putFloat(volts);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::ReadDacParameters(std::uint8_t ch, float& a, float& b, float& vmax) {
    CommandFrame frame(0x24);
    BeginRequest(frame);
    frame.writer.put8(ch);
    auto [ok, decode] = Exchange(frame, 13);
    if (decode) {
        frame.reader.get8();
        a = frame.reader.getFloat();
        b = frame.reader.getFloat();
        vmax = frame.reader.getFloat();
    }
    return ok;
}

bool TKT7200Adv::WriteDacCoefficients(std::uint8_t ch, float a, float b) {
    CommandFrame frame(0x23);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.putFloat(a);
    frame.writer.putFloat(b);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::WriteVoltageLimit(std::uint8_t ch, float vmax) {
    CommandFrame frame(0x25);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.putFloat(vmax);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::StartZMeasurement(std::uint8_t ch, std::uint8_t parameter, std::uint8_t kind) {
    CommandFrame frame(0x37);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.put8(parameter);
    frame.writer.put8(kind);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::StoreZResult() {
    CommandFrame frame(0x38);
    BeginRequest(frame);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::ReadZResult(std::uint8_t& ch, float& r, float& z, float& tau) {
    CommandFrame frame(0x3E);
    BeginRequest(frame);
    auto [ok, decode] = Exchange(frame, 13);
    if (decode) {
        ch = frame.reader.get8();
        r = frame.reader.getFloat();
        z = frame.reader.getFloat();
        tau = frame.reader.getFloat();
    }
    return ok;
}

bool TKT7200Adv::ReadZReference(std::uint8_t ch, float& r, float& z, float& tau) {
    CommandFrame frame(0x3F);
    BeginRequest(frame);
    frame.writer.put8(ch);
    auto [ok, decode] = Exchange(frame, 13);
    if (decode) {
        frame.reader.get8();
        r = frame.reader.getFloat();
        z = frame.reader.getFloat();
        tau = frame.reader.getFloat();
    }
    return ok;
}

} // namespace kt::protocol
