// Automatic tuning of a channel's output DAC against a resistive load: drive 0.5 V and see
// how far off it is, drive a known code step to measure the slope, store the new slope and
// keep it only when 0.5 V comes out closer than before. Every step leaves a line in the
// diagnostic log, in the service engineers' wording.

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

void logLine(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    diagnostics::Log(diagnostics::LogLevel::Debug, text);
}

struct AdcReading {
    std::uint32_t raw = 0;
    float value = 0;
    float value2 = 0;
};

void logAdc(const AdcReading& reading) {
    logLine("ответ на 0х16 команду: hex = %.8X, f1 = %f, f2 = %f", reading.raw,
            double(reading.value), double(reading.value2));
}

void logCoefficients(std::uint8_t ch, float a, float b) {
    logLine("0х23 команда: ChN = %d, DAC1 = %f, DAC2 = %f", ch, double(a), double(b));
}

} // namespace

void TKT7200Adv::TuningPause(std::chrono::milliseconds duration) {
    if (tuningWait_)
        tuningWait_(duration);
    else
        std::this_thread::sleep_for(duration);
}

void TKT7200Adv::SwitchOutputOff(std::uint8_t ch) {
    SetRegulationMode(ch, kModeIdle, 0, 2);
    WriteDacVoltage(ch, 0);
    SetOutputState(ch, kOutputOff);
}

bool TKT7200Adv::TuneDac(std::uint8_t ch) {
    const std::uint8_t input = static_cast<std::uint8_t>(ch + 1);
    // One reading record for the whole run: a reading that fails leaves the last one.
    AdcReading reading;
    auto readOutput = [&] { ReadAdc(input, reading.raw, reading.value, reading.value2); };
    auto driveAndRead = [&](auto drive, std::chrono::milliseconds settle) {
        drive();
        TuningPause(settle);
        readOutput();
        SetOutputState(ch, kOutputOff);
        WriteDacVoltage(ch, 0);
        return reading.value;
    };
    bool kept = false;
    tuningMessage.clear();

    SwitchOutputOff(ch);
    TuningPause(1000ms);
    readOutput();
    logLine("Все выключили, ожидаем 0V");
    logAdc(reading);
    if (reading.value > kRestLimitVolts) {
        tuningMessage = kTuningNotStabilized;
    } else {
        SetOutputState(ch, kOutputOn);
        TuningPause(200ms);
        const float v1 = driveAndRead([&] { WriteDacVoltage(ch, kTargetVolts); }, 500ms);
        logLine("Установили напряжение, ожидаем 0.5V");
        logAdc(reading);
        if (v1 < kPresentLimitVolts) {
            logLine("Вместо 0.5V получили %f! (f1 < 0.25) продолжение невозможно, - выходим",
                    double(v1));
            tuningMessage = kTuningNoTec;
        } else {
            TuningPause(1000ms);
            const float e0 = std::fabs(v1 - kTargetVolts);

            dacA = dacB = dacVMax = 0;
            ReadDacParameters(ch, dacA, dacB, dacVMax);
            const float oldB = dacB;
            logLine("прочитали и запомнили текущие коэффициенты");
            logLine("ответ на 0х24 команду: ChN = %d, DAC1 = %f, DAC2 = %f, DAC3 = %f", ch,
                    double(dacA), double(dacB), double(dacVMax));

            const int k = static_cast<int>(float(tuningCodeStep) + dacA);
            logLine("Устанавливаем напряжение, команда 0x22 k = %d", k);
            const float v2 = driveAndRead(
                [&] {
                    SetOutputState(ch, kOutputOn);
                    WriteDacCode(ch, static_cast<std::uint16_t>(k));
                },
                1000ms);

            // A zero reading gives no slope; nothing is written then.
            const float newB = float(tuningCodeStep) / v2;
            float e1 = e0;
            if (std::isfinite(newB)) {
                dacB = newB;
                WriteDacCoefficients(ch, dacA, dacB);
                logLine("установили новые коэффициенты");
                logCoefficients(ch, dacA, dacB);

                TuningPause(1000ms);
                const float v3 = driveAndRead(
                    [&] {
                        SetOutputState(ch, kOutputOn);
                        WriteDacVoltage(ch, kTargetVolts);
                    },
                    500ms);
                logLine("ПРОВЕРКА. Установили напряжение, ожидаем 0.5V");
                logAdc(reading);
                e1 = std::fabs(kTargetVolts - v3);
                logLine("Сравниваем дельту начальную: %f и дельту новую: %f", double(e0),
                        double(e1));
            }
            if (e1 >= e0) {
                dacB = oldB;
                WriteDacCoefficients(ch, dacA, oldB);
                logLine("улучшить не удалось, - возвращаем старые коэффициенты");
                logCoefficients(ch, dacA, oldB);
                tuningMessage = kTuningFailed;
            } else {
                kept = true;
                WriteDacVoltage(ch, 0);
                logLine("ВСЕ ХОРОШО, ПОЗДРАВЛЯЮ!");
            }
        }
    }
    SwitchOutputOff(ch);
    logLine("Все выключили, конец процедуры!");
    return kept;
}

} // namespace kt::protocol
