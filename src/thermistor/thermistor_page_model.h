#pragma once
// The logic of the thermistor page: the type change with its line choice, range clamping,
// curve and description, the user-defined function, the range rules around ambient, the
// check, one measurement, and the recognition of the controller's current settings. The
// page widget binds its controls to this model; nothing here shows anything.

#include "thermistor/stored_function.h"
#include "thermistor/thermistor_device.h"
#include "thermistor/thermistor_tables.h"

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kt::thermistor {

// A numeric field with the limits its spin edit enforces: a new limit pulls the value in.
struct SpinField {
    double value = 0;
    double minimum = -std::numeric_limits<double>::infinity();
    double maximum = std::numeric_limits<double>::infinity();

    void set(double v);
    void setMinimum(double m);
    void setMaximum(double m);
};

struct CurvePoint {
    double resistanceOhm;
    // [K] whatever the display unit, so that a unit change moves the curve without
    // recomputing it
    double temperatureK;
};

// What the page shows beside the fields.
struct PageView {
    std::string typeText;    // the type list's text
    std::string description; // HTML
    std::string chartTitle;
    std::vector<CurvePoint> curve;
    bool rangeGroupVisible = false;      // groupRangeT
    bool userFunctionVisible = false;    // grpTypeUserFunc
    bool pointGroupVisible = false;      // groupPointT
    bool polynomialGroupVisible = false; // grpPolyCoeff
    bool chartVisible = false;           // PanelChart
    bool nominalVisible = false;         // spinNominal0 and its label
    bool nominalReadOnly = false;
    int settingsGroupHeight = 66; // RzGroupBox12
};

// Lower and upper temperature of the operating range [K].
struct RangeLimits {
    float lower = 203;
    float upper = 403;
};

// The line chosen in the thermistor table window, with the range limit it brings [K]: the
// lower limit for a thermistor, the upper one for a platinum sensor; none when the line
// shows no temperature.
struct LineChoice {
    std::uint8_t code = 0; // CMD1D
    std::optional<float> lowerLimitK;
    std::optional<float> upperLimitK;
};

// One measurement's texts.
struct MeasurementText {
    std::string resistance;  // "0.000000"
    std::string code;        // "0x" + six hexadecimal digits
    std::string temperature; // display unit, "0.000000"
};

class ThermistorPageModel {
public:
    static constexpr double kAmbientK = 293;
    static constexpr int kUserPolynomial = 0;
    static constexpr int kUserSteinhartHart = 1;

    // The device may be null (no controller): no validity flags, no reads.
    explicit ThermistorPageModel(ThermistorDevice* device);

    // --- state the page's controls bind to ---
    ThermistorTables tables;
    int channel = 0; // 0 "Channel #1", 1 "Channel #2"
    int typeIndex = kNoType;
    int userFunction = kUserPolynomial;
    RangeLimits rangeLimits;
    SThermistorLine CurrentLine{}; // I = PGA = 0: no line
    SpinField lowerRange{203.15, 0, 1000};
    SpinField upperRange{403.15, 0, 1000};
    bool ambient = true;
    std::array<double, 6> pointFields{}; // T1, T2, T3 [K], R1, R2, R3 [Ω]
    std::array<float, 6> polynomialFields{};
    SpinField nominal{0, 0, 10000000};
    float temperatureOffset = 0; // 0 in kelvin, -273.15 in Celsius
    PageView view;

    bool userDefined() const { return typeIndex == kUserDefinedType; }
    // True when the type's function is the polynomial (platinum, or the user's choice).
    bool usesPolynomial() const;
    std::string channelCaption() const;

    // Type list change (also run after every change of the inputs it depends on).
    void SelectType(int type);
    void TypeChange();
    // Radio group " T = F(R) ".
    void SetUserFunction(int function);
    // A point field confirmed (user defined only): copies the non-zero fields to the model,
    // refits and refreshes.
    void ConfirmPoints();
    // Enter in a polynomial field.
    void RefreshUserPolynomial();
    void RefreshSteinhartHart();
    // spinNominal0 changed by the user.
    void EditNominal(double ohms);
    // A range field left (onExit) or confirmed with Enter.
    void EditRange(bool onExit);
    // checkAmbient clicked; unchecking holds only when the user confirmed the warning.
    void ClickAmbient(bool checked, bool confirmedUncheck);
    std::string AmbientCaption() const;

    // Why the Steinhart and Hart points of the selected type give no usable curve; empty
    // for a usable one and for the polynomial types.
    std::string FitProblem() const;

    // "Calc": the text for HTMLabel11, or nothing when no type is selected or both fields
    // are 0. checkT in the display unit, checkR in Ω.
    std::optional<std::string> Check(double checkT, double checkR);
    // The same as numbers: the temperature (display unit) and the resistance [Ω].
    struct CheckResult {
        double temperature = 0;
        double resistanceOhm = 0;
    };
    std::optional<CheckResult> CheckValues(double checkT, double checkR);

    // "Measurement": one reading of the channel's thermistor input.
    std::optional<MeasurementText> Measure();

    // "Show current Thermistor settings". False when the coefficients could not be read.
    bool ShowCurrentSettings();

    // After the thermistor table window closed with "ok": sends the line code and reads it
    // back; once the controller holds it, takes the line's limit into the range and runs
    // the type change.
    WriteOutcome ApplyTableLine(const LineChoice& choice);

    // The line the controller measures the channel with, as it last answered (read with the
    // current settings, after a line was stored and after a calibration), apart from the
    // line the range recommends (CurrentLine). False when it could not be read.
    bool ReadLineInForce();
    // "Measurement line: …" (the controller's) and "Recommended line: …" (the range's).
    std::string LineInForceText() const;
    std::string RecommendedLineText() const;

    // The controller the page talks to; none while no port is open. Forgets the line in
    // force, which belongs to the controller.
    void setDevice(ThermistorDevice* device);
    ThermistorDevice* device() const { return device_; }

    static constexpr const char* kAmbientQuestion =
        "Warning, this may affect the accuracy of measurements. Are you sure?";

private:
    void PickLine(float largestResistanceOhm);
    void ShowPlatinum();
    void ShowCatalogue();
    // Line pick, clamping and curve of a Steinhart and Hart type; false when no line results
    // even after clamping.
    void PickSteinhartHartLine(int type, double clampOhm);
    void PlotSteinhartHart(int type);
    void Describe(bool polynomial, const SCoefficientSet& set);
    void LoadPointsFromModel(const SThermistorModel& model);
    void StorePointsIntoUserModel();

    ThermistorDevice* device_;
    double lowR_ = 0, highR_ = 0; // [Ω] resistance span of the operating range
    struct LineInForce {
        int channel;
        std::uint8_t code; // CMD1D = 8 · current selection + gain code
    };
    std::optional<LineInForce> lineInForce_;
};

// Two coefficients count as equal within 0.01 % (at least 0.0001).
bool PlatinumCoefficientsEqual(float a, float b);

// The platinum type whose set the six coefficients match, if any.
std::optional<int> RecognizePlatinum(const SCoefficientSet& read, const ThermistorTables& tables);
// The catalogue type whose model's A, B, C lie within 1e-10 of the read ones, if any.
std::optional<int> RecognizeCatalogue(float A, float B, float C, const ThermistorTables& tables);

} // namespace kt::thermistor
