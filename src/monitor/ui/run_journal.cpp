/*
 * Records live monitor runs through a background writer and loads one stored run as the overlay
 * for the charts. A run start fixes the charted entries, the clock and the header; each update is
 * then turned into a sample with those same entries and that clock, until the run stops or
 * recording goes off. Reading is separate: every listing or opening of runs opens the journal
 * store anew from the data folder. Problems on either side leave as a message signal, and an
 * overlay change as its own signal.
 */
#include "monitor/ui/run_journal.h"

#include "app/ui/app_context.h"
#include "diagnostics/system_state.h"
#include "journal/journal_recorder.h"
#include "journal/monitor_run.h"
#include "journal/telemetry_run_writer.h"
#include "monitor/ui/recorded_run_dialog.h"

#include <QAction>
#include <QMenu>

namespace kt::ui {
namespace {

constexpr const char* kSection = "ProgramParams";
constexpr const char* kRecordKey = "RecordRuns";

} // namespace

MonitorRunJournal::MonitorRunJournal(AppContext& context, QWidget* parent)
    : QObject(parent), context_(context), parent_(parent) {
    menu_ = new QMenu(parent);
    menu_->setObjectName("MnuJournal");
    record_ = menu_->addAction("Record runs in the journal");
    record_->setObjectName("miRecordRuns");
    record_->setCheckable(true);
    // The stored setting is applied before the signal is connected, so restoring it does not write
    // it back. Any value but "1", a missing one included, leaves recording off.
    record_->setChecked(context_.settingsFile().Value(kSection, kRecordKey) == "1");
    connect(record_, &QAction::toggled, this, &MonitorRunJournal::SetRecording);
    QAction* open = menu_->addAction("Open recorded run…");
    open->setObjectName("miOpenRecordedRun");
    connect(open, &QAction::triggered, this, &MonitorRunJournal::chooseRun);
    clear_ = menu_->addAction("Clear overlay");
    clear_->setObjectName("miClearOverlay");
    clear_->setEnabled(false);
    connect(clear_, &QAction::triggered, this, &MonitorRunJournal::ClearOverlay);
}

MonitorRunJournal::~MonitorRunJournal() = default;

bool MonitorRunJournal::Recording() const {
    return record_->isChecked();
}

// Reached from the menu action and from code alike. The blocker stops setChecked from emitting
// toggled, which would call this method a second time from inside itself.
void MonitorRunJournal::SetRecording(bool on) {
    const QSignalBlocker quiet(record_);
    record_->setChecked(on);
    context_.settingsFile().Set(kSection, kRecordKey, on ? "1" : "0");
    // A run under way is recorded from its next start, so that no run is kept in part.
    if (!on) recordingRun_ = false;
}

// Starts by dropping the previous run's state, so each early return below leaves updates ignored
// instead of adding them to an older run.
void MonitorRunJournal::RunStarted(const std::array<int, 2>& chartEntries) {
    recordingRun_ = false;
    if (!Recording()) return;
    // A writer that is still on is reused from run to run; one that has gone off is replaced,
    // which lets the user switch recording on again after a failure.
    if (!writer_ || !writer_->on()) {
        writer_ = std::make_unique<journal::TelemetryRunWriter>(
            context_.dataFolder(), [this](const std::string& text) {
                // The writer may report from its own thread, while the handler touches the menu
                // action and emits to the window. The queued call moves it to this object's
                // thread, and Qt drops it if this object is destroyed first. The text is copied
                // into the call because the reference ends with the callback.
                QMetaObject::invokeMethod(
                    this, [this, text = QString::fromStdString(text)] { writerMessage(text); },
                    Qt::QueuedConnection);
            });
    }
    entries_ = journal::MonitorRunEntries(chartEntries);
    if (entries_.empty()) return;
    // One start time serves both the clock and the header, so the sample times and the run's
    // recorded start share the same origin.
    const std::int64_t startMs = journal::NowMs();
    clock_ = journal::RunClock(startMs);
    writer_->BeginRun(journal::MonitorRunHeader(entries_, context_.device().SerialNumber(), startMs,
                                                diagnostics::UserName()));
    recordingRun_ = true;
}

// Does nothing outside a recorded run, so the caller need not check the setting. The sample's time
// is derived from the record's counter through the run's clock, not from the moment of this call.
void MonitorRunJournal::RecordUpdate(const protocol::TelemetryRecord& record,
                                     const std::array<bool, 2>& presentNow) {
    if (!recordingRun_) return;
    writer_->Add(
        journal::MonitorRunSample(entries_, record, presentNow, clock_.TimeOf(record.counter)));
}

void MonitorRunJournal::Flush() {
    if (writer_) writer_->Flush();
}

// The writer's report ends recording for good: the setting is stored as off too, so later runs are
// not recorded until the user turns it on again.
void MonitorRunJournal::writerMessage(const QString& text) {
    recordingRun_ = false;
    SetRecording(false);
    emit message(text);
}

// An empty result with an empty error means that the journal was read and holds no matching runs;
// chooseRun words its message by that difference.
std::vector<journal::TelemetryRun> MonitorRunJournal::Runs(QString& error) const {
    std::string problem;
    const auto store = journal::JournalStore::Open(context_.dataFolder(), problem);
    if (!store) {
        error = QString::fromStdString(problem);
        return {};
    }
    std::vector<journal::TelemetryRun> runs = store->TelemetryRuns(
        context_.connected() ? std::optional<std::int32_t>(context_.device().SerialNumber())
                             : std::nullopt);
    error = QString::fromStdString(store->error());
    return runs;
}

void MonitorRunJournal::chooseRun() {
    QString error;
    std::vector<journal::TelemetryRun> runs = Runs(error);
    if (runs.empty()) {
        emit message(error.isEmpty() ? "No recorded runs in the journal." : error);
        return;
    }
    RecordedRunDialog dialog(std::move(runs), parent_);
    if (dialog.exec() != QDialog::Accepted) return;
    if (const auto run = dialog.Chosen()) OpenRun(*run);
}

// The overlay is replaced only after the samples have been read without error and at least one
// exists. On failure the overlay already on the charts stays, and overlayChanged is not emitted.
bool MonitorRunJournal::OpenRun(const journal::TelemetryRun& run) {
    std::string problem;
    const auto store = journal::JournalStore::Open(context_.dataFolder(), problem);
    std::vector<journal::TelemetrySample> samples;
    if (store) samples = store->ReadTelemetry(run.id);
    if (store && !store->error().empty()) problem = store->error();
    if (!problem.empty() || samples.empty()) {
        emit message(problem.empty() ? "The recorded run has no samples."
                                     : QString::fromStdString(problem));
        return false;
    }
    overlay_ = Overlay{run, std::move(samples)};
    clear_->setEnabled(true);
    emit overlayChanged();
    return true;
}

void MonitorRunJournal::ClearOverlay() {
    overlay_.reset();
    clear_->setEnabled(false);
    emit overlayChanged();
}

// The samples are kept as stored and converted on each call, so a change of chart entry, interval
// or temperature unit needs no second read of the journal.
std::vector<monitor::ChartPoint> MonitorRunJournal::OverlayPoints(int entry, double intervalMs,
                                                                  double temperatureOffset) const {
    if (!overlay_) return {};
    return journal::OverlayPoints(overlay_->run, overlay_->samples, entry, intervalMs,
                                  temperatureOffset);
}

std::string MonitorRunJournal::OverlayName() const {
    return overlay_ ? journal::RunLabel(overlay_->run) : std::string();
}

} // namespace kt::ui
