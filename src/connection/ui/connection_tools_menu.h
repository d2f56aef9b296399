#pragma once
// The grid menu "Popup1" of the port list (right click on the list, or the menu button
// mnBt1): tools for a controller that does not simply answer.

#include <QMenu>

namespace kt::ui {

class AppContext;
class MainWindowServices;
class PortPane;

class ConnectionToolsMenu : public QMenu {
    Q_OBJECT
public:
    ConnectionToolsMenu(AppContext& context, MainWindowServices& window, PortPane& pane);

    // Popup1Popup: the RS-485 tools apply only where no RS-232 controller answered.
    void Popup1Popup();
    // SelectdeviceAddressonlyforRS485commandinterface1Click
    void SelectDeviceAddress();
    // miScanDevice485Click: the walk of the line on the current row's port, over the
    // addresses and with the time-out the settings give.
    void ScanDevice485();

private:
    AppContext& context_;
    MainWindowServices& window_;
    PortPane& pane_;
    QAction* selectAddress_ = nullptr;
    QAction* scan485_ = nullptr;
    // The connection worker's item "set baudrate && command interface" (miTryConnection)
    // follows the scan item.
};

} // namespace kt::ui
