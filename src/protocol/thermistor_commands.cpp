// Sensor conversion functions, measurement ranges and the ADC inputs.

#include "protocol/kt7200_adv.h"

namespace kt::protocol {

bool TKT7200Adv::WriteThermistorFunction(std::uint8_t ch, std::uint8_t function) {
    CommandFrame frame(0x1A);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.put8(function);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::WriteThermistorCoefficient(std::uint8_t ch, std::uint8_t index, float value) {
    CommandFrame frame(0x1A);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.put8(index);
    frame.writer.putFloat(value);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::ReadThermistorCoefficient(bool second, std::uint8_t& function, std::uint8_t& index,
                                           float& value) {
    CommandFrame frame(0x1B);
    BeginRequest(frame);
    frame.writer.put8(second ? 6 : 5);
    frame.writer.put8(index);
    if (!Exchange(frame, 7).decode) return false;
    frame.reader.get8();
    function = frame.reader.get8();
    index = frame.reader.get8();
    value = frame.reader.getFloat();
    return true;
}

bool TKT7200Adv::ReadCurrentCode(std::uint8_t ch, std::uint8_t& echo, std::uint8_t& code) {
    CommandFrame frame(0x33);
    BeginRequest(frame);
    frame.writer.put8(ch);
    auto [ok, decode] = Exchange(frame, 2);
    if (decode) {
        echo = frame.reader.get8();
        code = frame.reader.get8();
    }
    return ok;
}

bool TKT7200Adv::WriteCurrentCode(std::uint8_t ch, std::uint8_t code) {
    CommandFrame frame(0x33);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.put8(code);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::WriteGainCode(std::uint8_t input, std::uint8_t code) {
    CommandFrame frame(0x19);
    BeginRequest(frame);
    frame.writer.put8(input);
    frame.writer.put8(code);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::WriteRangeCode(std::uint8_t ch, std::uint8_t code, bool single) {
    CommandFrame frame(0x1D);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.put8(code);
    if (!single) frame.writer.put8(code);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::ReadInputRange(std::uint8_t input, float& value, std::uint8_t& b1,
                                std::uint8_t& b2) {
    CommandFrame frame(0x14);
    BeginRequest(frame);
    frame.writer.put8(input);
    if (!Exchange(frame, 7).decode) return false;
    frame.reader.get8();
    value = frame.reader.getFloat();
    b1 = frame.reader.get8();
    b2 = frame.reader.get8();
    return true;
}

bool TKT7200Adv::AdcCalibrationStep(std::uint8_t input, std::uint8_t mode) {
    CommandFrame frame(0x10);
    BeginRequest(frame);
    frame.writer.put8(input);
    frame.writer.put8(mode);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::WriteCalibrationResistor(std::uint8_t input, float ohms) {
    CommandFrame frame(0x11);
    BeginRequest(frame);
    frame.writer.put8(input);
    frame.writer.putFloat(ohms);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::ReadAdc(std::uint8_t input, std::uint32_t& raw, float& value, float& value2) {
    CommandFrame frame(0x16);
    BeginRequest(frame);
    frame.writer.put8(input);
    auto [ok, decode] = Exchange(frame, 13);
    if (decode) {
        frame.reader.get8();
        raw = frame.reader.get32();
        value = frame.reader.getFloat();
        value2 = frame.reader.getFloat();
    }
    return ok;
}

bool TKT7200Adv::ReadAdcChannels(std::uint8_t& mask) {
    CommandFrame frame(0x18);
    BeginRequest(frame);
    auto [ok, decode] = Exchange(frame, 1);
    if (decode) mask = frame.reader.get8();
    return ok;
}

bool TKT7200Adv::WriteAdcChannels(std::uint8_t mask) {
    CommandFrame frame(0x18);
    BeginRequest(frame);
    frame.writer.put8(mask);
    return Exchange(frame, 0).result;
}

} // namespace kt::protocol
