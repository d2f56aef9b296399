#pragma once
// The page "Writing Limiting Temperatures": per channel the minimal and maximal allowable
// temperature and the time after which leaving them raises the error signal; Apply is
// confirmed by reading the values back.

#include "settings/ui/settings_page.h"

#include <array>

class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace kt::ui {

class TemperatureLimitPage : public SettingsPage {
    Q_OBJECT
public:
    TemperatureLimitPage(AppContext& context, MainWindowServices& window);
    QString HelpTopic() const override { return "temperature-limits"; }

protected:
    void ReadController() override;
    void ShowUnit() override;
    void Apply() override;

private:
    struct Channel {
        QDoubleSpinBox* minimum = nullptr;
        QDoubleSpinBox* maximum = nullptr;
        QSpinBox* time = nullptr;
    };
    std::array<Channel, 2> channels_;
    QLabel* description_ = nullptr;
};

} // namespace kt::ui
