#pragma once
// Resistance at a temperature by scanning resistances, for the cases the closed form cannot
// answer. The results are those of a plain step-by-step scan (the controller's tooling has
// always shown these values); the searches below skip, by interval bounds on the
// conversion, the stretches where a plain scan provably finds nothing, so they return the
// same value in a fraction of the time.

#include "thermistor/conversion.h"

namespace kt::thermistor {

// Upper bound of every scan [Ω]: the R of the thermistor table's widest line.
constexpr float kScanLimitOhm = 996000;
// A fine scan covers 10000 Ω in steps of 0.01 Ω (a float, so steps round at large R).
constexpr float kFineStepOhm = 0.01f;
constexpr float kFineSpanOhm = 10000;
constexpr int kFineSteps = 1000000;

// Scans R = 0, 1, 2, … while the last value is below the target and R < 996000; returns
// the R of the largest value met (the first of equal ones).
float PolyResistanceAtMax(float upperLimitK, const SCoefficientSet& set);

// The same scan; returns the counter after its last step: one past the first R whose value
// reaches the target, 996000 when none does.
float PolyResistanceAtMin(float lowerLimitK, const SCoefficientSet& set);

// R = 1, 2, 3, … while the last temperature (1000 K at first) is above the target and
// R < 996000: the first R whose temperature is at or below the target, else 0.
float ScanResistanceAtMax(const Conversion& conversion, float upperLimitK);

// R = 996000, 995999, … while the last temperature (0 at first) is below the target and
// R > 0, each step computing T(R) and then decreasing R: one below the first R from the top
// whose temperature reaches the target, else 0.
float ScanResistanceAtMin(const Conversion& conversion, float lowerLimitK);

// Coarse scan R = 1 … 996000; at the first R within 1 K of the target a fine scan from R
// (0.01 Ω float steps, at most 10000 Ω and 1,000,000 steps) looks for a point within the
// tolerance; when it finds none the coarse scan goes on. 0 when nothing is found.
float FindResistanceAt(const Conversion& conversion, float targetK, double toleranceK);

} // namespace kt::thermistor
