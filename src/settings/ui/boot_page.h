#pragma once
// The page "Start of regulation after restarting": what each channel does when the
// controller is switched on, and the controller's boot screen and temperature unit. Writing
// the unit switches the program's own unit too. A controller before firmware 340 has no boot
// screen or unit option: the page says so and leaves them out. A mode's field shows only what
// the controller's auto-start holds; the other modes' fields wait for a typed value.

#include "settings/auto_start.h"
#include "settings/ui/settings_page.h"

#include <array>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;

namespace kt::ui {

class NumberField;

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
    bool OtherEditsUnwritten() const override;

private:
    struct Channel {
        QComboBox* mode = nullptr;
        bool modeEdited = false;
        QGroupBox* program = nullptr;
        NumberField* programNumber = nullptr;
        NumberField* delay = nullptr;
        QGroupBox* tRegulation = nullptr;
        NumberField* tRegulationValue = nullptr;
        QLabel* tRegulationLabel = nullptr;
        QGroupBox* pid = nullptr;
        NumberField* pidValue = nullptr;
        QLabel* pidLabel = nullptr;
        QGroupBox* voltage = nullptr;
        NumberField* volts = nullptr;
        std::optional<settings::AutoStartBounds> bounds; // as read when the page was filled
    };
    void buildChannel(int ch, QWidget* parent);
    // The fields of the channel's mode, or none (`why`) when the mode or a field has no value.
    std::optional<settings::AutoStartFields> fieldsOf(int ch, QString& why) const;
    // The channel's limits, read now when the page has none.
    std::optional<settings::AutoStartBounds> boundsOf(int ch);
    bool hasGeneralOptions();
    // These read and show; they return the failure in words, empty when none.
    QString readGeneralOptions();
    QString readChannel(int ch);
    // The mode and the mode's field as read; `record` null: not read, for `why`.
    void showRecord(int ch, const std::vector<double>* record, const QString& why);
    QString holdsText(int ch);
    void showHelp(const QString& anchor);

    std::array<Channel, 2> channels_;
    QGroupBox* general_ = nullptr;
    QLabel* generalNote_ = nullptr;
    QComboBox* cbScreen_ = nullptr;
    QComboBox* cbUnits_ = nullptr;
    bool optionsEdited_ = false;
    QLabel* help_ = nullptr;
    double shownOffset_ = 0; // the unit the temperature fields are shown in
};

} // namespace kt::ui
