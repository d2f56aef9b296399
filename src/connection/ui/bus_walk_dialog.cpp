/*
 * Shows one scan of an RS-485 line from start to end. The constructor builds the window and starts
 * a worker thread, which posts the address being tried and finally the result to the GUI thread as
 * queued calls, so the widgets are touched from that thread alone. In the other direction the GUI
 * has just the stop source, which asks the walk to end early. walking_ starts true and falls in
 * finished(); until then the dialog can be neither accepted nor closed, and a request to close
 * turns into a cancel.
 */
#include "connection/ui/bus_walk_dialog.h"

#include "diagnostics/logger.h"
#include "protocol/long_operation_thread.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace kt::ui {

BusWalkDialog::BusWalkDialog(HANDLE port, protocol::CKt7200Device& device,
                             const connection::BusWalkOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
    setObjectName("dlgBusWalk");
    setWindowTitle("Scan RS-485 network");
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setObjectName("lbBusWalkStatus");
    progress_ = new QProgressBar(this);
    progress_->setObjectName("pbBusWalk");
    progress_->setRange(options.from, options.to);
    progress_->setValue(options.from);
    // arg() fills %1 and leaves %v, which the progress bar replaces with its current value. With a
    // range of 1 to 31 the bar reads "Address 5 of 31" at address 5, not a percentage.
    progress_->setFormat(QString("Address %v of %1").arg(options.to));
    found_ = new QTableWidget(0, 3, this);
    found_->setObjectName("tblFoundDevices");
    found_->setHorizontalHeaderLabels({"Address", "Interface", "Device"});
    found_->setSelectionBehavior(QAbstractItemView::SelectRows);
    found_->setSelectionMode(QAbstractItemView::SingleSelection);
    found_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    found_->verticalHeader()->hide();
    found_->horizontalHeader()->setStretchLastSection(true);
    found_->setColumnWidth(0, 70);
    found_->setColumnWidth(1, 130);
    found_->setMinimumWidth(560);

    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("btCancelWalk");
    connect_ = new QPushButton("Connect", this);
    connect_->setObjectName("btConnectFound");
    connect_->setToolTip("Open the port as the command interface of the selected device");
    connect_->setEnabled(false);
    close_ = new QPushButton("Close", this);
    close_->setObjectName("btCloseWalk");
    close_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(connect_);
    buttons->addWidget(close_);

    layout->addWidget(status_);
    layout->addWidget(progress_);
    layout->addWidget(found_, 1);
    layout->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &BusWalkDialog::cancel);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(connect_, &QPushButton::clicked, this, &QDialog::accept);
    // finished() selects the first row after walking_ has fallen, and it is this handler that then
    // enables Connect.
    connect(found_, &QTableWidget::itemSelectionChanged, this,
            [this] { connect_->setEnabled(!walking_ && !found_->selectedItems().isEmpty()); });
    connect(found_, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!walking_) accept();
    });

    tried(options.from);
    std::stop_token stop = stop_.get_token();
    // The worker fills the result and the queued finished() call reads it later, so the lambdas
    // share its ownership and it outlives this constructor.
    auto result = std::make_shared<connection::BusWalkResult>();
    // The walk's lambda copies the options, the stop token and the handle, so it does not depend
    // on the constructor's arguments living on. Copying the handle does not keep the port open;
    // that stays the caller's duty.
    worker_ = protocol::StartLongOperationThread(
        device, "RS-485 network scan",
        [=, this] {
            *result = connection::WalkBus(
                port, options,
                [this](std::uint8_t address) {
                    // Queued with the dialog as context: the lambda runs in the GUI thread, and Qt
                    // drops calls still pending when the dialog is destroyed.
                    QMetaObject::invokeMethod(
                        this, [this, address] { tried(address); }, Qt::QueuedConnection);
                },
                stop);
        },
        [=, this] {
            QMetaObject::invokeMethod(
                this, [this, result] { finished(*result); }, Qt::QueuedConnection);
        });
}

BusWalkDialog::~BusWalkDialog() {
    // The stop has to come before the join, or the join would wait for the rest of the walk. The
    // join itself is needed because the worker's callbacks use this dialog and because destroying
    // a joinable std::thread ends the program.
    stop_.request_stop();
    if (worker_.joinable()) worker_.join();
}

void BusWalkDialog::tried(int address) {
    progress_->setValue(address);
    // The hexadecimal form is upper case and padded to two digits: address 10 gives "Asking
    // address 10 (0x0A)...".
    status_->setText(QString("Asking address %1 (0x%2)...")
                         .arg(address)
                         .arg(QString::number(address, 16).toUpper().rightJustified(2, '0')));
}

void BusWalkDialog::finished(const connection::BusWalkResult& result) {
    // Must fall before selectRow(0) below, whose selection handler keeps Connect disabled while
    // walking_ is true.
    walking_ = false;
    result_ = result;
    if (result.lowLatencyRefused)
        diagnostics::Log(diagnostics::LogLevel::Info,
                         "RS-485 scan: the port's driver refused low-latency mode; each silent "
                         "address waited " +
                             std::to_string(result.byteTimeoutMs) + " ms");
    // The dialog closes without a result when EndForLostLine() was called during the walk, or when
    // the walk itself met the loss on the connection's own port. On a port opened just for the
    // scan the loss is told in the status text instead.
    if (lineLost_ || (result.lineLost && connectionsPort_)) {
        QDialog::reject();
        return;
    }
    // Rows are added in the order of result.found, and Picked() uses the row number as an index
    // into that list. Sorting the table would make it return the wrong controller.
    for (const connection::ControllerAnswer& answer : result.found) {
        const int row = found_->rowCount();
        found_->insertRow(row);
        found_->setItem(row, 0, new QTableWidgetItem(QString::number(answer.address)));
        found_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(answer.interfaceName)));
        found_->setItem(row, 2,
                        new QTableWidgetItem(answer.identityFailed
                                                 ? QString("(identification failed)")
                                                 : QString::fromStdString(answer.identity)));
    }
    const QString count = result.found.empty() ? QString("No device answered")
                          : result.found.size() == 1
                              ? QString("1 device found")
                              : QString("%1 devices found").arg(result.found.size());
    // A lost line is tested before a cancel, so it wins when both are set. A full walk from 1 to
    // 31 with two answers reads "2 devices found at addresses 1 to 31."
    QString text =
        result.lineLost
            ? count + QString(" before the line was lost at address %1: the port hung up, the "
                              "addresses after it were not asked.")
                          .arg(int(result.lastAsked))
        : result.cancelled
            ? count + " before the scan was cancelled."
            : count + QString(" at addresses %1 to %2.").arg(options_.from).arg(options_.to);
    for (const connection::ControllerAnswer& answer : result.found)
        if (answer.identityFailed)
            text += QString("\nThe device at address %1 answered, but its identification failed.")
                        .arg(int(answer.address));
    status_->setText(text);
    // After a cancel or a lost line the bar stays at the last address shown, so it does not
    // suggest that the whole range was asked.
    if (!result.cancelled && !result.lineLost) progress_->setValue(options_.to);
    cancel_->setEnabled(false);
    close_->setEnabled(true);
    if (!result.found.empty()) found_->selectRow(0);
}

// This only asks the worker to stop. The dialog stays open until finished() arrives, which then
// lists what was found so far.
void BusWalkDialog::cancel() {
    stop_.request_stop();
    cancel_->setEnabled(false);
    status_->setText("Cancelling...");
}

// While the walk runs the dialog cannot close yet, so the flag is left for finished(), which
// closes it once the worker has stopped. After the walk it closes at once.
void BusWalkDialog::EndForLostLine() {
    lineLost_ = true;
    if (!walking_) {
        QDialog::reject();
        return;
    }
    stop_.request_stop();
}

void BusWalkDialog::reject() {
    // Closing the window while it walks cancels first; it closes once the walk stopped.
    if (walking_) {
        cancel();
        return;
    }
    QDialog::reject();
}

// Empty unless the dialog was accepted with a row that exists; the current row is -1 when the
// table has none. result() is QDialog's closing code here, while result_ is what the scan found.
std::optional<connection::ControllerAnswer> BusWalkDialog::Picked() const {
    const int row = found_->currentRow();
    if (result() != QDialog::Accepted || row < 0 || row >= static_cast<int>(result_.found.size()))
        return std::nullopt;
    return result_.found[static_cast<std::size_t>(row)];
}

} // namespace kt::ui
