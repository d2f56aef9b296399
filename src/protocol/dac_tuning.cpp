// Automatic tuning of a channel's output DAC against a resistive load: drive 0.5 V and see
// how far off it is, drive a known code step to measure the slope, store the new slope and
// keep it only when 0.5 V comes out closer than before. Every step leaves a line in the
// diagnostic log, in the service engineers' wording, and the same line in English for the
// user. A wait the user cancels ends the run with the coefficients as they were.

#include "protocol/dac_tuning.h"

#include "diagnostics/logger.h"
#include "protocol/kt7200_adv.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <thread>

namespace kt::protocol {
namespace {

using namespace std::chrono_literals;

constexpr float kTargetVolts = 0.5f;
constexpr float kRestLimitVolts = 0.02f;    // above this the TEC still carries heat
constexpr float kPresentLimitVolts = 0.25f; // below this nothing is connected
constexpr std::uint8_t kOutputOff = 0;
constexpr std::uint8_t kOutputOn = 2;

// One line of the step log: the diagnostic log's text and the user's, with the same
// arguments in the same order.
struct StepLine {
    const char* log;
    const char* english;
};

enum Line {
    kSwitchedOff,
    kAdcReply,
    kDriven,
    kNoTecLine,
    kCoefficientsKept,
    kParametersReply,
    kCodeDriven,
    kCoefficientsStored,
    kCoefficientsSent,
    kCheckDriven,
    kCompare,
    kRestoring,
    kAllGood,
    kEnd,
    kCancelledLine,
};

constexpr StepLine kLines[] = {
    {"Все выключили, ожидаем 0V", "Output switched off, expecting 0 V"},
    {"ответ на 0х16 команду: hex = %.8X, f1 = %f, f2 = %f",
     "ADC reading (0x16): raw = %.8X, V = %f, second value = %f"},
    {"Установили напряжение, ожидаем 0.5V", "Output set to 0.5 V, expecting 0.5 V"},
    {"Вместо 0.5V получили %f! (f1 < 0.25) продолжение невозможно, - выходим",
     "Got %f V instead of 0.5 V (below 0.25 V): cannot continue"},
    {"прочитали и запомнили текущие коэффициенты", "Read and kept the current coefficients"},
    {"ответ на 0х24 команду: ChN = %d, DAC1 = %f, DAC2 = %f, DAC3 = %f",
     "DAC parameters (0x24): ChN = %d, a = %f, b = %f, Vmax = %f"},
    {"Устанавливаем напряжение, команда 0x22 k = %d", "Driving the output with DAC code %d (0x22)"},
    {"установили новые коэффициенты", "Stored the new coefficients"},
    {"0х23 команда: ChN = %d, DAC1 = %f, DAC2 = %f",
     "DAC coefficients (0x23): ChN = %d, a = %f, b = %f"},
    {"ПРОВЕРКА. Установили напряжение, ожидаем 0.5V",
     "Check: output set to 0.5 V, expecting 0.5 V"},
    {"Сравниваем дельту начальную: %f и дельту новую: %f",
     "Comparing the first error %f V with the new error %f V"},
    {"улучшить не удалось, - возвращаем старые коэффициенты",
     "No improvement: restoring the old coefficients"},
    {"ВСЕ ХОРОШО, ПОЗДРАВЛЯЮ!", "All good: the new slope is kept"},
    {"Все выключили, конец процедуры!", "Output switched off, end of procedure"},
    {"Cancelled by the user", "Cancelled by the user"},
};

struct AdcReading {
    std::uint32_t raw = 0;
    float value = 0;
    float value2 = 0;
};

} // namespace

void TKT7200Adv::ReportTuningStep(int step, int line, ...) {
    char log[256];
    char english[256];
    va_list args;
    va_start(args, line);
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(log, sizeof log, kLines[line].log, args);
    std::vsnprintf(english, sizeof english, kLines[line].english, copy);
    va_end(copy);
    va_end(args);
    diagnostics::Log(diagnostics::LogLevel::Debug, log);
    if (tuningObserver_) tuningObserver_(step, english);
}

bool TKT7200Adv::TuningPause(std::chrono::milliseconds duration) {
    if (tuningCancelled_) return false;
    if (tuningWait_)
        tuningCancelled_ = !tuningWait_(duration);
    else
        std::this_thread::sleep_for(duration);
    return !tuningCancelled_;
}

void TKT7200Adv::SwitchOutputOff(std::uint8_t ch) {
    SetRegulationMode(ch, kModeIdle, 0, 2);
    WriteDacVoltage(ch, 0);
    SetOutputState(ch, kOutputOff);
}

bool TKT7200Adv::TuneDacSteps(std::uint8_t ch) {
    const std::uint8_t input = static_cast<std::uint8_t>(ch + 1);
    // One reading record for the whole run: a reading that fails leaves the last one.
    AdcReading reading;
    auto readOutput = [&] { ReadAdc(input, reading.raw, reading.value, reading.value2); };
    auto reportReading = [&](int step) {
        ReportTuningStep(step, kAdcReply, reading.raw, double(reading.value),
                         double(reading.value2));
    };
    // Drives the output, lets it settle and reads it; the output is off again afterwards,
    // cancelled or not. False when the settling wait was cancelled.
    auto driveAndRead = [&](auto drive, std::chrono::milliseconds settle) {
        drive();
        const bool waited = TuningPause(settle);
        if (waited) readOutput();
        SetOutputState(ch, kOutputOff);
        WriteDacVoltage(ch, 0);
        return waited;
    };

    SwitchOutputOff(ch);
    if (!TuningPause(1000ms)) return false;
    readOutput();
    ReportTuningStep(2, kSwitchedOff);
    reportReading(2);
    if (reading.value > kRestLimitVolts) {
        tuningMessage = kTuningNotStabilized;
        return false;
    }

    SetOutputState(ch, kOutputOn);
    if (!TuningPause(200ms)) return false;
    if (!driveAndRead([&] { WriteDacVoltage(ch, kTargetVolts); }, 500ms)) return false;
    const float v1 = reading.value;
    ReportTuningStep(3, kDriven);
    reportReading(3);
    if (v1 < kPresentLimitVolts) {
        ReportTuningStep(4, kNoTecLine, double(v1));
        tuningMessage = kTuningNoTec;
        return false;
    }

    if (!TuningPause(1000ms)) return false;
    const float e0 = std::fabs(v1 - kTargetVolts);

    dacA = dacB = dacVMax = 0;
    ReadDacParameters(ch, dacA, dacB, dacVMax);
    const float oldB = dacB;
    ReportTuningStep(6, kCoefficientsKept);
    ReportTuningStep(6, kParametersReply, int(ch), double(dacA), double(dacB), double(dacVMax));

    const int k = static_cast<int>(float(tuningCodeStep) + dacA);
    ReportTuningStep(7, kCodeDriven, k);
    const bool measured = driveAndRead(
        [&] {
            SetOutputState(ch, kOutputOn);
            WriteDacCode(ch, static_cast<std::uint16_t>(k));
        },
        1000ms);
    if (!measured) return false;
    const float v2 = reading.value;

    // A zero reading gives no slope; nothing is written then.
    const float newB = float(tuningCodeStep) / v2;
    float e1 = e0;
    if (std::isfinite(newB)) {
        dacB = newB;
        WriteDacCoefficients(ch, dacA, dacB);
        ReportTuningStep(8, kCoefficientsStored);
        ReportTuningStep(8, kCoefficientsSent, int(ch), double(dacA), double(dacB));

        // From here on a cancel must put the old slope back, as a failed check does.
        const bool checked = TuningPause(1000ms) && driveAndRead(
                                                        [&] {
                                                            SetOutputState(ch, kOutputOn);
                                                            WriteDacVoltage(ch, kTargetVolts);
                                                        },
                                                        500ms);
        if (checked) {
            ReportTuningStep(9, kCheckDriven);
            reportReading(9);
            e1 = std::fabs(kTargetVolts - reading.value);
            ReportTuningStep(9, kCompare, double(e0), double(e1));
        }
    }
    if (e1 >= e0 || tuningCancelled_) {
        dacB = oldB;
        WriteDacCoefficients(ch, dacA, oldB);
        ReportTuningStep(10, kRestoring);
        ReportTuningStep(10, kCoefficientsSent, int(ch), double(dacA), double(oldB));
        if (!tuningCancelled_) tuningMessage = kTuningFailed;
        return false;
    }
    WriteDacVoltage(ch, 0);
    ReportTuningStep(11, kAllGood);
    return true;
}

bool TKT7200Adv::TuneDac(std::uint8_t ch) {
    tuningMessage.clear();
    tuningCancelled_ = false;
    const bool kept = TuneDacSteps(ch);
    if (tuningCancelled_) {
        ReportTuningStep(12, kCancelledLine);
        tuningMessage = kTuningCancelled;
    }
    SwitchOutputOff(ch);
    ReportTuningStep(12, kEnd);
    return kept;
}

} // namespace kt::protocol
