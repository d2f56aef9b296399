/*
 * Runs one channel's regulation: it starts modes, steps stored programs, watches temperature
 * limits and works out the output voltage. StartMode checks a request and sets the channel up;
 * RegulationTick then advances it by one fixed period at a time. The channel's `mode` is what was
 * started and is reported, while `regulation` is what drives the output at the moment, so a
 * running program keeps its mode while its lines change the regulation. Stored lines are read from
 * the parameter memory as they are entered, so an edit takes effect the next time a line is
 * reached.
 */
#include "regulation.h"

#include "protocol/byte_codec.h"
#include "protocol/device_status.h"
#include "protocol/kt7200_adv.h"

#include <algorithm>
#include <cmath>

namespace kt::sim {
namespace {

using namespace protocol;

// Program line modes.
constexpr std::uint8_t kLineIdle = 0;
// enterLine passes this number and the next on as the regulation mode, so they must equal
// kModeTRegulation and kModePid.
constexpr std::uint8_t kLineTRegulation = 2;
constexpr std::uint8_t kLinePid = 3;
constexpr std::uint8_t kLineConstantVoltage = 4;
constexpr std::uint8_t kLineSetTRegVoltage = 5;
constexpr std::uint8_t kLineSetSetpoint = 6;
constexpr std::uint8_t kLineStopKeepMode = 7;

constexpr int kMaxJumpsPerTick = 50; // a loop of zero-time lines must not hang the model

// Starting from the present error keeps the derivative from jumping on the first tick. The
// setpoint must already be the new one.
void resetPid(ChannelState& ch) {
    ch.integral = 0;
    ch.lastError = ch.plant.loadTemperature() - ch.setpoint;
    ch.insideCount = ch.outsideCount = 0;
}

void regulate(ChannelState& ch, std::uint8_t regulation) {
    ch.regulation = regulation;
    if (regulation == kModeTRegulation || regulation == kModePid) resetPid(ch);
}

// Ends the program; the channel keeps `mode` as a mode started by the program.
void stopProgram(ChannelState& ch, std::uint8_t mode) {
    // A negative program number means that none is running.
    ch.program = -1;
    ch.mode = mode;
    if (mode == kModeIdle) ch.regulation = kModeIdle;
    ch.startedByProgram = true;
}

// `ch.program` must be set before the call, as the line is looked up in that program.
void enterLine(ChannelState& ch, const std::vector<std::uint8_t>& parameters, int line) {
    const StoredLine stored = ReadStoredLine(parameters, unsigned(ch.program), unsigned(line));
    ch.line = line;
    ch.lineElapsed = 0;
    ch.lineTime = stored.time;
    ch.lineNext = stored.modeNext;
    ch.lineNextLine = stored.nextLine;
    const bool cleared = stored.time == 0xFFFF && stored.modeNext == 0xFF;
    // The high half is the mode and the low half the next program: 0x35 means PID, then program 5.
    // A cleared line is forced to a value no case matches.
    switch (cleared ? 0xFF : stored.modeNext >> 4) {
    case kLineIdle:
        regulate(ch, kModeIdle);
        break;
    case kLineTRegulation:
    case kLinePid:
        ch.setpoint = stored.value;
        regulate(ch, std::uint8_t(stored.modeNext >> 4));
        break;
    case kLineConstantVoltage:
        ch.modeValue = stored.value;
        regulate(ch, kModeConstantVoltage);
        break;
    case kLineSetTRegVoltage:
        // Changes the voltage and leaves the regulation running, so a relay regulation already
        // active uses it from this tick on.
        ch.tRegVoltage = stored.value;
        break;
    case kLineSetSetpoint:
        ch.setpoint = stored.value;
        break;
    case kLineStopKeepMode:
        // The current regulation goes on without the program and becomes the reported mode.
        stopProgram(ch, ch.regulation);
        break;
    default: // a cleared line or an unknown mode ends the program
        stopProgram(ch, kModeIdle);
        break;
    }
}

// enterLine sets the elapsed time back to 0, so a line with a time above 0 ends the loop, while
// zero-time lines run on within the same tick.
void advanceProgram(ChannelState& ch, const std::vector<std::uint8_t>& parameters) {
    if (ch.program < 0) return;
    ch.lineElapsed += kRegulationPeriod;
    for (int jumps = 0; ch.program >= 0 && ch.lineElapsed >= ch.lineTime; ++jumps) {
        // Two zero-time lines that point at each other would loop forever; after 50 jumps the
        // program ends and the channel goes idle.
        if (jumps == kMaxJumpsPerTick) {
            stopProgram(ch, kModeIdle);
            return;
        }
        const int nextProgram = ch.lineNext & 0x0F;
        const int nextLine = ch.lineNextLine;
        // A next line of 50 or more ends the program and keeps the lookup inside the 50 stored
        // lines.
        if (nextLine > 49) {
            stopProgram(ch, kModeIdle);
            return;
        }
        ch.program = nextProgram;
        enterLine(ch, parameters, nextLine);
    }
}

// The result may exceed vMax; RegulationTick clamps it.
double outputFor(ChannelState& ch, double temperature) {
    const double limit = ch.vMax;
    switch (ch.regulation) {
    case kModeTRegulation: {
        // The sign comes from the temperature alone, so a negative stored voltage acts like a
        // positive one. Exactly at the setpoint the output is negative.
        const double relay = std::fabs(ch.tRegVoltage);
        return temperature > ch.setpoint ? relay : -relay;
    }
    case kModePid: {
        // A positive error (too warm) asks for cooling, a positive voltage.
        const double error = temperature - ch.setpoint;
        // Bounding the sum by vMax stops it from winding up while the output is saturated. With ki
        // 0.5 and an error of 2 K it grows by 0.5 * 2 * 0.1 = 0.1 V per tick.
        ch.integral = std::clamp(ch.integral + ch.ki * error * kRegulationPeriod, -limit, limit);
        const double derivative = (error - ch.lastError) / kRegulationPeriod;
        ch.lastError = error;
        return ch.kp * error + ch.integral + ch.kd * derivative;
    }
    case kModeConstantVoltage:
        return ch.modeValue;
    default:
        return 0;
    }
}

// The signal changes after an unbroken run of ticks: with inRangeOn at 5, five in a row inside the
// band set it, and one outside starts the count again.
void superviseInRange(ChannelState& ch, double temperature) {
    if (ch.regulation != kModeTRegulation && ch.regulation != kModePid) {
        ch.inRange = false;
        ch.insideCount = ch.outsideCount = 0;
        return;
    }
    if (std::fabs(temperature - ch.setpoint) <= ch.inRangeBand) {
        ch.outsideCount = 0;
        if (++ch.insideCount >= ch.inRangeOn) ch.inRange = true;
    } else {
        ch.insideCount = 0;
        if (++ch.outsideCount >= ch.inRangeOff) ch.inRange = false;
    }
}

// Time outside the limits adds up only while it is unbroken; one tick back inside, or an idle
// channel, clears it.
void superviseLimits(ChannelState& ch, double temperature) {
    if (ch.regulation == kModeIdle || (temperature >= ch.limitMin && temperature <= ch.limitMax)) {
        ch.outsideLimits = 0;
        return;
    }
    ch.outsideLimits += kRegulationPeriod;
    if (ch.outsideLimits < ch.limitTime) return;
    // The error stays set until StartMode accepts a new start.
    ch.limitError = true;
    ch.program = -1;
    ch.mode = ch.regulation = kModeIdle;
    ch.outsideLimits = 0;
}

} // namespace

// The address is not checked here, so callers must keep the program below 16 and the line below
// 50.
StoredLine ReadStoredLine(const std::vector<std::uint8_t>& parameters, unsigned program,
                          unsigned line) {
    ByteReader reader(parameters.data() + ProgramLineAddress(program, line), 8);
    StoredLine stored;
    stored.value = reader.getFloat();
    stored.time = reader.get16();
    stored.modeNext = reader.get8();
    stored.nextLine = reader.get8();
    return stored;
}

void WriteStoredLine(std::vector<std::uint8_t>& parameters, unsigned program, unsigned line,
                     const StoredLine& stored) {
    ByteWriter writer(parameters.data() + ProgramLineAddress(program, line), 8);
    writer.putFloat(stored.value);
    writer.put16(stored.time);
    writer.put8(stored.modeNext);
    writer.put8(stored.nextLine);
}

bool StartMode(ChannelState& ch, const std::vector<std::uint8_t>& parameters, std::uint8_t mode,
               float value) {
    // This first switch only checks, and the channel changes after it, so a refused start leaves a
    // running mode undisturbed.
    switch (mode) {
    case kModeIdle:
        break;
    case kModeProgram:
        // The negated test also rejects NaN, and it must come before the value is used as an
        // index. A fraction is dropped: 3.7 selects program 3.
        if (!(value >= 0 && value < 16) || parameters[unsigned(value)] != kProgramValid)
            return false;
        break;
    case kModeTRegulation:
    case kModePid:
        if (!(value >= ch.limitMin && value <= ch.limitMax)) return false;
        break;
    case kModeConstantVoltage:
        if (!(std::fabs(value) <= ch.vMax)) return false;
        break;
    default:
        return false;
    }

    ch.limitError = false;
    ch.outsideLimits = 0;
    ch.program = -1;
    ch.startedByProgram = mode == kModeProgram;
    // Set before the program's first line is entered, because that line may end the program at
    // once and replace the mode.
    ch.mode = mode;
    switch (mode) {
    case kModeProgram:
        ch.program = int(value);
        enterLine(ch, parameters, 0);
        break;
    case kModeTRegulation:
    case kModePid:
        ch.setpoint = value;
        regulate(ch, mode);
        break;
    case kModeConstantVoltage:
        ch.modeValue = value;
        regulate(ch, mode);
        break;
    default:
        regulate(ch, kModeIdle);
        break;
    }
    return true;
}

// Limits are checked before the output is computed, so a channel that trips them gets 0 V in the
// same tick. The program moves first, so the new line's setpoint already counts.
void RegulationTick(ChannelState& ch, const std::vector<std::uint8_t>& parameters) {
    if (!ch.present) return;
    advanceProgram(ch, parameters);
    const double temperature = ch.plant.loadTemperature();
    superviseLimits(ch, temperature);
    superviseInRange(ch, temperature);
    ch.outputVoltage = std::clamp(outputFor(ch, temperature), -double(ch.vMax), double(ch.vMax));
}

std::uint8_t ChannelStatusByte(const ChannelState& ch) {
    if (!ch.present) return 0;
    ChannelStatus status;
    status.Running = ch.mode != kModeIdle;
    status.TempInRange = ch.inRange;
    // Negative current heats; the small threshold keeps a current near zero from showing as
    // heating.
    status.Heating = ch.plant.current() < -1e-3;
    status.ChlPresent = true;
    status.RunPRG = ch.startedByProgram;
    status.Mode = ch.mode;
    return EncodeChannelStatus(status);
}

} // namespace kt::sim
