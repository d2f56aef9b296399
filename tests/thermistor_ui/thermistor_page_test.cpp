// The thermistor page on the virtual controller: type changes, storing a function with its
// read-back, the check both ways and in both units, a whole calibration and cancelled ones,
// and the thermistor table window's line choice with Apply in kelvin and Celsius.

#include "charts/ui/curve_chart_view.h"
#include "common/ui/number_field.h"
#include "message_box_log.h"
#include "modal_hand.h"
#include "thermistor/ui/calibration_wizard_dialog.h"
#include "thermistor/ui/thermistor_page.h"
#include "thermistor/ui/thermistor_table_window.h"
#include "typing.h"
#include "ui_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <optional>

namespace kt {
namespace {

using sim::ChannelState;

// One step of a scripted user: the dialog title it expects, the button it presses ("Enter":
// the Return key wherever the focus is, "Enter on Help": on the Help button) and the
// resistance it types first (if any).
struct Press {
    QString title;
    const char* button;
    QString typed;
};

// Drives the calibration wizard's dialog through `script` while it is open; records every
// title it saw (and what was wrong, if the dialog went elsewhere).
class WizardDriver {
public:
    explicit WizardDriver(std::vector<Press> script) : script_(std::move(script)) {}
    QStringList seen;

private:
    void step(ui::CalibrationWizardDialog* dialog) {
        if (dialog->busy() || next_ >= script_.size()) return;
        const Press& press = script_[next_++];
        seen << dialog->windowTitle();
        if (auto* problem = dialog->findChild<QLabel*>("lbWizardProblem"); problem->isVisible())
            seen << "problem: " + problem->text();
        if (dialog->windowTitle() != press.title) {
            seen << "unexpected: " + dialog->findChild<QLabel*>("lbWizardText")->text();
            dialog->findChild<QPushButton*>("btWizardCancel")->click();
            return;
        }
        if (!press.typed.isEmpty())
            dialog->findChild<QLineEdit*>("edWizardResistance")->setText(press.typed);
        if (std::string(press.button).starts_with("Enter")) {
            // "Enter on Help": Return where the user tabbed to Help, or clicked it before.
            if (std::string(press.button) == "Enter on Help")
                dialog->findChild<QPushButton*>("btWizardLeft")->setFocus();
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(dialog->focusWidget() ? dialog->focusWidget() : dialog, &key);
            return;
        }
        dialog->findChild<QPushButton*>(press.button)->click();
    }

    std::vector<Press> script_;
    std::size_t next_ = 0;
    testing::ModalHand<ui::CalibrationWizardDialog> hand_{
        [this](ui::CalibrationWizardDialog* dialog) {
            step(dialog);
            return false;
        }};
};

class ThermistorPageTest : public testing::UiFixture {
protected:
    ui::TabThermistor* page() { return window->findChild<ui::TabThermistor*>("TabThermistor"); }
    void openPage() {
        openVirtualController();
        ASSERT_TRUE(pump([&] { return context->connected(); }));
        find<QAction>("actThermistor")->trigger();
    }
    void chooseType(int type) {
        auto* box = find<QComboBox>("cbThermistorType0");
        box->setCurrentIndex(type);
        emit box->activated(type);
    }
    void click(const char* name) { find<QPushButton>(name)->click(); }
    // Clicks a button whose handler opens a modal window, and waits until it closed.
    void clickModal(const char* name) {
        bool done = false;
        QTimer::singleShot(0, [&] {
            click(name);
            done = true;
        });
        ASSERT_TRUE(pump([&] { return done; }));
    }
    template <typename F> auto channel(int ch, F read) {
        std::lock_guard lock(simulator->firmware().stateLock());
        return read(simulator->firmware().device().channels[ch]);
    }
    QString text(const char* name) { return find<QLabel>(name)->text(); }
    // The temperatures the curve spans, in the unit its axis shows.
    std::pair<double, double> curveSpan() {
        auto* chart = page()->findChild<ui::CurveChartView*>("Chart1");
        const QList<QPointF> points =
            static_cast<QXYSeries*>(chart->chart()->series().front())->points();
        double lo = points.front().x(), hi = lo;
        for (const QPointF& p : points) {
            lo = std::min(lo, p.x());
            hi = std::max(hi, p.x());
        }
        return {lo, hi};
    }
};

TEST_F(ThermistorPageTest, DisconnectedThePageComputesButTalksToNothing) {
    find<QAction>("actThermistor")->trigger();
    EXPECT_FALSE(find<QPushButton>("RzBitBtn7")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("btSelectThermistorLine")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("RzBitBtn5")->isEnabled());
    EXPECT_EQ(text("lbThermistorState"), "not connected");

    chooseType(1);
    EXPECT_EQ(find<ui::NumberField>("spinNominal0")->Value(), 1000);
    EXPECT_TRUE(find<ui::NumberField>("spinNominal0")->isReadOnly());
    EXPECT_TRUE(find<QTextBrowser>("HTMLStaticText5")->toHtml().contains("A5 = "));
    EXPECT_FALSE(find<QWidget>("PanelChart")->isHidden());
    EXPECT_GT(page()->findChild<ui::CurveChartView*>("Chart1")->PointCount(), 100);
    EXPECT_TRUE(text("lbRecommendedLine").startsWith("Recommended line: up to 1859 Ohm"));
    EXPECT_EQ(text("lbCurrentLine"), "Measurement line: not read from the controller");
    // Nine significant digits: the float32 the controller stores, exactly.
    EXPECT_TRUE(text("lbCoefficients").startsWith("A0 = 3.46184006e+01   A1 = 2.03183398e-01"))
        << text("lbCoefficients").toStdString();

    chooseType(thermistor::kUserDefinedType);
    EXPECT_FALSE(find<QWidget>("groupRangeT")->isHidden());
    EXPECT_FALSE(find<QWidget>("grpPolyCoeff")->isHidden());
    EXPECT_TRUE(find<QWidget>("groupPointT")->isHidden());
    EXPECT_TRUE(find<QWidget>("spinNominal0")->isHidden());
}

TEST_F(ThermistorPageTest, EnteringThePageRecognisesTheControllersSensor) {
    openPage();
    EXPECT_EQ(find<QComboBox>("cbThermistorType0")->currentText(), "Pt 1000 (3.85E-03)");
    EXPECT_EQ(text("lbThermistorState"), "");
}

// The line the controller measures with is its own; choosing a type only changes the line
// recommended for it.
TEST_F(ThermistorPageTest, TheMeasurementLineIsTheControllersAndTheRecommendedOneApart) {
    openPage();
    const QString inForce = "Measurement line: up to 3718 Ohm, I 84, PGA 8 (1Dh = 0B)";
    EXPECT_EQ(text("lbCurrentLine"), inForce);
    chooseType(4);
    EXPECT_EQ(text("lbCurrentLine"), inForce);
    EXPECT_EQ(text("lbRecommendedLine"),
              "Recommended line: up to 996000 Ohm, I 1, PGA 2 (1Dh = 01)");
}

// The curve is drawn in the unit of its axis whatever redraws the page after a unit change
// (seen: the axis in °C, the curve still 203…403 once Calc redrew it).
TEST_F(ThermistorPageTest, TheCurveFollowsAUnitChange) {
    find<QAction>("actThermistor")->trigger();
    for (const int type : {1, 4}) {
        find<QAction>("miKelvin")->trigger();
        chooseType(type);
        const auto [loK, hiK] = curveSpan();
        find<QAction>("miCelsius")->trigger();
        for (const char* when : {"at once", "after Calc"}) {
            if (std::string(when) == "after Calc") click("btCheck");
            const auto [lo, hi] = curveSpan();
            EXPECT_NEAR(lo, loK - 273.15, 0.01) << type << " " << when;
            EXPECT_NEAR(hi, hiK - 273.15, 0.01) << type << " " << when;
        }
    }
}

TEST_F(ThermistorPageTest, CheckBothWaysFollowsTheDisplayUnit) {
    openPage();
    chooseType(1);
    testing::TypeInto(find<QWidget>("spinCheckR"), "1000");
    click("btCheck");
    EXPECT_EQ(text("HTMLabel11"), "at a temperature of 273.15 degrees the resistance is 1000 ohms");
    find<QAction>("miCelsius")->trigger();
    EXPECT_EQ(text("HTMLabel8"), "<P align=\"right\"><b>T [°C]:</b></P>");
    testing::TypeInto(find<QWidget>("spinCheckT"), "25");
    EXPECT_EQ(find<ui::NumberField>("spinCheckR")->Value(), 0);
    click("btCheck");
    EXPECT_TRUE(
        text("HTMLabel11").startsWith("at a temperature of 25.00 degrees the resistance is 109"))
        << text("HTMLabel11").toStdString();
}

// A typed text feeds the page only as a number within the field's range, with "." or "," alike.
// Any other text leaves what the page computes with as it was, stays for correcting, and the
// page says which field holds it.
TEST_F(ThermistorPageTest, ATypedTextFeedsThePageOnlyAsANumber) {
    openPage();
    chooseType(thermistor::kUserDefinedType);
    find<QRadioButton>("rbSteinhartHart")->click();
    thermistor::ThermistorPageModel& model = page()->model();
    struct Case {
        const char* field;
        const char* typed;
        std::optional<double> used; // none: refused
    };
    const Case cases[] = {
        {"spinMaxRangeT0", "390,5", 390.5},
        {"spinMaxRangeT0", "390.5", 390.5},
        {"spinMaxRangeT0", "1.000,5", {}},
        {"spinMaxRangeT0", "abc", {}},
        {"spinMaxRangeT0", "", {}},
        {"spinT2_0", "90,5", 90.5},
        {"spinT2_0", "90.5", 90.5},
        {"spinT2_0", "1.000,5", {}},
        {"spinT2_0", "abc", {}},
        {"spinT2_0", "", {}},
    };
    for (const Case& c : cases) {
        const double& used =
            std::string(c.field) == "spinT2_0" ? model.pointFields[1] : model.upperRange.value;
        const double before = used;
        auto* field = find<QWidget>(c.field);
        testing::TypeInto(field, c.typed);
        testing::PressEnter(field);
        if (c.used) {
            EXPECT_EQ(used, *c.used) << c.field << " " << c.typed;
            EXPECT_EQ(text("lbThermistorState"), "") << c.typed;
        } else {
            EXPECT_EQ(used, before) << c.field << " " << c.typed;
            EXPECT_EQ(field->findChild<QLineEdit*>()->text(), c.typed);
            EXPECT_TRUE(text("lbThermistorState").startsWith("Nothing was done: "))
                << text("lbThermistorState").toStdString();
            testing::TypeInto(field, c.field == std::string("spinT2_0") ? "90,5" : "390,5");
            testing::PressEnter(field);
        }
    }

    // The check computes with the typed temperature or not at all; a refused text clears the
    // result it no longer answers.
    chooseType(1);
    for (const char* typed : {"290,5", "abc", "290.5", "1.000,5", ""}) {
        testing::TypeInto(find<QWidget>("spinCheckT"), typed);
        click("btCheck");
        const std::string shown = text("HTMLabel11").toStdString();
        if (std::string(typed).starts_with("290")) {
            EXPECT_TRUE(shown.starts_with("at a temperature of 290.50 degrees")) << shown;
        } else {
            EXPECT_EQ(shown, "Check function of approximation") << typed;
            EXPECT_TRUE(text("lbThermistorState").startsWith("Nothing was done: Check T: "))
                << typed;
        }
    }
}

TEST_F(ThermistorPageTest, WholeManualCalibrationStoresTheFunctionAndEndsOnTheSensor) {
    openPage();
    chooseType(4); // RX62-418: the widest line, 996000 Ohm, fits the bench's 10 kOhm
    WizardDriver driver({{"Start the calibration procedure", "btWizardOk", {}},
                         {"Calibration mode", "btWizardLeft", {}},
                         {"Short circuit", "btWizardOk", {}},
                         {"ADC input calibration", "btWizardOk", {}},
                         {"ADC input calibration", "btWizardOk", "10000"},
                         {"Check measurement is correct", "btWizardOk", {}},
                         {"ADC input calibration", "btWizardOk", "4700"},
                         {"SUCCESS", "btWizardOk", {}}});
    clickModal("RzBitBtn7");
    EXPECT_EQ(driver.seen.size(), 8) << driver.seen.join(" / ").toStdString();
    EXPECT_EQ(driver.seen.last(), "SUCCESS") << driver.seen.join(" / ").toStdString();
    const auto& set = page()->model().tables.TypeCoefficients[4].c;
    EXPECT_NE(set[0], 0);
    EXPECT_EQ(channel(0, [](ChannelState& ch) { return ch.sensor.function; }), 3);
    EXPECT_EQ(channel(0, [](ChannelState& ch) { return ch.sensor.coefficients; }), set);
    EXPECT_FALSE(channel(0, [](ChannelState& ch) { return ch.calibrating; }));
    EXPECT_TRUE(channel(
        0, [](ChannelState& ch) { return ch.terminals == ChannelState::Terminals::Sensor; }));
}

// Enter goes on (Help is no default, whichever button had the focus) and a typo in the
// resistance asks again instead of ending a calibration whose function is already stored.
TEST_F(ThermistorPageTest, EnterGoesOnAndATypoAsksAgain) {
    openPage();
    chooseType(4);
    int helps = 0;
    QObject::connect(context.get(), &ui::AppContext::helpRequested, [&] { ++helps; });
    WizardDriver driver({{"Start the calibration procedure", "Enter on Help", {}},
                         {"Calibration mode", "btWizardLeft", {}},
                         {"Short circuit", "Enter", {}},
                         {"ADC input calibration", "btWizardOk", {}},
                         {"ADC input calibration", "btWizardOk", "10 000"},
                         {"ADC input calibration", "Enter", "10000"},
                         {"Check measurement is correct", "Enter", {}},
                         {"ADC input calibration", "Enter", "4700"},
                         {"SUCCESS", "Enter", {}}});
    clickModal("RzBitBtn7");
    EXPECT_EQ(driver.seen.join(" / "),
              "Start the calibration procedure / Calibration mode / Short circuit / ADC input "
              "calibration / ADC input calibration / ADC input calibration / problem: '10 000' "
              "is not a valid integer value / Check measurement is correct / ADC input "
              "calibration / SUCCESS")
        << driver.seen.join(" / ").toStdString();
    EXPECT_EQ(helps, 0);
    EXPECT_FALSE(channel(0, [](ChannelState& ch) { return ch.calibrating; }));
}

// A controller that vanishes mid-calibration ends the wizard without a word of its own: the
// connection's loss is the one message (seen: the wizard blamed the zero point).
TEST_F(ThermistorPageTest, ALostLineEndsTheWizardWithTheConnectionLossAlone) {
    openPage();
    chooseType(4);
    testing::MessageBoxLog messages;
    WizardDriver driver({{"Start the calibration procedure", "btWizardOk", {}},
                         {"Calibration mode", "btWizardLeft", {}}});
    testing::ModalHand<ui::CalibrationWizardDialog> unplug(
        [&](ui::CalibrationWizardDialog* dialog) {
            if (dialog->busy() || dialog->windowTitle() != "Short circuit") return false;
            plugInController(); // the one in use is gone
            dialog->findChild<QPushButton*>("btWizardOk")->click();
            return true;
        });
    clickModal("RzBitBtn7");
    ASSERT_TRUE(pump([&] { return !messages.texts.isEmpty(); }));
    EXPECT_TRUE(messages.texts.front().startsWith("Connection lost | ")) << messages.Joined();
    EXPECT_EQ(messages.texts.size(), 1) << messages.Joined();
    EXPECT_FALSE(context->connected());
    EXPECT_EQ(text("lbThermistorState"), "not connected");
}

TEST_F(ThermistorPageTest, CancelAtAnyStepLeavesTheInputOnItsSensor) {
    openPage();
    chooseType(4);
    const std::vector<Press> toShort = {{"Start the calibration procedure", "btWizardOk", {}},
                                        {"Calibration mode", "btWizardLeft", {}}};
    struct Case {
        const char* where;
        std::vector<Press> rest;
    } cases[] = {
        {"at the short circuit", {{"Short circuit", "btWizardCancel", {}}}},
        {"at the first resistor",
         {{"Short circuit", "btWizardOk", {}}, {"ADC input calibration", "btWizardCancel", {}}}},
        {"in the resistance input",
         {{"Short circuit", "btWizardOk", {}},
          {"ADC input calibration", "btWizardOk", {}},
          {"ADC input calibration", "btWizardCancel", {}}}},
    };
    for (const Case& c : cases) {
        std::vector<Press> script = toShort;
        script.insert(script.end(), c.rest.begin(), c.rest.end());
        WizardDriver driver(script);
        clickModal("RzBitBtn7");
        EXPECT_EQ(driver.seen.size(), script.size()) << c.where;
        EXPECT_FALSE(channel(0, [](ChannelState& ch) { return ch.calibrating; })) << c.where;
        EXPECT_TRUE(channel(0, [](ChannelState& ch) {
            return ch.terminals == ChannelState::Terminals::Sensor;
        })) << c.where;
    }
}

TEST_F(ThermistorPageTest, ClosingThePortDuringTheWizardLeavesCalibrationFirst) {
    openPage();
    chooseType(4);
    WizardDriver driver({{"Start the calibration procedure", "btWizardOk", {}},
                         {"Calibration mode", "btWizardLeft", {}}});
    testing::ModalHand<ui::CalibrationWizardDialog> closer(
        [&](ui::CalibrationWizardDialog* dialog) {
            if (dialog->busy() || dialog->windowTitle() != "Short circuit") return false;
            EXPECT_TRUE(channel(0, [](ChannelState& ch) { return ch.calibrating; }));
            find<QPushButton>("btCloseCOM")->click();
            return true;
        });
    clickModal("RzBitBtn7");
    EXPECT_FALSE(context->connected());
    EXPECT_FALSE(channel(0, [](ChannelState& ch) { return ch.calibrating; }));
    EXPECT_EQ(find<QLabel>("lbThermistorState")->text(), "not connected");
}

TEST_F(ThermistorPageTest, TableLineChoiceIsSentConfirmedAndTakenIntoTheRangeInBothUnits) {
    openPage();
    chooseType(4);
    ui::ThermistorTableWindow* table = page()->tableWindow();
    ASSERT_NE(table, nullptr);
    for (const bool celsius : {false, true}) {
        if (celsius) find<QAction>("miCelsius")->trigger();
        // Row NN 3: R 622500, I 1, PGA 4 (line code 2), about 220.12 K for this type.
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(20, [&] {
                EXPECT_FALSE(table->findChild<QWidget*>("DBGridEh1")->isEnabled());
                table->findChild<QPushButton*>("btModify")->click();
                table->markRow(2);
                table->findChild<QPushButton*>("btApply")->click();
            });
        });
        clickModal("btSelectThermistorLine");
        EXPECT_EQ(channel(0, [](ChannelState& ch) { return ch.currentCode; }), 0);
        EXPECT_EQ(channel(0, [](ChannelState& ch) { return ch.gainCode; }), 2);
        EXPECT_EQ(text("lbThermistorState"), "Channel #1: the controller measures with line 2.");
        EXPECT_EQ(text("lbCurrentLine"),
                  "Measurement line: up to 622500 Ohm, I 1, PGA 4 (1Dh = 02)");
        EXPECT_NEAR(page()->model().rangeLimits.lower, 220.12, 0.02) << "celsius " << celsius;
        EXPECT_EQ(table->windowTitle(), "Channel 1. Thermistor Table");
    }
}

} // namespace
} // namespace kt
