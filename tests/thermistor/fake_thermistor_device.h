/*
 * Answers the ThermistorDevice interface from public fields that a test sets up beforehand and
 * inspects afterwards. Function and coefficient writes land in the fields the matching reads
 * answer from, so code that stores and then verifies sees its own values. Calls other than
 * ReadTableValidity and LastFailure pass through `log`, which keeps their order and decides from
 * `refused` whether a write succeeds. One set of fields serves all channels and inputs; the
 * numbers passed in show up in the log alone.
 */
#pragma once
// A controller stand-in for the thermistor logic: answers from fields, records every call.

#include "thermistor/thermistor_device.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace kt::thermistor::testing {

class FakeThermistorDevice : public ThermistorDevice {
public:
    std::optional<TableValidity> validity;
    std::uint8_t function = kPolynomialFunction;
    SCoefficientSet coefficients;
    std::deque<AdcReading> readings; // answered in order; none left: the read fails
    std::uint8_t currentCode = 0, gainCode = 0;
    bool answerRangeReads = true;
    bool refuseWrites = false;        // function and coefficient writes fail as refused ones do
    // The match is on the whole text, numbers included: "WriteRangeCode 1 12" fails that code on
    // channel 1 and no other.
    std::vector<std::string> refused; // calls, as `calls` records them, that fail
    std::vector<std::string> calls;

    std::optional<TableValidity> ReadTableValidity() override { return validity; }
    bool ReadThermistorCoefficient(int channel, int index, std::uint8_t& fn,
                                   float& value) override {
        log("ReadThermistorCoefficient", channel, index);
        fn = function;
        value = coefficients.c[index];
        return true;
    }
    bool WriteThermistorFunction(int channel, std::uint8_t fn) override {
        function = fn;
        // `log` stands left of && so that a refused write is still recorded.
        return log("WriteThermistorFunction", channel, fn) && !refuseWrites;
    }
    bool WriteThermistorCoefficient(int channel, int index, float value) override {
        // With refuseWrites set the old coefficient stays, and a later read returns it.
        if (!refuseWrites) coefficients.c[index] = value;
        return log("WriteThermistorCoefficient", channel, index) && !refuseWrites;
    }
    bool WriteCurrentCode(int channel, std::uint8_t code) override {
        return log("WriteCurrentCode", channel, code);
    }
    bool WriteGainCode(int input, std::uint8_t code) override {
        return log("WriteGainCode", input, code);
    }
    bool WriteRangeCode(int channel, std::uint8_t code) override {
        // The low three bits are the gain and the rest is the current: code 12 gives current 1 and
        // gain 4.
        currentCode = code >> 3;
        gainCode = code & 7;
        return log("WriteRangeCode", channel, code);
    }
    bool ReadCurrentCode(int channel, std::uint8_t& code) override {
        log("ReadCurrentCode", channel, 0);
        code = currentCode;
        // answerRangeReads alone decides the result; an entry in `refused` has no effect on this
        // read.
        return answerRangeReads;
    }
    bool ReadGainCode(int input, std::uint8_t& code) override {
        log("ReadGainCode", input, 0);
        code = gainCode;
        return answerRangeReads;
    }
    bool AdcCalibrationStep(int input, std::uint8_t mode) override {
        return log("AdcCalibrationStep", input, mode);
    }
    bool WriteCalibrationResistor(int input, float ohms) override {
        // The cast drops the fraction, so 1234.7 ohm is recorded as 1234.
        return log("WriteCalibrationResistor", input, static_cast<long>(ohms));
    }
    bool ReadAdc(int input, AdcReading& reading) override {
        // Logging comes before the empty check, so a failed read is recorded as well and leaves
        // `reading` untouched.
        if (!log("ReadAdc", input, 0) || readings.empty()) return false;
        reading = readings.front();
        readings.pop_front();
        return true;
    }
    void Pause(std::chrono::milliseconds duration) override {
        // Nothing sleeps: the wait is recorded in milliseconds and the test runs on.
        log("Pause", static_cast<long>(duration.count()), 0);
    }
    std::string LastFailure() const override { return "Error in parameters or command format"; }

private:
    bool log(const char* name, long a, long b) {
        calls.push_back(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b));
        return std::find(refused.begin(), refused.end(), calls.back()) == refused.end();
    }
};

} // namespace kt::thermistor::testing
