#pragma once
// The controller's two resistance-to-temperature functions and their closed-form inverse.
// Inputs and results are 32-bit floats, as the controller stores them; the roundings inside
// follow the controller's arithmetic where it matters (see each function). Floating-point
// faults are not trapped: degenerate coefficients give infinities or not-a-number values.

#include <array>
#include <cstdint>
#include <string>

namespace kt::thermistor {

// Function codes the controller uses for the conversion (command 0x1A).
constexpr std::uint8_t kPolynomialFunction = 5;
constexpr std::uint8_t kSteinhartHartFunction = 3;

// Six coefficients of one conversion function:
//  polynomial         T = c0 + c1·R + c2·R² + c3·R³ + c4·R⁴ + c5·R⁵
//  Steinhart and Hart 1/T = c0 + c1·ln R + c2·ln³R, c3..c5 = 0
struct SCoefficientSet {
    std::array<float, 6> c{};
    bool operator==(const SCoefficientSet&) const = default;
};

// T [K] at R [Ω] of a polynomial set (Horner's rule, A5 first).
float PolyTemperature(const SCoefficientSet& set, float resistanceOhm);

// T [K] at R [Ω] by the Steinhart and Hart equation; 0 when R ≤ 0. ln R is rounded to a
// float before it is cubed.
float ShTemperature(float A, float B, float C, float resistanceOhm);

// R [Ω] at T [K] by the closed-form root of the Steinhart and Hart cubic, every
// intermediate rounded to a float. -1 when T ≤ 0, 0 when the cubic has no usable root
// (negative discriminant).
float ShResistance(float A, float B, float C, float temperatureK);

// A, B, C through three (T [K], R [Ω]) points, computed in double and stored as floats.
// The points are taken as the decimal values typed or printed in the catalogue; rounding
// them or the intermediate terms to floats first moves C by up to 1e-4 of its value, as C
// comes out of a difference of nearly equal terms. Degenerate points give non-finite values.
struct ShCoefficients {
    float A = 0, B = 0, C = 0;
};
ShCoefficients SolveSteinhartHart(const std::array<double, 3>& temperaturesK,
                                  const std::array<double, 3>& resistancesOhm);

// Why three points give no usable curve, for the user; empty when they do. A usable curve
// passes through points of positive temperature and resistance, is not singular (no two
// points share a temperature or a resistance, the coefficients are finite) and falls
// steadily: resistance drops as temperature rises over the whole span of the points.
std::string SteinhartHartFitProblem(const std::array<double, 3>& temperaturesK,
                                    const std::array<double, 3>& resistancesOhm,
                                    const ShCoefficients& fit);

// One of the two functions with its set, evaluated as the controller evaluates it.
struct Conversion {
    enum class Kind { Polynomial, SteinhartHart };
    Kind kind = Kind::Polynomial;
    SCoefficientSet set;

    static Conversion Polynomial(const SCoefficientSet& set) { return {Kind::Polynomial, set}; }
    static Conversion SteinhartHart(float A, float B, float C) {
        return {Kind::SteinhartHart, SCoefficientSet{{A, B, C, 0, 0, 0}}};
    }

    float operator()(float resistanceOhm) const {
        return kind == Kind::Polynomial
                   ? PolyTemperature(set, resistanceOhm)
                   : ShTemperature(set.c[0], set.c[1], set.c[2], resistanceOhm);
    }
};

// Bounds on every value the conversion computes for a resistance in [loOhm, hiOhm]
// (including the float roundings of the computation). Unbounded when no finite bound can
// be given, for instance where the function has a pole or overflows.
struct TemperatureBounds {
    bool bounded = false;
    double lo = 0, hi = 0;
};
TemperatureBounds EncloseTemperatures(const Conversion& conversion, double loOhm, double hiOhm);

} // namespace kt::thermistor
