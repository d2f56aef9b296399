/*
 * Keeps a chart's values with their running extremes and picks the points and axis ranges to draw.
 * Append numbers points continuously across trims, and the two queues hold those numbers, so a
 * queue entry minus first_ is an index into values_. Reduced keeps each column's extremes, whereas
 * PointsInRange thins by a fixed step.
 */
#include "monitor/chart_series.h"

#include <algorithm>

namespace kt::monitor {

void ChartSeries::Clear() {
    values_.clear();
    minQueue_.clear();
    maxQueue_.clear();
    first_ = 0;
}

void ChartSeries::Append(double y, int w) {
    const std::size_t number = first_ + values_.size();
    values_.push_back(y);
    // Older values that are not smaller can never be the minimum again, so they go. After 3, 5, 2
    // the minimum queue holds only the 2, the maximum queue the 5 and the 2.
    while (!minQueue_.empty() && values_[minQueue_.back() - first_] >= y)
        minQueue_.pop_back();
    minQueue_.push_back(number);
    while (!maxQueue_.empty() && values_[maxQueue_.back() - first_] <= y)
        maxQueue_.pop_back();
    maxQueue_.push_back(number);

    const std::size_t keep = 10 * std::size_t(std::max(w, 1));
    if (values_.size() <= keep + 1) return;
    // With w = 100, the 1002nd point drops 3 and leaves 999, so trimming does not run on each
    // append.
    const std::size_t drop = values_.size() - keep + 1;
    values_.erase(values_.begin(), values_.begin() + std::ptrdiff_t(drop));
    first_ += drop;
    // Needs the new first_. The newest point's number is in both queues and is never trimmed, so
    // front() stays valid.
    while (minQueue_.front() < first_)
        minQueue_.pop_front();
    while (maxQueue_.front() < first_)
        maxQueue_.pop_front();
}

std::vector<ChartPoint> ChartSeries::Reduced(double xFrom, double xTo, std::size_t columns) const {
    std::vector<ChartPoint> points;
    if (values_.empty() || xTo < xFrom) return points;
    const double last = double(values_.size() - 1);
    // Clamping comes before the cast, so a negative x cannot wrap; a range past the end yields the
    // last point.
    const std::size_t begin = std::size_t(std::clamp(xFrom, 0.0, last));
    const std::size_t end = std::size_t(std::clamp(xTo, 0.0, last)) + 1;
    const std::size_t count = end - begin;
    columns = std::max<std::size_t>(columns, 1);
    if (count <= 2 * columns) {
        points.reserve(count);
        for (std::size_t i = begin; i < end; ++i)
            points.push_back({double(i), values_[i]});
        return points;
    }
    points.reserve(2 * columns + 2);
    points.push_back({double(begin), values_[begin]}); // the line reaches both edges
    for (std::size_t column = 0; column < columns; ++column) {
        // Integer bounds leave no gap or overlap: 10 points in 3 columns split at 0, 3, 6 and 10.
        const std::size_t from = begin + count * column / columns;
        const std::size_t to = begin + count * (column + 1) / columns;
        std::size_t low = from, high = from;
        for (std::size_t i = from + 1; i < to; ++i) {
            if (values_[i] < values_[low]) low = i;
            if (values_[i] > values_[high]) high = i;
        }
        // Index order keeps x rising; a flat column has a == b and adds one point.
        const std::size_t a = std::min(low, high), b = std::max(low, high);
        if (a != begin) points.push_back({double(a), values_[a]});
        if (b != a) points.push_back({double(b), values_[b]});
    }
    if (points.back().x != double(end - 1)) points.push_back({double(end - 1), values_[end - 1]});
    return points;
}

std::vector<ChartPoint> PointsInRange(const std::vector<ChartPoint>& points, double xFrom,
                                      double xTo, std::size_t most) {
    auto begin = std::ranges::lower_bound(points, xFrom, {}, &ChartPoint::x);
    auto end = std::upper_bound(begin, points.end(), xTo,
                                [](double x, const ChartPoint& p) { return x < p.x; });
    if (begin != points.begin()) --begin;
    if (end != points.end()) ++end;
    const auto count = std::size_t(end - begin);
    // Rounded up: 1001 points with most = 500 give step 3. The last point is added below if the
    // step misses it, so the result can exceed most by one.
    const std::size_t step = most ? std::max<std::size_t>(1, (count + most - 1) / most) : 1;
    std::vector<ChartPoint> shown;
    shown.reserve(count / step + 2);
    for (std::size_t i = 0; i < count; i += step)
        shown.push_back(begin[std::ptrdiff_t(i)]);
    if (count && (count - 1) % step != 0) shown.push_back(*(end - 1));
    return shown;
}

// The width is 1.05 w in both cases: for w = 100, 50 points give 0..105 and 151 points give
// 50..155.
AxisRange FollowingBottomAxis(std::size_t count, int w) {
    const double largest = count ? double(count - 1) : 0.0;
    if (largest <= w) return {0.0, 1.05 * w};
    return {largest - w, largest + 0.05 * w};
}

void GrowLeftAxis(AxisRange& axis, const ChartSeries& series) {
    // MinY and MaxY read the queue fronts, which exist only with points.
    if (series.Empty()) return;
    axis.min = std::min(axis.min, 1.1 * series.MinY());
    axis.max = std::max(axis.max, 1.1 * series.MaxY());
}

} // namespace kt::monitor
