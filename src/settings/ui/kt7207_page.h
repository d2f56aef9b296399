#pragma once
// The page "8. Digital Input-Output": the KT7207 board's programs started by the edges of
// its two inputs, whether each line is a digital input, and the digital output (a relay
// that follows the signal criterion). Read when the page is opened, written by "Apply";
// what the board did not answer or refused is named under the controls.

#include "app/ui/main_page.h"
#include "settings/kt7207_settings.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace kt::ui {

class Kt7207Page : public MainPage {
    Q_OBJECT
public:
    Kt7207Page(AppContext& context, MainWindowServices& window);
    QString HelpTopic() const override { return "kt7207"; }
    void Activate() override;

    void RzBitBtn9Click();

private:
    QWidget* channelGroup(int line);
    void show(const settings::Kt7207Settings& settings);
    settings::Kt7207Settings shown() const;
    void showFailures(const std::vector<std::string>& failures, const QString& done);
    void connectionChanged(bool connected);

    MainWindowServices& window_;
    QSpinBox* spinProgFalling_[2] = {};
    QSpinBox* spinProgRising_[2] = {};
    QCheckBox* checkDigitalInput_[2] = {};
    QCheckBox* checkDigitalOutput_ = nullptr;
    QPushButton* apply_ = nullptr;
    QWidget* controls_ = nullptr;
    QLabel* state_ = nullptr;
};

} // namespace kt::ui
