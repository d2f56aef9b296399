/*
 * Lists the macro files of a folder, lets the chosen one be edited in a grid and plays its rows
 * over the connected line. Choosing a folder refills the list, which loads the current file into
 * the model; edits the model reports are written straight back. file_ names the loaded file and is
 * empty when none could be read, which blocks saving and playing. Playback runs inside
 * BtnPlayClick, and its clock handles window events during waits, so Stop and Cycle can reach it
 * through control_. After playing_ or file_ changes, connectionChanged has to run to bring the
 * widgets in line.
 */
#include "terminal/ui/macro_panel.h"

#include "app/ui/app_context.h"
#include "common/ui/status_colour.h"
#include "common/ui/tick_cell_delegate.h"
#include "journal/write_source.h"
#include "terminal/macro_file.h"
#include "terminal/ui/macro_table_model.h"
#include "terminal/ui/macro_wait_link.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

using namespace std::chrono_literals;

// The choices of PARAM and CONDITION as a drop-down list.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    ChoiceDelegate(QStringList choices, QObject* parent)
        : QStyledItemDelegate(parent), choices_(std::move(choices)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->addItems(choices_);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // The box is not editable, so a value outside the list leaves the first choice selected,
        // and committing the editor then writes that choice to the cell.
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    QStringList choices_;
};

// Waits while the window goes on: events are handled until the deadline, the condition's
// event, a stop request or a lost line, whichever comes first. A timer keeps the loop
// waking up, so the time left can be shown, the deadline is met without spinning and a
// hang-up, which wakes nobody, is noticed.
class WindowMacroClock : public terminal::MacroClock {
public:
    // The control is held by reference and read on each pass, so it must outlive the clock; a stop
    // set meanwhile by an event handler is seen that way.
    WindowMacroClock(const terminal::MacroPlaybackControl& control,
                     terminal::MacroLineLost lineLost,
                     std::function<void(std::chrono::milliseconds)> showLeft)
        : control_(control), lineLost_(std::move(lineLost)), showLeft_(std::move(showLeft)) {
        // Nothing is connected to this timer. Its ticks only give processEvents something to
        // return for, so the loop below looks again about every 20 ms.
        wakeUp_.start(20);
    }
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    bool WaitUntil(TimePoint deadline, const protocol::ManualResetEvent* event) override {
        for (;;) {
            // The event is tested before the deadline, so a condition met at the last moment still
            // counts. With a null event this is a plain wait that can only end in false.
            if (event && event->IsSet()) return true;
            const auto now = Now();
            // False covers a stop, the deadline and a lost line alike; the result does not tell
            // which one it was.
            if (control_.stopRequested || now >= deadline || lineLost_()) return false;
            // Rounded up, so a wait still running does not report zero: 0.2 ms left is passed on
            // as 1 ms.
            showLeft_(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

private:
    const terminal::MacroPlaybackControl& control_;
    terminal::MacroLineLost lineLost_;
    std::function<void(std::chrono::milliseconds)> showLeft_;
    QTimer wakeUp_;
};

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

MacroPanel::MacroPanel(AppContext& context, std::function<void(const QString&)> send,
                       QWidget* parent)
    : QWidget(parent), context_(context), send_(std::move(send)) {
    setObjectName("MacroPanel");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox("Macro command files", this);
    group->setObjectName("grpMacro");
    outer->addWidget(group);
    auto* layout = new QVBoxLayout(group);

    auto* folderRow = new QHBoxLayout;
    comandDirectory_ = new QLineEdit(group);
    comandDirectory_->setObjectName("ComandDirectory");
    comandDirectory_->setPlaceholderText("command directory");
    auto* browse = new QToolButton(group);
    browse->setObjectName("btnComandDirectory");
    browse->setText("...");
    browse->setToolTip("Select Directory");
    folderRow->addWidget(comandDirectory_, 1);
    folderRow->addWidget(browse);
    layout->addLayout(folderRow);

    auto* split = new QSplitter(Qt::Horizontal, group);
    fileList_ = new QListWidget(split);
    fileList_->setObjectName("FileListCSV");
    model_ = new MacroTableModel(this);
    grid_ = new QTableView(split);
    grid_->setObjectName("DBGridEh18");
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not take ownership of a column delegate, so the delegates get the grid as their
    // parent and are deleted with it.
    grid_->setItemDelegateForColumn(MacroTableModel::CheckedColumn, new TickCellDelegate(grid_));
    grid_->setItemDelegateForColumn(MacroTableModel::ParamColumn,
                                    new ChoiceDelegate({"Chart 1", "Chart 2"}, grid_));
    grid_->setItemDelegateForColumn(MacroTableModel::ConditionColumn,
                                    new ChoiceDelegate({"<", ">"}, grid_));
    grid_->horizontalHeader()->setSectionResizeMode(MacroTableModel::CommandColumn,
                                                    QHeaderView::Stretch);
    grid_->setColumnWidth(MacroTableModel::CaptionColumn, 220);
    grid_->setColumnWidth(MacroTableModel::SendColumn, 24);
    for (int column :
         {MacroTableModel::CheckedColumn, MacroTableModel::TimeColumn, MacroTableModel::ParamColumn,
          MacroTableModel::ConditionColumn, MacroTableModel::ValueColumn})
        grid_->setColumnWidth(column, 76);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    split->addWidget(fileList_);
    split->addWidget(grid_);
    split->setStretchFactor(1, 1);
    split->setSizes({160, 700});
    layout->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    auto* newButton = new QToolButton(group);
    newButton->setObjectName("btnNewMacro");
    newButton->setText("New");
    newButton->setPopupMode(QToolButton::InstantPopup);
    auto* newMenu = new QMenu(newButton);
    QAction* create = newMenu->addAction("Create empty file (*.csv)");
    create->setObjectName("Createemptyfile1");
    QAction* convert = newMenu->addAction("Convert old format file (*.ini) to new (*.csv) file");
    convert->setObjectName("Convertoldformatfileinitonewcsvfile1");
    newButton->setMenu(newMenu);
    auto* remove = new QPushButton("Delete", group);
    remove->setObjectName("BtnDelete");
    btnPlay_ = new QPushButton("Start macro", group);
    btnPlay_->setObjectName("BtnPlay");
    btnStop_ = new QPushButton("Stop", group);
    btnStop_->setObjectName("BtnStop");
    btnCycle_ = new QPushButton("Cycle", group);
    btnCycle_->setObjectName("BtnJumptoLine");
    btnCycle_->setToolTip("Run macro as cycle");
    btnCycle_->setCheckable(true);
    state_ = new QLabel(group);
    state_->setObjectName("lblMacroState");
    buttons->addWidget(newButton);
    buttons->addWidget(remove);
    buttons->addSpacing(20);
    buttons->addWidget(btnPlay_);
    buttons->addWidget(btnStop_);
    buttons->addWidget(btnCycle_);
    buttons->addWidget(state_, 1);
    layout->addLayout(buttons);

    popup_ = new QMenu(grid_);
    popup_->setObjectName("PopTerminal");
    auto addItem = [this](const char* caption, const char* name, auto handler) {
        QAction* item = popup_->addAction(caption);
        item->setObjectName(name);
        connect(item, &QAction::triggered, this, handler);
    };
    // Without a current cell the menu acts on row 0, which also gives Insert row a position in an
    // empty table.
    auto current = [this] {
        return grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
    };
    addItem("Clear command", "Clearcommand1", [this, current] { model_->ClearCommand(current()); });
    addItem("Check all", "Checkedall1", [this] { model_->SetAllChecked(true); });
    addItem("Unchek all", "Unchekall1", [this] { model_->SetAllChecked(false); });
    addItem("Insert row", "miInsertRow", [this, current] { model_->InsertRowBefore(current()); });
    addItem("Delete row", "miDelRow", [this, current] { model_->RemoveRowAt(current()); });
    // The items are enabled anew at every opening, since playback, the loaded file and the row
    // count may have changed since the last one.
    connect(popup_, &QMenu::aboutToShow, this, [this] {
        const bool rows = model_->rowCount() > 0;
        for (QAction* item : popup_->actions())
            // A file whose last row was deleted must still be able to get one back.
            item->setEnabled(!playing_ &&
                             (rows || (item->objectName() == "miInsertRow" && !file_.empty())));
    });
    // For a scrolling view the reported position is in viewport coordinates, so it is mapped
    // through the viewport; mapping through the grid would shift the menu by the size of the
    // headers.
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(grid_->viewport()->mapToGlobal(at)); });

    connect(comandDirectory_, &QLineEdit::editingFinished, this,
            &MacroPanel::ComandDirectoryChange);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString folder =
            QFileDialog::getExistingDirectory(this, "Select Directory", comandDirectory_->text());
        if (!folder.isEmpty()) SetFolder(folder);
    });
    connect(fileList_, &QListWidget::currentRowChanged, this, &MacroPanel::FileListCSVChange);
    connect(remove, &QPushButton::clicked, this, &MacroPanel::BtnDeleteClick);
    connect(create, &QAction::triggered, this, &MacroPanel::Createemptyfile1Click);
    connect(convert, &QAction::triggered, this,
            &MacroPanel::Convertoldformatfileinitonewcsvfile1Click);
    connect(btnPlay_, &QPushButton::clicked, this, &MacroPanel::BtnPlayClick);
    connect(btnStop_, &QPushButton::clicked, this, &MacroPanel::BtnStopClick);
    // Kept up to date during playback too, so a change reaches the same control object that the
    // running macro was given.
    connect(btnCycle_, &QPushButton::toggled, this, [this](bool down) { control_.cycle = down; });
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == MacroTableModel::SendColumn) sendRow(index.row());
    });
    // There is no separate save step: each edit the model reports rewrites the file.
    connect(model_, &MacroTableModel::rowsEdited, this, &MacroPanel::save);
    connect(model_, &MacroTableModel::editRefused, this,
            [this](const QString& message) { showState(message, true); });
    connect(&context, &AppContext::connectionChanged, this, &MacroPanel::connectionChanged);
    connect(&context, &AppContext::connectionClosing, this, [this] {
        // The ports are still open here, so a hang-up that closes them can still be seen,
        // and the playback's end names it rather than a stop nobody asked for.
        if (playing_) lineLost();
        BtnStopClick();
    });
    // A connection made before the panel was built sends it no signal, so the first state is read
    // here. With no file loaded yet, Play starts disabled.
    connectionChanged(context.connected());
}

MacroPanel::~MacroPanel() {
    control_.stopRequested = true;
}

// While a macro plays, showing the page again leaves the list alone, because a refresh reloads the
// file and replaces the rows. Otherwise the selected name is looked up again and stays selected if
// it still exists.
void MacroPanel::showEvent(QShowEvent* event) {
    // The settings are read after the pages are built: the folder is taken when first shown.
    // Later showings pick up files added or removed meanwhile.
    if (!folderShown_)
        SetFolder(text(context_.settings().macroPath));
    else if (!playing_)
        refreshFileList(fileList_->currentItem() ? fileList_->currentItem()->text() : QString());
    QWidget::showEvent(event);
}

// Setting the text from code does not emit editingFinished, so the change handler is called
// directly. folderShown_ is set so that a later showing does not go back to the folder in the
// settings.
void MacroPanel::SetFolder(const QString& folder) {
    folderShown_ = true;
    comandDirectory_->setText(folder);
    ComandDirectoryChange();
}

void MacroPanel::ComandDirectoryChange() {
    const std::filesystem::path folder = comandDirectory_->text().toStdString();
    std::error_code error;
    // An empty box names no folder to create, and a folder that already exists is not an error.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error)
        showState("The folder " + comandDirectory_->text() +
                      " cannot be created: " + text(error.message()),
                  true);
    context_.settings().macroPath = folder.string();
    refreshFileList();
}

void MacroPanel::refreshFileList(const QString& select) {
    // Clearing and refilling could emit currentRowChanged for rows selected only in passing and
    // load their files. The signal is held back and FileListCSVChange() runs once at the end, also
    // when the list is empty.
    const QSignalBlocker quiet(fileList_);
    fileList_->clear();
    for (const std::string& name : terminal::ListMacroFiles(comandDirectory_->text().toStdString()))
        fileList_->addItem(text(name));
    const auto found = fileList_->findItems(select, Qt::MatchExactly);
    // An unknown or empty name falls back to the first file, and an empty list to no row (-1).
    fileList_->setCurrentRow(found.isEmpty() ? (fileList_->count() ? 0 : -1)
                                             : fileList_->row(found.first()));
    FileListCSVChange();
}

void MacroPanel::FileListCSVChange() {
    // The file name is dropped before the rows, so that save() cannot write the emptied table over
    // the previous file.
    file_.clear();
    model_->SetRows({});
    QListWidgetItem* item = fileList_->currentItem();
    if (!item) {
        showState({});
        connectionChanged(context_.connected());
        return;
    }
    const std::filesystem::path path =
        std::filesystem::path(comandDirectory_->text().toStdString()) / item->text().toStdString();
    const terminal::MacroFileResult result = terminal::OpenMacroFile(path);
    if (!result.ok) {
        // Nothing is shown, so nothing can be saved over the file.
        showState(item->text() + " cannot be read: " + text(result.error), true);
    } else {
        file_ = path;
        model_->SetRows(result.rows);
        QString note = result.upgraded ? item->text() + " upgraded to seven columns" : QString();
        // Warnings take the place of the upgrade note. Of three warnings the first is shown,
        // followed by "(and 2 more)".
        if (!result.warnings.empty())
            note = item->text() + ": " + text(result.warnings.front()) +
                   (result.warnings.size() > 1
                        ? QString(" (and %1 more)").arg(result.warnings.size() - 1)
                        : QString());
        showState(note, !result.warnings.empty());
    }
    connectionChanged(context_.connected());
}

void MacroPanel::save() {
    if (file_.empty()) return;
    std::string error;
    // On failure the model keeps the edit and file_ stays set, so the next edit tries to write all
    // the rows again.
    if (terminal::WriteMacroFile(file_, model_->Rows(), error))
        showState({});
    else
        showState("Not saved (the edit is kept here): " + text(error), true);
}

void MacroPanel::BtnDeleteClick() {
    QListWidgetItem* item = fileList_->currentItem();
    if (!item) return;
    const QString name = item->text();
    QMessageBox box(QMessageBox::Question, "Confirm.", "Delete file " + name + "?\nAre you sure?",
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QString select = name;
    if (box.exec() == QMessageBox::Yes) {
        std::error_code error;
        // A file that could not be read has left file_ empty, so its path is built from the list
        // entry and it can be deleted all the same.
        std::filesystem::remove(
            file_.empty()
                ? std::filesystem::path(comandDirectory_->text().toStdString()) / name.toStdString()
                : file_,
            error);
        if (error) {
            QMessageBox::warning(this, "Delete",
                                 "The file cannot be deleted: " + text(error.message()));
        } else {
            // Only a removal without error clears the name, which moves the selection to the first
            // file. After No or an error the same name is selected again.
            select.clear();
        }
    }
    refreshFileList(select);
}

void MacroPanel::Createemptyfile1Click() {
    bool ok = false;
    const QString name = QInputDialog::getText(this, "Create a new file", "FileName",
                                               QLineEdit::Normal, "new.csv", &ok);
    if (!ok) return;
    std::string error;
    const std::filesystem::path path = terminal::MacroFileInFolder(
        comandDirectory_->text().toStdString(), name.toStdString(), error);
    // An empty path is the sign of a refused name, with the reason in error.
    if (path.empty()) {
        QMessageBox::critical(this, "Input ERROR!", text(error));
        return;
    }
    const terminal::MacroFileResult result = terminal::AppendEmptyMacroRow(path);
    if (!result.ok) {
        QMessageBox::warning(this, "Create a new file", text(result.error));
        return;
    }
    // The name comes from the returned path, not from what was typed, because the list is searched
    // for an exact match.
    refreshFileList(text(path.filename().string()));
}

void MacroPanel::Convertoldformatfileinitonewcsvfile1Click() {
    const QString ini = QFileDialog::getOpenFileName(this, {}, comandDirectory_->text(),
                                                     "old comand files (*.ini)");
    if (ini.isEmpty()) return;
    // The old file may lie in another folder; the panel's current folder is passed along as the
    // place for the new one, so that the refresh below can find it.
    const terminal::MacroConversionResult result =
        terminal::ConvertOldCommandFile(ini.toStdString(), comandDirectory_->text().toStdString());
    if (!result.ok) {
        QMessageBox box(QMessageBox::Critical, "Failure", text(result.error), QMessageBox::Ok,
                        this);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
        return;
    }
    refreshFileList(text(result.csvPath.filename().string()));
}

// A click can arrive at any time, so the conditions are tested here and an unsuitable one is
// ignored. The command goes through the same callback as in playback, whether or not the row is
// ticked.
void MacroPanel::sendRow(int row) {
    if (playing_ || !context_.connected() || row < 0 || row >= model_->rowCount()) return;
    send_(text(model_->Rows()[std::size_t(row)].command));
}

void MacroPanel::BtnPlayClick() {
    if (playing_ || file_.empty() || !context_.connected()) return;
    // Set before any event is handled, so a second start is refused and the buttons change before
    // the first row.
    playing_ = true;
    connectionChanged(context_.connected());
    const QPointer<MacroPanel> alive(this);
    const QModelIndex remembered = grid_->currentIndex();
    // A stop from the previous run stays set until here; without the reset the first wait of the
    // new run would end at once.
    control_.stopRequested = false;
    control_.cycle = btnCycle_->isChecked();
    lineLost_ = false;
    const terminal::MacroLineLost lineLost = [this] { return this->lineLost(); };
    WindowMacroClock clock(control_, lineLost,
                           [this](std::chrono::milliseconds left) { showWait(left); });
    // Playback works on its own copy of the rows, because events handled during the waits may
    // change the model.
    const std::vector<terminal::MacroRow> rows = model_->Rows();
    const journal::ScopedWriteSource source("Macro");
    // Blocks until the macro ends, with window events handled during the clock's waits. For each
    // line it is given, the callback marks the row, shows the command and then sends it, so the
    // display is already right while the send is under way.
    const terminal::MacroPlaybackReport report = terminal::PlayMacro(
        rows, control_, ApplicationMacroWait(context_), clock,
        [this](const std::string& line) {
            model_->SetActiveRow(static_cast<int>(control_.currentRow.load()));
            showState(QString("Row %1: %2").arg(control_.currentRow + 1).arg(text(line)));
            send_(text(line));
        },
        0, lineLost);
    if (!alive) return;
    playing_ = false;
    model_->SetActiveRow(-1);
    btnCycle_->setChecked(control_.cycle);
    grid_->setCurrentIndex(remembered);
    // A lost line gets its own message, apart from the "Stopped" of a requested stop, and names
    // the row it happened in, counted from 1.
    if (report.lineLost) {
        showState(QString("Stopped at row %1: the line to the controller was lost")
                      .arg(control_.currentRow + 1),
                  true);
        connectionChanged(context_.connected());
        return;
    }
    // Each outcome whose condition was met adds one: five rows played with two of them met gives
    // "Done: 5 rows played, 2 ended early by their condition".
    std::size_t early = 0;
    for (const terminal::MacroRowOutcome& outcome : report.played)
        early += outcome.conditionMet;
    showState(QString("%1: %2 rows played, %3 ended early by their condition")
                  .arg(report.stopped ? "Stopped" : "Done")
                  .arg(report.played.size())
                  .arg(early));
    connectionChanged(context_.connected());
}

// Once seen, a loss stays set for the rest of the run and the port is not asked again. The handler
// for a closing connection relies on this: it calls here while the port is still open, and the
// answer remains true after the port has gone.
bool MacroPanel::lineLost() {
    lineLost_ = lineLost_ || context_.device().PortLost();
    return lineLost_;
}

void MacroPanel::BtnStopClick() {
    // Only sets a flag: the playback is further up the call stack and can end only after this
    // handler has returned.
    if (playing_) control_.stopRequested = true;
}

void MacroPanel::showWait(std::chrono::milliseconds left) {
    // currentRow counts from 0 and is checked against the model, whose rows may have changed since
    // playback took its copy. For row 0 with 1500 ms left the label names row 1 and shows 1.5 s.
    const std::size_t row = control_.currentRow;
    const QString line =
        row < model_->Rows().size() ? text(model_->Rows()[row].command) : QString();
    showState(QString("Row %1: %2 — waiting, %3 s left")
                  .arg(row + 1)
                  .arg(line)
                  .arg(left.count() / 1000.0, 0, 'f', 1));
}

void MacroPanel::showState(const QString& message, bool problem) {
    state_->setText(message);
    // A message that is no problem also clears the colour left by an earlier one.
    state_->setStyleSheet(problem ? StatusStyle(StatusKind::Bad, palette()) : QString());
}

// Works out the enabled states afresh from the connection, playing_ and file_, so it can be called
// at any time and in any order. During playback the grid stays enabled and loses only its edit
// triggers, while the file list and the folder box are locked.
void MacroPanel::connectionChanged(bool connected) {
    btnPlay_->setEnabled(connected && !playing_ && !file_.empty());
    btnStop_->setEnabled(playing_);
    grid_->setEnabled(!file_.empty());
    grid_->setEditTriggers(playing_ ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked |
                                          QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed);
    fileList_->setEnabled(!playing_);
    comandDirectory_->setEnabled(!playing_);
}

} // namespace kt::ui
