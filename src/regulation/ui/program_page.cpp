/*
 * Lets the user read, edit, write and mark the controller's stored programs, with a tab and grid
 * for each program and a profile drawn below. All grids share one editor model, which keeps rows,
 * unwritten edits and valid marks; edits reach the controller when saved. Long work is cut into
 * steps, one per line or program, that StepRunner carries out through runJob, and a completion
 * callback reports the result. Writing or clearing a single line and setting a mark talk to the
 * device directly. After the model changes, the code here refreshes grid, profile and buttons
 * itself.
 */
#include "regulation/ui/program_page.h"

#include "app/ui/app_context.h"
#include "app/ui/ask_user.h"
#include "app/ui/main_actions.h"
#include "common/ui/status_colour.h"
#include "protocol/exchange_failure.h"
#include "regulation/program_device.h"
#include "regulation/program_profile.h"
#include "regulation/ui/program_grid_delegate.h"
#include "regulation/ui/program_grid_model.h"
#include "regulation/ui/program_profile_view.h"
#include "regulation/ui/step_runner.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

using regulation::ProgramRow;

QIcon markIcon(const QColor& colour) {
    QPixmap pixmap(12, 12);
    // A new pixmap has undefined contents, so it is cleared before painting. The circle spans 1 to
    // 11 of the 12 pixels, which leaves room for its smoothed outline.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker());
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(pixmap);
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

// Builds the tool row, the progress row, the grids and the profile, then the runner, and connects
// the signals once the widgets their handlers use exist.
ProgramPage::ProgramPage(AppContext& context, MainWindowServices& window)
    : MainPage(context), window_(window) {
    setObjectName("TabProgram");
    auto* layout = new QVBoxLayout(this);

    auto* tools = new QHBoxLayout;
    auto addButton = [&](const char* name, const QString& caption, const QString& hint,
                         QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(caption);
        button->setToolTip(hint);
        button->setIcon(style()->standardIcon(icon));
        // A button without a caption shows its icon alone, so the hint is then the only text that
        // explains it.
        button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly
                                                     : Qt::ToolButtonTextBesideIcon);
        tools->addWidget(button);
        return button;
    };
    btSave_ = addButton("BtnSave", "Save", "Save all changes into controller",
                        QStyle::SP_DialogSaveButton);
    btSaveLine_ = addButton("btSavePrgLine", "", "Save current line", QStyle::SP_ArrowDown);
    btFinish_ =
        addButton("BtnFinish", "Finish", "Mark program as a valid", QStyle::SP_DialogApplyButton);
    btNotValid_ = addButton("Btn1", "", "Mark program as a not valid", QStyle::SP_DialogNoButton);
    btRefresh_ = addButton("BtnRefresh", "Refresh", "Refresh", QStyle::SP_BrowserReload);
    btClear_ = addButton("BtnClear", "Clear", "Clear program line", QStyle::SP_TrashIcon);
    tools->addSpacing(16);
    tools->addWidget(new QLabel("Operations with files: ", this));
    btSaveAs_ = addButton("BtnSaveAll", "Save program as", "Save to file", QStyle::SP_DriveFDIcon);
    btOpen_ = addButton("BtnOpen", "Open", "Load from file", QStyle::SP_DialogOpenButton);
    tools->addStretch(1);
    layout->addLayout(tools);

    auto* work = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setObjectName("pbProgram");
    progress_->setVisible(false);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("btProgramCancel");
    cancel_->setToolTip("Stop after the line now in progress");
    cancel_->setVisible(false);
    state_ = new QLabel(this);
    state_->setObjectName("lblProgramState");
    state_->setWordWrap(true);
    work->addWidget(progress_);
    work->addWidget(cancel_);
    work->addWidget(state_, 1);
    layout->addLayout(work);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    pages_ = new QTabWidget(splitter);
    pages_->setObjectName("PageProgram");
    for (int p = 0; p < regulation::kProgramCount; ++p) {
        auto* grid = new QTableView(pages_);
        grid->setObjectName(QString("gridProgram%1").arg(p));
        // The view takes ownership of neither model nor delegate, so both get the grid as parent
        // and go with it.
        auto* model = new ProgramGridModel(editor_, p, grid);
        grid->setModel(model);
        grid->setItemDelegate(new ProgramGridDelegate(grid));
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
        grid->verticalHeader()->setVisible(false);
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setColumnWidth(int(regulation::ProgramColumn::Mode), 250);
        auto* tab = new QWidget(pages_);
        tab->setObjectName(QString("Program%1").arg(p));
        auto* tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        tabLayout->addWidget(grid);
        pages_->addTab(tab, QString::number(p));
        // The tab index, the position in grids_ and models_ and the program number are the same
        // number, and the rest of the page relies on that. Tabs must therefore not be movable or
        // inserted out of order.
        grids_.push_back(grid);
        models_.push_back(model);
        connect(model, &ProgramGridModel::edited, this, &ProgramPage::lineEdited);
        connect(model, &ProgramGridModel::editRefused, this,
                [this](const QString& reason) { setState(reason, true); });
        // setModel gives the view a new selection model, so this connection has to come after it;
        // a later setModel would lose it.
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &ProgramPage::updateButtons);
    }
    profile_ = new ProgramProfileView(splitter);
    splitter->addWidget(pages_);
    splitter->addWidget(profile_);
    // The grid's own size wish is many rows; the profile shares the room evenly with it.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    runner_ = new StepRunner(this);
    connect(runner_, &StepRunner::progress, this, [this](int done, int total) {
        // The maximum goes first because QProgressBar ignores a value beyond its range: step 30 of
        // a new job would be dropped while the maximum was still 20.
        progress_->setMaximum(total);
        progress_->setValue(done);
    });
    connect(runner_, &StepRunner::runningChanged, this, [this](bool running) {
        progress_->setVisible(running);
        cancel_->setVisible(running);
        updateButtons();
    });
    connect(cancel_, &QPushButton::clicked, runner_, &StepRunner::Cancel);
    // Connected after the tabs are added, since adding the first tab already emits currentChanged,
    // at a time when the profile and the runner did not exist.
    connect(pages_, &QTabWidget::currentChanged, this, &ProgramPage::pageChanged);
    connect(btSave_, &QToolButton::clicked, this, &ProgramPage::BtnSaveClick);
    connect(btSaveLine_, &QToolButton::clicked, this, &ProgramPage::btSavePrgLineClick);
    connect(btFinish_, &QToolButton::clicked, this, &ProgramPage::BtnFinishClick);
    connect(btNotValid_, &QToolButton::clicked, this, &ProgramPage::Btn1Click);
    connect(btRefresh_, &QToolButton::clicked, this, &ProgramPage::BtnRefreshClick);
    connect(btClear_, &QToolButton::clicked, this, &ProgramPage::BtnClearClick);
    connect(btSaveAs_, &QToolButton::clicked, this, &ProgramPage::BtnSaveAllClick);
    connect(btOpen_, &QToolButton::clicked, this, &ProgramPage::BtnOpenClick);
    connect(&context, &AppContext::connectionChanged, this, &ProgramPage::connectionChanged);
    connect(&context, &AppContext::connectionClosing, runner_, &StepRunner::Cancel);
    connect(&context, &AppContext::temperatureUnitChanged, this, &ProgramPage::updateProfile);
    // The guard captures this, so the page has to live as long as the guard can be called.
    context.addCloseGuard([this] { return mayClose(); });
    // Puts the page into its unconnected state. It comes last because it uses the runner, the
    // profile, the state label and the buttons.
    connectionChanged(false);
}

int ProgramPage::ActiveProgram() const {
    return pages_->currentIndex();
}

bool ProgramPage::Busy() const {
    return runner_->Running();
}

// Opens the requested program. With a connection it first queries the valid mark of each program
// as a job, and only then shows the wanted tab, which may start a second job that reads its lines.
void ProgramPage::Activate() {
    // The low byte is kept and then limited to the known programs: a request of 259 gives 259 &
    // 0xFF = 3, and a result above kLastProgram becomes kLastProgram. The request is used up at
    // once, so an activation without a new one opens program 0.
    const int wanted = std::clamp(requested_ & 0xFF, 0, regulation::kLastProgram);
    requested_ = 0;
    if (!context().connected()) {
        pages_->setCurrentIndex(wanted);
        return;
    }
    if (Busy()) return;
    std::vector<std::function<bool()>> steps;
    for (int p = 0; p < regulation::kProgramCount; ++p)
        steps.push_back([this, p] {
            editor_.Slot(p).valid = regulation::QueryProgramValid(context().device(), p);
            showMark(p);
            return true;
        });
    runJob("Reading the programs' marks", std::move(steps), [this, wanted](bool complete) {
        // Cancelled: the program is shown as it is, without reading it.
        holdReads_ = !complete;
        // setCurrentIndex emits nothing when the tab is already current, so pageChanged is then
        // called by hand. Otherwise the signal calls it before setCurrentIndex returns, while
        // holdReads_ is still in force. The read also needs Busy() to be false by the time this
        // callback runs.
        if (pages_->currentIndex() == wanted)
            pageChanged(wanted);
        else
            pages_->setCurrentIndex(wanted);
        holdReads_ = false;
        if (complete) setState({});
    });
}

// Accepts or refuses a move to another tab. The tab widget has already switched when this runs, so
// shownProgram_ remembers the program last accepted, and a refusal switches back to it. An
// accepted program that is not loaded is read if the page is connected and idle.
void ProgramPage::pageChanged(int index) {
    if (reverting_ || index < 0) return;
    if (index != shownProgram_ && editor_.Unwritten(shownProgram_) > 0) {
        const auto answer = AskUser(
            {window_.Window(), "Unwritten lines",
             QString("Program %1 has %2 edited lines not written to the controller. They stay "
                     "marked in its grid. Switch to program %3?")
                 .arg(shownProgram_)
                 .arg(editor_.Unwritten(shownProgram_))
                 .arg(index)});
        if (answer != QMessageBox::Yes) {
            // Switching back emits currentChanged again; the flag makes that nested call return at
            // once, so the user is not asked a second time.
            reverting_ = true;
            pages_->setCurrentIndex(shownProgram_);
            reverting_ = false;
            return;
        }
    }
    shownProgram_ = index;
    updateProfile();
    updateButtons();
    if (!editor_.Slot(index).loaded && context().connected() && !Busy() && !holdReads_)
        readProgram(index);
}

void ProgramPage::readProgram(int program) {
    // Shared pointers, because the steps and the completion callback are separate function objects
    // that outlive this call and must fill and read the same lists.
    auto rows = std::make_shared<std::vector<ProgramRow>>();
    auto failures = std::make_shared<std::vector<std::string>>();
    std::vector<std::function<bool()>> steps;
    for (int line = 0; line <= regulation::kLastLine; ++line)
        steps.push_back([this, program, line, rows, failures] {
            const regulation::LineResult result =
                regulation::ReadProgramLine(context().device(), program, line);
            // Both lists grow by one entry per step, failed reads included, so entry n of each
            // belongs to line n. A failed line does not end the job; it is reported together with
            // the others at the end.
            rows->push_back(result.stored);
            failures->push_back(result.reason);
            return true;
        });
    runJob(QString("Reading program %1").arg(program), std::move(steps),
           [this, program, rows, failures](bool complete) {
               if (!complete) {
                   setState(QString("Reading program %1 was cancelled; its grid is as before.")
                                .arg(program));
                   return;
               }
               editor_.StoreProgram(program, std::move(*rows), std::move(*failures));
               models_[std::size_t(program)]->Reload();
               // The reset in Reload cleared the current cell, and without one currentLine gives
               // -1 and the line buttons stay disabled. Hence the first line is made current.
               grids_[std::size_t(program)]->setCurrentIndex(
                   models_[std::size_t(program)]->index(0, 0));
               const std::vector<int> unread = editor_.UnreadLines(program);
               if (!unread.empty())
                   setState(QString("Program %1: lines %2 were not read; they show no values. "
                                    "Refresh reads them again.")
                                .arg(program)
                                .arg(text(regulation::LineList(unread))),
                            true);
               else
                   setState(QString("Program %1 read.").arg(program));
               updateProfile();
               updateButtons();
           });
}

// Returns true when the program has no unwritten lines or the user agrees to lose them. The text
// in what becomes the subject of a sentence, as in "Reading it again replaces them."
bool ProgramPage::askToDiscard(int program, const QString& what) {
    const int unwritten = editor_.Unwritten(program);
    if (unwritten == 0) return true;
    return AskUser({window_.Window(), "Unwritten lines",
                    QString("Program %1 has %2 edited lines not written to the "
                            "controller. %3 replaces them. Continue?")
                        .arg(program)
                        .arg(unwritten)
                        .arg(what)}) == QMessageBox::Yes;
}

int ProgramPage::currentLine() const {
    const QTableView* grid = grids_[std::size_t(ActiveProgram())];
    const QModelIndex current = grid->currentIndex();
    // With no current cell the result is -1, which callers must test before using it as an index.
    return current.isValid() ? current.row() : -1;
}

// Writes the current line at once, outside the runner. The open editor is committed before
// IsChanged is tested, because it is the commit, through the delegate and the model's setData,
// that sets the flag; tested earlier, a line with just this one edit would be skipped.
void ProgramPage::btSavePrgLineClick() {
    const int program = ActiveProgram(), line = currentLine();
    QTableView* grid = grids_[std::size_t(program)];
    // An edit still open in the grid is posted first.
    if (QWidget* editor = QApplication::focusWidget();
        editor && grid->viewport()->isAncestorOf(editor))
        QMetaObject::invokeMethod(grid, "commitData", Q_ARG(QWidget*, editor));
    regulation::ProgramSlot& slot = editor_.Slot(program);
    if (line < 0 || std::size_t(line) >= slot.rows.size() ||
        !slot.rows[std::size_t(line)].IsChanged)
        return;
    const regulation::LineResult result =
        regulation::WriteProgramLine(context().device(), program, slot.rows[std::size_t(line)]);
    showLineResult(program, line, result, "written");
}

void ProgramPage::showLineResult(int program, int line, const regulation::LineResult& result,
                                 const QString& done) {
    if (result.ok) {
        editor_.StoreLine(program, result.stored);
        setState(QString("Line %1 of program %2 %3.").arg(line).arg(program).arg(done));
    } else {
        editor_.MarkFailed(program, line, result.reason);
        setState(QString("Line %1 of program %2 was not %3: %4")
                     .arg(line)
                     .arg(program)
                     .arg(done)
                     .arg(text(result.reason)),
                 true);
    }
    models_[std::size_t(program)]->RowChanged(line);
    updateProfile();
    updateButtons();
}

// Writes the changed lines of the active program as one job, a step for each, and then sets the
// valid mark if it may. A failed line does not stop those after it. Lines written before a cancel
// stay written, and the rest keep their edits for another Save.
void ProgramPage::BtnSaveClick() {
    const int program = ActiveProgram();
    auto written = std::make_shared<int>(0);
    auto failed = std::make_shared<QStringList>();
    std::vector<std::function<bool()>> steps;
    for (const ProgramRow& row : editor_.Slot(program).rows) {
        if (!row.IsChanged) continue;
        // The step keeps the line number and not the row, and looks the row up again when its turn
        // comes, so it holds no reference into the list. This needs each row to stand at the index
        // given by its LineNum.
        const int line = row.LineNum;
        steps.push_back([this, program, line, written, failed] {
            const ProgramRow& now = editor_.Slot(program).rows[std::size_t(line)];
            const regulation::LineResult result =
                regulation::WriteProgramLine(context().device(), program, now);
            if (result.ok) {
                editor_.StoreLine(program, result.stored);
                ++*written;
            } else {
                editor_.MarkFailed(program, line, result.reason);
                *failed << QString("line %1: %2").arg(line).arg(text(result.reason));
            }
            models_[std::size_t(program)]->RowChanged(line);
            return true;
        });
    }
    if (steps.empty()) {
        setState(QString("Program %1 has no changed lines.").arg(program));
        return;
    }
    runJob(QString("Writing program %1").arg(program), std::move(steps),
           [this, program, written, failed](bool complete) {
               // With three changed lines of program 1, two written and one refused, the report
               // reads "Program 1: 2 lines written, 1 failed." and no mark is set.
               QString report = QString("Program %1: %2 lines written").arg(program).arg(*written);
               if (!failed->isEmpty()) report += QString(", %1 failed").arg(failed->size());
               if (!complete)
                   report += QString("; cancelled, %1 lines still unwritten")
                                 .arg(editor_.Unwritten(program));
               // A program is marked finished only when all of it reached the controller.
               if (complete && failed->isEmpty() && *written > 0) {
                   editor_.Slot(program).valid =
                       regulation::MarkProgram(context().device(), program, true);
                   showMark(program);
                   // The mark is an optional, so an empty one, left by a failed exchange, compares
                   // unequal to true and is reported as refused.
                   report += editor_.Slot(program).valid == true ? "; marked valid."
                                                                 : "; the valid mark was refused.";
               } else {
                   report += ".";
               }
               setState(report, !failed->isEmpty());
               updateProfile();
               updateButtons();
               // The box comes after the refresh because it blocks until it is closed, and the
               // grid behind it should already show the failed lines.
               if (!failed->isEmpty())
                   QMessageBox::warning(window_.Window(), "Save",
                                        report + "\n\n" + failed->join("\n") +
                                            "\n\nThe lines that failed stay marked as not "
                                            "written.");
           });
}

// The stored mark is replaced by the answer even when that is empty, so after a failure the tab
// shows no mark at all instead of an old one that may no longer hold.
void ProgramPage::markProgram(bool valid) {
    const int program = ActiveProgram();
    const std::optional<bool> mark = regulation::MarkProgram(context().device(), program, valid);
    editor_.Slot(program).valid = mark;
    showMark(program);
    if (!mark)
        setState(QString("Program %1: the mark was not set: %2")
                     .arg(program)
                     .arg(text(protocol::ExchangeFailureText(context().device()))),
                 true);
    else
        setState(
            QString("Program %1 is marked %2.").arg(program).arg(*mark ? "valid" : "not valid"));
    updateProfile();
}

void ProgramPage::BtnFinishClick() {
    markProgram(true);
}

void ProgramPage::Btn1Click() {
    markProgram(false);
}

void ProgramPage::BtnRefreshClick() {
    const int program = ActiveProgram();
    if (!askToDiscard(program, "Reading it again")) return;
    readProgram(program);
}

// Clears the line in the controller, not just in the grid, so there is nothing left to save
// afterwards. The question is put only when the line has an unwritten edit.
void ProgramPage::BtnClearClick() {
    const int program = ActiveProgram(), line = currentLine();
    regulation::ProgramSlot& slot = editor_.Slot(program);
    if (line < 0 || std::size_t(line) >= slot.rows.size()) return;
    if (slot.rows[std::size_t(line)].IsChanged &&
        AskUser({window_.Window(), "Clear",
                 QString("Line %1 has an edit not written to the controller. Clear "
                         "the line anyway?")
                     .arg(line)}) != QMessageBox::Yes)
        return;
    const regulation::LineResult result =
        regulation::ClearProgramLine(context().device(), program, line);
    showLineResult(program, line, result, "cleared");
}

void ProgramPage::BtnSaveAllClick() {
    const QString path = QFileDialog::getSaveFileName(window_.Window(), "Save program as", {},
                                                      "program files (*.csv)");
    if (path.isEmpty()) return;
    // The ending is added unless it is there in either case: "heat" becomes "heat.csv", "heat.CSV"
    // stays, and "heat.txt" becomes "heat.txt.csv".
    SaveProgramAs(path.endsWith(".csv", Qt::CaseInsensitive) ? path : path + ".csv");
}

bool ProgramPage::SaveProgramAs(const QString& path) {
    const int program = ActiveProgram();
    // A copy, so that setting IsChanged on the rows for the file leaves the marks in the grid
    // alone. Unwritten edits are part of the copy and are saved too.
    std::vector<ProgramRow> rows = editor_.Slot(program).rows;
    if (rows.empty()) {
        setState(QString("Program %1 is not read: there is nothing to save.").arg(program), true);
        return false;
    }
    // An unread line holds placeholders, which the file would then carry as the program's
    // own lines.
    if (const std::vector<int> unread = editor_.UnreadLines(program); !unread.empty()) {
        const QString why = QString("Program %1 was not saved: lines %2 were not read from the "
                                    "controller. Refresh reads them again.")
                                .arg(program)
                                .arg(text(regulation::LineList(unread)));
        setState(why, true);
        QMessageBox::warning(window_.Window(), "Save program as", why);
        return false;
    }
    for (ProgramRow& row : rows)
        row.IsChanged = true;
    std::string error;
    if (!regulation::SaveProgramFile(path.toStdString(), rows, error)) {
        QMessageBox::critical(window_.Window(), "Save program as", text(error));
        return false;
    }
    setState(QString("Program %1 saved to %2.").arg(program).arg(path));
    return true;
}

void ProgramPage::BtnOpenClick() {
    const QString path =
        QFileDialog::getOpenFileName(window_.Window(), "Open", {}, "program files (*.csv)");
    if (!path.isEmpty()) OpenProgramFile(path);
}

// Replaces the active program's rows with those of a file, in the editor only; Save then sends
// them to the controller. The file is parsed and its line count compared before the user is asked
// about unwritten edits, so the question is not put for a file that fails those checks.
bool ProgramPage::OpenProgramFile(const QString& path) {
    const int program = ActiveProgram();
    const regulation::ProgramFileResult file = regulation::LoadProgramFile(path.toStdString());
    if (!file.ok) {
        QMessageBox::critical(window_.Window(), "Bad prg file",
                              path + "\n" + text(file.error) + "\nNothing was changed.");
        return false;
    }
    // The file must have exactly as many rows as the program in the grid, so the program has to be
    // read first: while it has no rows, a file with lines is refused.
    if (file.rows.size() != editor_.Slot(program).rows.size()) {
        QMessageBox::critical(window_.Window(), "Bad prg file",
                              QString("records count in file must be equal %1.")
                                  .arg(editor_.Slot(program).rows.size()));
        return false;
    }
    if (!askToDiscard(program, "Loading the file")) return false;
    std::string error;
    if (!editor_.LoadFile(program, file.rows, error)) {
        QMessageBox::critical(window_.Window(), "Bad prg file", text(error));
        return false;
    }
    models_[std::size_t(program)]->Reload();
    setState(QString("%1 loaded into program %2: %3 lines to write.")
                 .arg(path)
                 .arg(program)
                 .arg(editor_.Unwritten(program)));
    // The count in the message above is taken after loading, so it gives the lines marked as
    // changed by the load.
    updateProfile();
    updateButtons();
    return true;
}

void ProgramPage::lineEdited() {
    // Clears the message of an earlier refusal, which would otherwise still stand after a good
    // edit.
    setState({});
    updateProfile();
    updateButtons();
}

// The mark has three states: unknown shows neither icon nor hint, while valid and not valid differ
// in colour and in the hint's text.
void ProgramPage::showMark(int program) {
    const std::optional<bool> valid = editor_.Slot(program).valid;
    pages_->setTabIcon(
        program,
        !valid ? QIcon()
               : markIcon(StatusColour(*valid ? StatusKind::Good : StatusKind::Bad, palette())));
    pages_->setTabToolTip(program, !valid   ? QString()
                                   : *valid ? QString("Program %1: valid").arg(program)
                                            : QString("Program %1: not valid").arg(program));
}

// Sets what can be used from the connection, the runner and the current line. It has to be called
// after a change to any of them, or to the rows' edit marks.
void ProgramPage::updateButtons() {
    const bool connected = context().connected();
    const bool idle = !Busy();
    const int program = ActiveProgram();
    const regulation::ProgramSlot& slot = editor_.Slot(program);
    const int line = currentLine();
    const bool rowChanged =
        line >= 0 && std::size_t(line) < slot.rows.size() && slot.rows[std::size_t(line)].IsChanged;
    const bool device = connected && idle;
    btSave_->setEnabled(device && editor_.Unwritten(program) > 0);
    btSaveLine_->setEnabled(device && rowChanged);
    btFinish_->setEnabled(device);
    btNotValid_->setEnabled(device);
    btRefresh_->setEnabled(device);
    btClear_->setEnabled(device && line >= 0 && !slot.rows.empty());
    // File work needs rows but no connection, so a program that was read can still be saved after
    // the controller is gone.
    btSaveAs_->setEnabled(idle && !slot.rows.empty());
    btOpen_->setEnabled(idle && !slot.rows.empty());
    // Tabs and grids are locked during a job, so the user can neither switch programs nor edit a
    // row that is waiting to be written.
    pages_->tabBar()->setEnabled(idle);
    for (QTableView* grid : grids_)
        grid->setEnabled(connected && idle);
}

// Recomputes the curve from the editor's present rows, unwritten edits included, so it shows a
// program as edited before it is saved. The lookup takes program and line, and can thus serve rows
// of other programs than the active one.
void ProgramPage::updateProfile() {
    const regulation::ProgramSource source{
        [this](int p, int l) -> const ProgramRow* {
            const regulation::ProgramSlot& slot = editor_.Slot(p);
            // An unread line's placeholders would read as an empty line.
            if (!slot.loaded || l < 0 || std::size_t(l) >= slot.rows.size() ||
                slot.unread[std::size_t(l)])
                return nullptr;
            return &slot.rows[std::size_t(l)];
        },
        [this](int p) { return editor_.Slot(p).valid; }};
    profile_->Show(regulation::ComputeProfile(source, ActiveProgram()),
                   context().temperatureOffset(), context().temperatureUnitText());
}

// A new connection refreshes grids and marks but reads nothing itself; that is left to Activate
// and pageChanged. When the connection ends, the rows stay in the editor.
void ProgramPage::connectionChanged(bool connected) {
    if (connected) {
        // Another controller may be on the line now: what was read is read again.
        editor_.ForgetUnedited();
        for (ProgramGridModel* model : models_)
            model->Reload();
        for (int p = 0; p < regulation::kProgramCount; ++p)
            showMark(p);
        setState({});
    } else {
        runner_->Cancel();
        // Set after the cancel, so that a report made by the cancelled job during that call does
        // not replace it.
        setState("not connected");
    }
    updateProfile();
    updateButtons();
}

// Starts a job and names it in both the state line and the progress bar. Qt fills in %v and %m
// with value and maximum, as in "Reading program 2: 3 of 20". The state is set before the start,
// so that a message from the job itself comes later and stays.
void ProgramPage::runJob(const QString& what, std::vector<std::function<bool()>> steps,
                         std::function<void(bool complete)> done) {
    setState(what + "...");
    progress_->setFormat(what + ": %v of %m");
    runner_->Start(std::move(steps), std::move(done));
}

void ProgramPage::setState(const QString& text, bool fault) {
    state_->setText(text);
    // An empty style sheet takes the label back to its normal look after a fault.
    state_->setStyleSheet(fault ? StatusStyle(StatusKind::Bad, palette()) : QString());
}

// Answers the close guard: true lets the window close. A running job is cancelled first, even if
// the user then decides to stay. Edits are counted over all programs, so with two in program 0 and
// one in program 3 the question names 3 lines and "0, 3".
bool ProgramPage::mayClose() {
    runner_->Cancel();
    const int unwritten = editor_.Unwritten();
    if (unwritten == 0) return true;
    QStringList programs;
    for (int p = 0; p < regulation::kProgramCount; ++p)
        if (editor_.Unwritten(p)) programs << QString::number(p);
    return AskUser({window_.Window(), "Unwritten lines",
                    QString("%1 edited program lines (programs %2) are not written "
                            "to the controller. Close anyway?")
                        .arg(unwritten)
                        .arg(programs.join(", "))}) == QMessageBox::Yes;
}

void ShowProgramPage(MainWindowServices& window, int program) {
    // The request is placed before the action runs, because Activate takes it up and clears it. If
    // no page is found, the action runs without a request.
    if (auto* page = FindPage<ProgramPage>(window, "TabProgram")) page->RequestProgram(program);
    window.RunAction("actReadProgram");
}

namespace {

// Nothing refers to this constant by name; its effect lies in its constructor, which runs during
// static initialisation. The page is created without a parent, so whoever calls the first function
// has to take it over.
const MainActionRegistration programAction{{
    {"actReadProgram",
     "5. Program Manager",
     "Programs stored in the device",
     ActionGroup::Advanced,
     50,
     true,
     {}},
    [](AppContext& context, MainWindowServices& window) -> MainPage* {
        return new ProgramPage(context, window);
    },
    [](AppContext&, MainWindowServices& window) { window.ClearAdvancedSelection(); },
}};

} // namespace
} // namespace kt::ui
