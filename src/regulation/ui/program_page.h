#pragma once
// The page "5. Program Manager": one tab and grid per stored program. Reads a program's
// 50 lines when its tab is first shown, edits them, writes one line or every changed line,
// marks programs valid or not valid, clears lines, and keeps programs in CSV files. Lines
// edited and not yet written stay marked until written; nothing discards them without
// asking. Under the grid, the profile of the program being edited.

#include "app/ui/main_page.h"
#include "regulation/program_device.h"
#include "regulation/program_editor.h"

#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTabWidget;
class QToolButton;

namespace kt::ui {

class ProgramGridModel;
class ProgramProfileView;
class StepRunner;

class ProgramPage : public MainPage {
    Q_OBJECT
public:
    ProgramPage(AppContext& context, MainWindowServices& window);
    QString HelpTopic() const override { return "program"; }
    // The page is entered through its action: the programs' marks are read, then the tab
    // of the requested program is shown (and read if it was not).
    void Activate() override;
    void RequestProgram(int program) { requested_ = program; }

    int ActiveProgram() const;
    const regulation::ProgramEditor& editor() const { return editor_; }
    bool Busy() const;

    void BtnSaveClick();
    void btSavePrgLineClick();
    void BtnFinishClick();
    void Btn1Click();
    void BtnRefreshClick();
    void BtnClearClick();
    void BtnSaveAllClick();
    void BtnOpenClick();
    // What the two file buttons do once a file is chosen.
    bool SaveProgramAs(const QString& path);
    bool OpenProgramFile(const QString& path);

private:
    void pageChanged(int index);
    void readProgram(int program);
    void markProgram(bool valid);
    // Takes a written or cleared line into the editor, or marks it with the reason.
    void showLineResult(int program, int line, const regulation::LineResult& result,
                        const QString& done);
    void showMark(int program);
    void lineEdited();
    void updateButtons();
    void updateProfile();
    void connectionChanged(bool connected);
    void runJob(const QString& what, std::vector<std::function<bool()>> steps,
                std::function<void(bool complete)> done);
    bool askToDiscard(int program, const QString& what);
    int currentLine() const;
    void setState(const QString& text, bool fault = false);
    bool mayClose();

    MainWindowServices& window_;
    regulation::ProgramEditor editor_;
    QTabWidget* pages_ = nullptr;
    std::vector<QTableView*> grids_;
    std::vector<ProgramGridModel*> models_;
    ProgramProfileView* profile_ = nullptr;
    StepRunner* runner_ = nullptr;
    QToolButton* btSave_ = nullptr;
    QToolButton* btSaveLine_ = nullptr;
    QToolButton* btFinish_ = nullptr;
    QToolButton* btNotValid_ = nullptr;
    QToolButton* btRefresh_ = nullptr;
    QToolButton* btClear_ = nullptr;
    QToolButton* btSaveAs_ = nullptr;
    QToolButton* btOpen_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* state_ = nullptr;
    int requested_ = 0;
    int shownProgram_ = 0;
    bool reverting_ = false;
    bool holdReads_ = false;
};

// Opens the program page on `program`, as the "Show prog" buttons of other pages do.
void ShowProgramPage(MainWindowServices& window, int program);

} // namespace kt::ui
