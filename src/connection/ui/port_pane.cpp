/*
 * Shows the serial ports and drives the connection from the grid, the buttons and the popup tools.
 * A rescan runs on a pool thread and is applied to the table back in the GUI thread, while opening
 * runs in the GUI thread under a wait cursor. Changes to the connection end in a model refresh, a
 * reselected row and currentRowChanged(), which sets the buttons and the device actions. While a
 * port is open a timer looks for ports that hung up and closes the connection when it finds one;
 * lossSettled_ and lossAnnounced_ carry the progress of that between ticks.
 */
#include "connection/ui/port_pane.h"

#include "app/firmware_wizard.h"
#include "app/ui/app_context.h"
#include "app/ui/main_page.h"
#include "common/ui/tick_cell_delegate.h"
#include "connection/ui/connection_recovery_action.h"
#include "connection/ui/connection_tools_menu.h"
#include "connection/ui/port_table_model.h"
#include "diagnostics/logger.h"
#include "settings/main_window_status.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace kt::ui {
namespace {

// How often open ports are checked for a hang-up [ms]: an unplugged adapter is noticed at
// once, and asking a port whether it hung up costs next to nothing.
constexpr int kLossCheckMs = 250;

} // namespace

PortPane::PortPane(AppContext& context, MainWindowServices& window, QWidget* parent)
    : QGroupBox("Available COM ports on system:", parent), context_(context), window_(window) {
    setObjectName("GroupBox1");
    auto* layout = new QVBoxLayout(this);

    model_ = new PortTableModel(context_.connection().table(), this);
    grid_ = new QTableView(this);
    grid_->setObjectName("DBGridEh2");
    grid_->setModel(model_);
    grid_->setItemDelegate(new TickCellDelegate(grid_));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnHidden(PortTableModel::Description, true);
    grid_->setColumnWidth(PortTableModel::Command, 80);
    grid_->setColumnWidth(PortTableModel::NoCommand, 90);
    grid_->setColumnWidth(PortTableModel::Defined, 130);
    grid_->setColumnWidth(PortTableModel::State, 70);
    grid_->setColumnWidth(PortTableModel::Name, 80);
    grid_->setColumnWidth(PortTableModel::FriendlyName, 300);
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    cbSerialBaud_ = new QComboBox(this);
    cbSerialBaud_->setObjectName("cbSerialBaud");
    for (std::uint32_t baud : connection::kBaudRates)
        cbSerialBaud_->addItem(QString::number(baud));
    // The same entry serves as the fallback in SetBaudIndex().
    cbSerialBaud_->setCurrentIndex(1);
    btRescan_ = new QPushButton("Rescan", this);
    btRescan_->setObjectName("btRescan");
    btRescan_->setToolTip("Rescan available serial ports on system");
    btOpenCOM_ = new QPushButton("Open", this);
    btOpenCOM_->setObjectName("btOpenCOM");
    btOpenCOM_->setToolTip("Open selected port");
    btCloseCOM_ = new QPushButton("Close", this);
    btCloseCOM_->setObjectName("btCloseCOM");
    btCloseCOM_->setToolTip("Close port");
    buttons->addWidget(cbSerialBaud_);
    buttons->addWidget(btRescan_);
    buttons->addStretch(1);
    mnBt1_ = new QPushButton("...", this);
    mnBt1_->setObjectName("mnBt1");
    mnBt1_->setToolTip("Connection tools");
    // Follows the connection: ShowOpenOutcome() enables it once a port is open and
    // closeConnection() disables it again.
    mnBt1_->setEnabled(false);
    buttons->addWidget(btOpenCOM_);
    buttons->addWidget(btCloseCOM_);
    buttons->addWidget(mnBt1_);
    layout->addLayout(buttons);

    btWizard_ = new QPushButton("Firmware Programming Wizard", this);
    btWizard_->setObjectName("RzBitBtn15");
    btWizard_->setToolTip("Start Wizard");
    layout->addWidget(btWizard_);

    auto* tools = new ConnectionToolsMenu(context_, window_, *this);
    popup1_ = tools;
    // The object makes itself a child of this pane, so Qt deletes it and no pointer is kept. It is
    // created after the tools menu, which puts its item below theirs.
    new ConnectionRecoveryAction(*this, context_, window_, *tools);
    programFolder_ = QCoreApplication::applicationDirPath().toStdString();
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = grid_->indexAt(at);
        // The row under the mouse is selected before the popup opens. That makes it the table's
        // current row, which the menus read as they are about to show.
        if (index.isValid()) grid_->selectRow(index.row());
        popup1_->popup(grid_->viewport()->mapToGlobal(at));
    });
    connect(mnBt1_, &QPushButton::clicked, this,
            [this] { popup1_->popup(mnBt1_->mapToGlobal(QPoint(0, mnBt1_->height()))); });
    connect(btWizard_, &QPushButton::clicked, this, &PortPane::StartFirmwareWizard);

    connect(btRescan_, &QPushButton::clicked, this, &PortPane::Rescan);
    connect(btOpenCOM_, &QPushButton::clicked, this, &PortPane::Open);
    connect(btCloseCOM_, &QPushButton::clicked, this, &PortPane::CloseAll);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // An invalid index is ignored, so the table keeps its current row when the grid
                // has none and the row can be selected again.
                if (!current.isValid()) return;
                context_.connection().table().setCurrent(current.row());
                currentRowChanged();
            });
    connect(&context_, &AppContext::baudRateChosen, this, &PortPane::SetBaudIndex);
    connect(&context_, &AppContext::advancedParametersShown, this,
            [this](bool shown) { grid_->setColumnHidden(PortTableModel::Description, !shown); });
    connect(&scan_, &QFutureWatcher<connection::ConnectionModel::ScanResult>::finished, this,
            &PortPane::scanFinished);
    // Runs only while a port is open.
    lossCheck_ = new QTimer(this);
    lossCheck_->setObjectName("LossCheck");
    lossCheck_->setInterval(kLossCheckMs);
    connect(lossCheck_, &QTimer::timeout, this, &PortPane::closeLostConnection);
}

PortPane::~PortPane() {
    // The running scan holds a reference to the connection model, so the pane waits for it instead
    // of leaving it behind.
    scan_.waitForFinished();
}

int PortPane::BaudIndex() const {
    return cbSerialBaud_->currentIndex();
}

void PortPane::SetBaudIndex(int index) {
    // An index outside the list, such as -1, selects entry 1, so there is always a speed selected.
    cbSerialBaud_->setCurrentIndex(index >= 0 && index < cbSerialBaud_->count() ? index : 1);
}

std::uint32_t PortPane::SelectedBaud() const {
    bool ok = false;
    const uint baud = cbSerialBaud_->currentText().toUInt(&ok);
    // 19200 stands in when the text is not a positive number, so callers never get a speed of 0.
    return ok && baud > 0 ? baud : 19200;
}

bool PortPane::Scanning() const {
    return scan_.isRunning();
}

void PortPane::Rescan() {
    // One scan at a time. The test comes before the override cursor is set, because Qt stacks
    // these cursors and scanFinished() takes off just one.
    if (scan_.isRunning()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btRescan_->setEnabled(false);
    btOpenCOM_->setEnabled(false);
    grid_->setEnabled(false);
    connection::ConnectionModel& connection = context_.connection();
    // Speed and address are read here in the GUI thread and copied into the task, which must not
    // touch the widgets.
    const std::uint32_t baud = SelectedBaud();
    const std::uint8_t address = connection.ScanAddress();
    scan_.setFuture(QtConcurrent::run(
        [&connection, baud, address] { return connection.ScanPorts(baud, address); }));
}

void PortPane::scanFinished() {
    // An open port missing from the new list would lose its row while it stays open: one
    // that hung up meanwhile is closed first.
    if (!closeLostConnection()) {
        // False means that the loss is still settling or that a dialog is open. Nothing of the
        // scan has been applied yet, so the whole method can simply run again; the wait cursor and
        // the disabled buttons stay until a try gets through.
        QTimer::singleShot(kLossCheckMs, this, &PortPane::scanFinished);
        return;
    }
    QApplication::restoreOverrideCursor();
    btRescan_->setEnabled(true);
    const connection::ConnectionModel::ScanResult scan = scan_.result();
    connection::ConnectionModel& connection = context_.connection();
    connection.ApplyScan(scan);
    model_->Refresh();
    // The grid is locked while a port is open, so the current row cannot be changed by a click
    // under a running connection.
    grid_->setEnabled(!connection.AnyOpen());
    if (connection.table().current() >= 0) grid_->selectRow(connection.table().current());
    currentRowChanged();
    if (!scan.error.empty())
        QMessageBox::warning(window_.Window(), "Error", QString::fromStdString(scan.error));
}

void PortPane::currentRowChanged() {
    applyView(context_.connection().RowChanged());
}

void PortPane::applyView(const connection::RowView& view) {
    btOpenCOM_->setEnabled(view.openEnabled);
    btCloseCOM_->setEnabled(view.closeEnabled);
    // Device actions need both a row that allows them and a connected controller. Callers
    // therefore have to update the connected flag before they come here.
    window_.EnableDeviceActions(view.deviceActions && context_.connected());
    emit context_.lineSettingsChanged(view.lineSettingsShown);
}

void PortPane::Open() {
    connection::ConnectionModel& connection = context_.connection();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const connection::OpenOutcome outcome = connection.OpenSelected(SelectedBaud());
    // The cursor is restored first, because ShowOpenOutcome() may stop at a warning box.
    QApplication::restoreOverrideCursor();
    ShowOpenOutcome(outcome);
}

void PortPane::ShowOpenOutcome(const connection::OpenOutcome& outcome) {
    connection::ConnectionModel& connection = context_.connection();
    // An open port and a connected controller are tested apart. With a port open but no command
    // connection the grid is locked and the loss check runs, while the status and the connected
    // flag are left alone.
    if (connection.AnyOpen()) {
        grid_->setEnabled(false);
        mnBt1_->setEnabled(true);
        lossCheck_->start();
    }
    if (outcome.commandConnected) {
        // The status is filled before setConnected(true), so code that runs from there finds the
        // new bus and channels. Both come before RefreshRows(), whose view reads the connected
        // flag.
        settings::MainWindowStatus& status = context_.status();
        status.bus = outcome.bus;
        status.channel[0] = outcome.channel1;
        status.channel[1] = outcome.channel2;
        context_.setConnected(true);
        context_.setTemperatureOffset(outcome.temperatureOffset);
    }
    RefreshRows();
    // All warnings go into one box, shown last so that the pane is already up to date while it
    // waits.
    if (!outcome.warnings.empty()) {
        QStringList lines;
        for (const auto& warning : outcome.warnings)
            lines << QString::fromStdString(warning);
        QMessageBox::warning(window_.Window(), "Warning", lines.join("\n"));
    }
}

void PortPane::RefreshRows() {
    connection::ConnectionModel& connection = context_.connection();
    model_->Refresh();
    if (connection.table().current() >= 0) grid_->selectRow(connection.table().current());
    currentRowChanged();
}

void PortPane::StartFirmwareWizard() {
    connection::ConnectionModel& connection = context_.connection();
    if (btCloseCOM_->isEnabled() || connection.AnyOpen()) {
        CloseAll();
        // The wizard opens the port itself: a close the user called off leaves it to them.
        if (connection.AnyOpen()) return;
    }
    app::WizardCall call;
    call.window = reinterpret_cast<void*>(window_.Window()->winId());
    call.downloadAddress = context_.settings().updateHost + app::kFirmwareDownloadFolder;
    // Without a current row the port name keeps the default of WizardCall.
    if (const connection::PortRow* row = connection.table().currentRow())
        call.portName = row->PortName;
    call.helpPath = context_.helpFile();
    diagnostics::Log(diagnostics::LogLevel::Info, "firmware wizard: " + call.downloadAddress);
    const std::string message = app::RunFirmwareWizard(programFolder_, call);
    if (!message.empty())
        QMessageBox::critical(window_.Window(), "Error", QString::fromStdString(message));
    // The ports are scanned again whether or not the wizard returned a message.
    Rescan();
}

// Asks first and does nothing when the close is refused. CloseAllAsked() is the entry for callers
// that have already asked.
void PortPane::CloseAll() {
    if (context_.mayClose()) CloseAllAsked();
}

void PortPane::CloseAllAsked() {
    showErrors(closeConnection());
}

// Closes without asking and returns the errors instead of showing them, so closeLostConnection()
// can tell of the loss before it lists them.
std::vector<std::string> PortPane::closeConnection() {
    // The timer stops first: handlers of connectionClosing may open dialogs with an event loop,
    // and a tick there could start a second close. Clearing lossSettled_ gives the next connection
    // its own settling check.
    lossCheck_->stop();
    lossSettled_ = false;
    // The monitor stops the controller's output and may ask about running regulation: both
    // need the ports, so everything winds down before they close.
    emit context_.connectionClosing();
    connection::ConnectionModel& connection = context_.connection();
    const std::vector<std::string> errors = connection.CloseAll();
    model_->Refresh();
    if (connection.table().current() >= 0) grid_->selectRow(connection.table().current());
    context_.setConnected(false);
    grid_->setEnabled(true);
    mnBt1_->setEnabled(false);
    // selectRow() may already have led here while the controller still counted as connected. This
    // call comes after setConnected(false) and so switches the device actions off.
    currentRowChanged();
    return errors;
}

// Returns true when nothing is left to do, because no port is lost or the connection has been
// closed, and false when the caller should try again. With the timer, the first tick that sees a
// loss just notes it; the next, 250 ms later, reads the list again and acts on it.
bool PortPane::closeLostConnection() {
    const std::vector<std::string> lost = context_.connection().LostPorts();
    if (lost.empty()) return true;
    // The ports of one converter or one ended controller hang up one after the other: one
    // more check lets every port that went with the first be named, not only the first.
    if (!lossSettled_) {
        lossSettled_ = true;
        return false;
    }
    // Closing destroys windows an open dialog may belong to (the monitor's run menu), so the
    // close waits until no dialog is left; the dialogs that talk to the controller hear of
    // the loss and end themselves instead of blaming a failed exchange on something else.
    if (QApplication::activeModalWidget()) {
        // Ticks go on while the dialog is open, so the flag keeps the loss from being announced
        // again on each of them.
        if (!lossAnnounced_) {
            lossAnnounced_ = true;
            emit context_.connectionLost(
                QString::fromStdString(connection::LostConnectionMessage(lost)));
        }
        return false;
    }
    lossAnnounced_ = false;
    // Closing comes before the box: it stops the timer, so no tick can report the same loss again
    // while the box waits. The names in lost were read before the close.
    const std::vector<std::string> errors = closeConnection();
    QMessageBox::warning(window_.Window(), "Connection lost",
                         QString::fromStdString(connection::LostConnectionMessage(lost)));
    showErrors(errors);
    return true;
}

void PortPane::showErrors(const std::vector<std::string>& errors) {
    for (const auto& error : errors)
        QMessageBox::information(window_.Window(), "Error", QString::fromStdString(error));
}

} // namespace kt::ui
