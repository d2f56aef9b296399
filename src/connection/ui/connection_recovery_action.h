#pragma once
// The port grid's menu item "set baudrate && command interface": after a confirmation the
// connection worker runs on the current row's port behind a progress dialog that shows
// the speed being tried and can cancel it; at the end the user is told which connection
// to use and the port list is scanned again, or that no controller answered there.

#include "connection/connection_recovery.h"

#include <QObject>

class QAction;
class QMenu;
class QProgressDialog;
class QTimer;

namespace kt::ui {

class AppContext;
class MainWindowServices;
class PortPane;

class ConnectionRecoveryAction : public QObject {
    Q_OBJECT
public:
    ConnectionRecoveryAction(PortPane& pane, AppContext& context, MainWindowServices& window,
                             QMenu& popup);

private:
    void miTryConnectionClick();
    void ThreadConnectionFinish(int result);
    void showProgress();
    void hideProgress();

    PortPane& pane_;
    AppContext& context_;
    MainWindowServices& window_;
    QAction* miTryConnection_ = nullptr;
    QProgressDialog* progress_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    std::uint32_t targetBaud_ = 0;
    connection::ThreadConnection ThreadConnection_;
};

} // namespace kt::ui
