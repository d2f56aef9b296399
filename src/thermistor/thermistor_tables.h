#pragma once
// The sensor types the user chooses from, their coefficient sets, the catalogue of
// thermistor models and the fourteen measurement lines of the controller's resistance
// input, held in one object that the thermistor page owns.

#include "thermistor/conversion.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kt::thermistor {

// Type indexes: 0..3 platinum, 4..9 catalogue thermistors (model index + 4), 10 user defined.
constexpr int kNoType = -1;
constexpr int kFirstCatalogueType = 4;
constexpr int kUserDefinedType = 10;
constexpr int kTypeCount = 11;
constexpr int kModelCount = 7;
constexpr int kUserDefinedModel = kUserDefinedType - kFirstCatalogueType;
constexpr int kLineCount = 14;

inline bool IsPlatinumType(int type) {
    return type >= 0 && type < kFirstCatalogueType;
}
inline bool IsCatalogueType(int type) {
    return type >= kFirstCatalogueType && type < kUserDefinedType;
}

// One catalogue thermistor: three calibration points and the equation through them.
struct SThermistorModel {
    std::string Name;
    double T1 = 0, T2 = 0, T3 = 0; // [K], decimal values as printed or typed
    double R1 = 0, R2 = 0, R3 = 0; // [Ω] at T1, T2, T3
    float A = 0, B = 0, C = 0;     // Steinhart and Hart coefficients through the points
    std::int32_t Nominal = 0;      // [Ω] shown for the type
};

// One measurement range of the controller's sensor input.
struct SThermistorLine {
    std::uint32_t R = 0;                 // [Ω] largest sensor resistance the line measures
    std::uint8_t I = 0;                  // excitation current step, 1 or 84
    std::uint8_t PGA = 0;                // amplifier gain, 2..128
    std::uint16_t CMD33 = 0;             // current selection (command 0x33)
    std::uint16_t CMD19 = 0;             // gain code (command 0x19)
    std::uint8_t CMD1D = 0;              // line code (command 0x1D) = 8·CMD33 + CMD19
    std::array<std::uint8_t, 2> Valid{}; // input calibration held for channel 1, 2
};

// The 32 calibration-valid flags of the controller's thermistor-table block: 16 per
// channel, flag 16·channel + CMD1D belongs to a line.
using TableValidity = std::array<bool, 32>;

const std::array<SThermistorLine, kLineCount>& InitialThermistorLines();
const std::array<SThermistorModel, kModelCount>& InitialThermistorModels();

// The type list's texts, in type-index order.
std::vector<std::string>
ThermistorTypeNames(const std::array<SThermistorModel, kModelCount>& models);

// The line for the largest resistance a sensor shows over its range: the first of lines 12
// down to 0 whose R exceeds trunc(R). Line 13 is left for a choice by hand; none at or above
// 996000 Ω.
std::optional<int> PickThermistorLine(const std::array<SThermistorLine, kLineCount>& lines,
                                      float largestResistanceOhm);

class ThermistorTables {
public:
    ThermistorTables();

    std::array<SCoefficientSet, kTypeCount> TypeCoefficients;
    std::array<SThermistorModel, kModelCount> ThermistorModels;
    std::array<SThermistorLine, kLineCount> ThermistorLines;

    // Copies the controller's flags into the lines' Valid fields.
    void CopyValidity(const TableValidity& flags);

    // Replaces the set of `type` by the equation through the three points; c3..c5 = 0.
    // False for a type index out of range (the set is left alone).
    bool FitSteinhartHart(int type, const std::array<double, 3>& temperaturesK,
                          const std::array<double, 3>& resistancesOhm);

    // Recomputes A, B, C of every model whose six point values are all non-zero. A
    // non-zero nominal is the user's own: it goes to the "User defined" model only, so the
    // catalogue's nominals stay as printed on the sensors.
    bool RefitThermistorModels(std::int32_t nominalOhm);

    // R at a temperature limit of a Steinhart and Hart type: the closed form when it lies
    // strictly inside (0, 996000) Ω, else the scans of resistance_search.h.
    float ShResistanceAtMax(int type, float upperLimitK) const;
    float ShResistanceAtMin(int type, float lowerLimitK) const;

    // The type's temperature at R in the display unit (kelvin + offset); 0 for no type.
    // Types above 3 use the Steinhart and Hart form of their set.
    float DisplayTemperatureOf(int type, float resistanceOhm, float temperatureOffset) const;

    // The conversion a type's set stands for (set 10 as the caller says).
    Conversion ConversionOf(int type, bool userPolynomial = false) const;
};

} // namespace kt::thermistor
