/*
 * Adds a menu item that runs the recovery worker on the current row's port and follows it with a
 * progress dialog. A confirmed click starts the worker, and a timer in the dialog polls it for the
 * speed being tried. The worker's end comes back as a queued call to ThreadConnectionFinish(),
 * which joins the thread, removes the dialog, records the run and reports the outcome. The target
 * speed is taken once at the click, so progress, journal and report name the same one. A cancel
 * just asks the worker to stop and leaves the cleanup to that finish call.
 */
#include "connection/ui/connection_recovery_action.h"

#include "app/ui/app_context.h"
#include "app/ui/ask_user.h"
#include "app/ui/main_page.h"
#include "connection/ui/port_pane.h"
#include "journal/journal_recorder.h"
#include "journal/recovery_record.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace kt::ui {
namespace {

constexpr int kProgressRefreshMs = 50;
// The journal's name for where a recovery came from: the menu item as the user reads it.
constexpr char kRecoverySource[] = "set baudrate & command interface";

// Gives null when no row is current (-1) or the index lies past the rows. The pointer leads into
// the table's own vector, so it is good only until the rows are rebuilt.
const connection::PortRow* currentRow(AppContext& context) {
    connection::TPortTable& table = context.connection().table();
    const int current = table.current();
    if (current < 0 || current >= int(table.rows().size())) return nullptr;
    return &table.rows()[std::size_t(current)];
}

} // namespace

ConnectionRecoveryAction::ConnectionRecoveryAction(PortPane& pane, AppContext& context,
                                                   MainWindowServices& window, QMenu& popup)
    : QObject(&pane), pane_(pane), context_(context), window_(window) {
    // Qt takes a single & in a menu text as the mark of a shortcut key, so the doubled one is what
    // shows as "&".
    miTryConnection_ = popup.addAction("set baudrate && command interface");
    miTryConnection_->setObjectName("miTryConnection");
    connect(miTryConnection_, &QAction::triggered, this,
            &ConnectionRecoveryAction::miTryConnectionClick);
    // A line that hung up ends the worker as Cancel does; the pane tells the user once the
    // progress dialog is gone.
    connect(&context_, &AppContext::connectionLost, this, [this] {
        // Without a progress dialog there is no run to end. hideProgress() clears progress_, so
        // the second call from ThreadConnectionFinish() returns at once.
        if (!progress_) return;
        ThreadConnection_.Cancel();
        hideProgress();
    });
    // A port whose controller answers on RS-232 needs no recovery.
    connect(&popup, &QMenu::aboutToShow, this, [this] {
        const connection::PortRow* row = currentRow(context_);
        // The probe text is searched, not compared: "RS485 (network)", "Unknown" and an empty text
        // keep the item enabled, while any text containing "RS232" disables it.
        miTryConnection_->setEnabled(row && row->Firmware.find("RS232") == std::string::npos &&
                                     !ThreadConnection_.Running());
    });
}

void ConnectionRecoveryAction::miTryConnectionClick() {
    const connection::PortRow* row = currentRow(context_);
    // The item's state is refreshed just when the menu opens, so the row and the worker are
    // checked again at the click.
    if (!row || ThreadConnection_.Running()) return;
    if (AskUser({window_.Window(), "Confirm", "Override connection settings?",
                 QMessageBox::Yes | QMessageBox::No}) != QMessageBox::Yes)
        return;
    targetBaud_ = pane_.SelectedBaud();
    const bool started = ThreadConnection_.Start(
        row->DevPath, targetBaud_, context_.settings().serviceAccessCode, [this](int result) {
            // ThreadConnectionFinish() joins the worker and opens message boxes. A thread cannot
            // join itself and boxes belong to the GUI thread, so the call is queued there.
            QMetaObject::invokeMethod(
                this, [this, result] { ThreadConnectionFinish(result); }, Qt::QueuedConnection);
        });
    // The queued finish call has to wait for the event loop, so the dialog is set up before
    // hideProgress() can take it down, however fast the worker ends.
    if (started) showProgress();
}

void ConnectionRecoveryAction::showProgress() {
    progress_ = new QProgressDialog(window_.Window());
    progress_->setObjectName("ConnectionProgress");
    progress_->setWindowTitle("set baudrate && command interface");
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setRange(0, int(std::size(connection::kRecoverySpeeds)));
    progress_->setMinimumDuration(0);
    // The timer sets the bar to its maximum while the worker is still probing. Reaching it must
    // neither close nor reset the dialog; hideProgress() removes it.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    // The handlers hold the dialog itself: the member is cleared when the worker ends, while
    // the dialog lives on until its deferred delete.
    QProgressDialog* dialog = progress_;
    connect(dialog, &QProgressDialog::canceled, dialog, [this, dialog] {
        ThreadConnection_.Cancel();
        dialog->setLabelText("Cancelling...");
    });
    progressTimer_ = new QTimer(dialog);
    connect(progressTimer_, &QTimer::timeout, dialog, [this, dialog] {
        const std::uint32_t speed = ThreadConnection_.CurrentSpeed();
        // Speed 0 means no speed is being tried yet, so "Opening the port..." stays. After a
        // cancel the timer leaves the label alone.
        if (speed == 0 || dialog->wasCanceled()) return;
        if (ThreadConnection_.Probing()) {
            // On a modal dialog setValue() handles pending events, so ThreadConnectionFinish() may
            // run inside it and clear progress_. The local pointer stays usable afterwards.
            dialog->setValue(dialog->maximum());
            dialog->setLabelText(QString("Waiting for the controller to answer at RS232-BIN-%1...")
                                     .arg(targetBaud_));
            return;
        }
        // The bar shows the speed's position in the list: the third speed gives 2. A speed not in
        // the list gives the end position, which is the maximum.
        const auto* tried = std::find(std::begin(connection::kRecoverySpeeds),
                                      std::end(connection::kRecoverySpeeds), speed);
        dialog->setValue(int(tried - std::begin(connection::kRecoverySpeeds)));
        dialog->setLabelText(
            QString("Trying %1 baud (RS232-BIN-%2)...").arg(speed).arg(targetBaud_));
    });
    progressTimer_->start(kProgressRefreshMs);
    progress_->setLabelText("Opening the port...");
    progress_->show();
}

void ConnectionRecoveryAction::hideProgress() {
    if (!progress_) return;
    // Gone from the screen before any box; deleted once back in the main loop.
    progressTimer_->stop();
    progress_->hide();
    progress_->deleteLater();
    progress_ = nullptr;
    progressTimer_ = nullptr;
}

void ConnectionRecoveryAction::ThreadConnectionFinish(int result) {
    // Joined first, because RecordRecovery() reads the worker object and nothing may still be
    // writing to it.
    ThreadConnection_.Join();
    hideProgress();
    // The run is recorded whatever its result, and before a box can hold this method up until the
    // user answers.
    if (journal::Recorder* journal = context_.journal())
        journal::RecordRecovery(*journal, ThreadConnection_, targetBaud_, kRecoverySource);
    if (result == connection::kRecoveryNoAnswer) {
        QMessageBox box(QMessageBox::Warning, "Result",
                        QString::fromStdString(connection::RecoveryNoAnswerReport(targetBaud_)),
                        QMessageBox::Ok, window_.Window());
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
        return;
    }
    // Results other than done and no answer end here without a box or a rescan.
    if (result != connection::kRecoveryDone) return;
    QMessageBox box(QMessageBox::Information, "Result",
                    QString::fromStdString(connection::RecoveryReport(targetBaud_)),
                    QMessageBox::Ok, window_.Window());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    pane_.Rescan();
}

} // namespace kt::ui
