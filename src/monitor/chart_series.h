#pragma once
// The points of one monitor chart. A point's x is its index, so trimming the oldest points
// closes the gap and the remaining points count from 0 again. The smallest and largest y
// are kept as points come and go (monotonic queues), so each append costs O(1) amortised
// however many points the window keeps.

#include "monitor/chart_parameters.h"

#include <cstddef>
#include <deque>
#include <vector>

namespace kt::monitor {

struct ChartPoint {
    double x;
    double y;
};

class ChartSeries {
public:
    void Clear();
    // Appends `y`; with more than 10 w + 1 points the oldest are dropped so that 10 w - 1
    // remain. `w` below 1 counts as 1.
    void Append(double y, int w);

    std::size_t Count() const { return values_.size(); }
    bool Empty() const { return values_.empty(); }
    double Y(std::size_t index) const { return values_[index]; }
    double Last() const { return values_.back(); }
    // Only with points.
    double MinY() const { return values_[minQueue_.front() - first_]; }
    double MaxY() const { return values_[maxQueue_.front() - first_]; }
    std::vector<double> Values() const { return {values_.begin(), values_.end()}; }
    // Points trimmed since the last Clear: a kept point was the Dropped() + x-th appended.
    std::size_t Dropped() const { return first_; }

    // At most 2 × `columns` + 2 points that draw like the points whose x lies in
    // [xFrom, xTo]: the first and the last, each column's smallest and largest in their
    // order; all points when there are few.
    std::vector<ChartPoint> Reduced(double xFrom, double xTo, std::size_t columns) const;

private:
    std::deque<double> values_;
    std::size_t first_ = 0;                       // running number of values_.front()
    std::deque<std::size_t> minQueue_, maxQueue_; // running numbers, values rising / falling
};

// The points of `points` (x rising) whose x lies in [xFrom, xTo], with the one just outside
// each edge so the line reaches it; every k-th of them when there are more than `most`.
std::vector<ChartPoint> PointsInRange(const std::vector<ChartPoint>& points, double xFrom,
                                      double xTo, std::size_t most);

// The bottom axis that follows the newest of `count` points with a window of `w` points.
AxisRange FollowingBottomAxis(std::size_t count, int w);
// Widens `axis` so that 1.1 × the series' extremes fit; never narrows it.
void GrowLeftAxis(AxisRange& axis, const ChartSeries& series);

} // namespace kt::monitor
