// Automatic tuning of a channel's output DAC against a resistive load: drive 0.5 V and see
// how far off it is, drive a known code step to measure the slope, store the new slope and
// keep it only when 0.5 V comes out closer than before. Every step leaves a line in the
// diagnostic log, in the service engineers' wording, and the same line in English for the
// user. A wait the user cancels ends the run with the coefficients as they were. Every
// exchange is checked: a failed one ends the run, and the message says which slope the
// controller may hold and whether its output may still be on; a line that hung up ends it
// at once, without the switch-off no controller would hear.

#include "protocol/dac_tuning.h"

#include "diagnostics/logger.h"
#include "protocol/kt7200_adv.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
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
    kLostLine,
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
    {"Connection lost", "Connection lost"},
};

struct AdcReading {
    std::uint32_t raw = 0;
    float value = 0;
    float value2 = 0;
};

// The exchanges, as a failure names them.
constexpr char kModeExchange[] = "switching the regulation off (0x35)";
constexpr char kStateExchange[] = "switching the output (0x30)";
constexpr char kVoltageExchange[] = "setting the DAC voltage (0x21)";
constexpr char kCodeExchange[] = "setting the DAC code (0x22)";
constexpr char kAdcExchange[] = "the ADC reading (0x16)";
constexpr char kParametersExchange[] = "reading the DAC coefficients (0x24)";
constexpr char kCoefficientsExchange[] = "writing the DAC coefficients (0x23)";

std::string slopeText(float b) {
    char text[32];
    std::snprintf(text, sizeof text, "b = %.6g", double(b));
    return text;
}

class Tuning {
public:
    Tuning(TKT7200Adv& device, std::uint8_t ch, const TuningWait& wait,
           const TuningObserver& observer)
        : d_(device), ch_(ch), input_(std::uint8_t(ch + 1)), wait_(wait), observer_(observer) {}

    bool Run() {
        d_.tuningMessage.clear();
        d_.tuningLineLost = false;
        bool kept = steps();
        // A controller that still answers gets its old slope back, as after a failed check.
        if (failed_ && !lost_ && (slope_ == Slope::NewSent || slope_ == Slope::NewStored) &&
            writeSlope(oldB_))
            d_.dacB = oldB_;
        if (cancelled_ && !failed_) {
            report(12, kCancelledLine);
            d_.tuningMessage = kTuningCancelled;
        }
        if (!lost_) {
            const bool off = switchOff();
            kept = kept && off;
        }
        report(12, lost_ ? kLostLine : kEnd);
        if (failed_) {
            d_.tuningMessage = failureMessage();
            d_.tuningLineLost = lost_;
        }
        return kept && !failed_;
    }

private:
    // Which slope the controller may hold, as far as its answers tell.
    enum class Slope { Untouched, NewSent, NewStored, OldSent, OldStored };

    bool steps() {
        if (!switchOff() || !pause(1000ms) || !readOutput()) return false;
        report(2, kSwitchedOff);
        reportReading(2);
        if (reading_.value > kRestLimitVolts) {
            d_.tuningMessage = kTuningNotStabilized;
            return false;
        }

        if (!outputOn() || !pause(200ms)) return false;
        if (!driveAndRead(
                [&] { return check(d_.WriteDacVoltage(ch_, kTargetVolts), kVoltageExchange); },
                500ms))
            return false;
        const float v1 = reading_.value;
        report(3, kDriven);
        reportReading(3);
        if (v1 < kPresentLimitVolts) {
            report(4, kNoTecLine, double(v1));
            d_.tuningMessage = kTuningNoTec;
            return false;
        }

        if (!pause(1000ms)) return false;
        const float e0 = std::fabs(v1 - kTargetVolts);

        d_.dacA = d_.dacB = d_.dacVMax = 0;
        if (!check(d_.ReadDacParameters(ch_, d_.dacA, d_.dacB, d_.dacVMax), kParametersExchange))
            return false;
        oldB_ = d_.dacB;
        report(6, kCoefficientsKept);
        report(6, kParametersReply, int(ch_), double(d_.dacA), double(d_.dacB), double(d_.dacVMax));

        const int k = static_cast<int>(float(d_.tuningCodeStep) + d_.dacA);
        report(7, kCodeDriven, k);
        if (!driveAndRead(
                [&] {
                    return outputOn() && check(d_.WriteDacCode(ch_, static_cast<std::uint16_t>(k)),
                                               kCodeExchange);
                },
                1000ms))
            return false;

        // A zero reading gives no slope; nothing is written then.
        const float newB = float(d_.tuningCodeStep) / reading_.value;
        if (!std::isfinite(newB)) {
            d_.tuningMessage = kTuningFailed;
            return false;
        }
        newB_ = d_.dacB = newB;
        if (!writeSlope(newB)) return false;
        report(8, kCoefficientsStored);
        report(8, kCoefficientsSent, int(ch_), double(d_.dacA), double(newB));

        // From here on a cancel must put the old slope back, as a failed check does.
        float e1 = e0;
        if (pause(1000ms) && driveAndRead(
                                 [&] {
                                     return outputOn() &&
                                            check(d_.WriteDacVoltage(ch_, kTargetVolts),
                                                  kVoltageExchange);
                                 },
                                 500ms)) {
            report(9, kCheckDriven);
            reportReading(9);
            e1 = std::fabs(kTargetVolts - reading_.value);
            report(9, kCompare, double(e0), double(e1));
        }
        if (failed_) return false;
        if (e1 >= e0 || cancelled_) {
            d_.dacB = oldB_;
            report(10, kRestoring);
            if (!writeSlope(oldB_)) return false;
            report(10, kCoefficientsSent, int(ch_), double(d_.dacA), double(oldB_));
            if (!cancelled_) d_.tuningMessage = kTuningFailed;
            return false;
        }
        if (!check(d_.WriteDacVoltage(ch_, 0), kVoltageExchange)) return false;
        report(11, kAllGood);
        return true;
    }

    // False, remembering the first exchange that failed and whether the line is gone, when
    // the controller did not answer or refused.
    bool check(bool answered, const char* exchange) {
        if (answered) return true;
        if (!failed_) {
            failed_ = exchange;
            lost_ = d_.PortLost();
        }
        return false;
    }

    bool pause(std::chrono::milliseconds duration) {
        if (cancelled_) return false;
        if (wait_)
            cancelled_ = !wait_(duration);
        else
            std::this_thread::sleep_for(duration);
        return !cancelled_;
    }

    bool readOutput() {
        return check(d_.ReadAdc(input_, reading_.raw, reading_.value, reading_.value2),
                     kAdcExchange);
    }

    // A request on a line already gone reaches nothing: what the controller may hold stays.
    bool lineGone(const char* exchange) { return d_.PortLost() && !check(false, exchange); }

    bool outputOn() {
        if (lineGone(kStateExchange)) return false;
        outputMayBeOn_ = true;
        return check(d_.SetOutputState(ch_, kOutputOn), kStateExchange);
    }

    bool outputOff() {
        const bool off = check(d_.SetOutputState(ch_, kOutputOff), kStateExchange) &&
                         check(d_.WriteDacVoltage(ch_, 0), kVoltageExchange);
        if (off) outputMayBeOn_ = false;
        return off;
    }

    bool switchOff() {
        const bool off = check(d_.SetRegulationMode(ch_, kModeIdle, 0, 2), kModeExchange) &&
                         check(d_.WriteDacVoltage(ch_, 0), kVoltageExchange) &&
                         check(d_.SetOutputState(ch_, kOutputOff), kStateExchange);
        if (off) outputMayBeOn_ = false;
        return off;
    }

    // Drives the output, lets it settle and reads it; the output is switched off again
    // afterwards unless the line is gone.
    template <typename Drive> bool driveAndRead(Drive drive, std::chrono::milliseconds settle) {
        const bool read = drive() && pause(settle) && readOutput();
        if (lost_) return false;
        return outputOff() && read;
    }

    // The slope the controller may hold moves with the request, before its answer.
    bool writeSlope(float b) {
        if (lineGone(kCoefficientsExchange)) return false;
        const bool restoring = slope_ == Slope::NewSent || slope_ == Slope::NewStored;
        slope_ = restoring ? Slope::OldSent : Slope::NewSent;
        if (!check(d_.WriteDacCoefficients(ch_, d_.dacA, b), kCoefficientsExchange)) return false;
        slope_ = restoring ? Slope::OldStored : Slope::NewStored;
        return true;
    }

    std::string failureMessage() const {
        const std::string before = " (before the tuning " + slopeText(oldB_) + ")";
        // A controller out of reach may have changed since its last answer.
        const std::string holds = lost_ ? "may hold " : "holds ";
        std::string when, state;
        switch (slope_) {
        case Slope::Untouched:
            when = "before a new slope was stored";
            state = "the DAC slope was not changed";
            break;
        case Slope::NewSent:
            when = "after the new slope was stored";
            state = "the controller may hold " + slopeText(newB_) + before;
            break;
        case Slope::NewStored:
            when = "after the new slope was stored";
            state = "the controller " + holds + slopeText(newB_) + before;
            break;
        case Slope::OldSent:
            when = "while the old slope was written back";
            state =
                "the controller may hold " + slopeText(newB_) + " or the old " + slopeText(oldB_);
            break;
        case Slope::OldStored:
            when = "after the old slope was written back";
            state = "the controller " + holds + "the old " + slopeText(oldB_);
            break;
        }
        std::string text = lost_ ? "connection lost " + when + ": " + state
                                 : std::string(failed_) + " failed: " + state;
        if (outputMayBeOn_)
            text += "; the output of channel " + std::to_string(ch_ + 1) + " may still be on";
        return text;
    }

    void reportReading(int step) {
        report(step, kAdcReply, reading_.raw, double(reading_.value), double(reading_.value2));
    }

    void report(int step, int line, ...) {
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
        if (observer_) observer_(step, english);
    }

    TKT7200Adv& d_;
    const std::uint8_t ch_;
    const std::uint8_t input_; // the ADC input that reads the channel's output
    const TuningWait& wait_;
    const TuningObserver& observer_;
    // One reading record for the whole run, as the steps report it.
    AdcReading reading_;
    bool cancelled_ = false;
    const char* failed_ = nullptr; // the first exchange that failed
    bool lost_ = false;            // and the line was gone then
    bool outputMayBeOn_ = false;
    Slope slope_ = Slope::Untouched;
    float oldB_ = 0;
    float newB_ = 0;
};

} // namespace

bool TKT7200Adv::TuneDac(std::uint8_t ch) {
    return Tuning(*this, ch, tuningWait_, tuningObserver_).Run();
}

} // namespace kt::protocol
