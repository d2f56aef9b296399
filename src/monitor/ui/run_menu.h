#pragma once
// The "Run ChN" drop-down menu: starts and stops the regulation modes of the channel whose
// button opened it, after asking for a value and checking it against the controller's
// own limits. Nothing is sent when the check fails.

#include <QObject>
#include <QString>

#include <optional>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace kt::ui {

class AppContext;

class MonitorRunMenu : public QObject {
    Q_OBJECT
public:
    MonitorRunMenu(AppContext& context, QWidget* parent);

    QMenu* Menu() const { return menu_; }
    // Readies the menu for channel `channel` (0, 1): reads its T-regulation voltage for the
    // `Voltage1` caption and enables the items by firmware, then shows it below `button`.
    void PopUp(int channel, QWidget* button);
    void Prepare(int channel);
    int Channel() const { return channel_; }

signals:
    // A mode was sent: `caption` is the item's text for the status pane.
    void modeSent(const QString& caption);

private:
    void stopRegulation();
    void startProgram();
    void startTRegulation();
    void changeTRegulationVoltage();
    void startPid();
    void changeSetpointOnly();
    void startConstantVoltage();

    // Asks for a value; nothing when cancelled.
    std::optional<QString> ask(const QString& title, const QString& prompt, const QString& initial);
    void refuse(const std::string& message);
    // The channel's setpoint [K] read now, or the last one known when the read fails.
    float readSetpoint();
    // A setpoint [K] typed in the display unit within the channel's limits (read now).
    std::optional<float> askSetpoint(const QString& title);
    // A voltage [V] within the channel's TEC maximal voltage (read now).
    std::optional<float> askVoltage(const QString& title, std::string (*prompt)(float),
                                    const QString& initial);
    void sendMode(std::uint8_t mode, float value, const QString& caption);

    AppContext& context_;
    QWidget* parent_;
    QMenu* menu_;
    QAction* voltage_;
    QAction* setpointOnly_;
    int channel_ = 0;
    float tRegulationVoltage_ = 0; // [V] read when the menu drops down
};

} // namespace kt::ui
