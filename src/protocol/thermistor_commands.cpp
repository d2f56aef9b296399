// Sensor conversion functions, measurement ranges and the ADC inputs.

#include "protocol/command_call.h"
#include "protocol/kt7200_adv.h"

namespace kt::protocol {

bool TKT7200Adv::WriteThermistorFunction(std::uint8_t ch, std::uint8_t function) {
    return Call<Cmd::WriteThermistorFunction>(*this, Send(ch, function)).result;
}

// One coefficient per exchange: a whole set takes a call per index, and a failure midway leaves
// the earlier ones written.
bool TKT7200Adv::WriteThermistorCoefficient(std::uint8_t ch, std::uint8_t index, float value) {
    return Call<Cmd::WriteThermistorCoefficient>(*this, Send(ch, index, value)).result;
}

// index goes both ways: it selects the coefficient in the request and is then overwritten from the
// reply, so a loop should not count with the same variable. The return value is decode, not result
// as in the writing commands.
bool TKT7200Adv::ReadThermistorCoefficient(bool second, std::uint8_t& function, std::uint8_t& index,
                                           float& value) {
    // The request carries 6 for second and 5 otherwise, where the writing commands take the
    // caller's ch.
    const std::uint8_t input = second ? 6 : 5;
    return Call<Cmd::ReadThermistorCoefficient>(*this, Send(input, index),
                                                Into(Echo{}, function, index, value))
        .decode;
}

bool TKT7200Adv::ReadCurrentCode(std::uint8_t ch, std::uint8_t& echo, std::uint8_t& code) {
    return Call<Cmd::ReadCurrentCode>(*this, Send(ch), Into(echo, code)).result;
}

bool TKT7200Adv::WriteCurrentCode(std::uint8_t ch, std::uint8_t code) {
    return Call<Cmd::WriteCurrentCode>(*this, Send(ch, code)).result;
}

bool TKT7200Adv::WriteGainCode(std::uint8_t input, std::uint8_t code) {
    return Call<Cmd::WriteGainCode>(*this, Send(input, code)).result;
}

// The same code goes out once or twice, each form under its own command: code 3 on channel 1 is
// sent as 1, 3 with single and as 1, 3, 3 without.
bool TKT7200Adv::WriteRangeCode(std::uint8_t ch, std::uint8_t code, bool single) {
    if (single) return Call<Cmd::WriteRangeCode>(*this, Send(ch, code)).result;
    return Call<Cmd::WriteRangeCodeTwice>(*this, Send(ch, code, code)).result;
}

// Success means that the reply was decoded; result is not looked at, unlike in ReadAdc.
bool TKT7200Adv::ReadInputRange(std::uint8_t input, float& value, std::uint8_t& b1,
                                std::uint8_t& b2) {
    return Call<Cmd::ReadInputRange>(*this, Send(input), Into(Echo{}, value, b1, b2)).decode;
}

bool TKT7200Adv::AdcCalibrationStep(std::uint8_t input, std::uint8_t mode) {
    return Call<Cmd::AdcCalibrationStep>(*this, Send(input, mode)).result;
}

bool TKT7200Adv::WriteCalibrationResistor(std::uint8_t input, float ohms) {
    return Call<Cmd::WriteCalibrationResistor>(*this, Send(input, ohms)).result;
}

bool TKT7200Adv::ReadAdc(std::uint8_t input, std::uint32_t& raw, float& value, float& value2) {
    return Call<Cmd::ReadAdc>(*this, Send(input), Into(Echo{}, raw, value, value2)).result;
}

bool TKT7200Adv::ReadAdcChannels(std::uint8_t& mask) {
    return Call<Cmd::ReadAdcChannels>(*this, Send(), Into(mask)).result;
}

// The mask goes out whole; to change one bit, start from the mask that ReadAdcChannels gives.
bool TKT7200Adv::WriteAdcChannels(std::uint8_t mask) {
    return Call<Cmd::WriteAdcChannels>(*this, Send(mask)).result;
}

} // namespace kt::protocol
