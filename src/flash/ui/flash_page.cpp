/*
 * Moves parameter images between the controller, dump files and the tabs of the page, and reports
 * how each move ended. A typical handler checks busy_ and the connection, asks for a file, runs
 * its job through runTransfer, stores the dumps it got in dumps_, calls refresh and then sets the
 * state line. Questions that come up during a job are passed back to the window's thread while the
 * worker waits. connectionChanged derives the enabled buttons from the connection, busy_ and the
 * current tab, and empties dumps_ on a disconnect. The registrations at the end connect backup,
 * restore and the page itself to the main window's actions.
 */
#include "flash/ui/flash_page.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "app/ui/worker_progress.h"
#include "common/atomic_file.h"
#include "common/ui/status_colour.h"
#include "diagnostics/logger.h"
#include "flash/flash_backup.h"
#include "flash/image_compare.h"
#include "flash/ui/flash_compare_view.h"
#include "flash/ui/image_field_view.h"
#include "journal/restore_record.h"
#include "journal/write_source.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

using protocol::kGeneration333;
using protocol::kGeneration334;

// These indices must match the order of the addTab calls in the constructor; the tab decides what
// is saved and which buttons are enabled.
constexpr int kTab333 = 0;
constexpr int kTab334 = 1;
constexpr int kTabTable = 2;
const char* const kFilter = "memory dump (*.txt,*.hex,*.flash) (*.flash *.hex *.txt)";

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QString joined(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines)
        out << text(line);
    return out.join("\n");
}

} // namespace

// Builds the widgets first, then connects them, and sets the disconnected state last. The widgets
// are owned through their Qt parents, so the member pointers need no deleting.
FlashPage::FlashPage(AppContext& context, MainWindowServices& window)
    : MainPage(context), window_(window) {
    setObjectName("TabFlash");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("non-volatile memory", this);
    group->setObjectName("grpFlash");
    auto* inner = new QVBoxLayout(group);
    layout->addWidget(group);

    pageControl_ = new QTabWidget(group);
    pageControl_->setObjectName("PageControlFlash");
    view333_ = new ImageFieldView(kGeneration333, pageControl_);
    view334_ = new ImageFieldView(kGeneration334, pageControl_);
    tableMemo_ = new QPlainTextEdit(pageControl_);
    tableMemo_->setObjectName("AdvMemo1");
    tableMemo_->setReadOnly(true);
    tableMemo_->setFont(QFont("Monospace"));
    pageControl_->addTab(view333_, "<= v.333");
    pageControl_->addTab(view334_, ">= v.334");
    pageControl_->addTab(tableMemo_, "Thermistor table");
    inner->addWidget(pageControl_, 1);

    auto* buttons = new QHBoxLayout;
    reload_ = new QPushButton("Reload FLASH", group);
    reload_->setObjectName("RzBitBtn16");
    save_ = new QPushButton("Save", group);
    save_->setObjectName("RzBitBtn17");
    save_->setToolTip("Save to File");
    load_ = new QPushButton("load", group);
    load_->setObjectName("btnOpenFlash");
    load_->setToolTip("Load from file");
    compare_ = new QPushButton("Compare with controller", group);
    compare_->setObjectName("btnCompareFlash");
    compare_->setToolTip("Show what a restore of a file would change");
    state_ = new QLabel(group);
    state_->setObjectName("lblFlashState");
    state_->setWordWrap(true);
    for (QPushButton* button : {reload_, save_, load_, compare_})
        buttons->addWidget(button);
    buttons->addWidget(state_, 1);
    inner->addLayout(buttons);

    connect(reload_, &QPushButton::clicked, this, &FlashPage::Button1Click);
    connect(save_, &QPushButton::clicked, this, &FlashPage::RzBitBtn17Click);
    connect(load_, &QPushButton::clicked, this, &FlashPage::btnOpenFlashClick);
    connect(compare_, &QPushButton::clicked, this, &FlashPage::btnCompareFlashClick);
    // Connected only after the tabs and buttons exist: adding the first tab already changes the
    // current index, and the slot would then reach buttons that are still null.
    connect(pageControl_, &QTabWidget::currentChanged, this, &FlashPage::PageControlFlashChange);
    connect(&context, &AppContext::connectionChanged, this, &FlashPage::connectionChanged);
    // Sets the enabled states and the "not connected" text from which connectionChanged later
    // recognises that the label may be emptied.
    connectionChanged(false);
}

int FlashPage::controllerGeneration() {
    return flash::ControllerGeneration(context().device());
}

// Proposes a file name from the device info. "AB/12:3" becomes "AB_12_3"; control characters are
// replaced as well. An info that is empty after trimming gives "KT7200", so the callers that
// append ".txt" never propose a bare extension.
QString FlashPage::controllerFileName() {
    QString name = text(context().device().deviceInfo).trimmed();
    // The name becomes a file name: nothing in it may lead into another folder.
    for (QChar& c : name)
        if (QString("/\\:*?\"<>|").contains(c) || c.unicode() < 32) c = '_';
    return name.isEmpty() ? "KT7200" : name;
}

// Without a connection the current tab stays as it is. Otherwise the tab of the controller's own
// generation comes to the front: 333 selects the first, any other result the second.
void FlashPage::Activate() {
    window_.ClearAdvancedSelection();
    if (!context().connected()) return;
    pageControl_->setCurrentIndex(controllerGeneration() == kGeneration333 ? kTab333 : kTab334);
    // Needed although a change of tab refreshes too: when the right tab is already in front,
    // setCurrentIndex emits nothing.
    refresh();
}

// The one place that sets which buttons can be used. Besides the signal it serves tab changes and
// both ends of a transfer, so it must stay harmless when called again with the same state.
void FlashPage::connectionChanged(bool connected) {
    for (QPushButton* button : {reload_, compare_})
        button->setEnabled(connected && !busy_);
    // Loading fills the two image views, not the thermistor table, so it is off on that tab.
    load_->setEnabled(connected && !busy_ && pageControl_->currentIndex() != kTabTable);
    // A table block never read (a 333 controller's read leaves it out) is only zeros.
    save_->setEnabled(!busy_ && (pageControl_->currentIndex() != kTabTable ||
                                 context().device().LastTableBlockResult() == 1));
    // Another connection may reach another controller.
    if (!connected) dumps_.Clear();
    view333_->setEnabled(connected);
    view334_->setEnabled(connected);
    tableMemo_->setEnabled(connected);
    // While connected, only the text "not connected" is removed. The result of an earlier transfer
    // therefore survives a change of tab.
    if (!connected)
        showState("not connected");
    else if (state_->text() == "not connected")
        showState({});
    refresh();
}

// Redraws the tabs from dumps_ and the values the device object holds. Handlers call it after
// updating dumps_, since changing the dumps does not redraw anything by itself.
void FlashPage::refresh() {
    protocol::TKT7200Adv& device = context().device();
    view333_->Show(dumps_.Image(kGeneration333), device.FirmwareVersion());
    // Only the 334 view takes setpoints; index 0 and 1 are its two channels. They are fetched anew
    // at each refresh.
    const flash::LastSetpoints setpoints{{device.LastSetpoint(0), device.LastSetpoint(1)}};
    view334_->Show(dumps_.Image(kGeneration334), device.FirmwareVersion(), &setpoints);
    QStringList lines;
    const std::string& block = device.TableBlock();
    // Cuts the block into lines of fixed length. A rest shorter than a line is dropped: a block of
    // two and a half lines shows two, an empty one none. Adding the length on the left avoids
    // subtracting from an unsigned size, which would wrap for a short block.
    for (std::size_t at = 0; at + protocol::kTableLineLength <= block.size();
         at += protocol::kTableLineLength) {
        QString line = QString::fromLatin1(block.data() + at, protocol::kTableLineLength);
        // Replaced one for one, so the line keeps its length and the columns their places.
        line.replace(QChar('\0'), QChar(' '));
        lines << line;
    }
    tableMemo_->setPlainText(lines.join("\n"));
    // The index of the tab to mark as the controller's own. -1 matches no tab, so a disconnect
    // removes the icon from both.
    const int mine =
        context().connected() ? (controllerGeneration() == kGeneration333 ? kTab333 : kTab334) : -1;
    for (int tab : {kTab333, kTab334})
        pageControl_->setTabIcon(
            tab, tab == mine ? style()->standardIcon(QStyle::SP_DialogApplyButton) : QIcon());
}

// Whether load and save are allowed depends on the tab in front, so a change of tab goes through
// the same rules as a change of connection.
void FlashPage::PageControlFlashChange(int) {
    connectionChanged(context().connected());
}

// Callers capture their local results by reference and read them right after this call, so it must
// not return before the job has ended. busy_ is set first, because the handlers test it to keep a
// second transfer from starting while the window still handles events.
void FlashPage::runTransfer(const QString& what, std::function<void()> job) {
    busy_ = true;
    connectionChanged(context().connected());
    RunWithProgress(window_.Window(), context().device(), "flash transfer", what, std::move(job));
    busy_ = false;
    // Asks for the connection again instead of reusing the state from before, as it may have
    // changed during the job.
    connectionChanged(context().connected());
}

// Call this only from a worker job. The blocking call waits until the window's thread has run the
// box, so on that thread itself it would wait forever. The wait also keeps the captured references
// valid until the answer is in.
bool FlashPage::confirmCopyIdentity(const flash::DumpIdentity& file,
                                    const flash::DumpIdentity& controller) {
    bool yes = false;
    QMetaObject::invokeMethod(
        this,
        [&] {
            QMessageBox box(QMessageBox::Question, flash::kRestoreCaption,
                            text(flash::CopyIdentityQuestion(file, controller)),
                            QMessageBox::Yes | QMessageBox::No, window_.Window());
            box.setObjectName("dlgCopyIdentity");
            // Enter thus keeps the controller's own identification; copying needs a deliberate
            // Yes.
            box.setDefaultButton(QMessageBox::No);
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            yes = box.exec() == QMessageBox::Yes;
        },
        Qt::BlockingQueuedConnection);
    return yes;
}

// Blocks the worker in the same way as confirmCopyIdentity, with the same rule about the calling
// thread. The box offers three buttons but the job gets two answers: No and Cancel both return
// false.
bool FlashPage::confirmForeignDevice() {
    bool yes = false;
    QMetaObject::invokeMethod(
        this,
        [this, &yes] {
            QMessageBox box(
                QMessageBox::Critical, flash::kDeviceIdCaption, flash::kDeviceIdMismatch,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, window_.Window());
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            yes = box.exec() == QMessageBox::Yes;
        },
        Qt::BlockingQueuedConnection);
    return yes;
}

// Returns an empty string when the user cancels, which the callers take as the end of the action.
// The folder is remembered only after a file was accepted.
QString FlashPage::chooseFile(const QString& title, QFileDialog::AcceptMode mode,
                              const QString& name) {
    // The folder from the settings is only the starting point; after the first choice folder_
    // leads, and each choice is written back to the settings.
    if (folder_.isEmpty()) folder_ = text(context().settings().backupFolder);
    QFileDialog dialog(window_.Window(), title, folder_, kFilter);
    dialog.setObjectName("dlgFlashFile");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The callers that save ask through confirmReplace instead; with both, the user would be asked
    // twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode);
    // Saving must accept a name that does not exist yet, opening must not.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString file = dialog.selectedFiles().first();
    folder_ = QFileInfo(file).absolutePath();
    context().settings().backupFolder = folder_.toStdString();
    return file;
}

// A file that does not exist needs no question and counts as agreed. Closing the box without Yes
// counts as a refusal.
bool FlashPage::confirmReplace(const QString& file) {
    if (!QFileInfo::exists(file)) return true;
    QMessageBox box(QMessageBox::Warning, "Confirm saving as", "File already exists.\nReplace?",
                    QMessageBox::Yes | QMessageBox::No, window_.Window());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Yes;
}

void FlashPage::message(const QString& caption, const QString& body, bool warning) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, caption, body,
                    QMessageBox::Ok, window_.Window());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void FlashPage::showState(const QString& message, bool problem) {
    state_->setText(message);
    // The empty style sheet takes off the colour that an earlier problem left on the label.
    state_->setStyleSheet(problem ? StatusStyle(StatusKind::Bad, palette()) : QString());
}

bool FlashPage::journalOn() {
    return context().journal() && context().journal()->on();
}

void FlashPage::keepSnapshot(const journal::ControllerImage& image, const std::string& reason) {
    if (!journalOn()) return;
    std::string error;
    journal::KeepSnapshot(context().dataFolder(), image, journal::CurrentWriteSource(), reason,
                          error);
    // With the reason "backup" and an error E the log reads "no backup snapshot in the journal:
    // E".
    logJournalProblem(reason + " snapshot", error);
}

void FlashPage::logJournalProblem(const std::string& what, const std::string& error) {
    if (!error.empty())
        diagnostics::Log(diagnostics::LogLevel::Warning,
                         "no " + what + " in the journal: " + error);
}

// The file and its replacement are settled before the transfer, so cancelling costs no read from
// the controller.
void FlashPage::actBacupFLASHExecute() {
    window_.ClearAdvancedSelection();
    if (busy_ || !context().connected()) return;
    const QString file =
        chooseFile("Save As (backup)", QFileDialog::AcceptSave, controllerFileName() + ".txt");
    if (file.isEmpty() || !confirmReplace(file)) return;
    flash::FlashResult result;
    runTransfer("Reading the parameter image from the controller…",
                [&] { result = flash::BackupFlash(context().device(), file.toStdString()); });
    // Done before the outcome is looked at, so the page takes over whatever dumps a failed backup
    // still delivered.
    dumps_.Update(result.dumps);
    refresh();
    if (result.ok()) {
        // The snapshot uses the dump just read, without a second transfer, and is skipped when the
        // result holds none for its generation.
        if (const auto dump = result.dumps.Get(result.generation))
            keepSnapshot(journal::ImageOf(context().device(), result.generation, *dump), "backup");
        showState("Backup written to " + file);
        message(flash::kBackupCaption, flash::kBackupDone, false);
    } else {
        showState("Backup not written: " + text(result.message), true);
        // An image request that was not sent is reported in the state line only; other failures
        // also open a box.
        if (result.outcome != flash::FlashOutcome::NotSent)
            message(flash::kBackupCaption, text(result.message), true);
    }
}

void FlashPage::actRestoreFLASHExecute() {
    window_.ClearAdvancedSelection();
    if (busy_ || !context().connected()) return;
    const QString file =
        chooseFile("Open backup file", QFileDialog::AcceptOpen, controllerFileName());
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    RestoreFromFile(file, file);
}

// Tests neither busy_ nor the connection; a caller must do so first, as actRestoreFLASHExecute
// does. In one job it keeps the old image, restores and records the result, so no other transfer
// of this page can come between these steps. The page and the window are updated afterwards on the
// calling thread.
flash::FlashResult FlashPage::RestoreFromFile(const QString& file, const QString& shownName) {
    flash::FlashResult result;
    runTransfer("Writing the parameter image into the controller and reading it back…", [&] {
        protocol::TKT7200Adv& device = context().device();
        // Taken before the write, because a restore may put the file's identification into the
        // controller.
        const journal::ControllerIdentity controller = journal::IdentityOf(device);
        // What the controller held before, so the journal can bring it back.
        std::optional<journal::KeptImage> before;
        // With the journal off, or when keeping the image fails, the restore still goes on; a
        // failure is only logged.
        if (journalOn()) {
            std::string error;
            before = journal::KeepImageBeforeRestore(device, context().dataFolder(), error);
            logJournalProblem("before restore snapshot", error);
        }
        // Both questions are asked from within the job, hence the functions that switch to the
        // window's thread.
        result = flash::RestoreFlash(
            device, file.toStdString(), [this] { return confirmForeignDevice(); },
            [this](const flash::DumpIdentity& fromFile, const flash::DumpIdentity& own) {
                return confirmCopyIdentity(fromFile, own);
            });
        // Runs whatever the outcome was; the result is handed over with the image kept before.
        if (journalOn()) {
            std::string error;
            journal::RecordRestore(*context().journal(), context().dataFolder(), controller, before,
                                   result, error);
            logJournalProblem("snapshot of the restored image", error);
        }
    });
    dumps_.Update(result.dumps);
    // Set only if the restore reports an address. The connection's table has to hold it before the
    // signal goes out, so that listeners read the new one.
    if (result.address) {
        flash::SetGroupAddress(context().connection().table(), *result.address);
        emit context().addressChanged();
    }
    // Every page and the window's header show the controller as the image left it.
    if (result.identifiedAgain) context().setConnected(true);
    refresh();
    const QString details = joined(result.warnings);
    // Done with warnings A and B shows "Restored from x; A" with B on the next line, coloured as a
    // problem, while the box still reports success. Refused gives a plain state line without a
    // box. Any other outcome is coloured and opens a warning box that includes the warnings.
    switch (result.outcome) {
    case flash::FlashOutcome::Done:
        showState("Restored from " + shownName + (details.isEmpty() ? QString() : "; " + details),
                  !details.isEmpty());
        message(flash::kRestoreCaption, flash::kRestoreDone, false);
        break;
    case flash::FlashOutcome::Refused:
        showState(text(result.message));
        break;
    default:
        showState(text(result.message) + (details.isEmpty() ? QString() : "\n" + details), true);
        message(flash::kRestoreCaption,
                text(result.message) + (details.isEmpty() ? QString() : "\n\n" + details), true);
    }
    return result;
}

// Shows a file in the views without writing it to the controller. It still needs the connection
// and a worker job, since the device takes part in loading and the question about a foreign device
// may come up.
void FlashPage::btnOpenFlashClick() {
    if (busy_ || !context().connected()) return;
    const QString file =
        chooseFile("Open backup file", QFileDialog::AcceptOpen, controllerFileName());
    if (file.isEmpty()) return;
    flash::FlashResult result;
    runTransfer("Reading the controller's image for the comparison…", [&] {
        result = flash::LoadFlashFile(context().device(), file.toStdString(),
                                      [this] { return confirmForeignDevice(); });
    });
    dumps_.Update(result.dumps);
    refresh();
    const QString details = joined(result.warnings);
    if (result.ok()) {
        showState("Loaded " + file + " (the controller was not written)");
    } else if (result.outcome == flash::FlashOutcome::Refused) {
        showState(text(result.message));
    } else {
        showState(text(result.message) + (details.isEmpty() ? QString() : "\n" + details), true);
        message(flash::kRestoreCaption,
                text(result.message) + (details.isEmpty() ? QString() : "\n\n" + details), true);
    }
}

// Reads the controller's image anew. Two results are kept apart: `sent` tells whether the transfer
// took place, `check` whether the text that arrived is sound.
void FlashPage::Button1Click() {
    if (busy_ || !context().connected()) return;
    protocol::TKT7200Adv& device = context().device();
    const int generation = controllerGeneration();
    protocol::DumpRead read;
    runTransfer("Reading the parameter image from the controller…", [&] {
        read = device.ReadFlashDump(generation);
        // The thermistor table is read only for generation 334 and only after the image itself
        // came through.
        if (read.sent == 1 && generation == kGeneration334) device.ReadTableBlock();
    });
    // If nothing was sent, the previous dumps stay on show. A damaged image is stored all the
    // same, and the state line names the damage.
    if (read.sent == 1) {
        dumps_.Set(generation, read.dump);
        // Fills the other generation's tab from the same image, so both views describe the same
        // controller: a 334 image is converted to 333, a 333 image to 334.
        dumps_.Convert(generation, generation == kGeneration334 ? kGeneration333 : kGeneration334);
    }
    refresh();
    if (read.sent != 1)
        showState("The image could not be read: the link is busy or the port failed", true);
    else if (!read.check.ok())
        showState(QString("The image arrived damaged (%1 characters): %2")
                      .arg(read.received)
                      .arg(text(read.check.Describe())),
                  true);
    else
        showState("Image read from the controller");
}

// Saves what the tab in front stands for, without a transfer and without needing a connection. For
// the proposed name "AB_12.txt" the thermistor tab proposes "TabThermistors AB_12.txt".
void FlashPage::RzBitBtn17Click() {
    const int tab = pageControl_->currentIndex();
    // The same condition that disables the button, so a direct call cannot write a table block
    // that was never read.
    if (tab == kTabTable && context().device().LastTableBlockResult() != 1) return;
    QString name = controllerFileName() + ".txt";
    if (tab == kTabTable) name = "TabThermistors " + name;
    const QString file = chooseFile("Save As", QFileDialog::AcceptSave, name);
    if (file.isEmpty() || !confirmReplace(file)) return;
    // The block is saved as the device object holds it; the spaces put in place of zero characters
    // exist only in the memo.
    const std::string content =
        tab == kTabTable ? context().device().TableBlock()
                         : dumps_.DumpOrBlank(tab == kTab333 ? kGeneration333 : kGeneration334);
    std::string error;
    if (common::WriteFileAtomically(file.toStdString(), content, error))
        showState("Saved " + file);
    else
        showState("Not saved: " + text(error), true);
}

// Compares a file with a fresh read of the controller, not with the dump already on show, which
// may come from a loaded file.
void FlashPage::btnCompareFlashClick() {
    if (busy_ || !context().connected()) return;
    const QString file =
        chooseFile("Compare with controller", QFileDialog::AcceptOpen, controllerFileName());
    if (file.isEmpty()) return;
    std::string fileText, error;
    // The file is read first, so one that cannot be read ends here without a transfer.
    if (!flash::ReadDumpFile(file.toStdString(), fileText, error)) {
        showState(text(error), true);
        return;
    }
    protocol::TKT7200Adv& device = context().device();
    const int generation = controllerGeneration();
    protocol::DumpRead read;
    runTransfer("Reading the controller's image for the comparison…",
                [&] { read = device.ReadFlashDump(generation); });
    // Stored for the controller's own generation only; unlike "Reload FLASH" this does not convert
    // it for the other tab.
    if (read.sent == 1) dumps_.Set(generation, read.dump);
    refresh();
    if (read.sent != 1) {
        showState("The controller's image could not be read: the link is busy or the port failed",
                  true);
        return;
    }
    // The controller's generation is passed along because the file may be of the other one and is
    // then converted before the fields are compared.
    const flash::ImageComparison comparison =
        flash::CompareDumpWithController(fileText, read.dump, generation);
    if (!comparison.ok) {
        showState("Cannot compare: " + text(comparison.error), true);
        message("Compare with controller", "Cannot compare: " + text(comparison.error), true);
        return;
    }
    showState(QString("%1 fields differ from the controller").arg(comparison.differences));
    FlashCompareView view(comparison, QFileInfo(file).fileName(), window_.Window());
    view.exec();
}

namespace {

// The name must stay equal to the object name set in the constructor. The result may be null, so
// the actions test it and do nothing without a page.
FlashPage* flashPage(MainWindowServices& window) {
    return FindPage<FlashPage>(window, "TabFlash");
}

// Has no page factory, hence the nullptr; its function runs the backup on the existing page.
const MainActionRegistration backupAction{{
    {"actBacupFLASH",
     "2.1. Read from device (backup)",
     "Save the controller's parameter image to a file",
     ActionGroup::Advanced,
     21,
     true,
     {}},
    nullptr,
    [](AppContext&, MainWindowServices& window) {
        if (FlashPage* page = flashPage(window)) page->actBacupFLASHExecute();
    },
}};

const MainActionRegistration restoreAction{{
    {"actRestoreFLASH",
     "2.2. Save into device (restore)",
     "Write a backup file into the controller",
     ActionGroup::Advanced,
     22,
     true,
     {}},
    nullptr,
    [](AppContext&, MainWindowServices& window) {
        if (FlashPage* page = flashPage(window)) page->actRestoreFLASHExecute();
    },
}};

// The reverse of the two actions above: it supplies a factory for the page and no function to run.
// The new page is returned as a raw pointer, and nothing here keeps or deletes it.
const MainActionRegistration showAction{{
    {"actShowFlash",
     "non-volatile memory",
     "The controller's parameter image, field by field",
     ActionGroup::Advanced,
     23,
     false,
     {}},
    [](AppContext& context, MainWindowServices& window) -> MainPage* {
        return new FlashPage(context, window);
    },
    nullptr,
}};

} // namespace
} // namespace kt::ui
