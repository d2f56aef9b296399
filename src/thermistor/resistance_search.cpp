#include "thermistor/resistance_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace kt::thermistor {

float PolyResistanceAtMax(float upperLimitK, const SCoefficientSet& set) {
    float bestR = 0;
    float best = -std::numeric_limits<float>::infinity();
    float last = -std::numeric_limits<float>::infinity();
    for (float r = 0; last < upperLimitK && r < kScanLimitOhm; r += 1) {
        last = PolyTemperature(set, r);
        if (last > best) {
            best = last;
            bestR = r;
        }
    }
    return bestR;
}

float PolyResistanceAtMin(float lowerLimitK, const SCoefficientSet& set) {
    float r = 0;
    float last = -std::numeric_limits<float>::infinity();
    while (last < lowerLimitK && r < kScanLimitOhm) {
        last = PolyTemperature(set, r);
        r += 1;
    }
    return r;
}

namespace {

// Below this many resistances a stretch is evaluated point by point instead of bounded.
constexpr double kLeafOhm = 64;

// The first integer resistance in [lo, hi], visited upwards or downwards as a plain scan
// would, at which stop(T) holds. Stretches whose bounds show that stop cannot hold
// anywhere in them are skipped without evaluation.
template <class Stop, class MayStop>
std::optional<float> FirstInteger(const Conversion& conversion, double lo, double hi, bool upwards,
                                  Stop stop, MayStop mayStop) {
    struct Stretch {
        double lo, hi;
    };
    std::vector<Stretch> pending{{lo, hi}};
    while (!pending.empty()) {
        const Stretch s = pending.back();
        pending.pop_back();
        if (s.hi - s.lo < kLeafOhm) {
            for (double i = 0; i <= s.hi - s.lo; ++i) {
                const float r = static_cast<float>(upwards ? s.lo + i : s.hi - i);
                if (stop(conversion(r))) return r;
            }
            continue;
        }
        const TemperatureBounds bounds = EncloseTemperatures(conversion, s.lo, s.hi);
        if (bounds.bounded && !mayStop(bounds)) continue;
        const double mid = std::floor((s.lo + s.hi) / 2);
        const Stretch low{s.lo, mid}, high{mid + 1, s.hi};
        // The half to visit first goes on top of the stack.
        pending.push_back(upwards ? high : low);
        pending.push_back(upwards ? low : high);
    }
    return std::nullopt;
}

} // namespace

float ScanResistanceAtMax(const Conversion& conversion, float upperLimitK) {
    if (!(1000.0f > upperLimitK)) return 0;
    // The scan ends at the first temperature that is not above the target (a not-a-number
    // value ends it too, without a result).
    const auto end = FirstInteger(
        conversion, 1, kScanLimitOhm - 1, true, [&](float t) { return !(t > upperLimitK); },
        [&](const TemperatureBounds& b) { return b.lo <= upperLimitK; });
    if (!end) return 0;
    return conversion(*end) <= upperLimitK ? *end : 0;
}

float ScanResistanceAtMin(const Conversion& conversion, float lowerLimitK) {
    if (!(0.0f < lowerLimitK)) return kScanLimitOhm;
    const auto end = FirstInteger(
        conversion, 1, kScanLimitOhm, false, [&](float t) { return !(t < lowerLimitK); },
        [&](const TemperatureBounds& b) { return b.hi >= lowerLimitK; });
    return end ? *end - 1 : 0;
}

namespace {

struct Span {
    double lo, hi;
};

bool Overlaps(const TemperatureBounds& b, double target, double width) {
    return b.lo <= target + width && b.hi >= target - width;
}

// Where a fine scan can possibly meet the tolerance: sorted, disjoint resistance spans,
// outside of which every computed temperature is provably too far from the target.
std::vector<Span> FineCandidates(const Conversion& conversion, double target, double tolerance) {
    constexpr double kFirst = 1;
    constexpr double kLast = double(kScanLimitOhm) + double(kFineSpanOhm);
    std::vector<Span> spans;
    for (float c : conversion.set.c)
        if (!std::isfinite(c)) return {{kFirst, kLast}};
    std::vector<Span> pending{{kFirst, kLast}};
    while (!pending.empty()) {
        const Span s = pending.back();
        pending.pop_back();
        const TemperatureBounds bounds = EncloseTemperatures(conversion, s.lo, s.hi);
        if (bounds.bounded && !Overlaps(bounds, target, tolerance)) continue;
        if (s.hi - s.lo <= 1) {
            if (!spans.empty() && spans.back().hi >= s.lo)
                spans.back().hi = std::max(spans.back().hi, s.hi);
            else
                spans.push_back(s);
            continue;
        }
        const double mid = (s.lo + s.hi) / 2;
        pending.push_back({mid, s.hi});
        pending.push_back({s.lo, mid});
    }
    return spans;
}

// One fine scan's position: the point R' and how many steps led to it.
class FineCursor {
public:
    explicit FineCursor(float start) : point_(start), limit_(start + kFineSpanOhm) {}

    float point() const { return point_; }
    bool inRange() const { return steps_ < kFineSteps && point_ <= limit_; }

    // One step of 0.01 Ω; false when the float sum no longer moves, so that every remaining
    // step would see this same point again.
    bool step() {
        const float next = point_ + kFineStepOhm;
        if (next == point_) return false;
        point_ = next;
        ++steps_;
        return true;
    }

    // Moves to the first point at or above x that the scan would reach, or out of range.
    // Within one binary order of magnitude every step adds the same amount (the rounding
    // of 0.01 to that order's resolution), so whole runs of steps are taken at once; only
    // the step that crosses into the next order is taken as a float sum.
    void advanceTo(double x) {
        while (point_ < x && inRange()) {
            const float next = point_ + kFineStepOhm;
            if (next == point_) {
                steps_ = kFineSteps;
                return;
            }
            int exponent = 0;
            std::frexp(point_, &exponent);
            const double top = std::ldexp(1.0, exponent);
            const double p = point_, stride = double(next) - p;
            if (double(next) >= top) {
                point_ = next;
                ++steps_;
                continue;
            }
            const double toTarget = StepsToReach(p, stride, x);
            const double toLastInOrder = StepsToReach(p, stride, top) - 1;
            const double jump = std::min(toTarget, toLastInOrder);
            if (steps_ + jump >= kFineSteps) {
                steps_ = kFineSteps;
                return;
            }
            point_ = static_cast<float>(p + jump * stride);
            steps_ += static_cast<long>(jump);
        }
    }

private:
    // The least j ≥ 1 with p + j·stride ≥ x (p + j·stride is exact in a double).
    static double StepsToReach(double p, double stride, double x) {
        double j = std::max(1.0, std::ceil((x - p) / stride));
        while (j > 1 && p + (j - 1) * stride >= x)
            --j;
        while (p + j * stride < x)
            ++j;
        return j;
    }

    float point_;
    float limit_;
    long steps_ = 0;
};

std::optional<float> FineScan(const Conversion& conversion, float start, double target,
                              double tolerance, const std::vector<Span>& candidates) {
    FineCursor cursor(start);
    auto span = std::lower_bound(candidates.begin(), candidates.end(), double(start),
                                 [](const Span& s, double p) { return s.hi < p; });
    for (; span != candidates.end(); ++span) {
        if (span->hi < cursor.point()) continue;
        cursor.advanceTo(span->lo);
        while (cursor.inRange() && cursor.point() <= span->hi) {
            if (std::fabs(target - conversion(cursor.point())) <= tolerance) return cursor.point();
            if (!cursor.step()) return std::nullopt;
        }
        if (!cursor.inRange()) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

float FindResistanceAt(const Conversion& conversion, float targetK, double toleranceK) {
    const double target = targetK;
    const std::vector<Span> candidates = FineCandidates(conversion, target, toleranceK);
    auto near = [&](float t) { return std::fabs(target - t) <= 1.0; };
    auto mayBeNear = [&](const TemperatureBounds& b) { return Overlaps(b, target, 1.0); };
    double from = 1;
    while (from <= kScanLimitOhm) {
        // A coarse point whose fine scan cannot reach a candidate span finds nothing there,
        // so those points are passed over.
        const auto reachable = std::lower_bound(candidates.begin(), candidates.end(), from,
                                                [](const Span& s, double p) { return s.hi < p; });
        if (reachable == candidates.end()) break;
        from = std::max(from, std::ceil(reachable->lo - double(kFineSpanOhm)));
        if (from > kScanLimitOhm) break;
        // Coarse points near the target come in runs; the next point is tried directly
        // before the bounded search is started again.
        std::optional<float> coarse;
        if (near(conversion(static_cast<float>(from))))
            coarse = static_cast<float>(from);
        else
            coarse = FirstInteger(conversion, from + 1, kScanLimitOhm, true, near, mayBeNear);
        if (!coarse) break;
        if (const auto found = FineScan(conversion, *coarse, target, toleranceK, candidates))
            return *found;
        from = double(*coarse) + 1;
    }
    return 0;
}

} // namespace kt::thermistor
