// The device settings pages and the voltage limits dialog on the virtual controller: values
// shown on opening, Apply writing what the controller then holds, refusals named with their
// channel and reason, the Celsius cases, the state without a connection, and the DAC tuning
// run from the dialog, completed and cancelled.

#include "message_box_log.h"
#include "protocol/dac_tuning.h"
#include "regulation/ui/program_page.h"
#include "settings/temperature_limits.h"
#include "settings/ui/limit_dialog.h"
#include "ui_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>

#include <mutex>

namespace kt {
namespace {

constexpr double kCelsius = -273.15;

class SettingsPagesTest : public testing::UiFixture {
protected:
    void connectAndOpen(const char* action) {
        openVirtualController();
        ASSERT_TRUE(pump([&] { return context->connected(); }));
        find<QAction>(action)->trigger();
    }
    void click(const char* name) { QMetaObject::invokeMethod(find<QObject>(name), "click"); }
    double value(const char* name) {
        if (auto* spin = window->findChild<QDoubleSpinBox*>(name)) return spin->value();
        return find<QSpinBox>(name)->value();
    }
    void set(const char* name, double v) {
        if (auto* spin = window->findChild<QDoubleSpinBox*>(name))
            spin->setValue(v);
        else
            find<QSpinBox>(name)->setValue(int(v));
    }
    QString text(const char* name) { return find<QLabel>(name)->text(); }
    // As pump, for the seconds of the DAC tuning's waits.
    template <typename Condition> bool pumpLong(Condition condition) {
        return testing::WaitUntil(
            [&] {
                QApplication::processEvents();
                return condition();
            },
            std::chrono::seconds(30));
    }
    template <typename Change> void onController(Change change) {
        std::lock_guard lock(simulator->firmware().stateLock());
        change(simulator->firmware().device());
    }
    sim::ChannelState channel(int ch) {
        std::lock_guard lock(simulator->firmware().stateLock());
        return simulator->firmware().device().channels[ch];
    }
};

TEST_F(SettingsPagesTest, LimitsInCelsiusAreWrittenInKelvinAndConfirmed) {
    onController([](sim::DeviceState& d) { d.channels[1].limitTime = 200; });
    connectAndOpen("actTemperatureLimit");
    EXPECT_EQ(find<QStackedWidget>("PageControl")->currentWidget(),
              find<QWidget>("TabTemperatureLimit"));
    EXPECT_DOUBLE_EQ(value("numEditMinT0"), 230.0);
    EXPECT_DOUBLE_EQ(value("numEditMaxT1"), 370.0);
    EXPECT_EQ(value("numEditTime1"), 200);
    EXPECT_TRUE(text("HTMLStaticText3").contains("below 223 K"));

    context->setTemperatureOffset(kCelsius); // the shown page is read again in °C
    EXPECT_NEAR(value("numEditMinT0"), 230.0 + kCelsius, 1e-4);
    EXPECT_TRUE(text("HTMLStaticText3").contains("below -50 °C"));
    for (const char* name : {"numEditMinT0", "numEditMinT1"})
        set(name, -50.00);
    for (const char* name : {"numEditMaxT0", "numEditMaxT1"})
        set(name, 90.00);
    for (const char* name : {"numEditTime0", "numEditTime1"})
        set(name, 10);
    click("btTemperatureApply");
    EXPECT_EQ(text("HTMLabel20"), settings::kLimitsSaved);
    for (int ch : {0, 1}) {
        EXPECT_FLOAT_EQ(channel(ch).limitMin, 223.15f);
        EXPECT_FLOAT_EQ(channel(ch).limitMax, 363.15f);
        EXPECT_EQ(channel(ch).limitTime, 10);
    }

    set("numEditMinT1", 95); // above the maximum: the controller refuses channel 2
    click("btTemperatureApply");
    EXPECT_EQ(text("HTMLabel20").toStdString(),
              "Channel #2: writing failed: the controller refused it (Error in parameters or "
              "command format)");
    EXPECT_FLOAT_EQ(channel(1).limitMin, 223.15f);
}

TEST_F(SettingsPagesTest, WithoutAConnectionTheLastValuesStayGreyedAndApplyIsOff) {
    connectAndOpen("actTemperatureLimit");
    set("numEditMaxT0", 355);
    click("btCloseCOM");
    ASSERT_TRUE(pump([&] { return !context->connected(); }));
    EXPECT_FALSE(find<QWidget>("numEditMaxT0")->isEnabled());
    EXPECT_DOUBLE_EQ(value("numEditMaxT0"), 355);
    EXPECT_FALSE(find<QPushButton>("btTemperatureApply")->isEnabled());
    auto* state = find<QWidget>("TabTemperatureLimit")->findChild<QLabel*>("lbNotConnected");
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->isHidden());
    EXPECT_EQ(state->text(), "not connected");
}

TEST_F(SettingsPagesTest, CriterionIsShownWrittenForBothChannelsAndARefusalIsNamed) {
    onController([](sim::DeviceState& d) { d.channels[0].inRangeOn = 200; });
    connectAndOpen("actCriterionOfSignal");
    EXPECT_EQ(value("spinD1_0"), 200);
    set("spinD1_0", 12);
    set("spinD1_1", 10);
    set("spinD2_1", 5);
    set("spinDev1", 0.25);
    click("btCriterionOfSignalApply");
    EXPECT_EQ(text("lbCriterionResult"), "");
    EXPECT_EQ(channel(0).inRangeOn, 12);
    EXPECT_EQ(channel(1).inRangeOn, 10);
    EXPECT_EQ(channel(1).inRangeOff, 5);
    EXPECT_FLOAT_EQ(channel(1).inRangeBand, 0.25f);

    set("spinD2_0", 1); // below 2
    click("btCriterionOfSignalApply");
    EXPECT_TRUE(text("lbCriterionResult")
                    .startsWith("Channel #1: writing failed: the controller "
                                "refused it"));
    EXPECT_EQ(channel(1).inRangeOn, 10);
}

TEST_F(SettingsPagesTest, AutoStartRecordsAndTheUnitOptionSwitchTheProgramsUnit) {
    connectAndOpen("actBootMode");
    auto* mode0 = find<QComboBox>("cbStartMode0");
    auto* mode1 = find<QComboBox>("cbStartMode1");
    EXPECT_EQ(mode0->currentIndex(), 0);
    for (const char* group : {"grpProgramm0", "grpTReg0", "grpPID0", "grpVoltage0"})
        EXPECT_FALSE(find<QGroupBox>(group)->isEnabled()) << group;
    EXPECT_EQ(find<QComboBox>("cbUnits")->currentIndex(), 0);

    mode0->setCurrentIndex(1);
    EXPECT_TRUE(find<QGroupBox>("grpProgramm0")->isEnabled());
    set("spinProg0", 3);
    set("spinDelay0", 20);
    mode1->setCurrentIndex(3);
    set("spinPID1", 303.15);
    find<QComboBox>("cbUnits")->setCurrentIndex(1);
    find<QComboBox>("cbScreen")->setCurrentIndex(2);
    click("btAutoStartApply");
    EXPECT_EQ(text("lbAutoStartResult"), "");
    EXPECT_EQ(channel(0).autoStartMode, 1);
    EXPECT_FLOAT_EQ(channel(0).autoStartValue, 3.0f);
    EXPECT_EQ(channel(0).autoStartDelay, 20);
    EXPECT_EQ(channel(1).autoStartMode, 3);
    EXPECT_FLOAT_EQ(channel(1).autoStartValue, 303.15f); // typed in kelvin, sent as typed
    EXPECT_EQ(channel(1).autoStartDelay, 0);
    EXPECT_EQ(simulator->firmware().options().unit, 1);
    EXPECT_EQ(simulator->firmware().options().lcdScreen, 2);
    EXPECT_EQ(context->temperatureOffset(), kCelsius);
    EXPECT_EQ(find<QLabel>("FieldKelvin")->text(), "T - [°C]");
    // Read again in the new unit.
    EXPECT_NEAR(value("spinPID1"), 30.0, 1e-3);
    EXPECT_EQ(find<QGroupBox>("grpPID1")->findChild<QLabel*>()->text(), "T[°C]:");

    set("spinPID1", 45.5);
    click("btAutoStartApply");
    EXPECT_FLOAT_EQ(channel(1).autoStartValue, float(45.5 - kCelsius));

    // "Show prog" opens the program manager on the channel's start program.
    click("btShowProg0");
    auto* programs = find<ui::ProgramPage>("TabProgram");
    ASSERT_TRUE(pump([&] { return !programs->Busy() && programs->editor().Slot(3).loaded; }));
    EXPECT_EQ(find<QTabWidget>("PageProgram")->currentIndex(), 3);
    EXPECT_EQ(find<QStackedWidget>("PageControl")->currentWidget(), programs);
}

TEST_F(SettingsPagesTest, AnAutoStartValueBeyondTheLimitsIsRefusedAndNothingIsSent) {
    onController([](sim::DeviceState& d) { d.channels[0].vMax = 4.0f; });
    connectAndOpen("actBootMode");
    find<QComboBox>("cbStartMode0")->setCurrentIndex(4);
    auto* volts = find<QDoubleSpinBox>("spinVoltage0");
    EXPECT_DOUBLE_EQ(volts->maximum(), 4.0); // the field follows the channel's voltage limit
    volts->setRange(-400, 400);              // as a field whose limits could not be read
    volts->setValue(4.5);
    {
        testing::MessageBoxLog boxes;
        click("btAutoStartApply");
        EXPECT_EQ(boxes.Joined(),
                  "Input ERROR! | Channel #1: You entered an invalid value. \nEnter "
                  "value between -4 [V] and 4 [V].\nOr change the voltage limits "
                  "on the corresponding tab.");
    }
    EXPECT_EQ(channel(0).autoStartMode, 0);

    // A limit lowered behind the page's back: the controller refuses, and the page says so.
    onController([](sim::DeviceState& d) { d.channels[0].vMax = 3.0f; });
    volts->setValue(3.5);
    click("btAutoStartApply");
    EXPECT_EQ(text("lbAutoStartResult").toStdString(),
              "Channel #1: writing failed: the controller refused it (Error in parameters or "
              "command format)");
    EXPECT_EQ(channel(0).autoStartMode, 0);
}

class VoltageLimitTest : public SettingsPagesTest {
protected:
    ui::TfrmLimit* openDialog() {
        openVirtualController();
        EXPECT_TRUE(pump([&] { return context->connected(); }));
        find<QAction>("actReadDACMaxValues")->trigger();
        auto* dialog = window->findChild<ui::TfrmLimit*>("TfrmLimit");
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }
    double dialogValue(ui::TfrmLimit* dialog, const char* name) {
        return dialog->findChild<QDoubleSpinBox*>(name)->value();
    }
    void clickIn(ui::TfrmLimit* dialog, const char* name) {
        QMetaObject::invokeMethod(dialog->findChild<QPushButton*>(name), "click");
    }
};

TEST_F(VoltageLimitTest, OpeningShowsTheMaximalVoltagesAndApplyWritesBothInOrder) {
    onController([](sim::DeviceState& d) { d.channels[1].vMax = 7.5f; });
    ui::TfrmLimit* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_DOUBLE_EQ(dialogValue(dialog, "numEditVoltage0"), 6.0);
    EXPECT_DOUBLE_EQ(dialogValue(dialog, "numEditVoltage1"), 7.5);
    auto* apply = dialog->findChild<QPushButton*>("btApply");
    EXPECT_FALSE(apply->isEnabled());

    dialog->findChild<QDoubleSpinBox*>("numEditVoltage0")->setValue(30); // beyond the stage
    dialog->findChild<QDoubleSpinBox*>("numEditVoltage1")->setValue(5);
    EXPECT_TRUE(apply->isEnabled());
    clickIn(dialog, "btApply");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_TRUE(
        dialog->findChild<QLabel*>("lbResult")->text().startsWith("Channel #1: writing failed"));
    EXPECT_FLOAT_EQ(channel(1).vMax, 7.5f); // channel 2 is not tried after channel 1 failed

    dialog->findChild<QDoubleSpinBox*>("numEditVoltage0")->setValue(6.5);
    clickIn(dialog, "btApply");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FLOAT_EQ(channel(0).vMax, 6.5f);
    EXPECT_FLOAT_EQ(channel(1).vMax, 5.0f);
}

TEST_F(VoltageLimitTest, TuningCompletesWithProgressAndCongratulation) {
    closeWindow();
    createWindow({.firmware = 340, .loadOhms = 10});
    ui::TfrmLimit* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    const float before = channel(1).dacB;
    testing::MessageBoxLog boxes;
    clickIn(dialog, "btn2");
    EXPECT_EQ(context->device().LongOperation(), "DAC tuning");
    EXPECT_FALSE(dialog->findChild<QPushButton*>("btn1")->isEnabled());
    EXPECT_TRUE(dialog->findChild<QPushButton*>("btCancelTuning")->isEnabled());
    ASSERT_TRUE(pumpLong([&] { return !dialog->Tuning(); }));
    // The waits alone take over five seconds; the window answered throughout.
    EXPECT_EQ(boxes.Joined(), "Voltage Limit | Congratulation!");
    EXPECT_EQ(context->device().LongOperation(), "");
    EXPECT_NE(channel(1).dacB, before);
    EXPECT_EQ(dialog->findChild<QProgressBar*>("pbTuning")->value(), protocol::kTuningSteps);
    const QString log = dialog->findChild<QPlainTextEdit*>("memTuningLog")->toPlainText();
    EXPECT_TRUE(log.startsWith("Output switched off, expecting 0 V")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("Output switched off, end of procedure")) << log.toStdString();
    EXPECT_FALSE(dialog->findChild<QPushButton*>("btApply")->isEnabled()); // both written
}

TEST_F(VoltageLimitTest, CancellingTheTuningLeavesTheCoefficientsAsTheyWere) {
    closeWindow();
    createWindow({.firmware = 340, .loadOhms = 10});
    ui::TfrmLimit* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    const float before = channel(0).dacB;
    testing::MessageBoxLog boxes;
    clickIn(dialog, "btn1");
    auto* log = dialog->findChild<QPlainTextEdit*>("memTuningLog");
    // Cancel once the new slope is in the controller, in the wait before the check.
    ASSERT_TRUE(
        pumpLong([&] { return log->toPlainText().contains("Stored the new coefficients"); }));
    EXPECT_NE(channel(0).dacB, before);
    clickIn(dialog, "btCancelTuning");
    ASSERT_TRUE(pump([&] { return !dialog->Tuning(); }));
    EXPECT_EQ(boxes.Joined(), "");
    EXPECT_EQ(channel(0).dacB, before);
    EXPECT_FALSE(channel(0).stage.on);
    EXPECT_EQ(dialog->findChild<QLabel*>("lbResult")->text(),
              "Tuning cancelled: the DAC coefficients are as they were.");
    EXPECT_TRUE(dialog->findChild<QPushButton*>("btClose")->isEnabled());
}

} // namespace
} // namespace kt
