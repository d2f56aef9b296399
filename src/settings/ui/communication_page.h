#pragma once
// The page "Communication": the controller's network address, command interface, its
// baud rate and WAKE format, as found at the connection, and writing changes of them.

#include "app/ui/main_page.h"

class QComboBox;
class QLineEdit;

namespace kt::ui {

class CommunicationPage : public MainPage {
    Q_OBJECT
public:
    CommunicationPage(AppContext& context, MainWindowServices& window);
    QString HelpTopic() const override { return "communication"; }

    void btCommunicationApplyClick();

private:
    void fill(bool connected);

    MainWindowServices& window_;
    QLineEdit* edDevAddress_ = nullptr;
    QComboBox* cbAdvAddress_ = nullptr;
    QComboBox* cbInterface_ = nullptr;
    QComboBox* cbInterfaceBaudRate_ = nullptr;
    QComboBox* cbWakeMode_ = nullptr;
    bool filling_ = false;
};

} // namespace kt::ui
