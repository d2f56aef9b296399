#pragma once
// Everything the virtual controller keeps besides its identity options: per-channel
// settings and regulation state, the parameter memory with the stored programs, the KT7207
// board, the telemetry output and the Z-meter. Plain data; the firmware guards it with its
// state lock.

#include "output_stage.h"
#include "thermal_model.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kt::sim {

struct ZResult {
    bool valid = false;
    bool voltageDidNotDrop = false; // the TEC was driven when the measurement started
    std::uint8_t channel = 0;
    float resistance = 0; // [Ohm]
    float z = 0;          // [1/K]
    float tau = 0;        // [s]
};

struct ChannelState {
    bool present = true;

    // Settings.
    float setpoint = 298.15f;    // [K]
    float inRangeBand = 0.5f;    // dTSet [K]
    std::uint8_t inRangeOn = 5;  // d1: regulation periods inside the band
    std::uint8_t inRangeOff = 5; // d2: regulation periods outside the band
    float limitMin = 230.0f;     // [K]
    float limitMax = 370.0f;     // [K]
    std::uint8_t limitTime = 10; // [s]
    std::uint8_t autoStartMode = 0;
    float autoStartValue = 0;
    std::uint16_t autoStartDelay = 0; // [s]
    float kp = 0.3f;                  // [V/K]
    float ki = 0.05f;                 // [V/(K s)]
    float kd = 0.0f;                  // [V s/K]
    float tRegVoltage = 3.0f;         // [V] relay output of T-regulation
    float dacA = 32768.0f; // DAC code at 0 V
    float dacB = 2730.67f; // DAC codes per volt
    float vMax = 6.0f; // [V]
    SensorFunction sensor;
    std::uint8_t currentCode = 1; // CMD33
    std::uint8_t gainCode = 3;    // CMD19

    // What is wired to the sensor terminals. During an input calibration the user follows
    // the program's prompts: shorts the terminals once step 1 starts it, connects the
    // bench's reference resistors in turn from the naming of the calibration resistor on,
    // and the sensor again after the last reference is read or when the calibration is left
    // (a step 3 that does not complete a zero capture).
    enum class Terminals : std::uint8_t { Sensor, Short, Reference };
    Terminals terminals = Terminals::Sensor;
    std::size_t referenceIndex = 0; // the bench's reference resistor now connected
    bool calibrating = false;   // from step 1 until the input is back on its sensor
    std::uint8_t lastStep = 0;  // the last calibration step: 3 right after 4 ends a zero
    float calibrationOhms = 0;  // [Ohm] nominal the calibration resistor was named with

    // Regulation.
    std::uint8_t mode = 0;       // as reported: 0 idle .. 4 constant voltage
    std::uint8_t regulation = 0; // what drives the output now: 0, 2, 3 or 4
    bool startedByProgram = false;
    float modeValue = 0;  // constant voltage [V]
    double integral = 0;  // PID integral term [V]
    double lastError = 0; // [K]
    bool inRange = false;
    unsigned insideCount = 0, outsideCount = 0;
    double outsideLimits = 0; // [s]
    bool limitError = false;
    double autoStartAt = -1; // [s] model time of a pending auto-start, -1 none

    // Program execution.
    int program = -1; // -1: no program runs
    int line = 0;
    double lineElapsed = 0;     // [s]
    std::uint16_t lineTime = 0; // [s]
    std::uint8_t lineNext = 0;  // mode << 4 | next program
    std::uint8_t lineNextLine = 0;

    ThermalPlant plant;
    double outputVoltage = 0; // [V]
    OutputStage stage;

    ZResult reference;
};

constexpr std::size_t kParameterMemory = 16 + 16 * 400; // program marks, then the programs

enum class BusyJob { None, ZMeasurement, AutoPid };

struct DeviceState {
    std::array<ChannelState, 2> channels;
    // Bytes 0..15: the mark of each program (0 valid, 255 none); from 16: 16 × 50 lines.
    std::vector<std::uint8_t> parameters = std::vector<std::uint8_t>(kParameterMemory, 0xFF);

    bool kt7207Present = true;
    std::uint8_t kt7207Register = 0;
    std::array<std::uint8_t, 2> inputPrograms{};
    std::uint8_t digitalOutput = 0;
    std::array<bool, 2> inputLevel{true, true}; // the inputs idle high
    bool relayClosed = false;
    std::uint8_t adcMask = 0x33;

    double now = 0; // [s] model time since power-up

    // Opened by command 0x02 with the right access code; a reset closes it again.
    bool serviceAccess = false;

    // Telemetry output.
    std::uint8_t telemetryPeriod = 10; // [0.01 s]
    std::uint16_t telemetryMask = 0;
    double telemetryStart = 0; // [s] the counter counts from here
    double nextSample = 0;     // [s]
    std::uint64_t samples = 0;
    std::uint64_t samplesReadByCommand = 0;
    std::uint64_t samplesSentFreeRunning = 0;

    // A Z measurement or auto-PID keeps the controller silent until busyUntil.
    BusyJob busy = BusyJob::None;
    double busyUntil = 0;
    std::uint8_t busyChannel = 0;
    std::uint8_t busyKind = 0;
    bool busyVoltageDidNotDrop = false;
    ZResult lastZ;

    // The parameter image in the firmware's generation, for the bytes no setting stands
    // for (empty until first used), and the thermistor table block.
    std::vector<std::uint8_t> image;
    std::string tableBlock;
};

} // namespace kt::sim
