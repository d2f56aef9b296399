// The calibration wizard's paths: what it asks, what it sends, and where it stops.

#include "fake_thermistor_device.h"
#include "thermistor/calibration_wizard.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kt::thermistor {
namespace {

using testing::FakeThermistorDevice;

class WizardTest : public ::testing::Test {
protected:
    // RX62-418 from 295 K: about 9000 Ohm, so line 7 (R 11896, code 9) is picked.
    void SetUp() override {
        page.rangeLimits = {295, 403};
        page.typeIndex = 4;
    }
    // Marks only code 9 as calibrated or not, since that is the line picked for this fixture's
    // range. The wizard offers its automatic mode only when this flag is set.
    void SetValid(bool valid) {
        TableValidity flags{};
        flags[9] = valid;
        device.validity = flags;
    }
    // Compares whole recorded strings, so the arguments must match as well. A changed number makes
    // the count 0 and can let an "is never sent" check pass for the wrong reason.
    long count(const std::string& call) const {
        return std::count(device.calls.begin(), device.calls.end(), call);
    }
    // Runs the manual path up to the first resistor's input box.
    void ReachFirstResistor() {
        SetValid(false);
        wizard.Start();
        wizard.Answer(WizardAnswer::Ok);
        // An answer carries out its step before it returns, so the reading has to be queued first.
        // A code of 1000 lies within the accepted zero range and lets the wizard go on.
        device.readings.push_back({1000, 0, 0});
        wizard.Answer(WizardAnswer::Ok);
        ASSERT_EQ(wizard.dialog().caption, "ADC input calibration");
        // The line's resistance is shown to the user as the guide for choosing the first resistor.
        ASSERT_NE(wizard.dialog().text.find("<b>11896</b>"), std::string::npos);
        wizard.Answer(WizardAnswer::Ok);
        ASSERT_EQ(wizard.dialog().kind, WizardDialog::Kind::InputBox);
    }

    // The order of these members matters: the page takes the device's address and the wizard
    // refers to both, so the device must be built first and destroyed last.
    FakeThermistorDevice device;
    ThermistorPageModel page{&device};
    CalibrationWizard wizard{page, device};
};

TEST_F(WizardTest, WithoutATypeOnlyWarns) {
    page.typeIndex = kNoType;
    const WizardDialog& d = wizard.Start();
    EXPECT_EQ(d.caption, "Warning!");
    EXPECT_EQ(d.width, 224);
    EXPECT_EQ(d.height, 60);
    // In this warning the left button opens the help and also ends the wizard, unlike in the
    // confirmation dialog, which stays after its help.
    wizard.Answer(WizardAnswer::Left);
    EXPECT_EQ(wizard.helpTopic(), CalibrationWizard::kHelpTopic);
    EXPECT_TRUE(wizard.finished());
    EXPECT_EQ(count("WriteThermistorFunction 0 3"), 0);
}

TEST_F(WizardTest, ConfirmationListsTheFunctionAndHelpShowsItAgain) {
    const WizardDialog& d = wizard.Start();
    EXPECT_EQ(d.caption, "Start the calibration procedure");
    EXPECT_EQ(d.height, 184);
    EXPECT_NE(d.text.find("Steinhart and Hart equation."), std::string::npos);
    EXPECT_NE(d.text.find("<b>R = 10000 [Ohm]</b>"), std::string::npos);
    // The coefficients are shown in exponent form with six decimals. The text is compared, so a
    // change of format fails here just as a wrong calculation does.
    EXPECT_NE(d.text.find("<li>A = 8.905286e-04</li>"), std::string::npos) << d.text;
    wizard.Answer(WizardAnswer::Left);
    EXPECT_EQ(wizard.helpTopic(), CalibrationWizard::kHelpTopic);
    EXPECT_EQ(wizard.dialog().caption, "Start the calibration procedure");
    wizard.Answer(WizardAnswer::Cancel);
    EXPECT_TRUE(wizard.finished());
    // Nothing is sent before the confirmation, so cancelling leaves the controller exactly as it
    // was.
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(WizardTest, WithoutStoredCalibrationGoesStraightToTheShortCircuit) {
    SetValid(false);
    wizard.Start();
    wizard.Answer(WizardAnswer::Ok);
    EXPECT_EQ(wizard.dialog().caption, "Short circuit");
    // The order is part of the contract: the function code first, then all six coefficients
    // written, then all six read back, and only then current, gain and calibration mode. A misread
    // function thus stops the run before the input leaves its sensor.
    const std::vector<std::string> expected = {"WriteThermistorFunction 0 3",
                                               "WriteThermistorCoefficient 0 0",
                                               "WriteThermistorCoefficient 0 1",
                                               "WriteThermistorCoefficient 0 2",
                                               "WriteThermistorCoefficient 0 3",
                                               "WriteThermistorCoefficient 0 4",
                                               "WriteThermistorCoefficient 0 5",
                                               "ReadThermistorCoefficient 0 0",
                                               "ReadThermistorCoefficient 0 1",
                                               "ReadThermistorCoefficient 0 2",
                                               "ReadThermistorCoefficient 0 3",
                                               "ReadThermistorCoefficient 0 4",
                                               "ReadThermistorCoefficient 0 5",
                                               "WriteCurrentCode 0 1",
                                               "WriteGainCode 5 1",
                                               "AdcCalibrationStep 5 1"};
    EXPECT_EQ(device.calls, expected);
}

TEST_F(WizardTest, AutomaticUsesTheStoredCalibration) {
    SetValid(true);
    wizard.Start();
    wizard.Answer(WizardAnswer::Ok);
    const WizardDialog& mode = wizard.dialog();
    EXPECT_EQ(mode.caption, "Calibration mode");
    EXPECT_EQ(mode.centreCaption, "Automatic");
    EXPECT_EQ(mode.leftCaption, "Manual");
    wizard.Answer(WizardAnswer::Ok);
    // The automatic way ends with selecting the calibrated line. Had a calibration step followed,
    // it would be the last call instead.
    EXPECT_EQ(device.calls.back(), "WriteRangeCode 0 9");
    EXPECT_EQ(wizard.dialog().caption, "SUCCESS");
    EXPECT_EQ(wizard.dialog().centreCaption, "Ok");
    EXPECT_FALSE(wizard.dialog().leftVisible);
}

TEST_F(WizardTest, ManualFromTheModeDialog) {
    SetValid(true);
    wizard.Start();
    wizard.Answer(WizardAnswer::Ok);
    // The left button means Manual here and joins the same path that a missing calibration takes
    // directly.
    wizard.Answer(WizardAnswer::Left);
    EXPECT_EQ(wizard.dialog().caption, "Short circuit");
    EXPECT_EQ(device.calls.back(), "AdcCalibrationStep 5 1");
}

TEST_F(WizardTest, ZeroIsAcceptedUpToCode1677) {
    struct Case {
        std::optional<std::uint32_t> code; // none: the reading fails
        // One ten-thousandth of 16777215 is 1677.7, which agrees with 1677 being accepted and 1678
        // refused.
        bool accepted;
    } cases[] = {{0, true}, {1677, true}, {1678, false}, {16777215, false}, {std::nullopt, false}};
    for (const Case& c : cases) {
        // Each case gets its own device, page and wizard, so no calls or unused readings carry
        // over from the case before.
        FakeThermistorDevice dev;
        TableValidity flags{};
        dev.validity = flags;
        ThermistorPageModel p{&dev};
        p.rangeLimits = {295, 403};
        p.typeIndex = 4;
        CalibrationWizard w{p, dev};
        w.Start();
        w.Answer(WizardAnswer::Ok);
        // With nothing queued the read itself fails, which is how the last case gets its missing
        // reading.
        if (c.code) dev.readings.push_back({*c.code, 0, 0});
        w.Answer(WizardAnswer::Ok);
        // The zero is calibrated in mode 4, but the reading is taken after the switch to mode 3,
        // with a pause after each switch. Nothing follows the reading yet, even when it is bad:
        // the input is released only when the dialog is answered.
        const std::vector<std::string> tail(dev.calls.end() - 5, dev.calls.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"AdcCalibrationStep 5 4", "Pause 100 0",
                                                  "AdcCalibrationStep 5 3", "Pause 100 0",
                                                  "ReadAdc 5 0"}));
        if (c.accepted)
            EXPECT_EQ(w.dialog().caption, "ADC input calibration");
        else if (c.code)
            EXPECT_EQ(w.dialog().text,
                      "Is not the correct measurement in the calibration zero, try again!");
        else // a reading that never came is no bad zero
            EXPECT_EQ(w.dialog().text, "The calibration stopped at step 3 of 5, reading the zero "
                                       "point: Error in parameters or command format.");
    }
}

TEST_F(WizardTest, FirstResistorWithinATenthOfAPerMilleOfTheLine) {
    struct Case {
        std::uint32_t code;
        float measured;
        bool passes;
    } cases[] = {
        {5000000, 10011.9f, true},   // |difference| 11 whole ohms <= 11.896
        {5000000, 10012.0f, false},  // 12 > 11.896
        {16777215, 10000.0f, false}, // over range always fails
    };
    for (const Case& c : cases) {
        // The device is replaced in place, so page and wizard keep their references to it. The
        // same wizard is started again from whatever dialog the case before left open, so Start
        // must reset all progress.
        device = FakeThermistorDevice{};
        ReachFirstResistor();
        device.readings.push_back({c.code, c.measured, 0});
        wizard.Enter("10000");
        // The first resistor is stored before its check reading, so this call is expected in the
        // failing cases too.
        EXPECT_NE(
            std::find(device.calls.begin(), device.calls.end(), "WriteCalibrationResistor 5 10000"),
            device.calls.end());
        if (c.passes) {
            EXPECT_EQ(wizard.dialog().caption, "Check measurement is correct") << c.measured;
        } else {
            EXPECT_NE(wizard.dialog().text.find(
                          "Is not the correct measurement in the calibration, try again!"),
                      std::string::npos);
            // The refusal also shows the measured value, so the user can judge how far off the
            // resistor was.
            EXPECT_NE(wizard.dialog().text.find("Measurement value: <b>"), std::string::npos);
        }
    }
}

TEST_F(WizardTest, SecondResistorCompletesWithoutAnotherCalibration) {
    ReachFirstResistor();
    device.readings.push_back({5000000, 10003, 0});
    // Spaces around the number are dropped before it is read.
    wizard.Enter(" 10000 ");
    wizard.Answer(WizardAnswer::Ok);
    ASSERT_EQ(wizard.dialog().kind, WizardDialog::Kind::InputBox);
    // 4701.5 differs from 4700 by 1.5, which counts as 1 and is within 11.896.
    device.readings.push_back({3000000, 4701.5f, 0});
    wizard.Enter("4700");
    EXPECT_EQ(wizard.dialog().caption, "SUCCESS");
    // The second resistor only checks the calibration made with the first. Storing it would
    // replace the very calibration under test.
    EXPECT_EQ(count("WriteCalibrationResistor 5 4700"), 0);
    wizard.Answer(WizardAnswer::Ok);
    EXPECT_TRUE(wizard.finished());
}

TEST_F(WizardTest, ANonIntegerResistanceAsksAgain) {
    ReachFirstResistor();
    // Remembered so that the check after the loop can show that a typing error sends nothing to
    // the controller.
    const std::size_t sent = device.calls.size();
    // A suffix, a decimal comma and an empty entry are all refused. The box stays open with the
    // text quoted in its problem, and the calibration keeps running.
    for (const char* typo : {"10k", "10000,5", ""}) {
        wizard.Enter(typo);
        EXPECT_EQ(wizard.dialog().kind, WizardDialog::Kind::InputBox) << typo;
        EXPECT_EQ(wizard.dialog().problem,
                  std::string("'") + typo + "' is not a valid integer value");
        EXPECT_TRUE(wizard.calibrating());
    }
    EXPECT_EQ(device.calls.size(), sent);
    device.readings.push_back({5000000, 10003, 0});
    wizard.Enter("10000");
    EXPECT_EQ(wizard.dialog().caption, "Check measurement is correct");
    // A valid entry also clears the message left by the last typing error.
    EXPECT_TRUE(wizard.dialog().problem.empty());
}

// Every controller call of the calibration is checked: one that was refused or never
// answered ends the run with its step and the controller's reason, never with "SUCCESS",
// and the input goes back to its sensor.
TEST_F(WizardTest, ARefusedStepEndsTheCalibrationNamingIt) {
    struct Case {
        const char* call;
        bool automatic;
        const char* step;
    } cases[] = {
        {"WriteRangeCode 0 9", true, "step 2 of 5, selecting the calibrated measurement line"},
        {"WriteCurrentCode 0 1", false, "step 2 of 5, setting the measurement current"},
        {"WriteGainCode 5 1", false, "step 2 of 5, setting the amplifier gain"},
        {"AdcCalibrationStep 5 1", false, "step 2 of 5, switching the input to calibration"},
        {"AdcCalibrationStep 5 4", false, "step 3 of 5, calibrating the zero point"},
        {"WriteCalibrationResistor 5 10000", false,
         "step 4 of 5, storing the calibration "
         "resistor"},
        {"ReadAdc 5 0", false, "step 3 of 5, reading the zero point"},
    };
    for (const Case& c : cases) {
        device = FakeThermistorDevice{};
        // Only this exact call is refused and the others succeed, so the step named in the dialog
        // has to come from the call that failed.
        device.refused = {c.call};
        SetValid(c.automatic);
        CalibrationWizard w{page, device};
        w.Start();
        w.Answer(WizardAnswer::Ok);
        if (c.automatic) {
            // In the automatic cases the second Ok picks Automatic in the mode dialog.
            w.Answer(WizardAnswer::Ok);
        } else if (w.dialog().caption == "Short circuit") {
            // Steps refused earlier have already ended in the error dialog, so the captions decide
            // how far each case is driven. Answering further without these checks would close the
            // dialog that is examined below.
            device.readings.push_back({100, 0, 0});
            w.Answer(WizardAnswer::Ok);
            if (w.dialog().caption == "ADC input calibration") {
                w.Answer(WizardAnswer::Ok);
                device.readings.push_back({5000000, 10000, 0});
                w.Enter("10000");
            }
        }
        EXPECT_EQ(w.dialog().caption, "Error") << c.call;
        EXPECT_EQ(w.dialog().text, std::string("The calibration stopped at ") + c.step +
                                       ": Error in parameters or command format.")
            << c.call;
        // The run is over only once the error has been acknowledged; this answer also takes the
        // input out of calibration mode.
        w.Answer(WizardAnswer::Ok);
        EXPECT_TRUE(w.finished()) << c.call;
        EXPECT_FALSE(w.calibrating()) << c.call;
    }
}

TEST_F(WizardTest, AnUnansweredCheckReadingIsNoSuccess) {
    ReachFirstResistor();
    device.readings.push_back({5000000, 10003, 0});
    wizard.Enter("10000");
    wizard.Answer(WizardAnswer::Ok);
    wizard.Enter("4700"); // no reading left: the read fails
    // The first resistor passed, yet the missing second reading must not count as a measurement of
    // 0 or as a pass. Step 5 in the text tells it from a failure at the first resistor.
    EXPECT_EQ(wizard.dialog().caption, "Error");
    EXPECT_EQ(wizard.dialog().text, "The calibration stopped at step 5 of 5, reading the "
                                    "resistor: Error in parameters or command format.");
}

TEST_F(WizardTest, AnyAnswerAtTheInputBoxLeavesTheWizard) {
    ReachFirstResistor();
    // The input box takes its number through Enter alone. Even Ok given as an answer carries no
    // value, so the wizard leaves and returns the input with mode 3.
    wizard.Answer(WizardAnswer::Ok);
    EXPECT_TRUE(wizard.finished());
    EXPECT_EQ(device.calls.back(), "AdcCalibrationStep 5 3");
}

TEST_F(WizardTest, CancelInTheManualStepsEndsSilently) {
    SetValid(false);
    wizard.Start();
    wizard.Answer(WizardAnswer::Ok);
    wizard.Answer(WizardAnswer::Cancel);
    EXPECT_TRUE(wizard.finished());
    // Cancel comes at the short circuit dialog, before the zero step, so no reading may have been
    // taken.
    EXPECT_EQ(count("ReadAdc 5 0"), 0);
}

// Every way out after step 1 returns the input to its sensor with mode 3, once; the way
// through does not need it.
TEST_F(WizardTest, EveryEndAfterCalibrationStartedLeavesCalibrationMode) {
    enum class End { CancelShort, ZeroRefused, CancelFirstBox, ResistorRefused, Abort, Success };
    for (End end : {End::CancelShort, End::ZeroRefused, End::CancelFirstBox, End::ResistorRefused,
                    End::Abort, End::Success}) {
        device = FakeThermistorDevice{};
        SetValid(false);
        CalibrationWizard w{page, device};
        w.Start();
        w.Answer(WizardAnswer::Ok);
        ASSERT_TRUE(w.calibrating());
        if (end == End::CancelShort) {
            w.Answer(WizardAnswer::Cancel);
        } else if (end == End::ZeroRefused) {
            // A code of 5000 is above the limit of 1677. The first Ok takes the reading and the
            // second closes the refusal.
            device.readings.push_back({5000, 0, 0});
            w.Answer(WizardAnswer::Ok);
            w.Answer(WizardAnswer::Ok);
        } else {
            device.readings.push_back({100, 0, 0});
            w.Answer(WizardAnswer::Ok);
            if (end == End::CancelFirstBox) {
                // This cancels the dialog that announces the first resistor, one step before the
                // input box itself opens.
                w.Answer(WizardAnswer::Cancel);
            } else if (end == End::Abort) {
                w.Answer(WizardAnswer::Ok);
                // Abort ends the wizard from outside while the input box is open; no dialog is
                // left to answer.
                w.Abort();
            } else {
                w.Answer(WizardAnswer::Ok);
                const bool pass = end == End::Success;
                // 12000 is 2000 ohms away from the entered value, far beyond the 11.896 allowed,
                // while 10000 matches exactly.
                device.readings.push_back({5000000, pass ? 10000.0f : 12000.0f, 0});
                w.Enter("10000");
                if (pass) {
                    w.Answer(WizardAnswer::Ok);
                    device.readings.push_back({3000000, 4700, 0});
                    w.Enter("4700");
                    EXPECT_EQ(w.dialog().caption, "SUCCESS");
                }
                // Closes the success dialog or the refusal, whichever the reading led to.
                w.Answer(WizardAnswer::Ok);
            }
        }
        EXPECT_TRUE(w.finished()) << int(end);
        EXPECT_FALSE(w.calibrating()) << int(end);
        const auto leaves = std::count(device.calls.begin(), device.calls.end(),
                                       std::string("AdcCalibrationStep 5 3"));
        // The zero step sends one mode 3 of its own.
        const long zeroStep = end == End::CancelShort ? 0 : 1;
        // Cancelling at the short circuit gives 0 + 1 = 1 call, a refused zero gives 1 + 1 = 2,
        // and success gives 1 + 0 = 1. A second release on any way out would break the count.
        EXPECT_EQ(leaves, zeroStep + (end == End::Success ? 0 : 1)) << int(end);
        if (end != End::Success) {
            EXPECT_EQ(device.calls.back(), "AdcCalibrationStep 5 3");
        }
    }
}

TEST_F(WizardTest, ARefusedOrMisreadFunctionStopsBeforeTheCalibration) {
    SetValid(false);
    // This refuses every write, so the very first one, the function code, already fails.
    device.refuseWrites = true;
    wizard.Start();
    wizard.Answer(WizardAnswer::Ok);
    EXPECT_EQ(wizard.dialog().caption, "Error");
    // The message counts channels from 1, while the calls to the controller count them from 0.
    EXPECT_EQ(wizard.dialog().text, "Channel #1: the controller refused the function code 3 "
                                    "(Error in parameters or command format).");
    EXPECT_EQ(count("WriteCurrentCode 0 1"), 0);
    // Calibration mode was never entered, so there is no input to give back to its sensor.
    EXPECT_FALSE(wizard.calibrating());
}

TEST_F(WizardTest, UnusablePointsAreRefusedBeforeAnythingIsWritten) {
    page.typeIndex = kUserDefinedType;
    page.userFunction = ThermistorPageModel::kUserSteinhartHart;
    // Two points with the same resistance cannot determine the coefficients. The check has to come
    // before the first write, so that the controller keeps its old function.
    page.tables.ThermistorModels[kUserDefinedModel].R2 = 92476.9; // R1 = R2
    wizard.Start();
    EXPECT_EQ(wizard.dialog().caption, "Warning!");
    EXPECT_NE(wizard.dialog().text.find("share a temperature or a resistance"), std::string::npos);
    wizard.Answer(WizardAnswer::Ok);
    EXPECT_TRUE(wizard.finished());
    EXPECT_EQ(count("WriteThermistorFunction 0 3"), 0);
}

} // namespace
} // namespace kt::thermistor
