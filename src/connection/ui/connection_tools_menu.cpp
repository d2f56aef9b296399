/*
 * Builds the port list's popup with two RS-485 tools that work on the table's current row. One
 * asks for an address and has the connection model probe it; the other gets a port, runs the modal
 * scan dialog on it and connects to the controller picked there. Both pass the open outcome to the
 * port pane before they emit addressChanged, so listeners find the pane already updated. The items
 * are enabled as the menu opens, and each tool still checks for a row itself.
 */
#include "connection/ui/connection_tools_menu.h"

#include "app/ui/app_context.h"
#include "app/ui/main_page.h"
#include "connection/device_address.h"
#include "connection/ui/bus_walk_dialog.h"
#include "connection/ui/port_pane.h"
#include "connection/walk_timeout.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace kt::ui {
namespace {

constexpr char kCannotOpenPort[] = "can't open the serial(com) port";

// Blocks until the user presses OK; the hint keeps the box above other windows meanwhile.
void showTopmost(QWidget* parent, QMessageBox::Icon icon, const char* caption, const char* text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

} // namespace

ConnectionToolsMenu::ConnectionToolsMenu(AppContext& context, MainWindowServices& window,
                                         PortPane& pane)
    : QMenu(&pane), context_(context), window_(window), pane_(pane) {
    setObjectName("Popup1");
    selectAddress_ = addAction("Select device Address (only for RS-485 command interface)");
    selectAddress_->setObjectName("SelectdeviceAddressonlyforRS485commandinterface1");
    scan485_ = addAction("Scan RS-485 network");
    scan485_->setObjectName("miScanDevice485");
    connect(this, &QMenu::aboutToShow, this, &ConnectionToolsMenu::Popup1Popup);
    connect(selectAddress_, &QAction::triggered, this, &ConnectionToolsMenu::SelectDeviceAddress);
    connect(scan485_, &QAction::triggered, this, &ConnectionToolsMenu::ScanDevice485);
}

void ConnectionToolsMenu::Popup1Popup() {
    const connection::PortRow* row = context_.connection().table().currentRow();
    // A row probed as "RS232" leaves just the scan enabled, while "RS485 (network)", "Unknown" or
    // an empty text enables both tools. With no current row both are disabled.
    const bool rs232 = row && row->Firmware.find("RS232") != std::string::npos;
    selectAddress_->setEnabled(row && !rs232);
    scan485_->setEnabled(row != nullptr);
}

void ConnectionToolsMenu::SelectDeviceAddress() {
    connection::ConnectionModel& connection = context_.connection();
    const connection::PortRow* row = connection.table().currentRow();
    if (!row) return;
    QInputDialog input(window_.Window());
    input.setObjectName("dlgSelectAddress");
    input.setWindowTitle(connection::kAddressInputCaption);
    input.setLabelText(connection::kAddressInputPrompt);
    // An address of 0 stands for none known yet, and 1 is suggested instead.
    input.setTextValue(QString::number(row->DevAddress ? row->DevAddress : 1));
    if (input.exec() != QDialog::Accepted) return;
    const auto address = connection::ParseDeviceAddressInput(input.textValue().toStdString());
    if (!address) {
        showTopmost(window_.Window(), QMessageBox::Critical, connection::kInvalidAddressCaption,
                    connection::kInvalidAddressMessage);
        // Input that does not parse ends here, before any probe, so the connection stays as it
        // was.
        return;
    }
    // One probe of at most two seconds: the wait cursor says why the window waits.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const connection::ConnectionModel::AddressOutcome outcome =
        connection.SelectDeviceAddress(*address, pane_.SelectedBaud());
    QApplication::restoreOverrideCursor();
    if (outcome.connection.commandConnected) {
        pane_.ShowOpenOutcome(outcome.connection);
        emit context_.addressChanged();
    } else {
        // ShowOpenOutcome() refreshes the rows itself, so this plain refresh is needed just where
        // no command connection came about.
        pane_.RefreshRows();
    }
    if (!outcome.found)
        QMessageBox::warning(window_.Window(), "Warning", connection::kDeviceNotFoundMessage);
}

void ConnectionToolsMenu::ScanDevice485() {
    connection::ConnectionModel& connection = context_.connection();
    if (!connection.table().currentRow()) return;
    // Read once, so the scan and the later connect use the same speed.
    const std::uint32_t baud = pane_.SelectedBaud();
    // Holds the port if it had to be opened for the walk and stays empty if the connection's own
    // port is lent. Closing it below therefore does not touch a lent port.
    serial::OwnedPort opened;
    const HANDLE port = connection.PortForWalk(baud, opened);
    if (!port) {
        QMessageBox::critical(window_.Window(), "Error", kCannotOpenPort);
        return;
    }
    connection::BusWalkOptions walk = connection::ReadWalkRange(context_.settingsFile());
    walk.byteTimeoutMs = static_cast<DWORD>(context_.settings().walkTimeoutMs);
    BusWalkDialog dialog(port, context_.device(), walk, window_.Window());
    // The worker is already running here, but the flag is first read in finished(), which cannot
    // arrive before exec() runs the event loop.
    dialog.SetPortIsTheConnections(!opened.get());
    connect(&context_, &AppContext::connectionLost, &dialog, &BusWalkDialog::EndForLostLine);
    const bool picked = dialog.exec() == QDialog::Accepted;
    const auto found = dialog.Picked();
    // The dialog does not close before the walk has reported its end, so the worker is done with
    // the port. It is released before ConnectFound(), which would otherwise find the port still
    // held by this method.
    opened.close();
    if (!picked || !found) return;
    pane_.ShowOpenOutcome(connection.ConnectFound(*found, baud));
    emit context_.addressChanged();
}

} // namespace kt::ui
