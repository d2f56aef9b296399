#pragma once
// The page "Writing Limiting Temperatures": per channel the minimal and maximal allowable
// temperature and the time after which leaving them raises the error signal; Apply is
// confirmed by reading the values back.

#include "settings/ui/settings_page.h"

#include <array>
#include <string>
#include <vector>

class QLabel;

namespace kt::ui {

class NumberField;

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
        NumberField* minimum = nullptr;
        NumberField* maximum = nullptr;
        NumberField* time = nullptr;
    };
    void showChannel(int ch, bool ok, const std::vector<double>& kelvin, const std::string& why);
    std::array<Channel, 2> channels_;
    QLabel* description_ = nullptr;
};

} // namespace kt::ui
