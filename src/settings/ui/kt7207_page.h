#pragma once
// The page "8. Digital Input-Output": the KT7207 board's programs started by the edges of
// its two inputs, whether each line is a digital input, and the digital output (a relay
// that follows the signal criterion). Read when the page is opened, written by "Apply";
// what the board did not answer or refused is named under the controls. A part not read shows
// no value and is not sent.

#include "app/ui/main_page.h"
#include "settings/kt7207_settings.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace kt::ui {

class NumberField;

class Kt7207Page : public MainPage {
    Q_OBJECT
public:
    Kt7207Page(AppContext& context, MainWindowServices& window);
    QString HelpTopic() const override { return "kt7207"; }
    void Activate() override;
    bool MayLeave() override;
    bool HasUnwrittenEdits() const;

    void RzBitBtn9Click();

private:
    QWidget* channelGroup(int line);
    // Reads the board and shows it: a part not read shows no value, with the reason.
    void readBoard();
    void watchBox(QCheckBox* box);
    static void showBox(QCheckBox* box, bool read, bool checked, const std::string& why);
    void showFailures(const std::vector<std::string>& failures, const QString& done);
    void connectionChanged(bool connected);

    MainWindowServices& window_;
    NumberField* spinProgFalling_[2] = {};
    NumberField* spinProgRising_[2] = {};
    bool edited_ = false; // a box clicked since the last read
    std::vector<std::string> readFailures_;
    QCheckBox* checkDigitalInput_[2] = {};
    QCheckBox* checkDigitalOutput_ = nullptr;
    QPushButton* apply_ = nullptr;
    QWidget* controls_ = nullptr;
    QLabel* state_ = nullptr;
};

} // namespace kt::ui
