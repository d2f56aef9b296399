#pragma once
// The page "Start of regulation after restarting": what each channel does when the
// controller is switched on, and the controller's boot screen and temperature unit. Writing
// the unit switches the program's own unit too.

#include "settings/auto_start.h"
#include "settings/ui/settings_page.h"

#include <array>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QSpinBox;

namespace kt::ui {

class BootPage : public SettingsPage {
    Q_OBJECT
public:
    BootPage(AppContext& context, MainWindowServices& window);
    QString HelpTopic() const override { return "auto-start"; }

    void cbStartModeChange(int ch);

protected:
    void ReadController() override;
    void ShowUnit() override;
    void Apply() override;

private:
    struct Channel {
        QComboBox* mode = nullptr;
        QGroupBox* program = nullptr;
        QSpinBox* programNumber = nullptr;
        QSpinBox* delay = nullptr;
        QGroupBox* tRegulation = nullptr;
        QDoubleSpinBox* tRegulationValue = nullptr;
        QLabel* tRegulationLabel = nullptr;
        QGroupBox* pid = nullptr;
        QDoubleSpinBox* pidValue = nullptr;
        QLabel* pidLabel = nullptr;
        QGroupBox* voltage = nullptr;
        QDoubleSpinBox* volts = nullptr;
        std::optional<settings::AutoStartBounds> bounds; // as read when the page was filled
    };
    void buildChannel(int ch, QWidget* parent);
    settings::AutoStartFields fieldsOf(const Channel& c) const;
    // The channel's limits, read now when the page has none.
    std::optional<settings::AutoStartBounds> boundsOf(int ch);
    void showHelp(const QString& anchor);

    std::array<Channel, 2> channels_;
    QComboBox* cbScreen_ = nullptr;
    QComboBox* cbUnits_ = nullptr;
    QLabel* help_ = nullptr;
    double shownOffset_ = 0; // the unit the temperature fields are shown in
};

} // namespace kt::ui
