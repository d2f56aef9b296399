#pragma once
// The page "Terminal": raw commands typed or chosen from the catalogue, sent as one frame
// each on the open port, with the exchange logged.

#include "app/ui/main_page.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTextEdit;
class QGroupBox;

namespace kt::ui {

class TerminalPage : public MainPage {
    Q_OBJECT
public:
    TerminalPage(AppContext& context, MainWindowServices& window);
    QString HelpTopic() const override { return "terminal"; }

    void btSendClick();                       // the send operation
    void SetCommandLine(const QString& text); // what the macro player puts in
    QString AddressText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCommandsMenu();
    void showHint(const QString& text);
    void connectionChanged(bool connected);
    void showTableOfCommands();

    MainWindowServices& window_;
    QGroupBox* terminalGroup_ = nullptr;
    QLineEdit* editAddress_ = nullptr;
    QLineEdit* editSend_ = nullptr;
    QPushButton* btSend_ = nullptr;
    QLabel* lblHint_ = nullptr;
    QTextEdit* memo_ = nullptr;
    QMenu* selectCommand_ = nullptr;
    QStringList history_; // lines sent, oldest first; Up and Down walk through them
    int historyAt_ = 0;
};

} // namespace kt::ui
