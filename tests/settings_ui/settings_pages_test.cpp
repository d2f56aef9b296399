// The device settings pages and the voltage limits dialog on the virtual controller: values
// shown on opening, Apply writing what the controller then holds, refusals named with their
// channel and reason, the Celsius cases, the state without a connection, and the DAC tuning
// run from the dialog, completed and cancelled.

#include "common/ui/number_field.h"
#include "message_box_log.h"
#include "protocol/dac_tuning.h"
#include "regulation/ui/program_page.h"
#include "settings/temperature_limits.h"
#include "settings/ui/limit_dialog.h"
#include "typing.h"
#include "ui_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include <mutex>

namespace kt {
namespace {

// Offset added to a kelvin value to show it in °C: 230 K becomes -43.15 °C. Subtracting it leads
// back, so 45.5 °C is 318.65 K, the unit in which the controller's temperatures are checked here.
constexpr double kCelsius = -273.15;

// Drives the window through object names, as a user would by typing and clicking, then compares
// what it shows with the state inside the simulated controller. Channel indexes are zero-based
// here, while the messages count from one: channel(0) is "Channel #1".
class SettingsPagesTest : public testing::UiFixture {
protected:
    // A test that ends with values typed but not written: the program's question on closing
    // is answered by dropping them.
    void TearDown() override {
        // Has to be constructed before the base class closes the window and to live until that
        // returns, since the question comes up in between.
        testing::MessageBoxLog boxes(QMessageBox::Discard);
        UiFixture::TearDown();
    }
    // A failed ASSERT leaves just this helper, not the test that called it, so the test body then
    // runs on without its page and reports follow-up failures.
    void connectAndOpen(const char* action) {
        openVirtualController();
        ASSERT_TRUE(pump([&] { return context->connected(); }));
        find<QAction>(action)->trigger();
    }
    // Called by name through the meta-object, so no cast to the button's class is needed. On the
    // thread that owns the button this is a direct call, and the tests rely on it: they check
    // results right after the click without pumping events.
    void click(const char* name) { QMetaObject::invokeMethod(find<QObject>(name), "click"); }
    ui::NumberField* field(const char* name) { return find<ui::NumberField>(name); }
    // An empty field is reported with the field's own reason, and the test goes on. The -1e9
    // returned then is far from the values compared here, so the comparison fails too and an empty
    // optional is not dereferenced.
    double value(const char* name) {
        const std::optional<double> held = field(name)->Value();
        EXPECT_TRUE(held) << name << " holds no value: " << field(name)->Problem().toStdString();
        return held.value_or(-1e9);
    }
    // QString::number keeps six significant digits and drops trailing zeros: -50.00 is typed as
    // "-50" and 303.15 as it stands, but 1234.567 would be typed as 1234.57.
    void set(const char* name, double v) { testing::TypeInto(field(name), QString::number(v)); }
    QString text(const char* name) { return find<QLabel>(name)->text(); }
    // As pump, for the seconds of the DAC tuning's waits.
    template <typename Condition> bool pumpLong(Condition condition) {
        // Events are processed inside the polled condition, so queued reports from the tuning
        // reach the window before each check. The wait gives up after 30 seconds.
        return testing::WaitUntil(
            [&] {
                QApplication::processEvents();
                return condition();
            },
            std::chrono::seconds(30));
    }
    // Runs the change with the firmware's state lock held, because the controller can be serving
    // requests meanwhile. The change should work on the state it is given and not call channel(),
    // which takes the same lock.
    template <typename Change> void onController(Change change) {
        std::lock_guard lock(simulator->firmware().stateLock());
        change(simulator->firmware().device());
    }
    // Returns a copy made under the lock. It does not follow later writes, so call it again after
    // each Apply.
    sim::ChannelState channel(int ch) {
        std::lock_guard lock(simulator->firmware().stateLock());
        return simulator->firmware().device().channels[ch];
    }
};

TEST_F(SettingsPagesTest, LimitsInCelsiusAreWrittenInKelvinAndConfirmed) {
    // Set before connecting, so finding 200 in numEditTime1 below proves that the page read it
    // from the controller.
    onController([](sim::DeviceState& d) { d.channels[1].limitTime = 200; });
    connectAndOpen("actTemperatureLimit");
    EXPECT_EQ(find<QStackedWidget>("PageControl")->currentWidget(),
              find<QWidget>("TabTemperatureLimit"));
    EXPECT_DOUBLE_EQ(value("numEditMinT0"), 230.0);
    EXPECT_DOUBLE_EQ(value("numEditMaxT1"), 370.0);
    EXPECT_EQ(value("numEditTime1"), 200);
    EXPECT_TRUE(text("HTMLStaticText3").contains("below 223 K"));

    context->setTemperatureOffset(kCelsius); // the shown page is read again in °C
    // 230 - 273.15 = -43.15. The tolerance leaves room for rounding in the conversion.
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
        // -50 °C went out as -50 + 273.15 = 223.15 K, and 90 °C as 363.15 K.
        EXPECT_FLOAT_EQ(channel(ch).limitMin, 223.15f);
        EXPECT_FLOAT_EQ(channel(ch).limitMax, 363.15f);
        EXPECT_EQ(channel(ch).limitTime, 10);
    }

    set("numEditMinT1", 95); // above the maximum: the controller refuses channel 2
    // 95 °C is 368.15 K, above the 363.15 K maximum written before. The page passes it on, so this
    // exercises the controller's refusal and not a check in the field.
    click("btTemperatureApply");
    EXPECT_EQ(text("HTMLabel20").toStdString(),
              "Channel #2: writing failed: the controller refused it (Error in parameters or "
              "command format)");
    // A refused write leaves the minimum from the first Apply in place.
    EXPECT_FLOAT_EQ(channel(1).limitMin, 223.15f);
}

TEST_F(SettingsPagesTest, WithoutAConnectionTheLastValuesStayGreyedAndApplyIsOff) {
    connectAndOpen("actTemperatureLimit");
    set("numEditMaxT0", 355);
    {
        // Closing the connection with 355 still unwritten raises the question. The log answers it,
        // and its scope ends before the wait for the disconnect.
        testing::MessageBoxLog boxes(QMessageBox::Discard);
        click("btCloseCOM");
        EXPECT_EQ(boxes.Joined(), "Unwritten changes | Values changed on \"Writing Limiting "
                                  "Temperatures\" have not been written to the controller.\n"
                                  "Leave them unwritten?");
    }
    ASSERT_TRUE(pump([&] { return !context->connected(); }));
    EXPECT_FALSE(find<QWidget>("numEditMaxT0")->isEnabled());
    // Discard means the edit is not sent; the typed number itself stays readable in the disabled
    // field.
    EXPECT_DOUBLE_EQ(value("numEditMaxT0"), 355);
    EXPECT_FALSE(find<QPushButton>("btTemperatureApply")->isEnabled());
    // The search starts at this page, so a label of the same name on another page cannot be taken
    // for it.
    auto* state = find<QWidget>("TabTemperatureLimit")->findChild<QLabel*>("lbNotConnected");
    ASSERT_NE(state, nullptr);
    // isHidden asks about the label itself, while isVisible would also depend on its parents being
    // shown.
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
    // d2 = 5 and 0.50 K for channel 1 were not typed. They are the values already held, so Apply
    // sends a channel's untouched fields along with the edited ones.
    EXPECT_EQ(text("lbCriterionResult").toStdString(),
              "Channel #1: the controller now holds d1 = 12, d2 = 5, deviation 0.50 K.<br>"
              "Channel #2: the controller now holds d1 = 10, d2 = 5, deviation 0.25 K.");
    EXPECT_EQ(channel(0).inRangeOn, 12);
    EXPECT_EQ(channel(1).inRangeOn, 10);
    EXPECT_EQ(channel(1).inRangeOff, 5);
    EXPECT_FLOAT_EQ(channel(1).inRangeBand, 0.25f);

    set("spinD2_0", 1); // below 2
    click("btCriterionOfSignalApply");
    // Compares just the beginning, which covers channel 1's refusal; channel 2 is checked through
    // the controller's state below.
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
    // Start mode 0 is Idle, which takes no parameters, so the four parameter groups are disabled.
    for (const char* group : {"grpProgramm0", "grpTReg0", "grpPID0", "grpVoltage0"})
        EXPECT_FALSE(find<QGroupBox>(group)->isEnabled()) << group;
    EXPECT_EQ(find<QComboBox>("cbUnits")->currentIndex(), 0);

    // The mode is chosen before the values are typed, because the choice is what enables the group
    // holding them.
    mode0->setCurrentIndex(1);
    EXPECT_TRUE(find<QGroupBox>("grpProgramm0")->isEnabled());
    set("spinProg0", 3);
    set("spinDelay0", 20);
    mode1->setCurrentIndex(3);
    set("spinPID1", 303.15);
    find<QComboBox>("cbUnits")->setCurrentIndex(1);
    find<QComboBox>("cbScreen")->setCurrentIndex(2);
    click("btAutoStartApply");
    EXPECT_EQ(text("lbAutoStartResult").toStdString(),
              "Channel #1 now starts: Run program 3 after 20 s.<br>"
              "Channel #2 now starts: PID at 303.15 K.");
    EXPECT_EQ(channel(0).autoStartMode, 1);
    EXPECT_FLOAT_EQ(channel(0).autoStartValue, 3.0f);
    EXPECT_EQ(channel(0).autoStartDelay, 20);
    EXPECT_EQ(channel(1).autoStartMode, 3);
    EXPECT_FLOAT_EQ(channel(1).autoStartValue, 303.15f); // typed in kelvin, sent as typed
    EXPECT_EQ(channel(1).autoStartDelay, 0);
    EXPECT_EQ(simulator->firmware().options().unit, 1);
    EXPECT_EQ(simulator->firmware().options().lcdScreen, 2);
    // Writing unit 1 to the controller also moves the whole program to °C; the test itself does
    // not touch the offset.
    EXPECT_EQ(context->temperatureOffset(), kCelsius);
    EXPECT_EQ(find<QLabel>("FieldKelvin")->text(), "T - [°C]");
    // Read again in the new unit.
    EXPECT_NEAR(value("spinPID1"), 30.0, 1e-3);
    EXPECT_EQ(find<QGroupBox>("grpPID1")->findChild<QLabel*>()->text(), "T[°C]:");

    set("spinPID1", 45.5);
    click("btAutoStartApply");
    // After the switch typed values count as °C: 45.5 + 273.15 = 318.65 K.
    EXPECT_FLOAT_EQ(channel(1).autoStartValue, float(45.5 - kCelsius));

    // "Show prog" opens the program manager on the channel's start program.
    click("btShowProg0");
    auto* programs = find<ui::ProgramPage>("TabProgram");
    // The programs are loaded in the background, so the test waits until the page is idle and slot
    // 3, the number typed into spinProg0, has arrived.
    ASSERT_TRUE(pump([&] { return !programs->Busy() && programs->editor().Slot(3).loaded; }));
    EXPECT_EQ(find<QTabWidget>("PageProgram")->currentIndex(), 3);
    EXPECT_EQ(find<QStackedWidget>("PageControl")->currentWidget(), programs);
}

TEST_F(SettingsPagesTest, AnAutoStartValueBeyondTheLimitsIsRefusedAndNothingIsSent) {
    // Lowered before connecting, so the page reads 4 V as the limit and gives the field a range of
    // -4 to 4.
    onController([](sim::DeviceState& d) { d.channels[0].vMax = 4.0f; });
    connectAndOpen("actBootMode");
    find<QComboBox>("cbStartMode0")->setCurrentIndex(4);
    set("spinVoltage0", 4.5); // the field follows the channel's voltage limit
    click("btAutoStartApply");
    // First line of defence: the field's own range stops 4.5 before anything goes out, for channel
    // 2 as well.
    EXPECT_EQ(text("lbAutoStartResult").toStdString(),
              "Nothing was sent:<br>Channel #1 voltage: 4.5 is outside -4 … 4");
    EXPECT_EQ(channel(0).autoStartMode, 0);
    // Widening the range lets 4.5 through the field, so the page's separate comparison with the
    // channel's ±4 V limit has to catch it, this time with a message box.
    field("spinVoltage0")->SetRange(-400, 400); // as a field whose limits could not be read
    set("spinVoltage0", 4.5);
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
    set("spinVoltage0", 3.5);
    // 3.5 passes the widened field and the 4 V limit the page still knows, but not the 3 V now in
    // the controller, so the refusal comes from there.
    click("btAutoStartApply");
    // Channel 2 is still written after channel 1 failed, unlike in the voltage limits dialog,
    // which stops at the first failure.
    EXPECT_EQ(text("lbAutoStartResult").toStdString(),
              "Channel #1: writing failed: the controller refused it (Error in parameters or "
              "command format)<br>Channel #2 now starts: Idle.");
    EXPECT_EQ(channel(0).autoStartMode, 0);
}

// What a typed text writes, on a field of each kind: a temperature in °C, a deviation in K, a
// voltage, a PID coefficient. A text that is no number writes nothing and leaves the field
// without a value; a written value is shown as the controller holds it, no longer as an edit.
TEST_F(SettingsPagesTest, TypedTextsWriteWhatTheUserMeantOnEveryKindOfField) {
    // One field of one page, with the same number spelled with a comma and with a point, and the
    // value expected in the controller's unit. held returns a reference into the device state, so
    // it serves for reading and for resetting, and may be used just while the state lock is held.
    struct Case {
        const char* action;
        const char* field;
        const char* apply;
        const char* comma;
        const char* point;
        float expected;
        float& (*held)(sim::DeviceState&);
    };
    // The temperature row is typed in °C and expected in kelvin: 90.5 + 273.15 = 363.65. The other
    // rows are expected as typed. The lambdas capture nothing, which lets them convert to the
    // plain function pointer in Case.
    const Case cases[] = {
        {"actTemperatureLimit", "numEditMaxT0", "btTemperatureApply", "90,5", "90.5", 363.65f,
         [](sim::DeviceState& d) -> float& { return d.channels[0].limitMax; }},
        {"actCriterionOfSignal", "spinDev0", "btCriterionOfSignalApply", "0,75", "0.75", 0.75f,
         [](sim::DeviceState& d) -> float& { return d.channels[0].inRangeBand; }},
        {"actReadDACMaxValues", "numEditVoltage0", "btApply", "1,2", "1.2", 1.2f,
         [](sim::DeviceState& d) -> float& { return d.channels[0].vMax; }},
        {"actPID", "spinKP", "JvSpeedButton1", "0,5", "0.5", 0.5f,
         [](sim::DeviceState& d) -> float& { return d.channels[0].kp; }},
    };
    openVirtualController();
    ASSERT_TRUE(pump([&] { return context->connected(); }));
    context->setTemperatureOffset(kCelsius); // after the connection took the controller's unit
    testing::MessageBoxLog boxes(QMessageBox::Discard); // leaving a page with a refused text
    for (const Case& c : cases) {
        // Copied inside a lambda called on the spot, so the lock is released before the loop below
        // takes it again.
        const float before = [&] {
            std::lock_guard lock(simulator->firmware().stateLock());
            return c.held(simulator->firmware().device());
        }();
        // "1.000,5" mixes a point and a comma and has to be refused rather than read as 1000.5 or
        // 1.0005. The empty text is refused as well.
        for (const char* typed : {c.comma, c.point, "1.000,5", "abc", ""}) {
            // These compare pointers, not characters. That works because the list holds copies of
            // the very pointers in c; a literal with the same text written in its place need not
            // match.
            const bool number = typed == c.comma || typed == c.point;
            // Without this reset the value written for the comma spelling would still be there,
            // and the point spelling would pass even if it wrote nothing.
            onController([&](sim::DeviceState& d) { c.held(d) = before; });
            find<QAction>(c.action)->trigger();
            testing::TypeInto(field(c.field), typed);
            EXPECT_EQ(field(c.field)->Value().has_value(), number) << c.field << " " << typed;
            // The dialog's button, not another window's of the same name.
            QMetaObject::invokeMethod(field(c.field)->window()->findChild<QObject*>(c.apply),
                                      "click");
            float now = 0;
            onController([&](sim::DeviceState& d) { now = c.held(d); });
            EXPECT_NEAR(now, number ? c.expected : before, 1e-4) << c.field << " " << typed;
            EXPECT_EQ(field(c.field)->FieldState(),
                      number ? ui::NumberField::State::Controller : ui::NumberField::State::Refused)
                << c.field << " " << typed;
        }
    }
}

TEST_F(SettingsPagesTest, AChannelWhoseReadFailedShowsNoValueAndIsNotSent) {
    onController([](sim::DeviceState& d) { d.channels[1].limitTime = 200; });
    // A controller that answers channel 2's limits with a refusal, as one busy elsewhere.
    simulator->firmware().AddCommand(0x3D, [](sim::SimFirmware& f, protocol::ByteReader& in) {
        const std::uint8_t index = in.get8();
        // Index 1 is the second channel; the other one gets its normal answer, so a single page
        // holds a read and an unread channel side by side.
        if (index == 1) return sim::BadRequest();
        std::lock_guard lock(f.stateLock());
        const sim::ChannelState& ch = f.device().channels[index];
        // The reply has to keep this order, index, minimum, maximum, time, since the reader takes
        // the bytes in sequence.
        return sim::Reply{}
            .put8(index)
            .putFloat(ch.limitMin)
            .putFloat(ch.limitMax)
            .put8(ch.limitTime);
    });
    connectAndOpen("actTemperatureLimit");
    for (const char* name : {"numEditMinT1", "numEditMaxT1", "numEditTime1"}) {
        EXPECT_EQ(field(name)->FieldState(), ui::NumberField::State::NotRead) << name;
        EXPECT_EQ(field(name)->findChild<QLineEdit*>()->text(), "") << name;
        EXPECT_TRUE(field(name)->toolTip().contains("Channel #2: reading failed")) << name;
    }
    set("numEditMaxT1", 350); // one value typed does not make the channel's record
    set("numEditMaxT0", 360);
    // Channel 1 is complete and is written. Channel 2 has a typed maximum but no minimum or time,
    // and sending it would mean inventing those, so it is skipped.
    click("btTemperatureApply");
    EXPECT_FLOAT_EQ(channel(0).limitMax, 360.0f);
    EXPECT_FLOAT_EQ(channel(1).limitMax, 370.0f);
    EXPECT_EQ(channel(1).limitTime, 200);
    // The reason names the first value that is lacking, Min T, although Max T was typed.
    EXPECT_TRUE(text("HTMLabel20").contains("Channel #2: not sent: Channel #2 Min T: not read"))
        << text("HTMLabel20").toStdString();
    EXPECT_FALSE(text("HTMLabel20").contains("successfully"));

    // Nothing readable at all: Apply says so and sends nothing.
    set("numEditMaxT0", 355);
    // Registering 0x3D again replaces the handler above, so now both channels are refused.
    simulator->firmware().AddCommand(
        0x3D, [](sim::SimFirmware&, protocol::ByteReader&) { return sim::BadRequest(); });
    {
        // Leaving the page with 355 unwritten raises the question; Discard lets the page change
        // and come back, which makes it read the limits again.
        testing::MessageBoxLog boxes(QMessageBox::Discard);
        find<QAction>("actCriterionOfSignal")->trigger();
        find<QAction>("actTemperatureLimit")->trigger();
    }
    click("btTemperatureApply");
    EXPECT_TRUE(text("HTMLabel20").startsWith("Nothing was sent"))
        << text("HTMLabel20").toStdString();
    // Still the 360 from the first Apply: the 355 was dropped and nothing was sent after it.
    EXPECT_FLOAT_EQ(channel(0).limitMax, 360.0f);
}

TEST_F(SettingsPagesTest, ALimitBeyondTheFieldsRangeIsShownAsHeldAndNotClampedByApply) {
    // A controller may hold a limit that the field would not accept as input. 1178.15 K is such a
    // value, as OutsideRange confirms below.
    onController([](sim::DeviceState& d) { d.channels[0].limitMax = 1178.15f; });
    connectAndOpen("actTemperatureLimit");
    EXPECT_EQ(field("numEditMaxT0")->findChild<QLineEdit*>()->text(), "1178.15 K");
    EXPECT_TRUE(field("numEditMaxT0")->OutsideRange());
    set("numEditMinT0", 220);
    // The maximum goes out together with the edited minimum, so a field that had clamped it to its
    // own range would change a limit nobody touched.
    click("btTemperatureApply");
    EXPECT_EQ(text("HTMLabel20"), settings::kLimitsSaved);
    EXPECT_FLOAT_EQ(channel(0).limitMin, 220.0f);
    EXPECT_FLOAT_EQ(channel(0).limitMax, 1178.15f);
}

TEST_F(SettingsPagesTest, EnterAppliesAndLeavingWithUnwrittenEditsAsks) {
    connectAndOpen("actCriterionOfSignal");
    set("spinD1_1", 9);
    EXPECT_TRUE(field("spinD1_1")->Edited());
    {
        // Cancel keeps the user on the page with the edit intact, which the Enter below then
        // writes.
        testing::MessageBoxLog boxes(QMessageBox::Cancel);
        find<QAction>("actTemperatureLimit")->trigger();
        EXPECT_EQ(boxes.texts.size(), 1);
    }
    EXPECT_EQ(find<QStackedWidget>("PageControl")->currentWidget(), find<QWidget>("TabSignal"));
    testing::PressEnter(field("spinD1_1"));
    EXPECT_EQ(channel(1).inRangeOn, 9);
    EXPECT_FALSE(field("spinD1_1")->Edited());
    // Stays in place until the end of the test, so a question raised by the next page change would
    // be recorded and fail the final check.
    testing::MessageBoxLog none;
    find<QAction>("actTemperatureLimit")->trigger();
    EXPECT_EQ(find<QStackedWidget>("PageControl")->currentWidget(),
              find<QWidget>("TabTemperatureLimit"));
    EXPECT_EQ(none.Joined(), "");
}

TEST_F(SettingsPagesTest, GeneralOptionsAreOffBeforeFirmware340AndApplyStillWritesTheChannels) {
    // One version on each side of the threshold of 340, which itself counts as supported.
    for (const std::uint16_t firmware : {334, 340}) {
        // A window made with the default controller may already exist; it has to go before one
        // with another firmware is created.
        closeWindow();
        createWindow({.firmware = firmware});
        connectAndOpen("actBootMode");
        const bool general = firmware >= 340;
        EXPECT_EQ(find<QGroupBox>("grpGeneralOptions")->isEnabled(), general) << firmware;
        EXPECT_EQ(find<QLabel>("lbGeneralOptionsNote")->isHidden(), general) << firmware;
        find<QComboBox>("cbStartMode0")->setCurrentIndex(4);
        set("spinVoltage0", 1.5);
        click("btAutoStartApply");
        const std::string result = text("lbAutoStartResult").toStdString();
        EXPECT_EQ(result, "Channel #1 now starts: Constant voltage at 1.50 V.<br>"
                          "Channel #2 now starts: Idle.")
            << firmware;
        EXPECT_EQ(channel(0).autoStartMode, 4) << firmware;
        EXPECT_FLOAT_EQ(channel(0).autoStartValue, 1.5f) << firmware;
    }
}

// Adds access to the voltage limits dialog. Lookups start at the dialog, because button names such
// as btApply can occur in other windows too.
class VoltageLimitTest : public SettingsPagesTest {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The result can
    // therefore be null, and callers check it before use.
    ui::LimitDialog* openDialog() {
        openVirtualController();
        EXPECT_TRUE(pump([&] { return context->connected(); }));
        find<QAction>("actReadDACMaxValues")->trigger();
        auto* dialog = window->findChild<ui::LimitDialog*>("TfrmLimit");
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }
    // Unlike value(), this reports nothing itself for an empty field; the -1e9 makes the caller's
    // comparison fail.
    double dialogValue(ui::LimitDialog* dialog, const char* name) {
        return dialog->findChild<ui::NumberField*>(name)->Value().value_or(-1e9);
    }
    void clickIn(ui::LimitDialog* dialog, const char* name) {
        QMetaObject::invokeMethod(dialog->findChild<QPushButton*>(name), "click");
    }
};

TEST_F(VoltageLimitTest, OpeningShowsTheMaximalVoltagesAndApplyWritesBothInOrder) {
    onController([](sim::DeviceState& d) { d.channels[1].vMax = 7.5f; });
    ui::LimitDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_DOUBLE_EQ(dialogValue(dialog, "numEditVoltage0"), 6.0);
    EXPECT_DOUBLE_EQ(dialogValue(dialog, "numEditVoltage1"), 7.5);
    auto* apply = dialog->findChild<QPushButton*>("btApply");
    EXPECT_FALSE(apply->isEnabled());

    testing::TypeInto(find<QWidget>("numEditVoltage0"), "30"); // beyond the stage
    testing::TypeInto(find<QWidget>("numEditVoltage1"), "5");
    EXPECT_TRUE(apply->isEnabled());
    clickIn(dialog, "btApply");
    // A failed Apply keeps the dialog open and the button enabled, so the user can correct the
    // value and try again.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_TRUE(
        dialog->findChild<QLabel*>("lbResult")->text().startsWith("Channel #1: writing failed"));
    EXPECT_FLOAT_EQ(channel(1).vMax, 7.5f); // channel 2 is not tried after channel 1 failed

    testing::TypeInto(find<QWidget>("numEditVoltage0"), "6,5");
    // Channel 2's 5 was typed before the first attempt and not sent then. It is still pending, so
    // this Apply writes both: 6.5 V and 5 V.
    clickIn(dialog, "btApply");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FLOAT_EQ(channel(0).vMax, 6.5f);
    EXPECT_FLOAT_EQ(channel(1).vMax, 5.0f);
}

TEST_F(VoltageLimitTest, TuningCompletesWithProgressAndCongratulation) {
    closeWindow();
    // The tuning runs against a simulated controller with a 10 ohm load, so the default window is
    // replaced before the dialog opens.
    createWindow({.firmware = 340, .loadOhms = 10});
    ui::LimitDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // btn2 tunes the second channel, index 1. The old coefficient is kept to show that the run
    // really changed it.
    const float before = channel(1).dacB;
    testing::MessageBoxLog boxes;
    clickIn(dialog, "btn2");
    // The device is marked as busy with a named operation as soon as the click returns, and the
    // name is cleared again at the end.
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
    ui::LimitDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    const float before = channel(0).dacB;
    testing::MessageBoxLog boxes;
    clickIn(dialog, "btn1");
    auto* log = dialog->findChild<QPlainTextEdit*>("memTuningLog");
    // Cancel once the new slope is in the controller, in the wait before the check.
    ASSERT_TRUE(
        pumpLong([&] { return log->toPlainText().contains("Stored the new coefficients"); }));
    // Proves that the controller already held a changed coefficient at the moment of cancelling,
    // so the equality below shows a restoration and not merely that nothing had happened.
    EXPECT_NE(channel(0).dacB, before);
    clickIn(dialog, "btCancelTuning");
    ASSERT_TRUE(pump([&] { return !dialog->Tuning(); }));
    EXPECT_EQ(boxes.Joined(), "");
    // Compared exactly, without float tolerance: the old value has to come back unchanged.
    EXPECT_EQ(channel(0).dacB, before);
    // Cancelling also has to leave the output stage switched off, not at a voltage from the middle
    // of the procedure.
    EXPECT_FALSE(channel(0).stage.on);
    EXPECT_EQ(dialog->findChild<QLabel*>("lbResult")->text(),
              "Tuning cancelled: the DAC coefficients are as they were.");
    EXPECT_TRUE(dialog->findChild<QPushButton*>("btClose")->isEnabled());
}

TEST_F(VoltageLimitTest, ALostConnectionEndsTheTuningAndTheDialogWithoutAMessageOfItsOwn) {
    closeWindow();
    createWindow({.firmware = 340, .loadOhms = 10});
    ui::LimitDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    testing::MessageBoxLog boxes;
    clickIn(dialog, "btn1");
    ASSERT_TRUE(dialog->Tuning());
    // The signal is emitted directly, without cutting the line. The checks follow with no pumping,
    // so the dialog has to end the run inside its handler.
    emit context->connectionLost("Connection lost");
    EXPECT_FALSE(dialog->Tuning());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(context->device().LongOperation(), "");
    // The worker has ended; its last queued report finds no run and shows nothing either.
    QApplication::processEvents();
    EXPECT_EQ(boxes.Joined(), "");
}

TEST_F(VoltageLimitTest, ATuningCutShortByALostLineSaysWhatTheControllerHolds) {
    closeWindow();
    createWindow({.firmware = 340, .loadOhms = 10});
    ui::LimitDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    testing::MessageBoxLog boxes;
    clickIn(dialog, "btn1");
    ASSERT_TRUE(dialog->Tuning());
    plugInController({.firmware = 340}); // the one being tuned is gone
    // Two messages are awaited, in this order: first the dialog's account of what became of the
    // coefficients, then the program's general notice of the lost connection.
    ASSERT_TRUE(pump([&] { return boxes.texts.size() >= 2; })) << boxes.Joined();
    // Lost at once, the line took the tuning before its new slope: that is what is said.
    EXPECT_TRUE(boxes.texts[0].startsWith("Voltage Limit | connection lost before a new slope"))
        << boxes.Joined();
    EXPECT_TRUE(boxes.texts[1].startsWith("Connection lost | ")) << boxes.Joined();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(context->connected());
}

} // namespace
} // namespace kt
