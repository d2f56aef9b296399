// The PID page against the virtual controller: two runs plotted as two curves, the
// setpoint checked against the limits, AUTO-PID waited out with the new coefficients shown,
// the ADC mask keeping one channel, and the disconnected state.

#include "common/ui/number_field.h"
#include "regulation/ui/pid_chart_view.h"
#include "regulation/ui/pid_page.h"
#include "regulation_fixture.h"
#include "typing.h"

#include <QCheckBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace kt::testing {
namespace {

using namespace std::chrono_literals;

// Every test starts connected to the virtual controller with the PID page shown. The chart pointer
// is null until SetUp has opened the page.
class PidPageTest : public RegulationUi {
protected:
    void SetUp() override {
        RegulationUi::SetUp();
        // The small value lets AUTO-PID finish while a test waits for it; the test that abandons
        // the wait connects again with 600.
        connectSilentFor(1);
        showPage("actPID");
        chart = find<ui::PidChartView>("PID");
    }
    // Runs until the newest run has `samples` points.
    bool runFor(std::size_t samples) {
        // Counts the samples of the newest run in total, not those added since the call, so it
        // returns at once when the run is already long enough. The check for empty runs guards
        // back() before the first sample arrives. The result is false when pump gives up.
        auto* page = find<ui::PidPage>("TabPID");
        return pump(
            [&] { return !page->Runs().empty() && page->Runs().back().samples.size() >= samples; });
    }
    ui::PidChartView* chart = nullptr;
};

TEST_F(PidPageTest, TwoRunsStayOnTheChartAsTwoCurves) {
    auto* kp = find<QWidget>("spinKP");
    auto* start = find<QPushButton>("btStartPid");
    // The fields take a decimal comma: this is 303.15 and the KP below is 0.5.
    testing::TypeInto(find<QWidget>("spinSetPointPID"), "303,15");
    testing::TypeInto(kp, "0,5");
    click("btStartPid");
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.Joined();
    EXPECT_FALSE(start->isEnabled());
    ASSERT_TRUE(runFor(8));
    EXPECT_GT(find<QLCDNumber>("LedValue1")->value(), 250);
    ASSERT_TRUE(runFor(8));
    click("btStopPid");
    // START is free again after STOP, while the finished run keeps its curve.
    EXPECT_TRUE(start->isEnabled());
    ASSERT_EQ(chart->SeriesCount(), 1);
    EXPECT_EQ(chart->SeriesColour(0), QColor(0, 0x80, 0x80)) << "the first run is teal";

    // Only KP changes between the runs, so the two series names differ in their first number.
    testing::TypeInto(kp, "2");
    click("btStartPid");
    ASSERT_TRUE(runFor(8));
    click("btStopPid");
    ASSERT_EQ(chart->SeriesCount(), 2);
    // The name begins with the three coefficients to three decimals, so 0,5 appears as 0.500.
    EXPECT_TRUE(chart->SeriesName(0).startsWith("0.500 0.050 0.000"))
        << chart->SeriesName(0).toStdString();
    EXPECT_TRUE(chart->SeriesName(1).startsWith("2.000 0.050 0.000"));
    EXPECT_TRUE(chart->SeriesName(1).contains("overshoot")) << "the legend carries the metrics";
    EXPECT_EQ(chart->SeriesColour(1), QColor(0xFF, 0, 0));
    auto* list = find<QListWidget>("lbPidSeries");
    ASSERT_EQ(list->count(), 2);
    // The times of each run begin near zero and do not go backwards. Samples of the first run that
    // slipped into the second would break one of the two checks.
    for (const regulation::PidRun& run : find<ui::PidPage>("TabPID")->Runs()) {
        EXPECT_LT(run.samples.front().seconds, 1.0) << "a run starts with its own output";
        EXPECT_TRUE(std::is_sorted(run.samples.begin(), run.samples.end(),
                                   [](auto& a, auto& b) { return a.seconds < b.seconds; }));
    }

    {
        std::lock_guard lock(simulator->firmware().stateLock());
        // The controller holds the KP of the second run. 2.0 is exact in a float, so a plain
        // comparison is enough.
        EXPECT_EQ(simulator->firmware().device().channels[0].kp, 2.0f);
        EXPECT_EQ(simulator->firmware().device().telemetryMask, 0) << "STOP switched it off";
    }

    // Clear removes the runs whose box is unchecked and keeps the others, so the second run, KP
    // 2.000, moves up to index 0.
    list->item(0)->setCheckState(Qt::Unchecked);
    click("btClear");
    ASSERT_EQ(chart->SeriesCount(), 1);
    EXPECT_TRUE(chart->SeriesName(0).startsWith("2.000"));
    EXPECT_EQ(list->count(), 1);
}

TEST_F(PidPageTest, TheChartWakesOnlyWhileItIsShownAndARedrawWaits) {
    // The repaint timer depends on the page being visible, so this test needs the window really
    // shown.
    window->show();
    const auto* repaint = chart->findChild<QTimer*>("ChartRepaint");
    ASSERT_NE(repaint, nullptr);
    EXPECT_TRUE(pump([&] { return !repaint->isActive(); })) << "nothing to draw";

    testing::TypeInto(find<QWidget>("spinSetPointPID"), "303,15");
    click("btStartPid");
    ASSERT_TRUE(runFor(4));
    const auto* series = chart->chart()->findChild<QLineSeries*>();
    ASSERT_NE(series, nullptr);
    // Samples reach the run before the timer draws them, so having four in the run does not mean
    // that the series has them yet; the drawing is waited for separately.
    EXPECT_TRUE(pump([&] { return series->count() >= 4; })) << "drawn while the run goes on";

    showPage("actTemperatureLimit");
    EXPECT_FALSE(repaint->isActive()) << "a hidden page's chart waits for nothing";
    showPage("actPID");
    // The target is two more than the run holds now, which proves that the run goes on after the
    // page was hidden and shown again.
    ASSERT_TRUE(runFor(find<ui::PidPage>("TabPID")->Runs().back().samples.size() + 2));
    click("btStopPid");
    EXPECT_TRUE(pump([&] { return !repaint->isActive(); })) << "stopped and drawn, at rest";
}

TEST_F(PidPageTest, SetpointOutsideTheLimitsIsRefusedAndNothingStarts) {
    testing::TypeInto(find<QWidget>("spinSetPointPID"), "500");
    click("btStartPid");
    // The log joins a box's title and text with a bar, which is why the expected text begins with
    // the title.
    ASSERT_TRUE(pump([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(boxes.texts[0].startsWith(
        "Input ERROR! | You entered an invalid value. \nEnter value between "));
    EXPECT_TRUE(boxes.texts[0].contains("[[K]] and ")) << boxes.Joined();
    EXPECT_TRUE(find<QPushButton>("btStartPid")->isEnabled());
    EXPECT_EQ(chart->SeriesCount(), 0);
    std::lock_guard lock(simulator->firmware().stateLock());
    // The controller is still idle, so the refusal came before any start command.
    EXPECT_EQ(simulator->firmware().device().channels[0].mode, protocol::kModeIdle);
}

// START asks the controller for the typed telemetry period, or sends nothing at all.
TEST_F(PidPageTest, StartAsksForTheTypedPeriodOrSendsNothing) {
    testing::TypeInto(find<QWidget>("spinSetPointPID"), "303,15");
    // This KP is a marker: if START sent the coefficients before checking the period, the
    // controller would hold 3.
    testing::TypeInto(find<QWidget>("spinKP"), "3");
    auto* period = find<QWidget>("spinTelTime");
    // Refused are fractions with either separator, a grouped number, letters, an empty field, and
    // 256, one more than a byte can hold.
    for (const char* typed : {"90,5", "90.5", "1.000,5", "abc", "", "256"}) {
        testing::TypeInto(period, typed);
        click("btStartPid");
        EXPECT_TRUE(find<QLabel>("lbPidState")
                        ->text()
                        .startsWith("Nothing was sent: Telemetry output period: "))
            << typed << ": " << find<QLabel>("lbPidState")->text().toStdString();
        // A refusal must not leave the page in its running state, or the next typed value could
        // not be tried.
        EXPECT_TRUE(find<QPushButton>("btStartPid")->isEnabled()) << typed;
    }
    {
        std::lock_guard lock(simulator->firmware().stateLock());
        EXPECT_NE(simulator->firmware().device().channels[0].kp, 3.0f);
        EXPECT_EQ(simulator->firmware().device().channels[0].mode, protocol::kModeIdle);
    }

    // With the same page and setpoint, only the period is corrected, so the refusals above were
    // due to the period alone.
    testing::TypeInto(period, "90");
    click("btStartPid");
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.Joined();
    {
        std::lock_guard lock(simulator->firmware().stateLock());
        EXPECT_EQ(simulator->firmware().device().telemetryPeriod, 90);
        EXPECT_EQ(simulator->firmware().device().channels[0].mode, protocol::kModePid);
    }
    click("btStopPid");
}

TEST_F(PidPageTest, AutoPidWaitsForTheControllerAndShowsTheNewCoefficients) {
    // The 7 is a value that the tuning must replace; the checks at the end would not notice a
    // field left alone without it.
    testing::TypeInto(find<QWidget>("spinKP"), "7");
    click("RzBitBtn13");
    EXPECT_FALSE(find<QWidget>("grpAutoPidWait")->isHidden());
    EXPECT_FALSE(find<QPushButton>("btStartPid")->isEnabled());
    // The waiting group disappears when the controller has finished, which makes it the signal to
    // wait for.
    ASSERT_TRUE(pump([&] { return find<QWidget>("grpAutoPidWait")->isHidden(); }));
    float kp = 0;
    {
        std::lock_guard lock(simulator->firmware().stateLock());
        // Copied out under the lock, so the field is compared with the controller after the lock
        // is released.
        kp = simulator->firmware().device().channels[0].kp;
    }
    const std::optional<double> shown = find<ui::NumberField>("spinKP")->Value();
    ASSERT_TRUE(shown);
    // The tolerance leaves room for the rounding of the number shown in the field.
    EXPECT_NEAR(*shown, kp, 0.001);
    EXPECT_NE(*shown, 7);
    EXPECT_TRUE(find<QLabel>("lbPidState")->text().contains("finished"));
    EXPECT_TRUE(find<QPushButton>("btStartPid")->isEnabled());
}

TEST_F(PidPageTest, AbandonedAutoPidWaitFreesThePage) {
    // Connects again with a long silence, so AUTO-PID cannot end by itself before the wait is
    // stopped.
    connectSilentFor(600);
    showPage("actPID");
    click("RzBitBtn13");
    click("btStopWaitPid");
    ASSERT_TRUE(pump([&] { return find<QWidget>("grpAutoPidWait")->isHidden(); }));
    EXPECT_TRUE(find<QLabel>("lbPidState")->text().startsWith("Stopped waiting"));
    // The wait must also give the device back: a long operation left registered would have other
    // exchanges refused.
    EXPECT_TRUE(context->device().LongOperation().empty());
}

TEST_F(PidPageTest, TheLastAdcChannelStaysChecked) {
    std::vector<int> checked;
    auto box = [&](int i) {
        return find<QCheckBox>(QString("CheckGroupADC_%1").arg(i).toLatin1().constData());
    };
    // Takes the channels that are checked at the start from the page instead of assuming which
    // ones they are.
    for (int i = 0; i < 7; ++i)
        if (box(i)->isChecked()) checked.push_back(i);
    ASSERT_FALSE(checked.empty());
    // Unchecks them in rising order. Each is let go until only the last remains, and that one
    // springs back.
    for (int i : checked)
        box(i)->setChecked(false);
    EXPECT_TRUE(box(checked.back())->isChecked());
    std::uint8_t mask = 0;
    // The mask is read from the controller, not from the boxes. If channels 0 and 3 were checked,
    // 0 goes, 3 stays and the mask is 1 << 3 = 8.
    ASSERT_TRUE(context->device().ReadAdcChannels(mask));
    EXPECT_EQ(mask, 1u << checked.back())
        << "only the last one is left, and nothing was sent for it";
}

TEST_F(PidPageTest, ChartSettingsAreSavedToPidTee) {
    click("btLegend"); // hides the legend
    click("ChartSave");
    const std::string saved = dataFolder + "PID.tee";
    ASSERT_TRUE(std::filesystem::exists(saved));
    // Loading the file back shows that the changed setting was stored, not just that a file was
    // created.
    const auto loaded = regulation::LoadPidChartSettings(saved);
    ASSERT_TRUE(loaded.ok);
    EXPECT_FALSE(loaded.settings.legendVisible);
}

TEST_F(PidPageTest, DisconnectedPageGreysItsControls) {
    click("btCloseCOM");
    // The connection closes in the background, so the page is checked only once the context
    // reports it closed.
    ASSERT_TRUE(pump([&] { return !context->connected(); }));
    EXPECT_EQ(find<QLabel>("lbPidState")->text(), "not connected");
    EXPECT_FALSE(find<QWidget>("spinKP")->isEnabled());
    EXPECT_FALSE(find<QWidget>("btStartPid")->isEnabled());
    EXPECT_TRUE(find<QWidget>("btZoom")->isEnabled()) << "the chart stays usable";
}

} // namespace
} // namespace kt::testing
