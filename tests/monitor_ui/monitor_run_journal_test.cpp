// The monitor's runs in the journal on the virtual controller: nothing is recorded until
// the setting is on; a recorded run reads back as it was charted and opens as a dashed,
// named overlay beside the live charts; a journal that fails never stops the run.

#include "journal/journal_store.h"
#include "modal_hand.h"
#include "monitor/ui/monitor_chart_view.h"
#include "monitor/ui/monitor_window.h"
#include "monitor/ui/recorded_run_dialog.h"
#include "monitor/ui/run_journal.h"
#include "ui_fixture.h"

#include <QAction>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

#include <fstream>

namespace kt {
namespace {

// Drives the monitor window through its named actions and buttons on the virtual controller, then
// compares the live chart model with what the journal store and the chart overlay hold. A test
// opens the monitor, switches recording on and calls chartRun(), which starts, waits for points,
// stops and flushes; only after that does it read the journal or open the run from the dialog.
// Work that needs the event loop is awaited with pump().
class RunJournalFixture : public testing::UiFixture {
protected:
    ui::MonitorWindow* openMonitor() {
        openVirtualController();
        // EXPECT, because the ASSERT macros return without a value and so fit only void functions.
        // Callers check the returned pointer for null instead.
        EXPECT_TRUE(context->connected());
        find<QAction>("actMonitor")->trigger();
        return window->findChild<ui::MonitorWindow*>("TfrmChart");
    }
    void click(ui::MonitorWindow* monitor, const char* name) {
        QMetaObject::invokeMethod(monitor->findChild<QObject*>(name), "click");
    }
    // Charts `points` records of TEC1 temperature and voltage, then stops.
    void chartRun(ui::MonitorWindow* monitor, std::size_t points) {
        click(monitor, "btStart");
        ASSERT_TRUE(monitor->Running());
        // `points` is a minimum: more records can arrive before the stop takes effect, so tests
        // compare with the series' real count.
        ASSERT_TRUE(pump([&] { return monitor->Model().Chart(0).series.Count() >= points; }));
        click(monitor, "btStop");
        // Flushed before returning, so that a test can open the store at once and find the
        // complete run.
        monitor->RunJournal().Flush();
    }
    std::vector<journal::TelemetryRun> recordedRuns() {
        std::string error;
        // A store of its own on the same folder, so the check reads what was saved and not the
        // window's state.
        auto store = journal::JournalStore::Open(dataFolder, error);
        EXPECT_TRUE(store) << error;
        return store ? store->TelemetryRuns(context->device().SerialNumber())
                     : std::vector<journal::TelemetryRun>{};
    }
    std::vector<journal::TelemetrySample> samples(std::int64_t runId) {
        std::string error;
        auto store = journal::JournalStore::Open(dataFolder, error);
        // A store that does not open gives an empty list without a failure here; the caller's
        // comparison of counts reveals it.
        return store ? store->ReadTelemetry(runId) : std::vector<journal::TelemetrySample>{};
    }
};

TEST_F(RunJournalFixture, RunsAreRecordedOnlyWhileTheSettingIsOn) {
    ui::MonitorWindow* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    auto* record = find<QAction>("miRecordRuns");
    EXPECT_FALSE(record->isChecked()) << "off until chosen";
    chartRun(monitor, 5);
    EXPECT_TRUE(recordedRuns().empty());

    record->trigger();
    EXPECT_EQ(context->settingsFile().Value("ProgramParams", "RecordRuns"), "1");
    chartRun(monitor, 20);
    const auto runs = recordedRuns();
    // Two runs were charted, but the one made before the setting was switched on must not appear.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].source, "Device Monitor");
    EXPECT_EQ(runs[0].columns, (std::vector<std::string>{"Temperature TEC1", "Voltage TEC1"}));
    const auto read = samples(runs[0].id);
    for (int chart = 0; chart < 2; ++chart) {
        // The series keeps its points after the stop and holds the latest run only, so its count
        // can be matched with the recorded samples.
        const monitor::ChartSeries& series = monitor->Model().Chart(chart).series;
        ASSERT_EQ(read.size(), series.Count()) << "a sample per charted point";
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i].values[std::size_t(chart)], series.Y(i)) << "as charted, in K";
    }
}

TEST_F(RunJournalFixture, ARecordedRunOpensAsANamedDashedOverlayUntilCleared) {
    ui::MonitorWindow* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    find<QAction>("miRecordRuns")->trigger();
    chartRun(monitor, 15);
    // A copy, because the live run started later in this test replaces the points of the series.
    const std::vector<double> recorded = monitor->Model().Chart(0).series.Values();

    QStringList listed;
    // Registered before the action is triggered: a modal dialog holds up the trigger until it
    // closes, so nothing after that call could press its button.
    testing::OnNextModal<ui::RecordedRunDialog>([&](ui::RecordedRunDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>("lbRecordedRuns");
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        dialog->findChild<QPushButton*>("btOpenRun")->click();
    });
    find<QAction>("miOpenRecordedRun")->trigger();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].startsWith("Run ")) << listed[0].toStdString();

    auto* view = find<ui::MonitorChartView>("Chart1");
    auto* overlay = view->chart()->findChild<QLineSeries*>("Overlay1");
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(pump([&] { return overlay->count() == int(recorded.size()); }));
    // One output period per step from the run's start, as the live points count; a record
    // the controller's counter skipped leaves its gap.
    EXPECT_EQ(overlay->at(0).x(), 0);
    for (int i = 0; i < overlay->count(); ++i)
        EXPECT_EQ(overlay->at(i).y(), recorded[std::size_t(i)]);
    for (int i = 1; i < overlay->count(); ++i)
        EXPECT_GE(overlay->at(i).x(), overlay->at(i - 1).x() + 1);
    // With 15 points the last x must stay below 30. This allows for some skipped records but fails
    // if x were counted in a much finer unit than the output period.
    EXPECT_LT(overlay->at(overlay->count() - 1).x(), 2.0 * overlay->count());
    EXPECT_EQ(overlay->pen().style(), Qt::DashLine);
    EXPECT_TRUE(overlay->name().startsWith("Run 20"));
    EXPECT_TRUE(view->chart()->legend()->isVisible());

    click(monitor, "btStart"); // the live run draws beside it
    ASSERT_TRUE(pump([&] { return monitor->Model().Chart(0).series.Count() >= 3; }));
    EXPECT_FALSE(monitor->Model().Chart(0).overlay.empty());
    click(monitor, "btStop");

    find<QAction>("miClearOverlay")->trigger();
    // Clearing empties the series but keeps the object, so the pointer found earlier can still be
    // used.
    ASSERT_TRUE(pump([&] { return overlay->count() == 0; }));
    EXPECT_FALSE(view->chart()->legend()->isVisible());
}

TEST_F(RunJournalFixture, WithoutAControllerTheMonitorShowsARecordedRunAlone) {
    ui::MonitorWindow* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    find<QAction>("miRecordRuns")->trigger();
    chartRun(monitor, 10);
    // Taken now, since closing the connection also removes the window and its model.
    const int charted = int(monitor->Model().Chart(0).series.Count());
    QMetaObject::invokeMethod(find<QObject>("btCloseCOM"), "click");
    // After this wait the old `monitor` pointer is no longer valid; it is assigned again once the
    // window has been reopened.
    ASSERT_TRUE(pump([&] { return !window->findChild<ui::MonitorWindow*>("TfrmChart"); }));
    ASSERT_FALSE(context->connected());

    find<QAction>("actMonitor")->trigger();
    monitor = window->findChild<ui::MonitorWindow*>("TfrmChart");
    ASSERT_NE(monitor, nullptr);
    EXPECT_FALSE(monitor->findChild<QPushButton*>("btStart")->isEnabled());
    int listed = 0;
    testing::OnNextModal<ui::RecordedRunDialog>([&](ui::RecordedRunDialog* dialog) {
        listed = dialog->findChild<QListWidget*>("lbRecordedRuns")->count();
        dialog->findChild<QPushButton*>("btOpenRun")->click();
    });
    find<QAction>("miOpenRecordedRun")->trigger();
    EXPECT_EQ(listed, 1) << "every controller's runs";
    auto* overlay =
        find<ui::MonitorChartView>("Chart1")->chart()->findChild<QLineSeries*>("Overlay1");
    ASSERT_TRUE(pump([&] { return overlay->count() == charted; }));
    // The recorded run is drawn only as an overlay and must not pass for live points.
    EXPECT_EQ(monitor->Model().Chart(0).series.Count(), 0u);
}

TEST_F(RunJournalFixture, AFailingJournalLeavesTheRunGoingWithOneMessage) {
    // A file of plain x characters lacks the header of an SQLite database, so the journal cannot
    // be used. The temporary stream closes at the end of the statement, before the monitor opens.
    std::ofstream(dataFolder + journal::kJournalFileName) << std::string(4096, 'x');
    ui::MonitorWindow* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    int messages = 0;
    // Connected before recording is switched on, so that an early message is counted too.
    QObject::connect(&monitor->RunJournal(), &ui::MonitorRunJournal::message,
                     [&messages] { ++messages; });
    find<QAction>("miRecordRuns")->trigger();
    click(monitor, "btStart");
    auto* status = monitor->findChild<QStatusBar*>("Status");
    ASSERT_TRUE(pump(
        [&] { return status->currentMessage().endsWith("monitor runs are no longer recorded"); }));
    EXPECT_TRUE(status->currentMessage().contains("journal.sqlite"));
    EXPECT_FALSE(find<QAction>("miRecordRuns")->isChecked());
    // Counted after the failure was reported, so the points awaited next prove that charting
    // outlived it.
    const std::size_t before = monitor->Model().Chart(0).series.Count();
    ASSERT_TRUE(pump([&] { return monitor->Model().Chart(0).series.Count() > before + 5; }))
        << "the run goes on";
    EXPECT_TRUE(monitor->Running());
    // Several records have arrived since the failure, so a message for each of them would show up
    // here.
    EXPECT_EQ(messages, 1);
    click(monitor, "btStop");
}

} // namespace
} // namespace kt
