#pragma once
// The calibration wizard's one dialog: the step it is on and what to connect next, the three
// buttons of the step, the resistance input where the wizard asks for one. The controller
// calls between the steps (writes, settling pauses, ADC reads) run off the window's thread,
// so the window stays live while the controller works; the buttons wait until it is done.

#include "thermistor/calibration_wizard.h"

#include <QDialog>
#include <QFutureWatcher>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kt::ui {

class AppContext;

class CalibrationWizardDialog : public QDialog {
    Q_OBJECT
public:
    CalibrationWizardDialog(AppContext& context, thermistor::ThermistorPageModel& page,
                            thermistor::ThermistorDevice& device, QWidget* parent = nullptr);

    // Starts the wizard; the dialog closes by itself when the wizard ends.
    void Begin();
    bool busy() const { return busy_; }
    const thermistor::CalibrationWizard& wizard() const { return wizard_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs `step` on a worker thread, then shows where the wizard stands.
    void run(std::function<void()> step);
    void showStep();
    void answer(thermistor::WizardAnswer answer);
    // Ends the wizard where it stands once the step in progress is done, and closes.
    void stop();

    AppContext& context_;
    thermistor::CalibrationWizard wizard_;
    QFutureWatcher<void> watcher_;
    bool busy_ = false;
    QLabel* step_;
    QLabel* text_;
    QLineEdit* resistance_;
    QLabel* problem_;
    QProgressBar* progress_;
    QLabel* waiting_;
    QPushButton* left_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace kt::ui
