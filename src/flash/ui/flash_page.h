#pragma once
// The page "Flash" (group "non-volatile memory"): the controller's parameter image backed
// up to a file, restored from one, loaded for viewing and compared with the controller,
// with every decoded field of both firmware generations and the thermistor table block.
// Transfers run on a worker thread behind a progress dialog; the controller object's lock
// keeps everything else off the line meanwhile.

#include "app/ui/main_page.h"
#include "flash/flash_backup.h"
#include "journal/controller_snapshot.h"

#include <QFileDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kt::ui {

class ImageFieldView;

class FlashPage : public MainPage {
    Q_OBJECT
public:
    FlashPage(AppContext& context, MainWindowServices& window);
    QString HelpTopic() const override { return "flash"; }
    void Activate() override; // actShowFlashExecute

    void actBacupFLASHExecute();
    void actRestoreFLASHExecute();
    void Button1Click();         // "Reload FLASH"
    void RzBitBtn17Click();      // "Save"
    void btnOpenFlashClick();    // "load"
    void btnCompareFlashClick(); // "Compare with controller"
    // The restore behind actRestoreFLASH, of a file chosen elsewhere (a journal snapshot);
    // `shownName` names it in the page's state.
    flash::FlashResult RestoreFromFile(const QString& file, const QString& shownName);

private:
    // Whether the journal records, so that a snapshot is worth its read.
    bool journalOn();
    // Keeps the controller's image in the journal; a journal that refuses is only logged.
    void keepSnapshot(const journal::ControllerImage& image, const std::string& reason);
    // Logs why the journal holds no `what` ("before restore snapshot"); nothing when `error`
    // is empty.
    void logJournalProblem(const std::string& what, const std::string& error);
    // Runs `job` on a worker thread; the window repaints and shows `what` meanwhile.
    void runTransfer(const QString& what, std::function<void()> job);
    // The device identification question, asked on the window's thread from the worker.
    bool confirmForeignDevice();
    // Whose identification a restore of another controller's file leaves; No keeps the
    // controller's own.
    bool confirmCopyIdentity(const flash::DumpIdentity& file,
                             const flash::DumpIdentity& controller);
    QString chooseFile(const QString& title, QFileDialog::AcceptMode mode, const QString& name);
    bool confirmReplace(const QString& file);
    QString controllerFileName();
    int controllerGeneration();
    void refresh();
    void PageControlFlashChange(int tab);
    void connectionChanged(bool connected);
    void showState(const QString& text, bool problem = false);
    void message(const QString& caption, const QString& text, bool warning);

    MainWindowServices& window_;
    QTabWidget* pageControl_ = nullptr;
    ImageFieldView* view333_ = nullptr;
    ImageFieldView* view334_ = nullptr;
    QPlainTextEdit* tableMemo_ = nullptr;
    QPushButton* reload_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* compare_ = nullptr;
    QLabel* state_ = nullptr;
    // What the page shows: the dumps of the connected controller read, loaded or written
    // since it was connected.
    flash::DumpTexts dumps_;
    QString folder_; // where the last file was chosen
    bool busy_ = false;
};

} // namespace kt::ui
