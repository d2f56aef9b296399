// The output DAC driven directly, for its calibration.

#include "protocol/command_call.h"
#include "protocol/kt7200_adv.h"

namespace kt::protocol {

// The table lists no reply fields for these three commands, so no length is checked and the result
// is that of Transact alone.
bool TKT7200Adv::WriteDacVoltage(std::uint8_t ch, float volts) {
    return Call<Cmd::WriteDacVoltage>(*this, Send(ch, volts)).result;
}

bool TKT7200Adv::WriteDacCode(std::uint8_t ch, std::uint16_t code) {
    return Call<Cmd::WriteDacCode>(*this, Send(ch, code)).result;
}

// The DAC tuning passes 0 for off and 2 for on.
bool TKT7200Adv::SetOutputState(std::uint8_t ch, std::uint8_t state) {
    return Call<Cmd::SetOutputState>(*this, Send(ch, state)).result;
}

} // namespace kt::protocol
