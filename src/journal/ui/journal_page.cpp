/*
 * Lists the controllers in the journal and, for the selected one, a filtered timeline whose
 * snapshots can be compared or restored. Activate opens the store when there is none yet;
 * showControllers fills the upper table and ends in showTimeline, which turns the filter widgets
 * into a query for the model. enableActions derives the buttons from the store, the connection,
 * the selection and busy_, so it runs after each change of these. Work with the controller sets
 * busy_ meanwhile, and outcomes go to the state label through showState.
 */
#include "journal/ui/journal_page.h"

#include "app/ui/app_context.h"
#include "app/ui/ask_user.h"
#include "app/ui/main_actions.h"
#include "common/atomic_file.h"
#include "common/ui/status_colour.h"
#include "diagnostics/system_state.h"
#include "flash/ui/flash_compare_view.h"
#include "flash/ui/flash_page.h"
#include "journal/controller_snapshot.h"
#include "journal/image_diff.h"
#include "journal/timeline_text.h"
#include "journal/ui/image_read_progress.h"
#include "journal/ui/timeline_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace kt::ui {
namespace {

// Stored with a snapshot taken on this page; describe() shows the reason again.
constexpr const char* kSource = "Journal page";
constexpr const char* kSnapshotReason = "Snapshot action";
// Also a marker: enableActions compares the state label with this text to know whether it may
// clear it.
constexpr const char* kNotConnected = "not connected";

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// The system clock, because the value is stored and later shown as a date; a steady clock has no
// fixed relation to one.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "snapshot #12 (2026-12-16 07:05:03, backup)"
QString describe(const journal::Snapshot& snapshot) {
    // The two texts go in with one arg call, which replaces both at once: a reason that itself
    // holds "%1" is left as it is.
    return QString("snapshot #%1 (%2, %3)")
        .arg(snapshot.id)
        .arg(text(journal::LocalTimeText(snapshot.event.timeMs)), text(snapshot.event.reason));
}

// The length comes from the iterators, so a zero byte would not end the copy early.
std::string dumpOf(const journal::Snapshot& snapshot) {
    return {snapshot.image.begin(), snapshot.image.end()};
}

// The edit starts disabled to match its check box, which starts unticked and enables it when
// toggled.
QDateTimeEdit* timeEdit(const char* name, QWidget* parent) {
    auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    edit->setObjectName(name);
    edit->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    edit->setCalendarPopup(true);
    edit->setEnabled(false);
    return edit;
}

} // namespace

JournalPage::JournalPage(AppContext& context, MainWindowServices& window)
    : MainPage(context), window_(window) {
    setObjectName("TabJournal");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Journal", this);
    group->setObjectName("grpJournal");
    auto* inner = new QVBoxLayout(group);
    layout->addWidget(group);

    // Stays hidden until openStore fails; it is kept apart from the state label, so later messages
    // do not overwrite the reason.
    storeProblem_ = new QLabel(group);
    storeProblem_->setObjectName("lblJournalStore");
    storeProblem_->setWordWrap(true);
    storeProblem_->setStyleSheet(StatusStyle(StatusKind::Bad, palette()));
    storeProblem_->hide();
    inner->addWidget(storeProblem_);

    controllers_ = new QTableWidget(0, 5, group);
    controllers_->setObjectName("tblJournalControllers");
    controllers_->setHorizontalHeaderLabels(
        {"Serial", "Identity", "Firmware", "First seen", "Last seen"});
    controllers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    controllers_->setSelectionBehavior(QAbstractItemView::SelectRows);
    controllers_->setSelectionMode(QAbstractItemView::SingleSelection);
    controllers_->verticalHeader()->setVisible(false);
    controllers_->setWordWrap(false);
    controllers_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    controllers_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    controllers_->setMaximumHeight(150);
    inner->addWidget(controllers_);

    auto* filters = new QHBoxLayout;
    kind_ = new QComboBox(group);
    kind_->setObjectName("cbJournalKind");
    // showTimeline goes by the position of these items: 0 sets no filter, 1 asks for writes, 2 for
    // snapshots. A change of order has to be made there too.
    kind_->addItems({"Writes and snapshots", "Writes", "Snapshots"});
    channel_ = new QComboBox(group);
    channel_->setObjectName("cbJournalChannel");
    // The position less one is the channel asked for, so "All channels" has to stay first.
    channel_->addItems({"All channels", "Channel 1", "Channel 2"});
    useFrom_ = new QCheckBox("From", group);
    useFrom_->setObjectName("chkJournalFrom");
    from_ = timeEdit("dtJournalFrom", group);
    useTo_ = new QCheckBox("to", group);
    useTo_->setObjectName("chkJournalTo");
    to_ = timeEdit("dtJournalTo", group);
    user_ = new QLineEdit(group);
    user_->setObjectName("edJournalUser");
    user_->setPlaceholderText("any user");
    user_->setClearButtonEnabled(true);
    refresh_ = new QPushButton("Refresh", group);
    refresh_->setObjectName("btnJournalRefresh");
    refresh_->setToolTip("Read the journal again: what was recorded since it was shown");
    for (QWidget* widget :
         std::initializer_list<QWidget*>{kind_, channel_, useFrom_, from_, useTo_, to_, user_})
        filters->addWidget(widget);
    filters->addStretch(1);
    inner->addLayout(filters);

    model_ = new TimelineModel(this);
    timeline_ = new QTableView(group);
    timeline_->setObjectName("tblJournalTimeline");
    timeline_->setModel(model_);
    timeline_->setSelectionBehavior(QAbstractItemView::SelectRows);
    timeline_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    timeline_->verticalHeader()->setVisible(false);
    timeline_->horizontalHeader()->setStretchLastSection(true);
    timeline_->setWordWrap(false);
    timeline_->verticalHeader()->setDefaultSectionSize(timeline_->fontMetrics().height() + 6);
    inner->addWidget(timeline_, 1);

    auto* buttons = new QHBoxLayout;
    snapshot_ = new QPushButton("Snapshot", group);
    snapshot_->setObjectName("btnJournalSnapshot");
    snapshot_->setToolTip("Read the controller's parameter image and keep it in the journal");
    compare_ = new QPushButton("Compare snapshots", group);
    compare_->setObjectName("btnJournalCompare");
    compare_->setToolTip("The fields in which the two selected snapshots differ");
    compareNow_ = new QPushButton("Compare with controller", group);
    compareNow_->setObjectName("btnJournalCompareNow");
    compareNow_->setToolTip("The fields in which the selected snapshot differs from the "
                            "controller now");
    restore_ = new QPushButton("Restore this", group);
    restore_->setObjectName("btnJournalRestore");
    restore_->setToolTip("Write the selected snapshot into the controller, with the checks of "
                         "a restore");
    state_ = new QLabel(group);
    state_->setObjectName("lblJournalState");
    state_->setWordWrap(true);
    for (QPushButton* button : {refresh_, snapshot_, compare_, compareNow_, restore_})
        buttons->addWidget(button);
    buttons->addWidget(state_, 1);
    inner->addLayout(buttons);

    // Connected after the widgets are filled: adding the first items to a combo box changes its
    // current index, which would run showTimeline while the page is half built.
    connect(controllers_, &QTableWidget::itemSelectionChanged, this, &JournalPage::showTimeline);
    connect(kind_, &QComboBox::currentIndexChanged, this, &JournalPage::showTimeline);
    connect(channel_, &QComboBox::currentIndexChanged, this, &JournalPage::showTimeline);
    for (auto [use, edit] : {std::pair{useFrom_, from_}, std::pair{useTo_, to_}}) {
        connect(use, &QCheckBox::toggled, edit, &QWidget::setEnabled);
        connect(use, &QCheckBox::toggled, this, &JournalPage::showTimeline);
        // A time edited while its box is unticked does not affect the query, so the journal is not
        // read again for it.
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this, use] {
            if (use->isChecked()) showTimeline();
        });
    }
    // Comes on Enter or when the field loses focus, so the journal is not queried for each letter
    // typed.
    connect(user_, &QLineEdit::editingFinished, this, &JournalPage::showTimeline);
    connect(refresh_, &QPushButton::clicked, this, [this] {
        if (store_) showControllers();
    });
    // setModel gives the view a new selection model, so this connection has to come after it; one
    // made earlier would watch the old one.
    connect(timeline_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &JournalPage::enableActions);
    connect(model_, &TimelineModel::failed, this,
            [this](const QString& message) { showState(message, true); });
    connect(snapshot_, &QPushButton::clicked, this, &JournalPage::btnJournalSnapshotClick);
    connect(compare_, &QPushButton::clicked, this, &JournalPage::btnJournalCompareClick);
    connect(compareNow_, &QPushButton::clicked, this, &JournalPage::btnJournalCompareNowClick);
    connect(restore_, &QPushButton::clicked, this, &JournalPage::btnJournalRestoreClick);
    connect(&context, &AppContext::connectionChanged, this, &JournalPage::enableActions);
    // No store is open yet, so the page starts with its buttons disabled.
    enableActions();
}

JournalPage::~JournalPage() = default;

// A store that failed to open is tried again each time the page is activated; one that is open is
// kept, and the list is read afresh.
void JournalPage::Activate() {
    if (!store_ && !openStore()) return;
    showControllers();
}

bool JournalPage::openStore() {
    std::string error;
    store_ = journal::JournalStore::Open(context().dataFolder(), error);
    if (!store_) {
        QString message = text(error);
        // The error becomes a sentence of its own here, so it gets a capital; the test keeps the
        // index off an empty text.
        if (!message.isEmpty()) message[0] = message[0].toUpper();
        storeProblem_->setText(message);
        storeProblem_->show();
        controllers_->setRowCount(0);
        model_->Show(nullptr, {});
    } else {
        storeProblem_->hide();
    }
    enableActions();
    return store_ != nullptr;
}

// Needs an open store, which the callers check. `select` names the controller to show afterwards;
// without it the one selected now stays selected, if it is still listed.
void JournalPage::showControllers(std::optional<std::int32_t> select) {
    // Has to be asked before the table is rebuilt, which clears the selection.
    if (!select) select = selectedController();
    const std::vector<journal::ControllerRecord> records = store_->Controllers();
    // An empty list can mean an empty journal or a failed read; the store's error tells the two
    // apart.
    if (records.empty() && !store_->error().empty()) showState(text(store_->error()), true);
    {
        // Clearing, filling and selecting would each be able to start showTimeline on a
        // half-filled table. With the signals held back, the single call after this block does it
        // once.
        const QSignalBlocker quiet(controllers_);
        controllers_->clearSelection();
        controllers_->setRowCount(static_cast<int>(records.size()));
        // The first row is the fallback. If the wanted serial is found in row 3, selectRow becomes
        // 3; if it is not found it stays 0, and with no records it stays -1 and nothing is
        // selected.
        int selectRow = records.empty() ? -1 : 0;
        for (int row = 0; row < controllers_->rowCount(); ++row) {
            const journal::ControllerRecord& record = records[std::size_t(row)];
            const QString cells[] = {
                QString::number(record.controller.serialNumber), text(record.controller.identity),
                text(record.controller.firmware), text(journal::LocalTimeText(record.firstSeenMs)),
                text(journal::LocalTimeText(record.lastSeenMs))};
            for (int column = 0; column < 5; ++column) {
                auto* item = new QTableWidgetItem(cells[column]);
                // Every cell of the row carries the serial, so selectedController can ask
                // whichever selected item comes first.
                item->setData(Qt::UserRole, record.controller.serialNumber);
                controllers_->setItem(row, column, item);
            }
            if (select && record.controller.serialNumber == *select) selectRow = row;
        }
        if (selectRow >= 0) controllers_->selectRow(selectRow);
    }
    showTimeline();
}

std::optional<std::int32_t> JournalPage::selectedController() const {
    const QList<QTableWidgetItem*> items = controllers_->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    return items.first()->data(Qt::UserRole).toInt();
}

void JournalPage::showTimeline() {
    const std::optional<std::int32_t> serial = selectedController();
    // Without a store or a selected controller the timeline is emptied rather than left showing
    // the entries of the one before.
    if (!store_ || !serial) {
        model_->Show(nullptr, {});
        enableActions();
        return;
    }
    journal::TimelineQuery query;
    query.serialNumber = serial;
    if (kind_->currentIndex() == 1) query.kind = journal::EntryKind::Write;
    if (kind_->currentIndex() == 2) query.kind = journal::EntryKind::Snapshot;
    // "Channel 2" is at position 2 and gives 1, the count from 0 that timeline entries use.
    if (channel_->currentIndex() > 0) query.channel = channel_->currentIndex() - 1;
    if (useFrom_->isChecked()) query.fromMs = from_->dateTime().toMSecsSinceEpoch();
    // The edit shows whole seconds: "to 07:05:03" takes in 07:05:03.999.
    if (useTo_->isChecked()) query.toMs = to_->dateTime().toMSecsSinceEpoch() + 999;
    const QString user = user_->text().trimmed();
    // A field left blank, or holding only spaces, sets no user filter.
    if (!user.isEmpty()) query.user = user.toStdString();
    // The model gets a plain pointer; the store still belongs to the page.
    model_->Show(store_.get(), query);
    timeline_->resizeColumnsToContents();
    enableActions();
}

std::vector<std::int64_t> JournalPage::selectedSnapshots() const {
    // The selection comes in no promised order, hence the sort. With rows 2 and 7 selected, row 7
    // comes first, so ids[0] is the older snapshot and ids[1] the newer, as the comparison takes
    // them.
    QModelIndexList rows = timeline_->selectionModel()->selectedRows();
    // Newest first on screen: the last row selected is the oldest snapshot.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    std::vector<std::int64_t> ids;
    // Selected writes are passed over: two snapshots and a write still count as two snapshots, and
    // the comparison stays enabled.
    for (const QModelIndex& row : rows)
        if (model_->Entry(row.row()).kind == journal::EntryKind::Snapshot)
            ids.push_back(model_->Entry(row.row()).id);
    return ids;
}

// Shows the reason itself when there is no snapshot, so the callers just return.
std::optional<journal::Snapshot> JournalPage::readSnapshot(std::int64_t id) {
    std::optional<journal::Snapshot> snapshot = store_->ReadSnapshot(id);
    if (!snapshot)
        showState(QString("Snapshot #%1 cannot be read: %2")
                      .arg(id)
                      .arg(store_->error().empty() ? QString("it is not in the journal")
                                                   : text(store_->error())),
                  true);
    return snapshot;
}

// The click handlers test the same conditions again and do not rely on the buttons alone.
void JournalPage::enableActions() {
    const bool connected = context().connected();
    const bool usable = store_ != nullptr && !busy_;
    const std::size_t snapshots = selectedSnapshots().size();
    refresh_->setEnabled(usable);
    snapshot_->setEnabled(usable && connected);
    compare_->setEnabled(usable && snapshots == 2);
    compareNow_->setEnabled(usable && connected && snapshots == 1);
    restore_->setEnabled(usable && connected && snapshots == 1);
    // Being offline replaces whatever message stood there. Once connected, only that very text is
    // cleared, so the outcome of an action survives a change of selection.
    if (!connected)
        showState(kNotConnected);
    else if (state_->text() == kNotConnected)
        showState({});
}

// Without `problem` the style is reset as well, so the colour of an earlier problem does not stay
// on a new message.
void JournalPage::showState(const QString& message, bool problem) {
    state_->setText(message);
    state_->setStyleSheet(problem ? StatusStyle(StatusKind::Bad, palette()) : QString());
}

void JournalPage::btnJournalSnapshotClick() {
    if (busy_ || !store_ || !context().connected()) return;
    // The read runs an event loop of its own, so clicks still arrive during it; busy_ turns a
    // second action away until it ends.
    busy_ = true;
    enableActions();
    const ImageRead read = ReadImageWithProgress(window_.Window(), context(),
                                                 "Reading the controller's parameter image…");
    // The buttons are released before the result is examined, so each early return below leaves
    // the page usable.
    busy_ = false;
    enableActions();
    // Nothing is said here about a lost line, as the connection pane reports it. Tested first, so
    // it is not taken for a failed read.
    if (read.lineLost) return;
    if (read.cancelled) {
        showState("Snapshot cancelled: nothing was recorded");
        return;
    }
    if (!read.image.ok) {
        showState("No snapshot: " + text(read.image.error), true);
        return;
    }
    const journal::SnapshotEvent event{nowMs(), diagnostics::UserName(), kSource, 0,
                                       kSnapshotReason};
    const std::int64_t id = journal::RecordControllerImage(*store_, read.image, event);
    // An id of 0 stands for not recorded; the store's error holds the reason.
    if (id == 0) {
        showState("The snapshot was not recorded: " + text(store_->error()), true);
        return;
    }
    // Selects the controller the image came from, which may be new to the list or not the one
    // selected before. The message follows the refresh, because the refresh can set the state
    // label too.
    showControllers(read.image.controller.serialNumber);
    showState(QString("Snapshot #%1 of controller %2 recorded")
                  .arg(id)
                  .arg(read.image.controller.serialNumber));
}

void JournalPage::btnJournalCompareClick() {
    const std::vector<std::int64_t> ids = selectedSnapshots();
    if (!store_ || ids.size() != 2) return;
    const auto older = readSnapshot(ids[0]);
    // The second snapshot is read only if the first one was, so one test covers both failures and
    // one message is shown.
    const auto newer = older ? readSnapshot(ids[1]) : std::nullopt;
    if (!newer) return;
    // The older image goes first; the labels `first` and `second` below keep the same order and
    // have to change with it.
    const flash::ImageComparison comparison = journal::CompareImages(
        {dumpOf(*older), QString("snapshot #%1").arg(older->id).toStdString()},
        {dumpOf(*newer), QString("snapshot #%1").arg(newer->id).toStdString()});
    if (!comparison.ok) {
        showState("Cannot compare: " + text(comparison.error), true);
        return;
    }
    const QString first = QString("Snapshot #%1").arg(older->id);
    const QString second = QString("Snapshot #%1").arg(newer->id);
    // With 3 differences in 120 fields this reads "3 of 120 fields differ between …"; no
    // difference gets a sentence of its own.
    const QString summary =
        comparison.differences == 0
            ? QString("%1 and %2 hold the same settings.").arg(describe(*older), describe(*newer))
            : QString("%1 of %2 fields differ between %3 and %4.")
                  .arg(comparison.differences)
                  .arg(comparison.fields.size())
                  .arg(describe(*older), describe(*newer));
    // Set before the view opens, since exec() returns only when it is closed.
    showState(QString("%1 fields differ between snapshots #%2 and #%3")
                  .arg(comparison.differences)
                  .arg(older->id)
                  .arg(newer->id));
    FlashCompareView view(comparison, CompareLabels{"Compare snapshots", summary, first, second},
                          window_.Window());
    view.exec();
}

void JournalPage::btnJournalCompareNowClick() {
    const std::vector<std::int64_t> ids = selectedSnapshots();
    if (busy_ || !store_ || ids.size() != 1 || !context().connected()) return;
    // Read before the controller is asked: a snapshot that cannot be opened then costs no image
    // transfer.
    const auto snapshot = readSnapshot(ids[0]);
    if (!snapshot) return;
    busy_ = true;
    enableActions();
    const ImageRead read = ReadImageWithProgress(
        window_.Window(), context(), "Reading the controller's image for the comparison…");
    busy_ = false;
    enableActions();
    if (read.lineLost) return;
    if (read.cancelled) {
        showState("Comparison cancelled");
        return;
    }
    if (!read.image.ok) {
        showState("The controller's image could not be read: " + text(read.image.error), true);
        return;
    }
    // The snapshot is the first image and the controller the second, matching the labels given to
    // the view.
    const flash::ImageComparison comparison = journal::CompareImages(
        {dumpOf(*snapshot), QString("snapshot #%1").arg(snapshot->id).toStdString()},
        {read.image.dump, "the controller's image"});
    if (!comparison.ok) {
        showState("Cannot compare: " + text(comparison.error), true);
        return;
    }
    // The count is of fields where the controller departs from the snapshot, hence the wording
    // about what a restore would change.
    const QString summary =
        comparison.differences == 0
            ? QString("The controller holds the settings of %1.").arg(describe(*snapshot))
            : QString("%1 of %2 fields of %3 differ from the controller: restoring it would "
                      "change them.")
                  .arg(comparison.differences)
                  .arg(comparison.fields.size())
                  .arg(describe(*snapshot));
    showState(QString("%1 fields of snapshot #%2 differ from the controller")
                  .arg(comparison.differences)
                  .arg(snapshot->id));
    FlashCompareView view(comparison,
                          CompareLabels{"Compare with controller", summary,
                                        QString("Snapshot #%1").arg(snapshot->id), "Controller"},
                          window_.Window());
    view.exec();
}

void JournalPage::btnJournalRestoreClick() {
    const std::vector<std::int64_t> ids = selectedSnapshots();
    if (busy_ || !store_ || ids.size() != 1 || !context().connected()) return;
    const auto snapshot = readSnapshot(ids[0]);
    if (!snapshot) return;
    // The restore itself is the flash page's work. It is looked up before the question, so the
    // user is not asked to confirm something that cannot be started.
    FlashPage* flashPage = FindPage<FlashPage>(window_, "TabFlash");
    if (!flashPage) return;
    const QString name = QString("snapshot #%1").arg(snapshot->id);
    // Any answer but Yes ends here, before a file is written or the controller is touched.
    if (AskUser({window_.Window(), "Restore this",
                 QString("Write %1 into the controller?\nEvery setting the controller holds is "
                         "replaced by the snapshot's.")
                     .arg(describe(*snapshot)),
                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) != QMessageBox::Yes)
        return;
    // The restore reads a dump file, and checks it, as it reads a backup.
    QTemporaryDir folder;
    // The folder and the file in it are deleted when `folder` goes out of scope, so it has to live
    // until RestoreFromFile has returned.
    const QString file = folder.filePath(QString("snapshot-%1.flash").arg(snapshot->id));
    std::string error;
    // An invalid folder is caught first and the write is then not tried; the message takes its
    // reason from whichever of the two failed.
    if (!folder.isValid() ||
        !common::WriteFileAtomically(file.toStdString(), dumpOf(*snapshot), error)) {
        showState("Not restored: the snapshot could not be handed to the restore: " +
                      (folder.isValid() ? text(error) : folder.errorString()),
                  true);
        return;
    }
    // Set only after the question and the file are done with, so the returns above have no flag to
    // put back.
    busy_ = true;
    enableActions();
    const flash::FlashResult result = flashPage->RestoreFromFile(file, name);
    busy_ = false;
    enableActions();
    // Collected before the outcome is looked at: both a finished and a failed restore can carry
    // warnings.
    QStringList warnings;
    for (const std::string& warning : result.warnings)
        warnings << text(warning);
    switch (result.outcome) {
    case flash::FlashOutcome::Done:
        // A restore that finished with warnings is shown in the problem colour, the warnings after
        // the text: "snapshot #12 restored into the controller; …".
        showState(name + " restored into the controller" +
                      (warnings.isEmpty() ? QString() : "; " + warnings.join("; ")),
                  !warnings.isEmpty());
        break;
    case flash::FlashOutcome::Refused:
        // A refusal keeps the plain style, unlike the failures below.
        showState("Restore refused: " + text(result.message));
        break;
    // Takes every outcome other than done and refused, so one added later is reported as not
    // restored.
    default:
        showState("Not restored: " + text(result.message) +
                      (warnings.isEmpty() ? QString() : " (" + warnings.join("; ") + ")"),
                  true);
    }
    // Runs for every outcome, because a restore that failed after sending its image may have added
    // to the journal too.
    showControllers();
}

namespace {

// An object at namespace scope, built with the program's static data; it holds the menu texts and
// the function that makes the page.
const MainActionRegistration journalAction{{
    {"actJournal",
     "Journal",
     "What was written to each controller, and its snapshots",
     ActionGroup::Advanced,
     24,
     false,
     {}},
    [](AppContext& context, MainWindowServices& window) -> MainPage* {
        // The page is built when this function is called, not at program start, and its store is
        // opened later still, by Activate.
        return new JournalPage(context, window);
    },
    nullptr,
}};

} // namespace
} // namespace kt::ui
