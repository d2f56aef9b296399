/*
 * Converts between resistance and temperature, fits Steinhart and Hart coefficients to three
 * points, and bounds the temperatures a conversion can give over a span of resistances. A fit is
 * solved first and then judged by `SteinhartHartFitProblem`, since the solver itself does not
 * check its points. The bounds come from interval arithmetic that mirrors the two forward
 * functions and is widened for their rounding, so a change to either function's arithmetic has to
 * be matched in its enclosure. Nothing here keeps state between calls.
 */
#include "thermistor/conversion.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace kt::thermistor {

float PolyTemperature(const SCoefficientSet& set, float resistanceOhm) {
    const double r = resistanceOhm;
    // The sum runs in double and is rounded to a float once, at the end.
    double t = set.c[5];
    for (int i = 4; i >= 0; --i)
        t = t * r + set.c[i];
    return static_cast<float>(t);
}

float ShTemperature(float A, float B, float C, float resistanceOhm) {
    if (resistanceOhm <= 0) return 0;
    const double l = static_cast<float>(std::log(static_cast<double>(resistanceOhm)));
    return static_cast<float>(1.0 / (A + B * l + C * (l * l * l)));
}

namespace {

// Real cube root the way the controller forms it: |w| to the float nearest 1/3.
float FloatCubeRoot(float w) {
    // `pow` gives not-a-number for a negative base with a fractional exponent, so the root is
    // taken of the magnitude and the sign put back afterwards.
    const float third = 1.0f / 3.0f;
    const float magnitude = std::pow(std::fabs(w), third);
    return w < 0 ? -magnitude : magnitude;
}

} // namespace

float ShResistance(float A, float B, float C, float temperatureK) {
    if (temperatureK <= 0) return -1;
    // Every step is a float operation on purpose: the result must match the controller's.
    const float y = B / C;
    const float inverseT = 1.0f / temperatureK;
    // With L = ln R the equation becomes L³ + y·L + x = 0, solved by Cardano's formula below. For
    // y = 0 and x = -8, `halfX` and `rootD` are both 4, so u = 8, v = 0 and L = 2.
    const float x = (A - inverseT) / C;
    const float xSquaredQuarter = (x * x) / 4.0f;
    const float yCubedPart = ((y * y) * y) / 27.0f;
    const float d = xSquaredQuarter + yCubedPart;
    if (d < 0) return 0;
    const float rootD = std::sqrt(d);
    const float halfX = -x / 2.0f;
    const float u = halfX + rootD;
    const float v = halfX - rootD;
    const float lnR = FloatCubeRoot(u) + FloatCubeRoot(v);
    return std::exp(lnR);
}

ShCoefficients SolveSteinhartHart(const std::array<double, 3>& temperaturesK,
                                  const std::array<double, 3>& resistancesOhm) {
    double l[3], y[3], l3[3];
    for (int i = 0; i < 3; ++i) {
        l[i] = std::log(resistancesOhm[i]);
        y[i] = 1.0 / temperaturesK[i];
        l3[i] = l[i] * l[i] * l[i];
    }
    // Subtracting the equations of two points removes A; combining two such differences removes C
    // and leaves B. C and then A follow by substitution, so the order of these three lines
    // matters. Two equal resistances make the divisor zero.
    const double b = ((l3[0] - l3[1]) * (y[0] - y[2]) - (l3[0] - l3[2]) * (y[0] - y[1])) /
                     ((l[0] - l[2]) * (l3[0] - l3[1]) - (l[0] - l[1]) * (l3[0] - l3[2]));
    const double c = (y[0] - y[1] - b * (l[0] - l[1])) / (l3[0] - l3[1]);
    const double a = y[0] - b * l[0] - c * l3[0];
    return {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)};
}

std::string SteinhartHartFitProblem(const std::array<double, 3>& temperaturesK,
                                    const std::array<double, 3>& resistancesOhm,
                                    const ShCoefficients& fit) {
    // The comparison is negated so that not-a-number fails it too. This check comes first because
    // the later ones compare the values and take logarithms of the resistances.
    for (int i = 0; i < 3; ++i)
        if (!(temperaturesK[i] > 0 && resistancesOhm[i] > 0) || !std::isfinite(temperaturesK[i]) ||
            !std::isfinite(resistancesOhm[i]))
            return "Each of the three points needs a temperature and a resistance above 0.";
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (temperaturesK[i] == temperaturesK[j] || resistancesOhm[i] == resistancesOhm[j])
                return "Two of the three points share a temperature or a resistance: they define "
                       "no curve.";
    // Tested on the stored floats, so a coefficient that was finite in double but too large for a
    // float is caught as well.
    if (!std::isfinite(fit.A) || !std::isfinite(fit.B) || !std::isfinite(fit.C))
        return "The three points define no curve (the equation through them is singular).";
    // Both orders of each pair are tried, so the points may be given in any sequence. 300 K with
    // 5000 Ω and 320 K with 6000 Ω is rejected.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (temperaturesK[i] < temperaturesK[j] && resistancesOhm[i] <= resistancesOhm[j])
                return "The resistance of the three points does not fall as the temperature "
                       "rises: check the order of the points.";
    // d(1/T)/d(ln R) = B + 3C·ln²R is monotonic in ln²R, so its sign over the span of the
    // points is settled at the span's ends (and at ln R = 0 when the span contains it).
    const auto [lowR, highR] =
        std::minmax({resistancesOhm[0], resistancesOhm[1], resistancesOhm[2]});
    std::vector<double> logs = {std::log(lowR), std::log(highR)};
    // ln²R is smallest at 1 Ω, which the ends alone would miss: with B = -0.1 and C = 1 over 0.5
    // to 2 Ω the slope is about 1.34 at both ends but -0.1 in the middle.
    if (lowR < 1 && highR > 1) logs.push_back(0);
    for (double l : logs)
        if (!(double(fit.B) + 3.0 * double(fit.C) * l * l > 0))
            return "The curve through the three points does not fall steadily between them: "
                   "check the points.";
    return {};
}

namespace {

struct Interval {
    double lo, hi;
};

// With mixed signs the extremes can come from any pair of ends: [-2, 3] times [4, 5] gives [-10,
// 15].
Interval Multiply(Interval a, Interval b) {
    const double p[] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
    return {*std::min_element(p, p + 4), *std::max_element(p, p + 4)};
}

// A negative factor swaps the ends: -2 times [1, 3] is [-6, -2].
Interval Scale(double k, Interval a) {
    return k >= 0 ? Interval{k * a.lo, k * a.hi} : Interval{k * a.hi, k * a.lo};
}

// Rounding slack: double arithmetic errs by far less than 1e-12 of the magnitudes
// involved; the float result adds half a float step (2^-24 relative, taken as 2^-23).
constexpr double kDoubleSlack = 1e-12;
constexpr double kFloatSlack = 1.0 / (1 << 23);
// Keeps the slack above zero when the bounds themselves are zero.
constexpr double kTinyAbsolute = 1e-30;

// `magnitude` is the sum of the terms' absolute values, not of the result: large terms that cancel
// leave a small temperature but keep their large rounding error. An end that is not finite gives
// the unbounded result.
TemperatureBounds Widened(Interval t, double magnitude) {
    const double slack = kDoubleSlack * magnitude +
                         kFloatSlack * std::max(std::fabs(t.lo), std::fabs(t.hi)) + kTinyAbsolute;
    TemperatureBounds bounds{true, t.lo - slack, t.hi + slack};
    if (!std::isfinite(bounds.lo) || !std::isfinite(bounds.hi)) return {};
    return bounds;
}

// Horner's rule on intervals. R is treated as independent at each step, so the bounds hold but can
// be too wide: R - R² over [0, 1] gives [0, 1], although the true maximum is 0.25. Narrower spans
// tighten them.
TemperatureBounds EnclosePolynomial(const SCoefficientSet& set, double loOhm, double hiOhm) {
    const Interval r{loOhm, hiOhm};
    const double rMax = std::max(std::fabs(loOhm), std::fabs(hiOhm));
    Interval t{set.c[5], set.c[5]};
    double magnitude = std::fabs(set.c[5]);
    for (int i = 4; i >= 0; --i) {
        const Interval product = Multiply(t, r);
        t = {product.lo + set.c[i], product.hi + set.c[i]};
        magnitude = magnitude * rMax + std::fabs(set.c[i]);
    }
    return Widened(t, magnitude);
}

TemperatureBounds EncloseSteinhartHart(const SCoefficientSet& set, double loOhm, double hiOhm) {
    if (!(loOhm > 0)) return {};
    const double a = set.c[0], b = set.c[1], c = set.c[2];
    // ln R as the evaluation sees it: rounded to a float.
    const double lnLo = std::log(loOhm), lnHi = std::log(hiOhm);
    const double lnSlack = kFloatSlack * std::max(std::fabs(lnLo), std::fabs(lnHi)) + kTinyAbsolute;
    const Interval l{lnLo - lnSlack, lnHi + lnSlack};
    // Cubing preserves order, for negative logarithms too, so the ends map to the ends.
    const Interval cube{l.lo * l.lo * l.lo, l.hi * l.hi * l.hi};
    const Interval bl = Scale(b, l), cl3 = Scale(c, cube);
    const double lMax = std::max(std::fabs(l.lo), std::fabs(l.hi));
    const double magnitude = std::fabs(a) + std::fabs(b) * lMax + std::fabs(c) * lMax * lMax * lMax;
    const double fSlack = kDoubleSlack * magnitude + kTinyAbsolute;
    const Interval f{a + bl.lo + cl3.lo - fSlack, a + bl.hi + cl3.hi + fSlack};
    if (!(f.lo > 0 || f.hi < 0)) return {}; // the pole 1/0 may lie inside
    // The reciprocal reverses the order: f in [0.002, 0.004] gives 250 to 500 K. The magnitude is
    // 0 because `fSlack` has already widened f for the terms' rounding.
    return Widened({1.0 / f.hi, 1.0 / f.lo}, 0);
}

} // namespace

TemperatureBounds EncloseTemperatures(const Conversion& conversion, double loOhm, double hiOhm) {
    // Not-a-number would make the minimum and maximum comparisons meaningless, so such sets are
    // reported as unbounded before any interval is formed.
    for (float c : conversion.set.c)
        if (!std::isfinite(c)) return {};
    return conversion.kind == Conversion::Kind::Polynomial
               ? EnclosePolynomial(conversion.set, loOhm, hiOhm)
               : EncloseSteinhartHart(conversion.set, loOhm, hiOhm);
}

} // namespace kt::thermistor
