#pragma once
// The page "Port Params": the line settings and time-outs of the selected port. The DCB
// box shows every field; the time-outs can be changed on an open port.

#include "app/ui/main_page.h"
#include "connection/connection_model.h"

#include <QMap>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace kt::ui {

class PortParamsPage : public MainPage {
    Q_OBJECT
public:
    PortParamsPage(AppContext& context, MainWindowServices& window);

    bool ShowsPortPane() const override { return true; }
    QString HelpTopic() const override { return "port-params"; }
    // Fills the fields from the working records, or empties them.
    void ShowLineSettings(bool shown);
    void btComToApplyClick();

private:
    QComboBox* flagBox(const QString& name, const QStringList& items);
    QLineEdit* numberField(const QString& name);
    void advancedToggled(bool on);

    MainWindowServices& window_;
    QCheckBox* advanced_ = nullptr;
    QGroupBox* dcbBox_ = nullptr;
    QGroupBox* timeoutsBox_ = nullptr;
    QMap<QString, QComboBox*> combos_;
    QMap<QString, QLineEdit*> fields_;
    bool rowBusy_ = false;
};

} // namespace kt::ui
