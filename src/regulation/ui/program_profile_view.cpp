/*
 * Turns a walked program profile into a step chart with a text summary under it. Show picks one
 * time unit from the total duration, converts each step's start, end, setpoint and voltage into a
 * plot step, adds marks for the cycle and for broken jumps, and passes the finished plot to the
 * chart. The label is filled from the same profile, so both describe the same walk. The profile
 * itself is not kept; the two getters read back what the widgets hold.
 */
#include "regulation/ui/program_profile_view.h"

#include "charts/ui/step_chart_view.h"
#include "common/ui/status_colour.h"

#include <QLabel>
#include <QVBoxLayout>

#include <set>

namespace kt::ui {
namespace {

// The time axis in seconds, minutes or hours, whichever keeps its numbers readable.
struct TimeScale {
    // Length of one axis unit; every time in the plot is divided by it.
    double seconds;
    const char* title;
};
// Both limits are inclusive: 600 s stays in seconds, 900 s becomes 15 min, 36000 s is still 600
// min, and 72000 s becomes 20 h.
TimeScale scaleFor(double durationS) {
    if (durationS <= 600) return {1, "Time [s]"};
    if (durationS <= 36000) return {60, "Time [min]"};
    return {3600, "Time [h]"};
}

QString at(int program, int line) {
    return QString("program %1, line %2").arg(program).arg(line);
}

} // namespace

ProgramProfileView::ProgramProfileView(QWidget* parent) : QWidget(parent) {
    setObjectName("ProgramProfile");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    chart_ = new StepChartView(this);
    chart_->setObjectName("chartProgramProfile");
    // Below this height the axes have no room for their numbers and show only "…"; a window
    // too small for it scrolls the page instead.
    chart_->setMinimumHeight(16 * fontMetrics().height());
    summary_ = new QLabel(this);
    summary_->setObjectName("lblProfile");
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(chart_, 1);
    layout->addWidget(summary_);
}

void ProgramProfileView::Show(const regulation::ProgramProfile& profile, double temperatureOffset,
                              const QString& unitText) {
    const TimeScale scale = scaleFor(profile.durationS);
    StepPlot plot;
    plot.bottomTitle = scale.title;
    plot.leftTitle = "Setpoint " + unitText;
    plot.rightTitle = "Voltage [V]";
    for (const regulation::ProfileStep& step : profile.steps) {
        StepPlot::Step s;
        s.from = step.startS / scale.seconds;
        s.to = (step.startS + step.durationS) / scale.seconds;
        // Without a setpoint there is nothing to add the offset to, so the left value keeps its
        // default.
        if (step.setpointK) s.left = *step.setpointK + temperatureOffset;
        if (step.voltage) s.right = step.voltage;
        plot.steps.push_back(s);
    }
    const double end = profile.durationS / scale.seconds;
    // cycleStep is an index into profile.steps and must lie within it. The mark stands at the end
    // of the walk, where the jump back happens.
    if (profile.end == regulation::ProfileEnd::Cycle && profile.cycleStep) {
        const regulation::ProfileStep& back = profile.steps[*profile.cycleStep];
        plot.marks.push_back(
            {end,
             QString::fromUtf8("\u21BA cycle: back to %1 every %2")
                 .arg(at(back.program, back.line),
                      QString::fromStdString(regulation::DurationText(profile.cycleS))),
             false});
    }
    // Broken jumps on the walked path are marked where they happen.
    std::set<std::pair<int, int>> marked;
    // The set keeps a line that the walk passes more than once from being marked again: insert
    // reports false for a pair it already holds.
    for (const regulation::ProfileStep& step : profile.steps)
        for (const regulation::BrokenJump& jump : profile.broken)
            if (jump.program == step.program && jump.line == step.line &&
                marked.insert({jump.program, jump.line}).second)
                plot.marks.push_back({(step.startS + step.durationS) / scale.seconds,
                                      QString::fromUtf8("\u2716 ") + at(jump.program, jump.line) +
                                          " " + QString::fromStdString(jump.reason),
                                      true});
    chart_->Show(plot);

    QStringList lines;
    // Escaped because the label shows the text as HTML, where a "<" would start a tag.
    for (const std::string& line : regulation::ProfileSummary(profile))
        lines << QString::fromStdString(line).toHtmlEscaped();
    const bool fault = !profile.broken.empty() || profile.end == regulation::ProfileEnd::Broken;
    summary_->setText(
        (fault ? "<span style='" + StatusStyle(StatusKind::Bad, palette()) + "'>" : "<span>") +
        lines.join("<br>") + "</span>");
}

// Returns the label's markup, with the span, the line breaks and the escapes, not plain text.
QString ProgramProfileView::Summary() const {
    return summary_->text();
}

QStringList ProgramProfileView::MarkTexts() const {
    return chart_->MarkTexts();
}

} // namespace kt::ui
