/*
 * Leads the user through storing a thermistor function in the controller and calibrating the ADC
 * input, as a state machine without any window of its own. Start() prepares the first dialog;
 * after that the caller shows the returned WizardDialog and reports back through Answer() for
 * buttons or Enter() for a typed resistance. step_ says which reply is expected, and calibrating_
 * says whether the input may still be switched away from its sensor. Endings reached through
 * Finish() also restore the input if needed. A failed device step turns into an error message,
 * after which the next answer finishes the run.
 */
#include "thermistor/calibration_wizard.h"

#include "common/number_format.h"
#include "common/typed_number.h"
#include "thermistor/stored_function.h"

#include <cmath>

namespace kt::thermistor {

namespace {

constexpr const char* kCongratulation =
    "<b>Congratulations!</b><br>     The setup procedure a thermistor and ADC input calibration "
    "successfully completed!";
constexpr const char* kResistorCaption = "ADC input calibration";
constexpr const char* kResistorPrompt =
    "Please enter a nominal resistance of the calibration resistor [Ohm]:";
constexpr const char* kWrongMeasurement =
    "Is not the correct measurement in the calibration, try again!";
// Waited in MeasureZero() after each switch of the input, before the next step or reading.
constexpr auto kSettle = std::chrono::milliseconds(100);

} // namespace

CalibrationWizard::CalibrationWizard(ThermistorPageModel& page, ThermistorDevice& device)
    : page_(page), device_(device) {}

// Moves to a step and replaces kind and texts together, which also turns an input box back into a
// dialog and clears an old typing error. Size and buttons are not touched, so a step that changes
// them has to set them itself.
void CalibrationWizard::ShowDialog(Step step, std::string caption, std::string text) {
    step_ = step;
    dialog_.kind = WizardDialog::Kind::Dialog;
    dialog_.caption = std::move(caption);
    dialog_.text = std::move(text);
    dialog_.problem.clear();
}

// A calibration goes on only from a step the controller confirmed: a refused reference or a
// lost gain write would otherwise end in "SUCCESS" with an input calibrated against nothing.
bool CalibrationWizard::Succeeded(bool ok, int step, const std::string& what) {
    if (!ok)
        ShowMessage("Error", "The calibration stopped at step " + std::to_string(step) + " of 5, " +
                                 what + ": " + device_.LastFailure() + ".");
    return ok;
}

// Whatever the message says, the next Answer() finds Step::Message and calls Finish(), so no
// message leads back into the procedure.
void CalibrationWizard::ShowMessage(std::string caption, std::string text) {
    ShowDialog(Step::Message, std::move(caption), std::move(text));
}

// May run again on a wizard that is already done: calibrating_ is false by then and no command
// goes out.
void CalibrationWizard::Finish() {
    LeaveCalibration();
    step_ = Step::Done;
    dialog_.kind = WizardDialog::Kind::Finished;
}

// Mode 3 returns the input to its sensor: a calibration broken off must not leave the
// channel measuring a short or a reference resistor.
void CalibrationWizard::LeaveCalibration() {
    if (!calibrating_) return;
    // Cleared before the command goes out, so mode 3 is sent at most once for each calibration
    // begun.
    calibrating_ = false;
    device_.AdcCalibrationStep(ThermistorInput(page_.channel), 3);
}

void CalibrationWizard::Abort() {
    helpTopic_.reset();
    Finish();
}

std::string CalibrationWizard::stepText() const {
    switch (step_) {
    case Step::NoType:
        return "Choose the type of thermistor.";
    case Step::Confirm:
        return "Step 1 of 5: confirm the function to store in the controller.";
    case Step::CalibrationMode:
        return "Step 2 of 5: use the stored calibration, or calibrate by hand.";
    case Step::ShortCircuit:
        return "Step 3 of 5: short the thermistor terminals, then Ok.";
    case Step::FirstResistor:
    case Step::FirstValue:
        return "Step 4 of 5: connect a resistor of close to " +
               std::to_string(page_.CurrentLine.R) + " ohms (not more) and enter its nominal.";
    case Step::SecondResistor:
    case Step::SecondValue:
        return "Step 5 of 5: connect a smaller resistor and enter its nominal.";
    case Step::Message:
    case Step::Done:
        break;
    }
    // An empty text is returned while a failed calibration still holds the input. Once
    // calibrating_ is false, after success or after leaving, the user is told to put the sensor
    // back.
    return calibrating_ ? "" : "Reconnect the thermistor.";
}

// The coefficients come from the same table entry that WriteFunction() stores, so the user
// confirms what will be written: six for the polynomial, three for Steinhart and Hart. The
// resistance is cut to whole ohms for display.
std::string CalibrationWizard::ConfirmationText() const {
    const SCoefficientSet& set = page_.tables.TypeCoefficients[page_.typeIndex];
    std::string text = std::string("The type of the function T = F(R) - <B>") +
                       (polynomial_ ? "Polynomial." : "Steinhart and Hart equation.") + "</b><br>";
    text +=
        "<br><b>R = " + std::to_string(static_cast<long>(page_.nominal.value)) + " [Ohm]</b><br>";
    text += "<ul>";
    if (polynomial_) {
        for (int i = 0; i < 6; ++i)
            text +=
                "<li>A" + std::to_string(i) + " = " + common::FormatScientific(set.c[i]) + "</li>";
    } else {
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
            text += std::string("<li>") + names[i] + " = " + common::FormatScientific(set.c[i]) +
                    "</li>";
    }
    text += "</ul><br><b>Save selected parameters into controller?</b><br><hr>";
    return text;
}

// Resets what an earlier run left behind, then refits a user-defined function from the page's
// fields before anything is checked or shown. The fit has to come first because FitProblem() and
// the confirmation text depend on its result.
const WizardDialog& CalibrationWizard::Start() {
    helpTopic_.reset();
    stored_.reset();
    dialog_ = WizardDialog{};
    page_.TypeChange();
    if (page_.userDefined()) {
        if (page_.userFunction == ThermistorPageModel::kUserSteinhartHart) {
            SThermistorModel& model = page_.tables.ThermistorModels[kUserDefinedModel];
            // The first three fields are T1 to T3 and the next three R1 to R3. They are copied
            // before the refresh so that it works on the points as entered now.
            model.T1 = page_.pointFields[0];
            model.T2 = page_.pointFields[1];
            model.T3 = page_.pointFields[2];
            model.R1 = page_.pointFields[3];
            model.R2 = page_.pointFields[4];
            model.R3 = page_.pointFields[5];
            model.Nominal = static_cast<std::int32_t>(page_.nominal.value);
            page_.RefreshSteinhartHart();
        } else {
            page_.RefreshUserPolynomial();
        }
    }
    // Fixed here for the whole run, so that the kind of function confirmed is also the kind
    // written.
    polynomial_ = page_.usesPolynomial();
    // With no type chosen the fit is not reported, and the more useful request to choose a type
    // follows below. Both warnings use Step::NoType, where any answer ends the wizard and the left
    // button also asks for help.
    if (const std::string problem = page_.FitProblem();
        page_.typeIndex != kNoType && !problem.empty()) {
        ShowDialog(Step::NoType, "Warning!",
                   "<b><FONT color=\"#FF0000\">" + problem + "</FONT></b><hr>");
        return dialog_;
    }
    if (page_.typeIndex == kNoType) {
        ShowDialog(Step::NoType, "Warning!",
                   "<b><FONT color=\"#FF0000\">Choose the type of thermistor!!!</b></font><hr>");
        dialog_.width = 224;
        dialog_.height = 60;
        return dialog_;
    }
    ShowDialog(Step::Confirm, "Start the calibration procedure", ConfirmationText());
    dialog_.width = 360;
    dialog_.height = polynomial_ ? 220 : 184;
    return dialog_;
}

bool CalibrationWizard::WriteFunction() {
    // The outcome is kept in stored_ even on failure.
    stored_ = StoreFunction(device_, page_.channel,
                            polynomial_ ? kPolynomialFunction : kSteinhartHartFunction,
                            page_.tables.TypeCoefficients[page_.typeIndex]);
    const WriteOutcome& outcome = *stored_;
    // Calibrating an input whose function did not arrive would only hide the fault.
    if (!outcome.ok) ShowMessage("Error", outcome.message);
    return outcome.ok;
}

void CalibrationWizard::StartManual() {
    const int channel = page_.channel, input = ThermistorInput(channel);
    // The || chain stops at the first refusal, so the gain is not written when the current was not
    // accepted, and the message names the step that failed.
    if (!Succeeded(
            device_.WriteCurrentCode(channel, static_cast<std::uint8_t>(page_.CurrentLine.CMD33)),
            2, "setting the measurement current") ||
        !Succeeded(device_.WriteGainCode(input, static_cast<std::uint8_t>(page_.CurrentLine.CMD19)),
                   2, "setting the amplifier gain"))
        return;
    // Set before the step goes out: a step whose answer was lost may still have switched
    // the input, and leaving calibration is harmless when it did not.
    calibrating_ = true;
    if (!Succeeded(device_.AdcCalibrationStep(input, 1), 2, "switching the input to calibration"))
        return;
    ShowShortCircuit();
}

void CalibrationWizard::ShowShortCircuit() {
    ShowDialog(Step::ShortCircuit, "Short circuit",
               "Provide the short circuit in the place of the Thermistor connection "
               "<b>(RT=0)</b>. <br>After that, click button <b>\"Ok\"</b>.");
    dialog_.height = 100;
}

// Calibrates the zero with mode 4, returns to measuring with mode 3 and only then reads the input
// to verify the result. The pauses let the input settle after each switch; without them the check
// could read a value still in motion.
void CalibrationWizard::MeasureZero() {
    const int input = ThermistorInput(page_.channel);
    if (!Succeeded(device_.AdcCalibrationStep(input, 4), 3, "calibrating the zero point")) return;
    device_.Pause(kSettle);
    if (!Succeeded(device_.AdcCalibrationStep(input, 3), 3,
                   "returning the input to measuring after the zero"))
        return;
    device_.Pause(kSettle);
    AdcReading reading;
    if (!Succeeded(device_.ReadAdc(input, reading), 3, "reading the zero point")) return;
    // A code equal to the limit still passes. A higher one suggests that the terminals were not
    // shorted, and the run ends with an error message.
    if (reading.code > kZeroCodeLimit) {
        ShowMessage("Error", "Is not the correct measurement in the calibration zero, try again!");
        return;
    }
    ShowDialog(Step::FirstResistor, kResistorCaption,
               "Please connect instead of the Thermistor the resistor of close to <b>" +
                   std::to_string(page_.CurrentLine.R) + "</b> ohms <b>(not more)</b>");
}

// Gives three results: nothing when the reading failed, false when it is out of tolerance or over
// range, true when it fits. measuredOhm is set in the last two cases, so Enter() can show the
// value that was refused.
std::optional<bool> CalibrationWizard::MeasureResistor(long nominalOhm, double& measuredOhm) {
    AdcReading reading;
    if (!device_.ReadAdc(ThermistorInput(page_.channel), reading)) return std::nullopt;
    measuredOhm = reading.value;
    // The reading is compared in whole ohms.
    const double difference = std::fabs(std::trunc(double(reading.value)) - double(nominalOhm));
    // The tolerance is a thousandth of the line's R, not of the resistor entered. With R = 10000
    // it is 10 ohms: for a nominal of 9900, a reading of 9910.8 is cut to 9910 and passes, and
    // 9911.0 fails.
    return reading.code != kOverrangeCode && difference <= page_.CurrentLine.R / 1000.0;
}

// Takes one button press for the current step. Help is a one-time request: helpTopic_ is cleared
// on entry, so it is set only if this very answer asked for it.
const WizardDialog& CalibrationWizard::Answer(WizardAnswer answer) {
    helpTopic_.reset();
    switch (step_) {
    case Step::NoType:
        if (answer == WizardAnswer::Left) helpTopic_ = kHelpTopic;
        Finish();
        break;
    case Step::Confirm:
        if (answer == WizardAnswer::Left) {
            helpTopic_ = kHelpTopic; // and the same dialog again
            break;
        }
        if (answer != WizardAnswer::Ok) {
            Finish();
            break;
        }
        // On failure WriteFunction() has already put up its error message, so leaving the switch
        // is enough.
        if (!WriteFunction()) break;
        // Stored calibration data for this channel offers a choice; without it the manual way is
        // the only one.
        if (page_.CurrentLine.Valid[page_.channel]) {
            ShowDialog(Step::CalibrationMode, "Calibration mode",
                       "Found the parameters for <b>automatic</b> adjustment of the "
                       "thermistor.<br>Do you want to use them, or will carry out manual "
                       "calibration? <br>(in which case you should have a gauge resistance).");
            dialog_.height = 100;
            dialog_.centreCaption = "Automatic";
            dialog_.leftCaption = "Manual";
            dialog_.leftVisible = true;
        } else {
            StartManual();
        }
        break;
    case Step::CalibrationMode:
        // ShowDialog() leaves the buttons alone, so the captions set for this question would
        // otherwise stay on the dialogs that follow.
        dialog_.centreCaption = "Ok";
        dialog_.leftCaption = "Yes";
        dialog_.leftVisible = false;
        // The centre button, captioned "Automatic" here, arrives as Ok and "Manual" as Left. The
        // automatic way writes a range code and never switches the input to calibration.
        if (answer == WizardAnswer::Ok) {
            if (Succeeded(device_.WriteRangeCode(page_.channel, page_.CurrentLine.CMD1D), 2,
                          "selecting the calibrated measurement line"))
                ShowMessage("SUCCESS", kCongratulation);
        } else if (answer == WizardAnswer::Left) {
            StartManual();
        } else {
            Finish();
        }
        break;
    case Step::ShortCircuit:
        if (answer == WizardAnswer::Ok)
            MeasureZero();
        else
            Finish();
        break;
    case Step::FirstResistor:
    case Step::SecondResistor:
        if (answer != WizardAnswer::Ok) {
            Finish();
            break;
        }
        // The same dialog object becomes an input box; its reply is expected through Enter(), and
        // ShowDialog() later restores the kind.
        step_ = step_ == Step::FirstResistor ? Step::FirstValue : Step::SecondValue;
        dialog_.kind = WizardDialog::Kind::InputBox;
        dialog_.caption = kResistorCaption;
        dialog_.text = kResistorPrompt;
        break;
    // An Answer() while a value is awaited means the input box was dismissed, which breaks off the
    // calibration.
    case Step::FirstValue:
    case Step::SecondValue:
    case Step::Message:
    case Step::Done:
        Finish();
        break;
    }
    return dialog_;
}

// Handles the resistance typed for step 4 or 5. In any other step the text is ignored and the
// present dialog returned unchanged.
const WizardDialog& CalibrationWizard::Enter(const std::string& text) {
    helpTopic_.reset();
    if (step_ != Step::FirstValue && step_ != Step::SecondValue) return dialog_;
    const bool first = step_ == Step::FirstValue;
    const auto nominalOhm = common::ParseTypedInteger(text);
    if (!nominalOhm) {
        // A slip of the keyboard must not throw away the calibration begun: ask again.
        dialog_.problem = "'" + text + "' is not a valid integer value";
        return dialog_;
    }
    const int step = first ? 4 : 5;
    // Only the first resistor is stored in the controller, and before it is measured. The second
    // is just compared with its reading, as a check on the calibration made with the first.
    if (first && !Succeeded(device_.WriteCalibrationResistor(ThermistorInput(page_.channel),
                                                             static_cast<float>(*nominalOhm)),
                            step, "storing the calibration resistor"))
        return dialog_;
    double measured = 0;
    const auto within = MeasureResistor(static_cast<long>(*nominalOhm), measured);
    // An empty result is a failed read and gets the device's own error; a value of false means the
    // read worked but the resistance did not match, which is reported below with the measured
    // number.
    if (!Succeeded(within.has_value(), step, "reading the resistor")) return dialog_;
    if (!*within) {
        const std::string value =
            first ? "Measurement value: <b>" + common::FormatFixed(measured, 6) + "</b> ohms"
                  : "Measurement value: " + common::FormatGeneral(measured) + " ohms";
        ShowMessage("Error", std::string(kWrongMeasurement) + "<br>" + value);
        return dialog_;
    }
    if (first)
        ShowDialog(Step::SecondResistor, "Check measurement is correct",
                   "Connect instead of the Thermistor the <b>another</b> resistor of "
                   "<b>smaller</b> resistance.");
    else {
        // Nothing left to undo: the zero step's mode 3 put the input back to measuring, and
        // the user now reconnects the sensor.
        calibrating_ = false;
        ShowMessage("SUCCESS", kCongratulation);
    }
    return dialog_;
}

} // namespace kt::thermistor
