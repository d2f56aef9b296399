/*
 * Holds the fixed data for sensor types, models and measurement lines, and converts between
 * resistance and temperature with it. A ThermistorTables object starts as a copy of the fixed
 * models and lines, plus the four platinum sets. FitSteinhartHart writes a type's set, which the
 * conversions read, while RefitThermistorModels writes only the coefficients inside the models.
 * PickThermistorLine works on whatever lines it is given and needs no object.
 */
#include "thermistor/thermistor_tables.h"

#include "thermistor/resistance_search.h"

#include <cmath>

namespace kt::thermistor {

namespace {

// In type-index order, the same order as kPlatinumSets below; both must change together.
const std::array<const char*, 4> kPlatinumNames = {"Pt 1000 (3.75E-03)", "Pt 1000 (3.85E-03)",
                                                   "Pt 100 (3.75E-03)", "Pt 100 (3.85E-03)"};

// Each gives about 273.15 K at its nominal; the 100 Ω sets are the 1000 Ω sets with Ak
// multiplied by 10^k.
const std::array<SCoefficientSet, 4> kPlatinumSets = {{
    {{34.3351f, 0.1854357f, 1.058491e-04f, -8.082131e-08f, 3.395362e-11f, -5.602721e-15f}},
    {{34.6184f, 0.2031834f, 6.715181e-05f, -4.899303e-08f, 2.05655e-11f, -3.376398e-15f}},
    {{34.3351f, 1.854357f, 1.058491e-02f, -8.082132e-05f, 3.395362e-07f, -5.602722e-10f}},
    {{34.6184f, 2.031834f, 6.715181e-03f, -4.899303e-05f, 2.05655e-07f, -3.376398e-10f}},
}};

SThermistorLine Line(std::uint32_t r, std::uint8_t i, std::uint8_t pga, std::uint16_t cmd33,
                     std::uint16_t cmd19) {
    // Current selection 1 with gain code 3 gives line code 11. The sum stays unique because gain
    // codes run from 1 to 7. Valid starts at zero until CopyValidity fills it.
    return {r, i, pga, cmd33, cmd19, static_cast<std::uint8_t>(8 * cmd33 + cmd19), {}};
}

SThermistorModel Model(const char* name, double t1, double t2, double t3, double r1, double r2,
                       double r3, std::int32_t nominal) {
    return {name, t1, t2, t3, r1, r2, r3, 0, 0, 0, nominal};
}

} // namespace

const std::array<SThermistorLine, kLineCount>& InitialThermistorLines() {
    static const std::array<SThermistorLine, kLineCount> lines = {
        Line(996000, 1, 2, 0, 1),  Line(622500, 1, 4, 0, 2), Line(311250, 1, 8, 0, 3),
        Line(155625, 1, 16, 0, 4), Line(77813, 1, 32, 0, 5), Line(38906, 1, 64, 0, 6),
        Line(19453, 1, 128, 0, 7), Line(11896, 84, 2, 1, 1), Line(7435, 84, 4, 1, 2),
        Line(3718, 84, 8, 1, 3),   Line(1859, 84, 16, 1, 4), Line(929, 84, 32, 1, 5),
        Line(465, 84, 64, 1, 6),   Line(232, 84, 128, 1, 7),
    };
    return lines;
}

const std::array<SThermistorModel, kModelCount>& InitialThermistorModels() {
    // The index is the type index minus 4. The last entry is the user defined model and starts
    // with the same points as the second one.
    static const std::array<SThermistorModel, kModelCount> models = {
        Model("RX62-418 10 kOhm", 213.15, 293.15, 398.15, 1070319, 10000, 374, 10000),
        Model("RX62-506 2.2 kOhm", 213.15, 293.15, 398.15, 92476.9, 2200, 159.1, 2200),
        Model("HN58-271 10 kOhm", 223.15, 298.15, 423.15, 670115, 10000, 185.9, 10000),
        Model("PK44-917 1.222 kOhm", 253.15, 298.15, 373.15, 6665.1, 1222, 171.2, 1222),
        Model("ZD-741 10 kOhm", 233.15, 298.15, 398.15, 427910, 10000, 254.7, 10000),
        Model("ZD-369 2.2 kOhm", 233.15, 298.15, 398.15, 138459.2, 2181.6, 51.2, 2200),
        Model("", 213.15, 293.15, 398.15, 92476.9, 2200, 159.1, 2200),
    };
    return models;
}

std::vector<std::string>
ThermistorTypeNames(const std::array<SThermistorModel, kModelCount>& models) {
    std::vector<std::string> names(kPlatinumNames.begin(), kPlatinumNames.end());
    // Stops before the user defined model, whose list text is fixed and not taken from its Name.
    for (int k = 0; k < kUserDefinedModel; ++k)
        names.push_back(models[k].Name);
    names.push_back("User defined");
    return names;
}

std::optional<int> PickThermistorLine(const std::array<SThermistorLine, kLineCount>& lines,
                                      float largestResistanceOhm) {
    // Truncation to an unsigned integer; values beyond its range can match no line.
    if (!(largestResistanceOhm < 4294967296.0f)) return std::nullopt;
    const auto r = largestResistanceOhm > 0 ? static_cast<std::uint32_t>(largestResistanceOhm)
                                            : std::uint32_t{0};
    for (int line = kLineCount - 2; line >= 0; --line)
        if (lines[line].R > r) return line;
    return std::nullopt;
}

ThermistorTables::ThermistorTables()
    : ThermistorModels(InitialThermistorModels()), ThermistorLines(InitialThermistorLines()) {
    for (int i = 0; i < 4; ++i)
        TypeCoefficients[i] = kPlatinumSets[i];
}

void ThermistorTables::CopyValidity(const TableValidity& flags) {
    for (SThermistorLine& line : ThermistorLines)
        for (int channel = 0; channel < 2; ++channel)
            line.Valid[channel] = flags[16 * channel + line.CMD1D] ? 1 : 0;
}

bool ThermistorTables::FitSteinhartHart(int type, const std::array<double, 3>& temperaturesK,
                                        const std::array<double, 3>& resistancesOhm) {
    if (type < 0 || type >= kTypeCount) return false;
    const ShCoefficients fit = SolveSteinhartHart(temperaturesK, resistancesOhm);
    TypeCoefficients[type] = SCoefficientSet{{fit.A, fit.B, fit.C, 0, 0, 0}};
    return true;
}

bool ThermistorTables::RefitThermistorModels(std::int32_t nominalOhm) {
    if (nominalOhm != 0) ThermistorModels[kUserDefinedModel].Nominal = nominalOhm;
    for (SThermistorModel& model : ThermistorModels) {
        // A zero marks a point that is not given. Such a model keeps the A, B and C it had, since
        // the equation takes the logarithm of each resistance.
        if (model.T1 == 0 || model.T2 == 0 || model.T3 == 0 || model.R1 == 0 || model.R2 == 0 ||
            model.R3 == 0)
            continue;
        const ShCoefficients fit =
            SolveSteinhartHart({model.T1, model.T2, model.T3}, {model.R1, model.R2, model.R3});
        model.A = fit.A;
        model.B = fit.B;
        model.C = fit.C;
    }
    return true;
}

// Precondition: type lies in 0..10, as the index is not checked here or in the two limit functions
// below.
Conversion ThermistorTables::ConversionOf(int type, bool userPolynomial) const {
    const SCoefficientSet& set = TypeCoefficients[type];
    // Only set 10 can hold either form, and the set itself does not tell which, so the caller has
    // to say.
    if (IsPlatinumType(type) || (type == kUserDefinedType && userPolynomial))
        return Conversion::Polynomial(set);
    return Conversion::SteinhartHart(set.c[0], set.c[1], set.c[2]);
}

float ThermistorTables::ShResistanceAtMax(int type, float upperLimitK) const {
    const SCoefficientSet& set = TypeCoefficients[type];
    const float closed = ShResistance(set.c[0], set.c[1], set.c[2], upperLimitK);
    // A NaN from the closed form fails both comparisons and so also leads to the scan.
    if (closed > 0 && closed < kScanLimitOhm) return closed;
    return ScanResistanceAtMax(ConversionOf(type), upperLimitK);
}

float ThermistorTables::ShResistanceAtMin(int type, float lowerLimitK) const {
    const SCoefficientSet& set = TypeCoefficients[type];
    const float closed = ShResistance(set.c[0], set.c[1], set.c[2], lowerLimitK);
    if (closed > 0 && closed < kScanLimitOhm) return closed;
    return ScanResistanceAtMin(ConversionOf(type), lowerLimitK);
}

float ThermistorTables::DisplayTemperatureOf(int type, float resistanceOhm,
                                             float temperatureOffset) const {
    // Tested before the set is indexed, because kNoType is -1. The 0 is returned without the
    // offset.
    if (type < 0 || type >= kTypeCount) return 0;
    const SCoefficientSet& set = TypeCoefficients[type];
    const float kelvin = IsPlatinumType(type)
                             ? PolyTemperature(set, resistanceOhm)
                             : ShTemperature(set.c[0], set.c[1], set.c[2], resistanceOhm);
    return kelvin + temperatureOffset;
}

} // namespace kt::thermistor
