#pragma once
// The monitor's side of the journal: the "Record runs in the journal" setting (off until
// chosen, kept with the monitor's other settings), the recording of each run while it is
// on, and the recorded run opened to draw beside the live one. Recording goes through a
// writer thread of its own, so the window only queues a sample per chart update.

#include "journal/journal_store.h"
#include "journal/monitor_run.h"
#include "monitor/chart_series.h"
#include "protocol/telemetry.h"

#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace kt::journal {
class TelemetryRunWriter;
}

namespace kt::ui {

class AppContext;

class MonitorRunJournal : public QObject {
    Q_OBJECT
public:
    MonitorRunJournal(AppContext& context, QWidget* parent);
    ~MonitorRunJournal() override;

    // "Record runs in the journal", "Open recorded run…", "Clear overlay".
    QMenu* Menu() const { return menu_; }
    bool Recording() const;
    void SetRecording(bool on);

    // A run charting the two charts' `chartEntries` starts; while recording, its header is
    // queued and each update after it becomes a sample.
    void RunStarted(const std::array<int, 2>& chartEntries);
    void RecordUpdate(const protocol::TelemetryRecord& record,
                      const std::array<bool, 2>& presentNow);
    void RunStopped() { recordingRun_ = false; }
    // Waits until the queued samples are in the store (or recording went off).
    void Flush();

    // The recorded runs of the connected controller, or of every controller while none is
    // connected, newest first; `error` says why there are none to be read.
    std::vector<journal::TelemetryRun> Runs(QString& error) const;
    // Reads run `id` as the overlay; false with a message given when it cannot be read.
    bool OpenRun(const journal::TelemetryRun& run);
    void ClearOverlay();
    bool HasOverlay() const { return overlay_.has_value(); }
    // The overlay's column for parameter `entry` on a chart plotting one point each
    // `intervalMs`, y in the unit of `temperatureOffset`; empty without it.
    std::vector<monitor::ChartPoint> OverlayPoints(int entry, double intervalMs,
                                                   double temperatureOffset) const;
    std::string OverlayName() const;

signals:
    // A problem for the window's status bar: recording went off, a run could not be read.
    void message(const QString& text);
    // The overlay was opened or cleared: the charts should draw it again.
    void overlayChanged();

private:
    void chooseRun();
    void writerMessage(const QString& text);

    struct Overlay {
        journal::TelemetryRun run;
        std::vector<journal::TelemetrySample> samples;
    };

    AppContext& context_;
    QWidget* parent_;
    QMenu* menu_;
    QAction* record_;
    QAction* clear_;
    std::unique_ptr<journal::TelemetryRunWriter> writer_;
    std::vector<int> entries_;
    journal::RunClock clock_;
    bool recordingRun_ = false;
    std::optional<Overlay> overlay_;
};

} // namespace kt::ui
