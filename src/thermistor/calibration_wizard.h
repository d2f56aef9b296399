#pragma once
// The calibration wizard of the thermistor page as a state machine: it writes the chosen
// function to the controller and calibrates the channel's resistance input, automatically
// from stored parameters or by hand with a short circuit and two reference resistors. The
// caller shows `dialog()` and feeds the user's answer back; the wizard makes the
// controller calls between the dialogs.

#include "thermistor/stored_function.h"
#include "thermistor/thermistor_device.h"
#include "thermistor/thermistor_page_model.h"

#include <optional>
#include <string>

namespace kt::thermistor {

// The wizard's one dialog with its three buttons, or the input box for a resistance.
struct WizardDialog {
    enum class Kind { Dialog, InputBox, Finished };
    Kind kind = Kind::Finished;
    std::string caption;
    std::string text;    // HTML; the input box's prompt
    std::string problem; // why the input box asks again: what was typed was no whole number
    int width = 360, height = 100;
    std::string leftCaption = "Help"; // result "yes"
    bool leftVisible = true;
    std::string centreCaption = "Ok"; // result "ok", the default
    std::string rightCaption = "Cancel";
};

enum class WizardAnswer { Ok, Left, Cancel };

class CalibrationWizard {
public:
    static constexpr int kHelpTopic = 1018;
    static constexpr std::uint32_t kZeroCodeLimit = 1677;
    static constexpr std::uint32_t kOverrangeCode = 16777215; // all 24 bits set

    CalibrationWizard(ThermistorPageModel& page, ThermistorDevice& device);

    // Runs the type change and shows the first dialog.
    const WizardDialog& Start();
    // A button of the dialog (closing it otherwise counts as Cancel); at the input box any
    // answer but Enter leaves the wizard.
    const WizardDialog& Answer(WizardAnswer answer);
    // The input box's text; Cancel gives the empty default text. Text that is no whole number
    // asks again, with `dialog().problem` saying why.
    const WizardDialog& Enter(const std::string& text);

    // Ends the wizard where it stands (the window closed). An input left in calibration
    // mode is returned to its sensor.
    void Abort();

    const WizardDialog& dialog() const { return dialog_; }
    bool finished() const { return dialog_.kind == WizardDialog::Kind::Finished; }
    // Set when the last answer asked for help: the help topic to open.
    std::optional<int> helpTopic() const { return helpTopic_; }
    // Whether the channel's input is in calibration mode (from step 1 until the wizard ends).
    bool calibrating() const { return calibrating_; }
    // What storing the function came to, once the wizard got that far.
    const std::optional<WriteOutcome>& functionStored() const { return stored_; }
    // What the wizard asks the user to do next, or does now, in one line for a status line.
    std::string stepText() const;

private:
    enum class Step {
        NoType,
        Confirm,
        CalibrationMode,
        ShortCircuit,
        FirstResistor,
        FirstValue,
        SecondResistor,
        SecondValue,
        Message,
        Done
    };

    void ShowDialog(Step step, std::string caption, std::string text);
    void ShowMessage(std::string caption, std::string text);
    // False after ending the calibration on a call the controller refused or never answered,
    // naming the step and `what` was being done.
    bool Succeeded(bool ok, int step, const std::string& what);
    void Finish();
    bool WriteFunction();
    void LeaveCalibration();
    void StartManual();
    void ShowShortCircuit();
    void MeasureZero();
    // False on a reading outside the tolerance; none when no reading came.
    std::optional<bool> MeasureResistor(long nominalOhm, double& measuredOhm);
    std::string ConfirmationText() const;

    ThermistorPageModel& page_;
    ThermistorDevice& device_;
    WizardDialog dialog_;
    Step step_ = Step::Done;
    bool polynomial_ = false;
    bool calibrating_ = false;
    std::optional<WriteOutcome> stored_;
    std::optional<int> helpTopic_;
};

} // namespace kt::thermistor
