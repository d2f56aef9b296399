#pragma once
// The page "Criterion Of Signal": per channel how many PID periods the temperature must stay
// within the allowable deviation before the in-range signal turns on (d1), how many outside
// it before it turns off (d2), and the deviation itself.

#include "settings/ui/settings_page.h"

#include <array>

namespace kt::ui {

class NumberField;

class SignalPage : public SettingsPage {
    Q_OBJECT
public:
    SignalPage(AppContext& context, MainWindowServices& window);
    QString HelpTopic() const override { return "signal-criterion"; }

protected:
    void ReadController() override;
    void Apply() override;

private:
    struct Channel {
        NumberField* d1 = nullptr;
        NumberField* d2 = nullptr;
        NumberField* deviation = nullptr;
    };
    std::array<Channel, 2> channels_;
};

} // namespace kt::ui
