#pragma once
// The dialog "Voltage Limit": the TEC maximal voltage of each channel, and per channel the
// automatic tuning of the output DAC against a resistive load. The tuning runs on a worker
// for its seconds of waits; the dialog shows its step log and progress and can cancel it at
// any wait, leaving the DAC coefficients as they were. A lost connection ends the dialog
// without a message of its own.

#include "settings/channel_pair.h"

#include <QDialog>

#include <array>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace kt::settings {
class DacTuningRun;
}

namespace kt::ui {

class AppContext;
class NumberField;

class LimitDialog : public QDialog {
    Q_OBJECT
public:
    LimitDialog(AppContext& context, QWidget* parent);
    ~LimitDialog() override;

    // Reads both channels' maximal voltages and shows the dialog, modal to its window.
    void Open();
    bool Tuning() const { return run_ != nullptr; }

    void btApplyClick();
    void btn1Click(int ch);
    void btCancelTuningClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    // Reads both channels into the fields; a field not read is shown so, with the reason.
    settings::ChannelPairOutcome showRead();
    // Writes the channels that hold a value, channel 1 first, channel 2 only when channel 1 was
    // taken, and shows what the controller then holds; true when every channel was written and
    // holds what was typed.
    bool writeVoltages();
    void appendStep(int step, const QString& line);
    void finishTuning();
    void showState();
    void stopTuning(); // cancels a run and waits for its end

    AppContext& context_;
    std::array<NumberField*, 2> voltage_{};
    std::array<QPushButton*, 2> tune_{};
    QPushButton* btApply_ = nullptr;
    QPushButton* btClose_ = nullptr;
    QPushButton* btCancelTuning_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QLabel* lbHint_ = nullptr;
    QLabel* result_ = nullptr;
    QWidget* values_ = nullptr;
    std::unique_ptr<settings::DacTuningRun> run_;
};

} // namespace kt::ui
