#pragma once
// The resistance scans written as plain loops, step by step: the reference the fast
// searches must agree with, point for point.

#include "thermistor/resistance_search.h"

#include <cmath>

namespace kt::thermistor::literal {

inline float ScanResistanceAtMax(const Conversion& conversion, float upperLimitK) {
    float last = 1000;
    for (float r = 1; last > upperLimitK && r < kScanLimitOhm; r += 1) {
        last = conversion(r);
        if (last <= upperLimitK) return r;
    }
    return 0;
}

inline float ScanResistanceAtMin(const Conversion& conversion, float lowerLimitK) {
    float last = 0;
    float r = kScanLimitOhm;
    while (last < lowerLimitK && r > 0) {
        last = conversion(r);
        r -= 1;
    }
    return r;
}

inline float FindResistanceAt(const Conversion& conversion, float targetK, double toleranceK) {
    const double target = targetK;
    for (float r = 1; r <= kScanLimitOhm; r += 1) {
        if (!(std::fabs(target - conversion(r)) <= 1.0)) continue;
        float p = r;
        const float limit = r + kFineSpanOhm;
        for (int k = 0; k < kFineSteps && p <= limit; ++k) {
            if (std::fabs(target - conversion(p)) <= toleranceK) return p;
            const float next = p + kFineStepOhm;
            if (next == p) break; // every remaining step would test this same point
            p = next;
        }
    }
    return 0;
}

} // namespace kt::thermistor::literal
