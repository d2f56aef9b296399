#pragma once
// The page "PID": a bench for tuning a channel's PID regulation. Coefficients and setpoint,
// START / STOP of PID runs plotted live (each run its own curve, with its overshoot,
// settling time and steady-state error in the legend), the controller's own AUTO-PID with
// a wait that can be abandoned, and the ADC channel mask.

#include "app/ui/main_page.h"
#include "regulation/controller_wait.h"
#include "regulation/pid_bench.h"

#include <QTimer>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLCDNumber;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kt::ui {

class NumberField;
class PidChartView;

class PidPage : public MainPage {
    Q_OBJECT
public:
    PidPage(AppContext& context, MainWindowServices& window);
    ~PidPage() override;
    void Activate() override;
    QString HelpTopic() const override { return "pid"; }

    void btStartPidClick();
    void btStopPidClick();
    void RzBitBtn13Click();     // AUTO-PID
    void JvSpeedButton1Click(); // the three coefficients
    void JvSpeedButton4Click(); // the setpoint
    void btClearClick();
    void btZoomClick();
    void ChartSaveClick();
    void TabPIDHide();
    const std::vector<regulation::PidRun>& Runs() const { return bench_.Runs(); }
    // The path of "PID.tee".
    QString ChartSettingsPath() const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildControls();
    QWidget* buildChart();
    void chnPid1Click();
    void TimerPIDTimer();
    void CheckGroupADCChange(int index);
    void readAdcMask();
    void connectionChanged(bool connected);
    void unitChanged(double previous, double offset);
    void autoPidTick();
    void finishAutoPid(regulation::WaitOutcome outcome);
    void stopWaiting();
    void refreshSeriesList();
    void exportRun();
    void copyChart();
    void showCoefficients(const regulation::PidCoefficients& k);
    // The three coefficients when each field holds a value; else none, and the page says why.
    std::optional<regulation::PidCoefficients> typedCoefficients();
    void showRefusal(const QString& what, const std::string& reason);
    void setRunning(bool running);
    bool mayTalk();

    MainWindowServices& window_;
    regulation::PidBench bench_;
    QString chartSettingsPath_; // "PID.tee" in the settings folder
    QRadioButton* chnPid1_;
    QRadioButton* chnPid2_;
    NumberField* spinKP_;
    NumberField* spinKI_;
    NumberField* spinKD_;
    NumberField* spinSetPointPID_;
    QLabel* setpointLabel_;
    NumberField* spinTelTime_;
    QPushButton* btStartPid_;
    QPushButton* btStopPid_;
    QPushButton* btAutoPid_;
    QWidget* deviceControls_;
    QCheckBox* adc_[7];
    bool adcFilling_ = false;
    std::uint8_t adcMask_ = 0;
    QLCDNumber* led_;
    QLabel* state_;
    QWidget* waitBox_;
    QLabel* waitText_;
    QProgressBar* waitProgress_;
    PidChartView* chart_;
    QListWidget* seriesList_;
    QTimer timerPid_;
    QTimer waitTimer_;
    std::unique_ptr<regulation::ControllerWait> autoPid_;
};

} // namespace kt::ui
