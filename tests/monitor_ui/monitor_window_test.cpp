// The Device Monitor on the virtual controller: opening with an absent channel, live
// telemetry with state lines, the run menu's checks and commands, the close query, the
// persisted settings, the exports of both series and its help.

#include "common/atomic_file.h"
#include "common/csv.h"
#include "common/ui/number_field.h"
#include "common/ui/status_colour.h"
#include "modal_hand.h"
#include "monitor/ui/monitor_chart_view.h"
#include "monitor/ui/monitor_exporter.h"
#include "monitor/ui/monitor_window.h"
#include "typing.h"
#include "ui_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>

namespace kt {
namespace {

using testing::OnNextModal;

// Types `text` into the next input dialog and presses OK; `title` receives its title.
void typeIntoNextInput(const QString& text, QString* title = nullptr) {
    // The handler must be armed before the click or trigger that opens the dialog. `text` is
    // copied into the lambda, but `title` is a bare pointer, so the caller's string has to live
    // until the dialog has been answered.
    OnNextModal<QInputDialog>([text, title](QInputDialog* dialog) {
        // Title and label are joined so that one comparison covers both, as in "Start Constant
        // voltage | Input setpoint [V] between -8 and 8".
        if (title) *title = dialog->windowTitle() + " | " + dialog->labelText();
        dialog->setTextValue(text);
        dialog->accept();
    });
}

// Presses `button` in the next message box; `text` receives its title and text.
void answerNextMessage(QMessageBox::StandardButton button, QString* text) {
    // Unlike `title` above, `text` is written without a null check and must be given. `button` has
    // to be one that the box offers, since QMessageBox::button() returns null for any other.
    OnNextModal<QMessageBox>([button, text](QMessageBox* box) {
        *text = box->windowTitle() + " | " + box->text();
        box->button(button)->click();
    });
}

// Drives the monitor through its named controls, and checks results against the controller's own
// answers as well as against what the window shows.
class MonitorFixture : public testing::UiFixture {
protected:
    // Returns null when the action made no window of that name, which is why the tests stop on
    // ASSERT_NE before they use the pointer. The connection check above it doesn't stop the test
    // by itself.
    ui::MonitorWindow* openMonitor() {
        openVirtualController();
        EXPECT_TRUE(context->connected());
        find<QAction>("actMonitor")->trigger();
        return window->findChild<ui::MonitorWindow*>("TfrmChart");
    }
    // A control of the monitor window when it has one by that name (the program page has
    // its own "BtnSave"), else of the main window.
    void click(const char* name) {
        // Looked up at each click instead of being kept, because a closed monitor is destroyed and
        // a stored pointer would outlive it.
        auto* monitor = window->findChild<ui::MonitorWindow*>("TfrmChart");
        QObject* target = monitor ? monitor->findChild<QObject*>(name) : nullptr;
        // Calling the slot by name serves QPushButton and QToolButton alike without a cast. A
        // disabled button ignores click(), so such a call passes silently and shows up in later
        // checks.
        QMetaObject::invokeMethod(target ? target : find<QObject>(name), "click");
    }
    // Runs item `item` of the run menu of channel button `button`.
    void runMenuItem(const char* button, const char* item) {
        // The item's name carries no channel, so the channel button has to be clicked first. Any
        // dialog that the item opens must already have its answer armed.
        click(button);
        // The item is triggered directly and not picked with the mouse, so nothing else would
        // close the popup.
        find<QMenu>("MnuPopup")->hide();
        find<QAction>(item)->trigger();
    }
    // Asks the controller itself, so a test can tell a command that was carried out from a label
    // that merely changed. `ch` counts from 0 and must be 0 or 1, while control names count from
    // 1: channel(0) belongs to "btRun1".
    protocol::ChannelStatus channel(int ch) {
        protocol::BusStatus bus;
        protocol::ChannelStatus status[2];
        EXPECT_TRUE(context->device().ReadDeviceStatus(bus, status[0], status[1]));
        return status[ch];
    }
    // Returns the texts in list order, so last() is the bottom line. An empty widget gives an
    // empty list, on which last() must not be called.
    QStringList lines(const char* list) {
        QStringList texts;
        auto* widget = find<QListWidget>(list);
        for (int i = 0; i < widget->count(); ++i)
            texts << widget->item(i)->text();
        return texts;
    }
};

TEST_F(MonitorFixture, OpeningGreysAnAbsentChannelAndRestoresTheChartsChoice) {
    // Absent channels are an option of createWindow(), so the fixture's first window is replaced.
    // Bit 1 of 0x02 stands for the second channel.
    closeWindow();
    createWindow({.firmware = 340, .absentChannels = 0x02});
    // The chart choices are stored under the control's name plus ".ItemIndex". They have to be in
    // the settings before the monitor opens, because opening is what restores them.
    context->settingsFile().Set("ProgramParams", "cbChartType1.ItemIndex", "3");
    context->settingsFile().Set("ProgramParams", "cbChartType2.ItemIndex", "1");
    ui::MonitorWindow* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_EQ(monitor->windowTitle(), "Device Monitor");

    auto* list = find<QComboBox>("cbChartType2");
    ASSERT_EQ(list->count(), 7);
    EXPECT_EQ(list->currentIndex(), 1);
    // Entries 4 to 6 belong to the absent second channel and are drawn muted, though they stay in
    // the list. Entry 3 is the last one of the present channel and must carry no colour of its
    // own.
    for (int entry : {4, 5, 6})
        EXPECT_EQ(list->itemData(entry, Qt::ForegroundRole).value<QColor>(),
                  ui::StatusColour(ui::StatusKind::Muted, list->palette()));
    EXPECT_FALSE(list->itemData(3, Qt::ForegroundRole).isValid());
    EXPECT_TRUE(find<QToolButton>("btRun1")->isEnabled());
    EXPECT_FALSE(find<QToolButton>("btRun2")->isEnabled());
    EXPECT_TRUE(find<QWidget>("grInterface")->isEnabled()) << "the silent port is open";
    EXPECT_EQ(find<ui::NumberField>("TelemetryTime")->Value(), 1) << "the non-command minimum";
    EXPECT_EQ(find<QLabel>("LedValue1")->text(), "—") << "nothing measured yet";
    EXPECT_EQ(monitor->Acquisition().Mask(), 0xB322);

    // Triggered a second time with the monitor still open: the count by type must stay at one.
    find<QAction>("actMonitor")->trigger();
    EXPECT_EQ(window->findChildren<ui::MonitorWindow*>().size(), 1) << "the action raises it";
}

TEST_F(MonitorFixture, TelemetryFlowsAndPidFromTheRunMenuShowsInTheStateList) {
    ui::MonitorWindow* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    click("btStart");
    EXPECT_TRUE(monitor->Running());
    // Telemetry arrives through the event loop, so the test pumps events until the condition
    // holds; a false result means that it did not come true.
    ASSERT_TRUE(pump([&] { return monitor->Model().Chart(0).series.Count() >= 3; }));
    // A bound of 250 also tells the unit: an ordinary temperature passes it in kelvin, but would
    // be far below it in °C.
    EXPECT_GT(monitor->Model().Chart(0).series.Last(), 250.0) << "TEC1 temperature [K]";
    EXPECT_TRUE(lines("ListState1").last().endsWith("idle"));
    ASSERT_TRUE(pump([&] { return find<QLabel>("LedValue1")->text().endsWith(" K "); }));

    QString prompt;
    typeIntoNextInput("310", &prompt);
    runMenuItem("btRun1", "miStartPid");
    EXPECT_EQ(prompt, "Start Temperature maintenance (PID) | Input setpoint [K]");
    EXPECT_EQ(find<QLabel>("RunStatus")->text(), "Start PID");
    EXPECT_EQ(channel(0).Mode, protocol::kModePid);
    // The mode was read straight from the controller and is right at once, but the state line has
    // to come in with later telemetry, so it is waited for.
    ASSERT_TRUE(pump([&] {
        return !lines("ListState1").isEmpty() &&
               lines("ListState1").last().endsWith("PID, (setpoint 310.00 K)");
    }));

    QString question;
    // The question is asked inside close(), so the answer has to be armed before it. Yes ends the
    // regulation, which the idle mode read from the controller confirms.
    answerNextMessage(QMessageBox::Yes, &question);
    monitor->close();
    EXPECT_EQ(question, "Warning | Device is running in regulation mode.\nChannel 1: PID, "
                        "(setpoint 310.00 K)\nTerminate regulation?");
    EXPECT_EQ(channel(0).Mode, protocol::kModeIdle);
    // Destruction happens while events are pumped, not inside close(). The window is therefore
    // sought by name, and `monitor` must not be used from here on.
    ASSERT_TRUE(pump([&] { return !window->findChild<ui::MonitorWindow*>("TfrmChart"); }))
        << "closed monitors are destroyed";
}

// Start asks the controller for the typed period, or does not start.
TEST_F(MonitorFixture, StartAsksForTheTypedPeriodOrDoesNotStart) {
    ui::MonitorWindow* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    auto* period = find<QWidget>("TelemetryTime");
    // Covers fractions with either separator, a grouped number, plain text, an empty field and
    // 256, which is one more than the single period byte of the telemetry request can hold.
    for (const char* typed : {"90,5", "90.5", "1.000,5", "abc", "", "256"}) {
        testing::TypeInto(period, typed);
        click("btStart");
        EXPECT_FALSE(monitor->Running()) << typed;
        EXPECT_TRUE(monitor->findChild<QStatusBar*>("Status")->currentMessage().startsWith(
            "Not started: Telemetry output period: "))
            << typed;
    }
    {
        // The firmware's state is read under its lock. The inner scope releases the lock before
        // the next Start, which the same firmware has to answer.
        std::lock_guard lock(simulator->firmware().stateLock());
        EXPECT_EQ(simulator->firmware().device().telemetryMask, 0) << "nothing was asked for";
    }

    testing::TypeInto(period, "90");
    click("btStart");
    EXPECT_TRUE(monitor->Running());
    // An accepted start also clears the refusal that the last bad value left in the status bar.
    EXPECT_EQ(monitor->findChild<QStatusBar*>("Status")->currentMessage(), "");
    std::lock_guard lock(simulator->firmware().stateLock());
    EXPECT_EQ(simulator->firmware().device().telemetryPeriod, 90);
}

TEST_F(MonitorFixture, AScrolledCurveEndsAtTheRightEdgeWithItsLatestValue) {
    // Set before the monitor opens. With 20 points to a window, a count above 60 means that the
    // first points have long been scrolled out.
    context->settings().chartPoints = 20;
    ui::MonitorWindow* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    click("btStart");
    const monitor::MonitorChart& model = monitor->Model().Chart(0);
    ASSERT_TRUE(pump([&] { return model.series.Count() > 60; })) << "three windows scrolled by";
    auto* view = find<ui::MonitorChartView>("Chart1");
    auto* series = view->chart()->findChild<QLineSeries*>("Series1");
    ASSERT_TRUE(pump([&] {
        // Drawing lags behind the model, so the test waits until both end in the same value. The
        // count is checked first because at(-1) would be out of range.
        return series->count() > 0 && series->at(series->count() - 1).y() == model.series.Last();
    })) << "the chart was drawn with the latest point";
    const QRectF area = view->chart()->plotArea();
    // mapToPosition() turns data values into chart coordinates using the series' axes, so the
    // points can be compared with the plot area's edges.
    const QPointF last = view->chart()->mapToPosition(series->at(series->count() - 1), series);
    const QPointF first = view->chart()->mapToPosition(series->at(0), series);
    // A tenth of the width is about two point spacings when 20 points fill the window, which
    // leaves room for an axis that ends slightly after the newest point.
    EXPECT_NEAR(last.x(), area.right(), area.width() / 10) << "the newest point is at the right";
    EXPECT_LT(first.x(), area.left() + area.width() / 2) << "the window is filled from the left";
    EXPECT_GE(first.x(), area.left() - 1);
    click("btStop");
}

// Charts are drawn when their points change, never on a clock of their own: a window with
// nothing to draw or look for arms no timer, and a hidden one draws what it missed when
// shown again.
TEST_F(MonitorFixture, ChartsAreDrawnWhenChangedAndAWindowAtRestArmsNoTimer) {
    ui::MonitorWindow* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    // Counts the running QTimer objects anywhere below the monitor; each active one adds 1. Timers
    // begun with startTimer() are not QTimer objects and would not be seen.
    auto armedTimers = [&] {
        int armed = 0;
        for (const QTimer* timer : monitor->findChildren<QTimer*>())
            armed += timer->isActive();
        return armed;
    };
    EXPECT_TRUE(pump([&] { return armedTimers() == 0; })) << "opened, drawn, at rest";

    click("btStart");
    const monitor::MonitorChart& model = monitor->Model().Chart(0);
    auto* series =
        find<ui::MonitorChartView>("Chart1")->chart()->findChild<QLineSeries*>("Series1");
    ASSERT_TRUE(pump([&] { return series->count() >= 2; }));
    // This button hides the window and leaves it alive, whereas close() in the regulation test
    // above destroys it. `monitor`, `model` and `series` therefore stay usable.
    click("btClose");
    ASSERT_FALSE(monitor->isVisible());
    const qsizetype drawn = series->count();
    // Records must go on reaching the model while the window is hidden. With 5 points drawn, the
    // wait ends at 8, enough to notice a chart that was drawn after all.
    ASSERT_TRUE(pump([&] { return model.series.Count() > std::size_t(drawn) + 2; }));
    // Stopping now freezes the model, so the comparison after showing the window again has a fixed
    // number of points to reach.
    click("btStop");
    EXPECT_EQ(series->count(), drawn) << "a hidden window draws nothing";

    find<QAction>("actMonitor")->trigger();
    ASSERT_TRUE(monitor->isVisible());
    EXPECT_TRUE(pump([&] {
        return series->count() == qsizetype(model.series.Count()) &&
               series->at(series->count() - 1).y() == model.series.Last();
    })) << "shown again, the chart catches up with the points it missed";
    EXPECT_TRUE(pump([&] { return armedTimers() == 0; })) << "stopped and drawn, at rest";
}

// Free-running records slower than the display's rate wake the window as they come: between
// them no look is timed, and the records go on being charted.
TEST_F(MonitorFixture, SlowRecordsWakeTheWindowAsTheyCome) {
    ui::MonitorWindow* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    testing::TypeInto(find<QWidget>("TelemetryTime"), "20");
    click("btStart");
    ASSERT_TRUE(monitor->Running());
    const auto* look = monitor->findChild<QTimer*>("TelemetryTimer");
    const monitor::ChartSeries& series = monitor->Model().Chart(0).series;
    // Both halves must be true at the same moment: records have been charted and the timer is not
    // running.
    EXPECT_TRUE(pump([&] { return series.Count() >= 2 && !look->isActive(); }));
    // Two further records after that moment prove that the idle timer had not simply ended the
    // charting.
    const std::size_t charted = series.Count();
    EXPECT_TRUE(pump([&] { return series.Count() >= charted + 2; }));
    click("btStop");
}

TEST_F(MonitorFixture, RunMenuChecksTypedValuesAgainstTheControllersLimits) {
    ASSERT_NE(openMonitor(), nullptr);
    // The limits are written to the controller after the monitor has opened, so the checks below
    // must work with its present values. In °C, 263.15 K and 373.15 K are -10 and 100.
    ASSERT_TRUE(context->device().WriteTemperatureLimits(0, 263.15f, 373.15f, 10));
    ASSERT_TRUE(context->device().WriteVoltageLimit(0, 8.0f));
    // The offset is added to kelvin for display and taken off typed values, so the user now works
    // in °C.
    context->setTemperatureOffset(-273.15);

    QString message;
    // Just over the limit, with a decimal comma: 100.01 + 273.15 = 373.16 K against 373.15 K. The
    // refusal opens a second dialog, so both answers are armed beforehand.
    typeIntoNextInput("100,01");
    answerNextMessage(QMessageBox::Ok, &message);
    runMenuItem("btRun1", "miStartPid");
    EXPECT_EQ(message, "Input ERROR! | You entered an invalid value. \nEnter value between "
                       "-10[°C] and 100[°C].\nOr change the temperature limits on the "
                       "corresponding tab.");
    EXPECT_EQ(channel(0).Mode, protocol::kModeIdle) << "nothing sent";

    // Exactly the upper limit, which is accepted: 100 °C becomes 373.15 K, the setpoint read back
    // below.
    typeIntoNextInput("100");
    runMenuItem("btRun1", "miStartPid");
    EXPECT_EQ(channel(0).Mode, protocol::kModePid);
    float tset = 0, dtset = 0;
    std::uint8_t d1 = 0, d2 = 0;
    ASSERT_TRUE(context->device().ReadSetpoint(0, tset, dtset, d1, d2));
    EXPECT_FLOAT_EQ(tset, 373.15f);

    typeIntoNextInput("8,5");
    answerNextMessage(QMessageBox::Ok, &message);
    runMenuItem("btRun1", "miConstantVoltage");
    EXPECT_TRUE(message.contains("between -8 [V] and 8 [V]")) << message.toStdString();
    // A refused voltage leaves the regulation that is already running untouched.
    EXPECT_EQ(channel(0).Mode, protocol::kModePid);
    QString prompt;
    // The 8 V limit holds for both signs, so -7.5 passes. The mode changes straight from PID to
    // constant voltage, with no stop between them.
    typeIntoNextInput("-7,5", &prompt);
    runMenuItem("btRun1", "miConstantVoltage");
    EXPECT_EQ(prompt, "Start Constant voltage | Input setpoint [V] between -8 and 8");
    EXPECT_EQ(channel(0).Mode, protocol::kModeConstantVoltage);
    EXPECT_EQ(find<QLabel>("RunStatus")->text(), "Constant voltage");

    typeIntoNextInput("16");
    answerNextMessage(QMessageBox::Ok, &message);
    runMenuItem("btRun1", "miProgram");
    EXPECT_EQ(message, "Input ERROR! | You entered an invalid value. Enter an integer value "
                       "from 0 to 15.");
    runMenuItem("btRun1", "miStopRegulation");
    EXPECT_EQ(channel(0).Mode, protocol::kModeIdle);
    EXPECT_EQ(find<QAction>("Voltage1")->text(), "Voltage = 3.00 V");
    EXPECT_TRUE(find<QAction>("miSetpointOnly")->isEnabled());
}

TEST_F(MonitorFixture, PanelsPointsAndChartChoicesAreKeptForTheNextSession) {
    ASSERT_NE(openMonitor(), nullptr);
    click("btHide1");
    EXPECT_TRUE(find<QToolButton>("btShow1")->isEnabled());
    EXPECT_FALSE(find<QToolButton>("btHide1")->isEnabled());
    auto* list = find<QComboBox>("cbChartType2");
    list->setCurrentIndex(6);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it to act as one.
    emit list->activated(6);
    typeIntoNextInput("25");
    click("RzToolButton1");
    // The setting is not the typed number itself: 25 is kept as 2 here, and the same 2 must come
    // back in the next session.
    EXPECT_EQ(context->settings().chartPoints, 2);

    closeWindow(); // the main window saves the settings file at exit
    // The new window has only the saved file to restore from. Pointers into the old one, such as
    // `list`, are dead, so the controls are found again.
    createWindow();
    openVirtualController();
    find<QAction>("actMonitor")->trigger();
    EXPECT_TRUE(find<QToolButton>("btShow1")->isEnabled());
    EXPECT_FALSE(find<QToolButton>("btHide1")->isEnabled());
    EXPECT_EQ(find<QComboBox>("cbChartType2")->currentIndex(), 6);
    EXPECT_EQ(context->settings().chartPoints, 2);
}

TEST_F(MonitorFixture, BothSeriesGoToCsv) {
    ui::MonitorWindow* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    click("btStart");
    ASSERT_TRUE(pump([&] { return monitor->Model().Chart(1).series.Count() >= 3; }));
    // Stopped before the export, so that the file and the model can be compared by count.
    click("btStop");
    EXPECT_FALSE(monitor->Running());
    const std::string path = dataFolder + "series.csv";
    ASSERT_TRUE(monitor->Exporter().ExportCsv(QString::fromStdString(path)));
    std::string text, error;
    ASSERT_TRUE(common::ReadWholeFile(path, text, error));
    const common::CsvParseResult parsed = common::ParseCsv(text);
    // One record per point plus the header line: 3 points make 4 records.
    ASSERT_EQ(parsed.records.size(), monitor->Model().Chart(0).series.Count() + 1);
    EXPECT_EQ(parsed.records[0].fields,
              (std::vector<std::string>{"TEC 1 temperature [K]", "TEC 1 voltage [V]"}));
}

TEST_F(MonitorFixture, SavesSayWhereTheFileWentAndNeverWarnAfterSuccess) {
    std::vector<QUrl> handed;
    bool desktopOpens = false;
    // Stands in for the desktop that opens files: it notes the address and reports whether a
    // program took it. `desktopOpens` is captured by reference, so each round below can change the
    // answer without setting the handler again.
    context->setDesktop([&](const QUrl& url) {
        handed.push_back(url);
        return desktopOpens;
    });
    ui::MonitorWindow* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    auto* status = find<QStatusBar>("Status");
    // Any message box is noted and closed, so a wrong one fails the test instead of
    // waiting for a user.
    QStringList boxes;
    testing::ModalHand<QMessageBox> boxCloser([&](QMessageBox* box) {
        boxes << box->windowTitle() + " | " + box->text();
        box->done(QMessageBox::Ok);
        return false;
    });

    // The workbook goes where the user says: the dialog proposes a dated name in the
    // documents folder, never the program's hidden data folder.
    for (bool opens : {false, true}) {
        desktopOpens = opens;
        // Cleared, and a different name used, in each round, so that neither the address nor the
        // file of the first round can satisfy the second.
        handed.clear();
        const QString typed = QString::fromStdString(dataFolder) + (opens ? "opened" : "book");
        QString proposed;
        OnNextModal<QFileDialog>([typed, &proposed](QFileDialog* dialog) {
            // The proposal has to be read before selectFile() replaces it.
            proposed = dialog->selectedFiles().value(0);
            dialog->selectFile(typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        click("BtnSave");
        // The proposal is checked in the first round, when no earlier save has yet gone to the
        // data folder.
        if (!opens) {
            EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith("Monitor "))
                << proposed.toStdString();
            EXPECT_TRUE(proposed.endsWith(".xlsx")) << proposed.toStdString();
            EXPECT_FALSE(proposed.contains(QString::fromStdString(dataFolder)))
                << proposed.toStdString();
        }
        const QString book = monitor->Exporter().LastWorkbook();
        EXPECT_EQ(book, typed + ".xlsx");
        EXPECT_TRUE(QFileInfo::exists(book)) << book.toStdString();
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0], QUrl::fromLocalFile(book));
        EXPECT_TRUE(status->currentMessage().contains(book))
            << status->currentMessage().toStdString();
        // The note about a missing program appears exactly when the desktop refused the file. The
        // save itself succeeded either way, so no box may appear.
        EXPECT_EQ(status->currentMessage().contains("no program"), !opens);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("; ").toStdString();
    }

    // A name typed without a suffix gets ".csv" before the file is written.
    const QString typed = QString::fromStdString(dataFolder) + "series";
    OnNextModal<QFileDialog>([typed](QFileDialog* dialog) {
        dialog->selectFile(typed);
        // accept() is protected in QFileDialog, so it is called through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept"); // as the Save button does
    });
    find<QAction>("miSaveCsv")->trigger();
    EXPECT_TRUE(QFileInfo::exists(typed + ".csv"));
    EXPECT_FALSE(QFileInfo::exists(typed));
    EXPECT_TRUE(status->currentMessage().contains(typed + ".csv"))
        << status->currentMessage().toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("; ").toStdString();
}

TEST_F(MonitorFixture, F1InTheMonitorOpensItsHelpSection) {
    ASSERT_NE(openMonitor(), nullptr);
    // The action is triggered directly, without sending the key.
    find<QAction>("miMonitorHelp")->trigger();
    auto* browser = window->findChild<QTextBrowser*>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->source().fragment(), "monitor");
    // The note must stay hidden; if it shows, its text is printed as the reason for the failure.
    EXPECT_FALSE(find<QLabel>("HelpNote")->isVisible())
        << find<QLabel>("HelpNote")->text().toStdString();
}

} // namespace
} // namespace kt
