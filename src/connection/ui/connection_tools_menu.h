#pragma once
// The grid menu "Popup1" of the port list (right click on the list, or the menu button
// mnBt1): tools for a controller that does not simply answer.

#include "connection/bus_walk.h"

#include <QMenu>

#include <cstdint>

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
    // miScanDevice485Click: the walk of the line on the current row's port.
    void ScanDevice485();
    // Narrows the addresses the walk asks (the whole network range unless narrowed): a line
    // known to use only its first addresses is walked without waiting at the rest.
    void SetWalkRange(std::uint8_t from, std::uint8_t to);

private:
    AppContext& context_;
    MainWindowServices& window_;
    PortPane& pane_;
    QAction* selectAddress_ = nullptr;
    QAction* scan485_ = nullptr;
    connection::BusWalkOptions walk_;
    // The connection worker's item "set baudrate && command interface" (miTryConnection)
    // follows the scan item.
};

} // namespace kt::ui
