// Regulation modes, channel settings and the Z-meter.

#include "protocol/command_call.h"
#include "protocol/kt7200_adv.h"

namespace kt::protocol {

// Bit 0x02 of mode decides whether value is kept as the channel's setpoint: modes 2, 3 and 6
// remember it, 1 and 4 do not. This happens before the exchange, so the value stays remembered
// even when the command fails.
bool TKT7200Adv::SetRegulationMode(std::uint8_t ch, std::uint8_t mode, float value, int attempts) {
    if (mode & 0x02) RememberSetpoint(ch, value);
    return Call<Cmd::SetRegulationMode>(*this, Send(ch, mode, value), Into(), attempts).result;
}

bool TKT7200Adv::ReadSetpoint(std::uint8_t ch, float& tset, float& dtset, std::uint8_t& d1,
                              std::uint8_t& d2) {
    const Outcome outcome =
        Call<Cmd::ReadSetpoint>(*this, Send(ch), Into(Echo{}, tset, dtset, d1, d2));
    // decode guards this because tset is taken from the reply. The caller is told result instead,
    // so the return value does not say whether the setpoint was remembered.
    if (outcome.decode) RememberSetpoint(ch, tset);
    return outcome.result;
}

// tset goes both ways: it is sent as the wanted setpoint and then replaced by the one in the
// reply, and it is this reply value that is remembered. dtset, d1 and d2 are outputs only;
// WriteSignalCriterion sends them.
bool TKT7200Adv::WriteSetpoint(std::uint8_t ch, float& tset, float& dtset, std::uint8_t& d1,
                               std::uint8_t& d2) {
    const Outcome outcome =
        Call<Cmd::WriteSetpoint>(*this, Send(ch, tset), Into(Echo{}, tset, dtset, d1, d2));
    if (outcome.decode) RememberSetpoint(ch, tset);
    return outcome.result;
}

// Sends d1 and d2 before dtset, while the setpoint commands decode dtset first, and returns decode
// where the neighbouring writes return result.
bool TKT7200Adv::WriteSignalCriterion(std::uint8_t ch, std::uint8_t d1, std::uint8_t d2,
                                      float dtset) {
    return Call<Cmd::WriteSignalCriterion>(*this, Send(ch, d1, d2, dtset)).decode;
}

bool TKT7200Adv::ReadTemperatureLimits(std::uint8_t ch, float& tmin, float& tmax,
                                       std::uint8_t& time) {
    return Call<Cmd::ReadTemperatureLimits>(*this, Send(ch), Into(Echo{}, tmin, tmax, time)).result;
}

bool TKT7200Adv::WriteTemperatureLimits(std::uint8_t ch, float tmin, float tmax,
                                        std::uint8_t time) {
    return Call<Cmd::WriteTemperatureLimits>(*this, Send(ch, tmin, tmax, time)).result;
}

bool TKT7200Adv::ReadAutoStart(std::uint8_t ch, std::uint8_t& mode, float& value,
                               std::uint16_t& delay) {
    return Call<Cmd::ReadAutoStart>(*this, Send(ch), Into(Echo{}, mode, value, delay)).result;
}

bool TKT7200Adv::WriteAutoStart(std::uint8_t ch, std::uint8_t mode, float value,
                                std::uint16_t delay) {
    return Call<Cmd::WriteAutoStart>(*this, Send(ch, mode, value, delay)).result;
}

bool TKT7200Adv::ReadPidCoefficients(std::uint8_t ch, float& kp, float& ki, float& kd) {
    return Call<Cmd::ReadPidCoefficients>(*this, Send(ch), Into(Echo{}, kp, ki, kd)).result;
}

bool TKT7200Adv::WritePidCoefficients(std::uint8_t ch, float kp, float ki, float kd) {
    return Call<Cmd::WritePidCoefficients>(*this, Send(ch, kp, ki, kd)).result;
}

// True speaks for the start command alone. The tuning goes on in the controller afterwards, and
// ProbeDeviceInfo is the probe for waiting until it is over.
bool TKT7200Adv::StartAutoPid(std::uint8_t ch) {
    return Call<Cmd::StartAutoPid>(*this, Send(ch)).result;
}

bool TKT7200Adv::ReadTRegulationVoltage(std::uint8_t ch, float& volts) {
    return Call<Cmd::ReadTRegulationVoltage>(*this, Send(ch), Into(Echo{}, volts)).result;
}

bool TKT7200Adv::WriteTRegulationVoltage(std::uint8_t ch, float volts) {
    return Call<Cmd::WriteTRegulationVoltage>(*this, Send(ch, volts)).result;
}

bool TKT7200Adv::ReadDacParameters(std::uint8_t ch, float& a, float& b, float& vmax) {
    return Call<Cmd::ReadDacParameters>(*this, Send(ch), Into(Echo{}, a, b, vmax)).result;
}

// a and b travel apart from vmax, though ReadDacParameters reads all three at once: restoring a
// channel takes this call and WriteVoltageLimit, and either can fail alone.
bool TKT7200Adv::WriteDacCoefficients(std::uint8_t ch, float a, float b) {
    return Call<Cmd::WriteDacCoefficients>(*this, Send(ch, a, b)).result;
}

bool TKT7200Adv::WriteVoltageLimit(std::uint8_t ch, float vmax) {
    return Call<Cmd::WriteVoltageLimit>(*this, Send(ch, vmax)).result;
}

// Only starts the measurement. The controller is silent while it measures, so a wait with
// ProbeUntilAnswer belongs between this call and ReadZResult.
bool TKT7200Adv::StartZMeasurement(std::uint8_t ch, std::uint8_t parameter, std::uint8_t kind) {
    return Call<Cmd::StartZMeasurement>(*this, Send(ch, parameter, kind)).result;
}

bool TKT7200Adv::StoreZResult() {
    return Call<Cmd::StoreZResult>(*this, Send()).result;
}

// No channel is sent: the reply names the one the result belongs to, in ch. ReadZReference asks
// for a given channel instead.
bool TKT7200Adv::ReadZResult(std::uint8_t& ch, float& r, float& z, float& tau) {
    return Call<Cmd::ReadZResult>(*this, Send(), Into(ch, r, z, tau)).result;
}

bool TKT7200Adv::ReadZReference(std::uint8_t ch, float& r, float& z, float& tau) {
    return Call<Cmd::ReadZReference>(*this, Send(ch), Into(Echo{}, r, z, tau)).result;
}

} // namespace kt::protocol
