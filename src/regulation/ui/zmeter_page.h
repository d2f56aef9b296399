#pragma once
// The page "Z-meter": measurements of a TEC module's figure of merit Z, resistance R and
// time constant tau per channel. The controller answers nothing while it measures; a worker
// waits for it (at most about 300 s, or until "Stop waiting"), the elapsed seconds count up,
// and then the result is read and compared with the channel's stored reference.

#include "app/ui/main_page.h"
#include "regulation/controller_wait.h"
#include "regulation/zmeter.h"

#include <QTimer>

#include <array>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kt::ui {

class ZMeterPage : public MainPage {
    Q_OBJECT
public:
    ZMeterPage(AppContext& context, MainWindowServices& window);
    ~ZMeterPage() override;
    void Activate() override;
    QString HelpTopic() const override { return "zmeter"; }

    // A start button of channel `channel` (0, 1), "Start Rmetr" with kind 1, "Start Zmetr" 0.
    void btStartR_0Click(int channel, std::uint8_t kind);
    void btGetResultZClick();
    void btStorageZClick();
    void btGetRefZ_0Click(int channel);
    // Abandons the wait at once; the controller finishes its measurement on its own.
    void StopWaiting();
    bool Measuring() const { return wait_ != nullptr; }

private:
    void TimerWaitZTimer();
    void finishWait();
    // Ends a wait whose line went away, without reading a result.
    void abandonWait();
    // Asks before a stored reference of the result's channel is replaced; false when it
    // was not confirmed or could not be read.
    bool mayReplaceReference(const regulation::ZReading& result);
    void connectionChanged(bool connected);
    void enableChannels();
    bool mayTalk();

    MainWindowServices& window_;
    std::array<QGroupBox*, 2> groups_{};
    std::array<QLabel*, 2> references_{};
    std::array<QPushButton*, 2> getReference_{};
    std::array<QPushButton*, 2> startR_{};
    std::array<QPushButton*, 2> startZ_{};
    QProgressBar* progress_;
    QLabel* result_;
    QLabel* comparison_;
    QLabel* state_;
    QPushButton* getResult_;
    QPushButton* storage_;
    QPushButton* stopWaiting_;
    QTimer timerWaitZ_;
    std::unique_ptr<regulation::ControllerWait> wait_;
    std::optional<regulation::ZReading> lastResult_; // the last result read; Storage stores it
};

} // namespace kt::ui
