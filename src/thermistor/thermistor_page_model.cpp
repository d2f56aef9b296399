/*
 * Turns the chosen sensor type and temperature range into a resistance span, a recommended
 * measurement line, an HTML description and a curve. Most inputs end in TypeChange, which clears
 * the earlier results and lets one routine per kind of type rebuild them from the shared tables.
 * Those routines leave the span in lowR_ and highR_, and the line in CurrentLine.
 * ShowCurrentSettings goes the other way, from coefficients read off the controller to a known
 * type or the user-defined one. The line the controller really uses is kept apart, in
 * lineInForce_.
 */
#include "thermistor/thermistor_page_model.h"

#include "common/number_format.h"
#include "common/temperature_unit.h"
#include "thermistor/resistance_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kt::thermistor {

namespace {

constexpr const char* kPolynomialTitle = ". Thermistor Polynomial Coefficients</b><br><br>";
constexpr const char* kSteinhartHartTitle = ". Steinhart and Hart equation</b><br><br>";
constexpr const char* kPolynomialFormula =
    "<FONT  size=\"8\"><B>Adjustment of parameters of conversion function of resistance into "
    "temperature T=f(R).<br></b>T = A<SUB>0</SUB> + A<SUB>1</SUB>R + "
    "A<SUB>2</SUB>R<SUP>2 </SUP>+A<SUB>3</SUB>R<SUP>3</SUP> + A<SUB>4</SUB>R<SUP>4</SUP> + "
    "A<SUB>5</SUB>R<SUP>5</SUP></FONT><br>";
constexpr const char* kSteinhartHartFormula =
    "<FONT  size=\"8\"><B>Adjustment of parameters of conversion function of resistance into "
    "temperature T=f(R).<br></b>1/T = A + B*ln(R) + C*ln(R)<SUP>3</SUP></FONT><br>";
constexpr const char* kCurrentSettingsText = "Current Thermistor settings";

// Rounds to the nearest hundredth: 25.456 becomes 2545.6, then 2546, then 25.46.
double TwoDecimals(double value) {
    return std::round(value * 100) / 100;
}

std::string WithoutEquals(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
}

// Curve step of a Steinhart and Hart plot: finer where the span is small.
double PlotStep(double spanOhm) {
    // Both limits are strict: a span of exactly 300000 Ω is still drawn in 50 Ω steps, which makes
    // 6000 points, while a slightly wider one changes to 100 Ω.
    if (spanOhm > 300000) return 100;
    if (spanOhm > 100000) return 50;
    return 10;
}

} // namespace

void SpinField::set(double v) {
    // std::clamp needs ordered bounds, so a maximum below the minimum is lifted to it: with
    // minimum 303 and maximum 283 the value becomes 303.
    value = std::clamp(v, minimum, std::max(minimum, maximum));
}
void SpinField::setMinimum(double m) {
    minimum = m;
    set(value);
}
void SpinField::setMaximum(double m) {
    maximum = m;
    set(value);
}

// The tolerance is 0.01 % of the smaller magnitude but never under 0.0001. Around 100 it is 0.01,
// so 100 and 100.005 are equal; for magnitudes below 1 the fixed 0.0001 applies.
bool PlatinumCoefficientsEqual(float a, float b) {
    const double tolerance =
        std::max(0.0001 * std::min(std::fabs(double(a)), std::fabs(double(b))), 0.0001);
    return std::fabs(double(a) - double(b)) <= tolerance;
}

// All six coefficients must match, and the lowest matching type index wins.
std::optional<int> RecognizePlatinum(const SCoefficientSet& read, const ThermistorTables& tables) {
    for (int type = 0; type < kFirstCatalogueType; ++type) {
        const SCoefficientSet& set = tables.TypeCoefficients[type];
        bool equal = true;
        for (int i = 0; i < 6; ++i)
            equal = equal && PlatinumCoefficientsEqual(read.c[i], set.c[i]);
        if (equal) return type;
    }
    return std::nullopt;
}

std::optional<int> RecognizeCatalogue(float A, float B, float C, const ThermistorTables& tables) {
    auto close = [](float a, float b) { return std::fabs(double(a) - double(b)) <= 1e-10; };
    // The loop stops before the user-defined model, so the user's own points are never reported as
    // a catalogue type. The models' A, B, C are compared as they stand, which is why
    // ShowCurrentSettings refits them first.
    for (int k = 0; k < kUserDefinedModel; ++k) {
        const SThermistorModel& m = tables.ThermistorModels[k];
        if (close(A, m.A) && close(B, m.B) && close(C, m.C)) return k + kFirstCatalogueType;
    }
    return std::nullopt;
}

ThermistorPageModel::ThermistorPageModel(ThermistorDevice* device) : device_(device) {}

bool ThermistorPageModel::usesPolynomial() const {
    return IsPlatinumType(typeIndex) || (userDefined() && userFunction == kUserPolynomial);
}

std::string ThermistorPageModel::channelCaption() const {
    return channel == 0 ? "Channel #1" : "Channel #2";
}

namespace {

std::string LineText(const SThermistorLine& line) {
    char code[3];
    std::snprintf(code, sizeof code, "%02X", line.CMD1D);
    return "up to " + std::to_string(line.R) + " Ohm, I " + std::to_string(line.I) + ", PGA " +
           std::to_string(line.PGA) + " (1Dh = " + code + ")";
}

} // namespace

void ThermistorPageModel::setDevice(ThermistorDevice* device) {
    device_ = device;
    lineInForce_.reset();
}

bool ThermistorPageModel::ReadLineInForce() {
    // Dropped before reading, so that a failed read leaves no line rather than an outdated one.
    lineInForce_.reset();
    std::uint8_t current = 0, gain = 0;
    if (!device_ || !device_->ReadCurrentCode(channel, current) ||
        !device_->ReadGainCode(ThermistorInput(channel), gain))
        return false;
    // The inverse of the split in StoreRangeCode: current selection 3 and gain code 3 give 27. The
    // channel is stored along with the code.
    lineInForce_ = LineInForce{channel, static_cast<std::uint8_t>(8 * current + gain)};
    return true;
}

std::string ThermistorPageModel::LineInForceText() const {
    // A line read for the other channel counts as not read, so switching channels cannot show the
    // wrong line.
    if (!lineInForce_ || lineInForce_->channel != channel)
        return "Measurement line: not read from the controller";
    // Entries with I = 0 stand for no line and must not match a code.
    for (const SThermistorLine& line : tables.ThermistorLines)
        if (line.I != 0 && line.CMD1D == lineInForce_->code)
            return "Measurement line: " + LineText(line);
    return "Measurement line: code " + std::to_string(lineInForce_->code) +
           ", none of the table's lines";
}

std::string ThermistorPageModel::RecommendedLineText() const {
    return CurrentLine.I == 0 ? "Recommended line: none fits the range"
                              : "Recommended line: " + LineText(CurrentLine);
}

void ThermistorPageModel::SelectType(int type) {
    typeIndex = std::clamp(type, kNoType, kUserDefinedType);
    TypeChange();
}

void ThermistorPageModel::PickLine(float largestResistanceOhm) {
    const auto line = PickThermistorLine(tables.ThermistorLines, largestResistanceOhm);
    // Without a line the codes of an earlier one must not linger for the calibration.
    CurrentLine = line ? tables.ThermistorLines[*line] : SThermistorLine{};
}

void ThermistorPageModel::Describe(bool polynomial, const SCoefficientSet& set) {
    std::string text =
        "<b>" + channelCaption() + (polynomial ? kPolynomialTitle : kSteinhartHartTitle);
    text += polynomial ? kPolynomialFormula : kSteinhartHartFormula;
    text += "<BR>";
    if (polynomial) {
        text += "</b><ul>";
        for (int i = 0; i < 6; ++i)
            text +=
                "<li> A" + std::to_string(i) + " = " + common::FormatScientific(set.c[i]) + "</li>";
    } else {
        const char* names[] = {"A", "B", "C"};
        text += "<ul>";
        for (int i = 0; i < 3; ++i)
            text += std::string("<li> ") + names[i] + " = " + common::FormatScientific(set.c[i]) +
                    "</li>";
    }
    text += "</ul>";
    view.description = text;
}

void ThermistorPageModel::LoadPointsFromModel(const SThermistorModel& model) {
    // The fields show two decimals; what they show is what is read back.
    pointFields = {TwoDecimals(model.T1), TwoDecimals(model.T2), TwoDecimals(model.T3),
                   TwoDecimals(model.R1), TwoDecimals(model.R2), TwoDecimals(model.R3)};
}

// Copies zeros too, unlike ConfirmPoints. It has to run before RefreshSteinhartHart, which reloads
// the fields from this model and would otherwise discard what was typed.
void ThermistorPageModel::StorePointsIntoUserModel() {
    SThermistorModel& model = tables.ThermistorModels[kUserDefinedModel];
    model.T1 = pointFields[0];
    model.T2 = pointFields[1];
    model.T3 = pointFields[2];
    model.R1 = pointFields[3];
    model.R2 = pointFields[4];
    model.R3 = pointFields[5];
    model.Nominal = static_cast<std::int32_t>(nominal.value);
}

// Rebuilds everything that depends on the type. The order matters: validity flags first, then the
// old line, points, description and curve are cleared, then the range is set, and only then does
// the type's routine compute from it.
void ThermistorPageModel::TypeChange() {
    if (device_)
        if (const auto flags = device_->ReadTableValidity()) tables.CopyValidity(*flags);
    CurrentLine = SThermistorLine{};
    pointFields = {};

    const bool user = userDefined();
    // kNoType has no entry in the list of type names, so it gets its own text.
    view.typeText = typeIndex == kNoType ? kCurrentSettingsText
                                         : ThermistorTypeNames(tables.ThermistorModels)[typeIndex];
    view.rangeGroupVisible = user;
    view.userFunctionVisible = user;
    view.pointGroupVisible = user && userFunction == kUserSteinhartHart;
    view.polynomialGroupVisible = user && userFunction == kUserPolynomial;
    view.chartVisible = !user;
    view.nominalVisible = !user;
    view.settingsGroupHeight = user ? 180 : 66;

    if (!user && typeIndex != kNoType) {
        // The minimum goes first because set() clamps against it; a minimum raised earlier by
        // PickSteinhartHartLine would otherwise hold the value up. The user-defined type skips
        // this block and keeps its own range.
        lowerRange.setMinimum(rangeLimits.lower);
        lowerRange.set(rangeLimits.lower);
        upperRange.set(rangeLimits.upper);
    }
    view.description.clear();
    view.curve.clear();
    view.nominalReadOnly = false;

    if (IsPlatinumType(typeIndex)) {
        ShowPlatinum();
    } else if (IsCatalogueType(typeIndex)) {
        ShowCatalogue();
    } else if (user) {
        if (userFunction == kUserSteinhartHart)
            RefreshSteinhartHart();
        else
            RefreshUserPolynomial();
        view.chartVisible = true;
    }
    view.chartTitle = user ? "" : WithoutEquals(view.typeText);
}

void ThermistorPageModel::ShowPlatinum() {
    // Types 0 and 1 have a nominal of 1000 Ω, the other platinum types 100 Ω.
    nominal.set(typeIndex < 2 ? 1000 : 100);
    view.nominalReadOnly = true;
    const SCoefficientSet& set = tables.TypeCoefficients[typeIndex];
    Describe(true, set);
    // Platinum resistance rises with temperature, so the upper temperature gives the highest
    // resistance, the one the line must cover. For the thermistors in PickSteinhartHartLine it is
    // the reverse.
    highR_ = PolyResistanceAtMax(static_cast<float>(upperRange.value), set);
    lowR_ = PolyResistanceAtMin(static_cast<float>(lowerRange.value), set);
    PickLine(static_cast<float>(highR_));
    // One point per ohm, from the whole ohm at or below lowR_ up to but not including highR_.
    for (double r = std::trunc(lowR_); r < highR_; r += 1)
        view.curve.push_back({r, PolyTemperature(set, float(r))});
}

// Works in up to two passes. If no line covers the resistance at the lower temperature, the lower
// limit is raised to the temperature at clampOhm and the span and line are computed again. Callers
// pass clamps just under the 996000 Ω scan limit. If the second pass finds nothing either,
// CurrentLine stays without a line.
void ThermistorPageModel::PickSteinhartHartLine(int type, double clampOhm) {
    auto compute = [&] {
        lowR_ = tables.ShResistanceAtMax(type, static_cast<float>(upperRange.value));
        highR_ = tables.ShResistanceAtMin(type, static_cast<float>(lowerRange.value));
        PickLine(static_cast<float>(highR_));
    };
    compute();
    if (CurrentLine.I != 0) return;
    const auto& c = tables.TypeCoefficients[type].c;
    // setMinimum also pulls the current value up, and that is what changes the result of the
    // second pass.
    lowerRange.setMinimum(ShTemperature(c[0], c[1], c[2], static_cast<float>(clampOhm)));
    compute();
}

void ThermistorPageModel::PlotSteinhartHart(int type) {
    const auto& c = tables.TypeCoefficients[type].c;
    const double step = PlotStep(highR_ - lowR_);
    for (double r = lowR_; r < highR_; r += step)
        view.curve.push_back({r, ShTemperature(c[0], c[1], c[2], float(r))});
}

void ThermistorPageModel::ShowCatalogue() {
    const SThermistorModel& model = tables.ThermistorModels[typeIndex - kFirstCatalogueType];
    nominal.set(model.Nominal);
    view.nominalReadOnly = true;
    LoadPointsFromModel(model);
    // The fit uses the rounded fields, not the model's own figures, so the curve agrees with the
    // points on display. It comes before the line pick, description and plot, which all use the
    // fitted coefficients.
    tables.FitSteinhartHart(typeIndex, {pointFields[0], pointFields[1], pointFields[2]},
                            {pointFields[3], pointFields[4], pointFields[5]});
    PickSteinhartHartLine(typeIndex, 995000);
    Describe(false, tables.TypeCoefficients[typeIndex]);
    PlotSteinhartHart(typeIndex);
}

// Reloads the point fields from the user model, so edits must be stored there before the call.
void ThermistorPageModel::RefreshSteinhartHart() {
    LoadPointsFromModel(tables.ThermistorModels[kUserDefinedModel]);
    // The equation takes ln(R), so every resistance must be positive. Written as a negation, the
    // test also stops on NaN.
    if (!(pointFields[3] > 0 && pointFields[4] > 0 && pointFields[5] > 0)) return;
    tables.FitSteinhartHart(kUserDefinedType, {pointFields[0], pointFields[1], pointFields[2]},
                            {pointFields[3], pointFields[4], pointFields[5]});
    // Scans and a curve of a broken equation would only show nonsense: say what is wrong.
    if (const std::string problem = FitProblem(); !problem.empty()) {
        view.description = "<FONT color=\"#FF0000\">" + problem + "</FONT>";
        view.curve.clear();
        return;
    }
    PickSteinhartHartLine(kUserDefinedType, 995999);
    Describe(false, tables.TypeCoefficients[kUserDefinedType]);
    // Needed because this also runs outside TypeChange, where the former curve is still present
    // and the new points would be appended to it.
    view.curve.clear();
    PlotSteinhartHart(kUserDefinedType);
}

// Limits the range, copies the typed fields into the user type's coefficients and computes span,
// line and curve from them. The fields are the source: whatever stood in the coefficients is
// overwritten.
void ThermistorPageModel::RefreshUserPolynomial() {
    upperRange.setMinimum(203);
    lowerRange.setMaximum(403);
    SCoefficientSet& set = tables.TypeCoefficients[kUserDefinedType];
    set.c = polynomialFields;
    Describe(true, set);
    highR_ = PolyResistanceAtMax(static_cast<float>(upperRange.value), set);
    lowR_ = PolyResistanceAtMin(static_cast<float>(lowerRange.value), set);
    PickLine(static_cast<float>(highR_));
    view.curve.clear();
    for (double r = std::trunc(lowR_); r < highR_; r += 1)
        view.curve.push_back({r, PolyTemperature(set, float(r))});
}

void ThermistorPageModel::SetUserFunction(int function) {
    userFunction = function == kUserSteinhartHart ? kUserSteinhartHart : kUserPolynomial;
    TypeChange();
}

void ThermistorPageModel::ConfirmPoints() {
    if (!userDefined()) return;
    SThermistorModel& model = tables.ThermistorModels[kUserDefinedModel];
    double* targets[] = {&model.T1, &model.T2, &model.T3, &model.R1, &model.R2, &model.R3};
    // A field left at 0 keeps the model's former value; the refresh after a successful refit then
    // puts that value back into the field.
    for (int i = 0; i < 6; ++i)
        if (pointFields[i] != 0) *targets[i] = pointFields[i];
    // The second point's resistance serves as the nominal, with the fraction cut off: 10000.75
    // gives 10000.
    const auto middleR = static_cast<std::int32_t>(pointFields[4]);
    if (nominal.value != 0) model.Nominal = middleR;
    if (tables.RefitThermistorModels(middleR)) RefreshSteinhartHart();
}

void ThermistorPageModel::EditNominal(double ohms) {
    nominal.set(ohms <= 0 ? 1 : std::min(ohms, 10000000.0));
    TypeChange();
}

void ThermistorPageModel::EditRange(bool onExit) {
    const double lower = lowerRange.value, upper = upperRange.value;
    // With ambient required, a range wholly below 293 K has its upper end pulled to 303 (250 to
    // 280 becomes 250 to 303), and one wholly above has its lower end pulled to 283. Any other
    // range gets the wide limits back.
    if (lower < kAmbientK && upper < kAmbientK && ambient) {
        upperRange.setMinimum(303);
    } else if (lower > kAmbientK && upper > kAmbientK && ambient) {
        lowerRange.setMaximum(283);
    } else {
        upperRange.setMinimum(203);
        lowerRange.setMaximum(403);
    }
    if (onExit && userDefined() && userFunction == kUserSteinhartHart) RefreshSteinhartHart();
}

void ThermistorPageModel::ClickAmbient(bool checked, bool confirmedUncheck) {
    // Ambient is switched off only by unchecking and confirming; every other combination leaves it
    // on.
    ambient = checked || !confirmedUncheck;
}

std::string ThermistorPageModel::AmbientCaption() const {
    const bool warn =
        !ambient && (lowerRange.value + 10 >= kAmbientK || upperRange.value + 10 <= kAmbientK);
    return std::string("<FONT color=\"") + (warn ? "#FF0000" : "#3c3c78") +
           "\">Include <B>ambient </B>temperature</FONT>";
}

std::optional<std::string> ThermistorPageModel::Check(double checkT, double checkR) {
    const auto result = CheckValues(checkT, checkR);
    if (!result) return std::nullopt;
    return "at a temperature of " + common::FormatFixed(result->temperature, 2) +
           " degrees the resistance is " + common::FormatFixed(result->resistanceOhm, 0) + " ohms";
}

// A given resistance takes precedence over a given temperature. Temperatures enter and leave in
// the display unit, while the conversion itself works in kelvin.
std::optional<ThermistorPageModel::CheckResult> ThermistorPageModel::CheckValues(double checkT,
                                                                                 double checkR) {
    if (typeIndex == kNoType || (checkT == 0 && checkR == 0)) return std::nullopt;
    if (userDefined() && userFunction == kUserSteinhartHart) {
        StorePointsIntoUserModel();
        RefreshSteinhartHart();
    }
    const SCoefficientSet& set = tables.TypeCoefficients[typeIndex];
    const Conversion conversion = tables.ConversionOf(typeIndex, usesPolynomial());
    double temperature = 0, resistance = 0;
    if (checkR != 0) {
        resistance = checkR;
        temperature = double(conversion(static_cast<float>(checkR))) + temperatureOffset;
    } else {
        temperature = checkT;
        // Subtracting the offset gives kelvin: 25 in Celsius is 25 + 273.15 = 298.15 K.
        const auto kelvin = static_cast<float>(checkT - double(temperatureOffset));
        if (usesPolynomial()) {
            // The polynomial is inverted by search, to within 0.01 K; a resistance of 0 means that
            // no point was found.
            resistance = FindResistanceAt(conversion, kelvin, 0.01);
        } else {
            const float closed = ShResistance(set.c[0], set.c[1], set.c[2], kelvin);
            const bool unusable = userDefined() ? closed == 0 : closed <= 0;
            resistance = unusable ? FindResistanceAt(conversion, kelvin, 0.001) : closed;
        }
    }
    return CheckResult{temperature, resistance};
}

// Judges the points stored in the model, not the fields, together with the coefficients last
// fitted from them.
std::string ThermistorPageModel::FitProblem() const {
    if (typeIndex < kFirstCatalogueType || usesPolynomial()) return {};
    const SThermistorModel& m = tables.ThermistorModels[typeIndex - kFirstCatalogueType];
    const SCoefficientSet& set = tables.TypeCoefficients[typeIndex];
    return SteinhartHartFitProblem({m.T1, m.T2, m.T3}, {m.R1, m.R2, m.R3},
                                   {set.c[0], set.c[1], set.c[2]});
}

std::optional<MeasurementText> ThermistorPageModel::Measure() {
    AdcReading reading;
    if (!device_ || !device_->ReadAdc(ThermistorInput(channel), reading)) return std::nullopt;
    char code[16];
    // Masked to 24 bits and padded to six digits, so 0x12AB is shown as 0x0012AB.
    std::snprintf(code, sizeof code, "0x%06X", static_cast<unsigned>(reading.code & 0xFFFFFFu));
    return MeasurementText{common::FormatFixed(reading.value, 6), code,
                           common::FormatFixed(double(reading.value2) + temperatureOffset, 6)};
}

// Type and view are reset before the first read, so a failure leaves an empty page instead of old
// settings. A recognized type goes through SelectType; an unrecognized function fills the
// user-defined type directly, since TypeChange would clear the description and curve built here.
bool ThermistorPageModel::ShowCurrentSettings() {
    typeIndex = kNoType;
    view = PageView{};
    view.typeText = kCurrentSettingsText;
    if (!device_) return false;
    SCoefficientSet read;
    std::uint8_t function = 0;
    for (int i = 0; i < 6; ++i)
        if (!device_->ReadThermistorCoefficient(channel, i, function, read.c[i])) return false;
    // Shown as unread when it fails: the function is what this button is for.
    ReadLineInForce();

    if (function == kPolynomialFunction) {
        const float r0 = FindResistanceAt(Conversion::Polynomial(read),
                                          float(common::kKelvinAtZeroCelsius), 0.01);
        if (const auto type = RecognizePlatinum(read, tables)) {
            SelectType(*type);
        } else {
            tables.TypeCoefficients[kUserDefinedType] = read;
            // The fields must receive the coefficients as well, because RefreshUserPolynomial
            // copies the fields over the set.
            polynomialFields = read.c;
            typeIndex = kUserDefinedType;
            userFunction = kUserPolynomial;
            view.typeText = ThermistorTypeNames(tables.ThermistorModels)[kUserDefinedType];
            Describe(true, read);
            // Rounded: the search stops at the first point within 0.01 K, a fraction of an
            // ohm short of the root, and the nominal is what the title is for.
            const std::string at =
                "<br><b>R = " + std::to_string(std::lround(r0)) + " [Ohm] at T = " +
                common::FormatFixed(
                    common::KelvinToDisplay(common::kKelvinAtZeroCelsius, temperatureOffset), 2) +
                " " + common::BracketedUnit(temperatureOffset);
            view.description += at;
            view.chartTitle = at;
            // Draws from 1 Ω to just below twice the resistance at 0 °C: 100 Ω gives points 1 to
            // 199, and 0, when the search found nothing, gives no curve.
            for (double r = 1; 2.0 * r0 > r; r += 1)
                view.curve.push_back({r, PolyTemperature(read, float(r))});
        }
    } else if (function == kSteinhartHartFunction) {
        const float A = read.c[0], B = read.c[1], C = read.c[2];
        const float r20 = FindResistanceAt(Conversion::SteinhartHart(A, B, C), 293.15f, 0.00001);
        Describe(false, read);
        // Must precede the recognition, which compares the read coefficients with the models'
        // refitted ones.
        tables.RefitThermistorModels(static_cast<std::int32_t>(r20));
        if (const auto type = RecognizeCatalogue(A, B, C, tables)) {
            SelectType(*type);
        } else {
            // Runs down in resistance, so temperature climbs; the first point above 403 K is still
            // stored and ends the curve. These points are therefore in descending order of
            // resistance.
            for (double r = 99600; r > 0; r -= 10) {
                const float t = ShTemperature(A, B, C, float(r));
                view.curve.push_back({r, t});
                if (t > 403) break;
            }
            tables.TypeCoefficients[kUserDefinedType] = read;
            typeIndex = kUserDefinedType;
            userFunction = kUserSteinhartHart;
            view.typeText = ThermistorTypeNames(tables.ThermistorModels)[kUserDefinedType];
            view.chartTitle = "User defined";
            nominal.set(r20);
            Describe(false, read);
        }
    }
    view.nominalVisible = !userDefined();
    view.chartVisible = true;
    return true;
}

WriteOutcome ThermistorPageModel::ApplyTableLine(const LineChoice& choice) {
    const WriteOutcome outcome =
        device_ ? StoreRangeCode(*device_, channel, choice.code) : WriteOutcome{};
    // A failed write or read-back leaves the range, the line in force and the page as they were.
    if (!outcome.ok) return outcome;
    lineInForce_ = LineInForce{channel, choice.code};
    // The limit kept is the one at the high-resistance end: the lower temperature for types above
    // 3, the upper for the rest. It reaches the range fields only through the TypeChange below.
    if (typeIndex > 3) {
        if (choice.lowerLimitK) rangeLimits.lower = *choice.lowerLimitK;
    } else if (choice.upperLimitK) {
        rangeLimits.upper = *choice.upperLimitK;
    }
    TypeChange();
    return outcome;
}

} // namespace kt::thermistor
