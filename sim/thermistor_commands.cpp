// Sensor conversion functions, measurement ranges, input calibration and the ADC.
//
// The resistance inputs measure what is wired to their terminals: the sensor on the load,
// or during a calibration the short and the bench's reference resistors (ChannelState).
// Step 1 starts a calibration, step 4 captures the zero from the terminals and the step 3
// right after it returns the ADC to measuring; any other step 3 leaves the calibration and
// the input measures its sensor again. No other step exists.

#include "firmware.h"

#include "protocol/device_link.h"

#include <algorithm>
#include <cmath>

namespace kt::sim {
namespace {

using protocol::ByteReader;
using protocol::Cmd;
using protocol::RequestBytes;

constexpr std::uint8_t kFunctionSteinhartHart = 3;
constexpr std::uint8_t kFunctionPolynomial = 5;
constexpr std::uint32_t kAdcFullScale = 0xFFFFFF;
constexpr std::uint32_t kShortedCode = 32; // what the zero point reads with shorted terminals

// The sensor input 5 or 6 of a fitted channel.
ChannelState* sensorInput(DeviceState& d, std::uint8_t input) {
    // Inputs 5 and 6 map to channels 0 and 1; an unfitted channel gives null just as a wrong input
    // does.
    if (input != 5 && input != 6) return nullptr;
    ChannelState& ch = d.channels[input - 5u];
    return ch.present ? &ch : nullptr;
}

// The largest resistance the input measures with its excitation and gain [Ohm].
double rangeOhms(const ChannelState& ch) {
    // Each gain step halves the range and current code 1 halves it again: gain 3 with current code
    // 1 gives 400000 / 8 / 2 = 25000 Ohm.
    return 400000.0 / double(1u << (ch.gainCode & 7)) / double(ch.currentCode + 1u);
}

std::uint32_t codeOf(double fraction) {
    return std::uint32_t(std::clamp(fraction, 0.0, 1.0) * kAdcFullScale);
}

// The resistance on the terminals [Ohm]; a reading of a reference moves the bench on to the
// next one, and after the last back to the sensor.
double terminalOhms(ChannelState& ch, const std::vector<double>& references) {
    using Terminals = ChannelState::Terminals;
    switch (ch.terminals) {
    case Terminals::Short:
        return 0;
    case Terminals::Reference: {
        const double ohms =
            ch.referenceIndex < references.size() ? references[ch.referenceIndex] : 0;
        // With two references the first reading leaves index 1 and the second ends the
        // calibration. An empty list reads 0 Ohm once and ends it at once.
        if (++ch.referenceIndex >= references.size()) {
            ch.terminals = Terminals::Sensor;
            ch.calibrating = false;
        }
        return ohms;
    }
    case Terminals::Sensor:
        break;
    }
    // The load's temperature is turned into Ohm by the channel's own function. A temperature that
    // the function does not reach comes back as 0.
    return ch.sensor.ResistanceAt(ch.plant.loadTemperature());
}

// The reply is the input, the raw code and two floats: volts and amperes for inputs 1 and 2, Ohm
// and Kelvin for a sensor input.
Reply readAdc(ChannelState& ch, std::uint8_t input, const SimOptions& options) {
    Reply reply;
    reply.put8(input);
    if (input <= 2) { // the TEC output voltage, ±12 V full scale
        // Zero volts sits in the middle of the scale; 6 V gives (6 + 12) / 24 = 0.75 of it, code
        // 12582911.
        const double volts = MeasuredOutputVolts(ch, options.loadOhms);
        reply.put32(codeOf((volts + 12.0) / 24.0));
        return reply.putFloat(float(volts)).putFloat(float(ch.plant.current()));
    }
    const bool shorted = ch.terminals == ChannelState::Terminals::Short;
    // Beyond the range the ADC saturates and reads the range's end.
    const double ohms = std::min(terminalOhms(ch, options.referenceOhms), rangeOhms(ch));
    const std::uint32_t raw = shorted ? kShortedCode : codeOf(ohms / rangeOhms(ch));
    // Function 3 takes the logarithm of the resistance, so 0 Ohm, from the short or an unreachable
    // temperature, is reported as 0 K without evaluating it.
    const double kelvin = ohms > 0 ? ch.sensor.TemperatureAt(ohms) : 0.0;
    return reply.put32(raw).putFloat(float(ohms)).putFloat(float(kelvin));
}

void addFunctionCommands(SimFirmware& fw) {
    fw.AddCommand({Cmd::WriteThermistorFunction, Cmd::WriteThermistorCoefficient},
                  [](SimFirmware& f, ByteReader& in) {
                      // One handler serves both commands and tells them apart by the request's
                      // length, so this must be taken before the reads below consume bytes.
                      const bool coefficient =
                          in.remaining() == RequestBytes(Cmd::WriteThermistorCoefficient);
                      const std::uint8_t index = in.get8(), second = in.get8();
                      std::lock_guard lock(f.stateLock());
                      ChannelState* ch = ChannelAt(f.device(), index);
                      if (!ch) return BadRequest();
                      if (!coefficient) {
                          if (second != kFunctionPolynomial && second != kFunctionSteinhartHart)
                              return BadRequest();
                          // The coefficients stay as they are, so after a change of function the
                          // same numbers are read by the other formula until new ones are written.
                          ch->sensor.function = second;
                          return Reply{};
                      }
                      const float value = in.getFloat();
                      // The index must stay within the six coefficients. An infinite or NaN value
                      // would spread through every later conversion of this channel that uses it.
                      if (second > 5 || !std::isfinite(value)) return BadRequest();
                      ch->sensor.coefficients[second] = value;
                      return Reply{};
                  });
    fw.AddCommand(Cmd::ReadThermistorCoefficient, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t input = in.get8(), index = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = sensorInput(f.device(), input);
        Reply reply;
        // The input and index are echoed even in a refusal, with function 0 when there is no
        // channel; four zero bytes then stand in the coefficient's place.
        reply.put8(input).put8(ch ? ch->sensor.function : 0).put8(index);
        if (!ch || index > 5) return reply.putZeros(4).refused();
        return reply.putFloat(ch->sensor.coefficients[index]);
    });
}

void addRangeCommands(SimFirmware& fw) {
    fw.AddCommand(
        {Cmd::ReadCurrentCode, Cmd::WriteCurrentCode}, [](SimFirmware& f, ByteReader& in) {
            // Taken before the first read, because the bytes remaining are what separates a write
            // from a read.
            const bool write = in.remaining() == RequestBytes(Cmd::WriteCurrentCode);
            const std::uint8_t index = in.get8();
            std::lock_guard lock(f.stateLock());
            ChannelState* ch = ChannelAt(f.device(), index);
            if (!ch) return write ? BadRequest() : NothingAt(Cmd::ReadCurrentCode, index).refused();
            if (!write) return Reply{}.put8(index).put8(ch->currentCode);
            const std::uint8_t code = in.get8();
            // Only two excitation settings exist; this check also keeps the code within what the
            // combined range code can express.
            if (code > 1) return BadRequest();
            ch->currentCode = code;
            return Reply{};
        });
    fw.AddCommand(Cmd::WriteGainCode, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t input = in.get8(), code = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = sensorInput(f.device(), input);
        // Gain codes run from 0 to 7, the three bits that the range formula uses; 7 with current
        // code 0 gives 400000 / 128 = 3125 Ohm.
        if (!ch || code > 7) return BadRequest();
        ch->gainCode = code;
        return Reply{};
    });
    fw.AddCommand({Cmd::WriteRangeCode, Cmd::WriteRangeCodeTwice},
                  [](SimFirmware& f, ByteReader& in) {
                      const std::uint8_t index = in.get8(), code = in.get8();
                      // The short form has nothing left after two bytes. The long form repeats the
                      // code, and a mismatch changes nothing.
                      const bool repeated = in.remaining() == 0 || in.get8() == code;
                      std::lock_guard lock(f.stateLock());
                      ChannelState* ch = ChannelAt(f.device(), index);
                      // The refusal still carries the received code, in the same place as a
                      // successful answer.
                      if (!repeated || !ch || code > 15) return Reply{}.put8(code).refused();
                      // A table line's code is 8 × current selection + gain.
                      ch->currentCode = code >> 3;
                      // Code 13 is 8 + 5: current code 1 and gain 5, a range of 400000 / 32 / 2 =
                      // 6250 Ohm.
                      ch->gainCode = code & 7;
                      return Reply{}.put8(code);
                  });
    fw.AddCommand(Cmd::ReadInputRange, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t input = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = sensorInput(f.device(), input);
        if (!ch) return NothingAt(Cmd::ReadInputRange, input).refused();
        return Reply{}
            .put8(input)
            .putFloat(float(rangeOhms(*ch)))
            .put8(ch->currentCode)
            .put8(ch->gainCode);
    });
}

void addAdcCommands(SimFirmware& fw) {
    // Drives the calibration by three channel fields: whether one is running, what is on the
    // terminals and the last accepted step.
    fw.AddCommand(Cmd::AdcCalibrationStep, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t input = in.get8(), mode = in.get8();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = sensorInput(f.device(), input);
        if (!ch) return BadRequest();
        switch (mode) {
        case 1:
            ch->calibrating = true;
            ch->terminals = ChannelState::Terminals::Short;
            // A restart in the middle of a calibration begins again with the first reference.
            ch->referenceIndex = 0;
            break;
        case 4:
            // Step 4 is accepted only after step 1. It changes no reading itself; being remembered
            // as the last step is what gives the next step 3 its meaning.
            if (!ch->calibrating) return BadRequest();
            break;
        case 3:
            // After step 4 the calibration stays open and the short stays on the terminals until a
            // reference is announced. Without this test step 3 would end the calibration before
            // any reference could be read.
            if (ch->lastStep != 4) {
                ch->calibrating = false;
                ch->terminals = ChannelState::Terminals::Sensor;
            }
            break;
        default:
            return BadRequest();
        }
        // Refused steps return earlier and are not recorded, so a refused step between 4 and 3
        // does not break the pair.
        ch->lastStep = mode;
        return Reply{};
    });
    fw.AddCommand(Cmd::WriteCalibrationResistor, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t input = in.get8();
        const float ohms = in.getFloat();
        std::lock_guard lock(f.stateLock());
        ChannelState* ch = sensorInput(f.device(), input);
        // A reference is accepted only while a calibration runs. Comparing with > also turns NaN
        // away, and isfinite does so for infinity.
        if (!ch || !ch->calibrating || !(ohms > 0 && std::isfinite(ohms))) return BadRequest();
        ch->terminals = ChannelState::Terminals::Reference;
        // The next readings start at the first of the options' reference resistors; the value sent
        // here is stored but does not decide what they return.
        ch->referenceIndex = 0;
        ch->calibrationOhms = ohms;
        return Reply{};
    });
    fw.AddCommand(Cmd::ReadAdc, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t input = in.get8();
        std::lock_guard lock(f.stateLock());
        DeviceState& d = f.device();
        ChannelState* ch = nullptr;
        // Inputs 1 and 2 are the output voltages of channels 0 and 1, while 5 and 6 are their
        // sensors; other numbers are refused.
        if (input == 1 || input == 2) ch = ChannelAt(d, std::uint8_t(input - 1));
        if (input == 5 || input == 6) ch = sensorInput(d, input);
        if (!ch) return NothingAt(Cmd::ReadAdc, input).refused();
        // This read can change state: with a reference on the terminals it moves on to the next
        // one, so a repeated request gets a different resistance.
        return readAdc(*ch, input, f.state());
    });
    fw.AddCommand({Cmd::ReadAdcChannels, Cmd::WriteAdcChannels},
                  [](SimFirmware& f, ByteReader& in) {
                      std::lock_guard lock(f.stateLock());
                      DeviceState& d = f.device();
                      // A read request is recognised by its length, so the mask byte may be taken
                      // only after this test.
                      if (in.remaining() == RequestBytes(Cmd::ReadAdcChannels))
                          return Reply{}.put8(d.adcMask);
                      const std::uint8_t mask = in.get8();
                      // At least one bit must be set; a refused mask leaves the previous one in
                      // force.
                      if (mask == 0) return BadRequest();
                      d.adcMask = mask;
                      return Reply{};
                  });
}

} // namespace

void AddThermistorCommands(SimFirmware& fw) {
    addFunctionCommands(fw);
    addRangeCommands(fw);
    addAdcCommands(fw);
}

} // namespace kt::sim
