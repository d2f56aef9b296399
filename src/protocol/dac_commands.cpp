// The output DAC driven directly, for its calibration.

#include "protocol/kt7200_adv.h"

namespace kt::protocol {

bool TKT7200Adv::WriteDacVoltage(std::uint8_t ch, float volts) {
    CommandFrame frame(0x21);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.putFloat(volts);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::WriteDacCode(std::uint8_t ch, std::uint16_t code) {
    CommandFrame frame(0x22);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.put16(code);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::SetOutputState(std::uint8_t ch, std::uint8_t state) {
    CommandFrame frame(0x30);
    BeginRequest(frame);
    frame.writer.put8(ch);
    frame.writer.put8(state);
    return Exchange(frame, 0).result;
}

} // namespace kt::protocol
