/*
 * Builds the main window from the registered actions and routes a click in a menu, tool bar or
 * group bar through the same QAction. An action may own a page of the stack; before another page
 * comes to the front, the shown one is asked whether it may be left. Signals of the context drive
 * the connection labels, the enabled actions and the temperature unit. Pane sizes live in members,
 * since a hidden pane cannot report its own, and are written with the other settings when the
 * window closes.
 */
#include "app/ui/main_window.h"

#include "app/close_question.h"
#include "app/ui/app_context.h"
#include "app/ui/help_window.h"
#include "app/ui/main_actions.h"
#include "common/program_data.h"
#include "common/temperature_unit.h"
#include "common/ui/status_colour.h"
#include "connection/ui/port_pane.h"
#include "journal/write_source.h"
#include "settings/run_control.h"
#include "terminal/ui/macro_panel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kt::ui {

namespace {
constexpr const char* kNotConnected = "Select and open port to which the device is connected";
constexpr int kPortPaneHeight = 260;  // [px] at the first start
constexpr int kGroupBarMinWidth = 80; // [px]
constexpr const char* kIconFile = "kt7200-ostra.svg";
} // namespace

// The build order matters. The pane and the page stack come first, because buildActions puts pages
// into the stack; buildMenus looks up the actions it made; buildGroupBar connects to the check
// item buildMenus made; restoreSettings needs all of them. The context's signals are connected
// after that.
MainWindow::MainWindow(AppContext& context, QWidget* parent)
    : QMainWindow(parent), context_(context) {
    setObjectName("TfrmMainOstra");
    setWindowTitle("KT7200 Ostra");
    // The desktop entry's icon: from the icon theme when installed, else the program's own.
    setWindowIcon(QIcon::fromTheme(
        "kt7200-ostra",
        QIcon(QString::fromStdString(
            common::ProgramDataPath(context_.programFolder(), kIconFile).string()))));

    // The group bar's width is the user's: a long entry needs more than the first 200 px.
    groupBarSplitter_ = new QSplitter(Qt::Horizontal, this);
    groupBarSplitter_->setObjectName("GroupBarSplitter");
    // Dragging cannot fold either side away: the bar stops at its minimum of 80 px, and hiding it
    // is left to the View menu, whose check mark then agrees with what is shown.
    groupBarSplitter_->setChildrenCollapsible(false);
    groupBarPanel_ = new QWidget(groupBarSplitter_);
    groupBarPanel_->setObjectName("pnlGroupBar");
    groupBarPanel_->setMinimumWidth(kGroupBarMinWidth);
    auto* central = new QWidget(groupBarSplitter_);
    groupBarSplitter_->addWidget(groupBarPanel_);
    groupBarSplitter_->addWidget(central);
    groupBarSplitter_->setStretchFactor(0, 0);
    groupBarSplitter_->setStretchFactor(1, 1);
    // Only a move of the handle records the width. setSizes does not emit this signal, so
    // restoring or showing the bar cannot overwrite the user's choice.
    connect(groupBarSplitter_, &QSplitter::splitterMoved, this,
            [this] { groupBarWidth_ = groupBarPanel_->width(); });
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* stateRow = new QHBoxLayout;
    statusLabel_ = new QLabel(kNotConnected, central);
    statusLabel_->setObjectName("RzLabel39");
    connectionLabel_ = new QLabel(central);
    connectionLabel_->setObjectName("RzLabel40");
    // The controller's identity and the line's description are as long as the controller and
    // the port make them: they wrap rather than widen the window past a small screen.
    for (QLabel* label : {statusLabel_, connectionLabel_})
        label->setWordWrap(true);
    stateRow->addWidget(statusLabel_, 1);
    stateRow->addSpacing(20);
    stateRow->addWidget(connectionLabel_);
    layout->addLayout(stateRow);

    splitter_ = new QSplitter(Qt::Vertical, central);
    splitter_->setObjectName("Splitter1");
    portPane_ = new PortPane(context_, *this, splitter_);
    // A page taller or wider than the window scrolls instead of holding the window large.
    auto* pageScroll = new QScrollArea(splitter_);
    pageScroll->setObjectName("PageScroll");
    pageScroll->setFrameShape(QFrame::NoFrame);
    // The stack follows the size of the scroll area and scrolls only when the shown page's minimum
    // size is larger. This works together with fitStackToShownPage, which takes the hidden pages
    // out of that minimum.
    pageScroll->setWidgetResizable(true);
    pageControl_ = new QStackedWidget(pageScroll);
    pageControl_->setObjectName("PageControl");
    pageScroll->setWidget(pageControl_);
    pageScroll_ = pageScroll;
    connect(pageControl_, &QStackedWidget::currentChanged, this, &MainWindow::fitStackToShownPage);
    splitter_->addWidget(portPane_);
    splitter_->addWidget(pageScroll);
    splitter_->setStretchFactor(1, 1);
    layout->addWidget(splitter_, 1);
    setCentralWidget(groupBarSplitter_);

    fieldKelvin_ = new QLabel("T - [K]", this);
    fieldKelvin_->setObjectName("FieldKelvin");
    fieldKelvin_->setToolTip("Temperature unit");
    statusBar()->addPermanentWidget(fieldKelvin_);

    buildActions();
    buildMenus();
    buildGroupBar();
    restoreSettings();

    connect(&context_, &AppContext::connectionChanged, this, &MainWindow::showConnectionState);
    connect(&context_, &AppContext::temperatureUnitChanged, this,
            [this](double, double) { ApplyTemperatureUnit(); });
    connect(&context_, &AppContext::pageRequested, this, [this](const QString& name) {
        // A name that no page carries gives null and the request is dropped. A known page still
        // has to pass the question to the page in front, as ShowPage asks it.
        if (MainPage* page = pages_.value(name)) ShowPage(page);
    });
    connect(&context_, &AppContext::helpRequested, this, &MainWindow::showHelpTopic);
    // Stays until another message replaces it: the program goes on without its journal.
    connect(&context_, &AppContext::journalOff, this,
            [this](const QString& reason) { statusBar()->showMessage(reason); });

    EnableDeviceActions(false);
    portPane_->Rescan();
    if (MainPage* first = pages_.value("TabCOM")) bringToFront(first);
    // Called directly because currentChanged may not fire here: the first page added to an empty
    // stack becomes current at once, and choosing it again emits nothing. Pages added after it
    // would then still count with their own size policies.
    fitStackToShownPage();
}

// A stack is as large as its largest page: only the page in front counts, so a short page
// shows without scroll bars, and each page opens at its top left.
void MainWindow::fitStackToShownPage() {
    const QSizePolicy ignored(QSizePolicy::Ignored, QSizePolicy::Ignored);
    for (int i = 0; i < pageControl_->count(); ++i) {
        QWidget* page = pageControl_->widget(i);
        // The page's own policy is stored on the first pass only. On a later pass the page may
        // already carry the ignored policy, and storing that would lose the original for good.
        if (!page->property("ownSizePolicy").isValid())
            page->setProperty("ownSizePolicy", QVariant::fromValue(page->sizePolicy()));
        page->setSizePolicy(page == pageControl_->currentWidget()
                                ? page->property("ownSizePolicy").value<QSizePolicy>()
                                : ignored);
    }
    pageControl_->updateGeometry();
    pageScroll_->ensureVisible(0, 0);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildActions() {
    // The list arrives sorted by group and order, so the menus and the group bar, which walk the
    // same list, show their entries in that order without sorting.
    for (const MainAction& entry : MainActions()) {
        const ActionSpec& spec = entry.spec;
        auto* action = new QAction(spec.text, this);
        action->setObjectName(spec.name);
        action->setToolTip(spec.hint.isEmpty() ? spec.text : spec.hint);
        action->setStatusTip(spec.hint);
        action->setProperty("deviceAction", spec.device);
        if (!spec.shortcut.isEmpty()) action->setShortcut(QKeySequence(spec.shortcut));
        addAction(action);
        actions_.insert(spec.name, action);

        MainPage* page = nullptr;
        if (entry.createPage) {
            page = entry.createPage(context_, *this);
            pageControl_->addWidget(page);
            pages_.insert(page->objectName(), page);
        }
        // The lambda keeps its own copies of the function, the page pointer and the source text,
        // so it does not depend on the loop's entry.
        const auto run = entry.run;
        const std::string source = journal::ActionWriteSource(spec.text.toStdString(), page);
        connect(action, &QAction::triggered, this, [this, page, run, source] {
            // The page in front is asked before anything changes. If it refuses, the write source
            // stays as it was and neither `run` nor Activate is called. Otherwise `run` comes
            // first, then Activate, and the page is shown last, with its content already prepared.
            if (page && !mayLeaveShownPageFor(page)) return;
            // The writes that follow are this action's, and its page's while it is in front.
            journal::SetWriteSource(source);
            if (run) run(context_, *this);
            if (page) {
                page->Activate();
                bringToFront(page);
            }
        });
    }
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    QAction* quit = file->addAction("&Quit");
    quit->setObjectName("miQuit");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // With the application as its context, Ctrl+Q also works from the program's other windows. It
    // calls close(), so the questions of closeEvent are asked as for the window's own close
    // button.
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu("&View");
    toolBarVisible_ = view->addAction("Main Tool Bar");
    toolBarVisible_->setObjectName("MainToolBar1");
    toolBarVisible_->setCheckable(true);
    groupBarVisible_ = view->addAction("Left Group Bar");
    groupBarVisible_->setObjectName("Leftgroupbar1");
    groupBarVisible_->setCheckable(true);

    QMenu* options = menuBar()->addMenu("&Options");
    QMenu* temperature = options->addMenu("&Temperature");
    miTempSelect_ = temperature->menuAction();
    miTempSelect_->setObjectName("miTempSelect");
    miKelvin_ = temperature->addAction("Kelvin [K]");
    miKelvin_->setObjectName("miKelvin");
    miCelsius_ = temperature->addAction("Celsius [°C]");
    miCelsius_->setObjectName("miCelsius");
    connect(miKelvin_, &QAction::triggered, this, &MainWindow::miKelvinClick);
    connect(miCelsius_, &QAction::triggered, this, &MainWindow::miCelsiusClick);

    QMenu* device = menuBar()->addMenu("&Device");
    QMenu* help = menuBar()->addMenu("&Help");
    QAction* contents = help->addAction("Help");
    contents->setObjectName("miHelp");
    contents->setShortcut(QKeySequence::HelpContents);
    connect(contents, &QAction::triggered, this, &MainWindow::showHelp);
    QAction* dataFolder = help->addAction("Open data folder");
    dataFolder->setObjectName("miOpenDataFolder");
    dataFolder->setStatusTip("The log, crash reports, screenshots and exports");
    connect(dataFolder, &QAction::triggered, this, &MainWindow::openDataFolder);
    for (const MainAction& entry : MainActions()) {
        // An action whose name starts with "actAbout" goes to Help and the others to Device,
        // whatever their group. Actions of the group None, which have no entry in the group bar,
        // are reached here.
        QAction* action = actions_.value(entry.spec.name);
        (entry.spec.name.startsWith("actAbout") ? help : device)->addAction(action);
    }

    toolBar_ = addToolBar("Main Tool Bar");
    toolBar_->setObjectName("MainToolBar");
    for (const char* name : {"actComList", "actTerminal", "actMonitor", "actGetDevicesStatus"})
        if (QAction* action = actions_.value(name)) toolBar_->addAction(action);
    connect(toolBarVisible_, &QAction::toggled, toolBar_, &QToolBar::setVisible);
}

void MainWindow::buildGroupBar() {
    auto* layout = new QVBoxLayout(groupBarPanel_);
    layout->setContentsMargins(2, 2, 2, 2);
    auto addGroup = [&](const QString& title, const QString& name) {
        auto* caption = new QLabel("<b>" + title + "</b>", groupBarPanel_);
        caption->setObjectName(name + "Caption");
        layout->addWidget(caption);
        auto* list = new QListWidget(groupBarPanel_);
        list->setObjectName(name);
        // A narrow bar shortens the longest entries rather than scrolling sideways.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setTextElideMode(Qt::ElideRight);
        layout->addWidget(list);
        return list;
    };
    grpOptions_ = addGroup("Connection", "grpOptions");
    grpAdmin_ = addGroup("Advanced", "grpAdmin");
    layout->setStretchFactor(grpAdmin_, 1);
    for (const MainAction& entry : MainActions()) {
        QListWidget* list = entry.spec.group == ActionGroup::Options    ? grpOptions_
                            : entry.spec.group == ActionGroup::Advanced ? grpAdmin_
                                                                        : nullptr;
        if (!list) continue;
        auto* item = new QListWidgetItem(entry.spec.text, list);
        // The item carries the action's name, not a pointer. RunAction and EnableDeviceActions use
        // it to find the action, so this text must stay equal to the key in `actions_`.
        item->setData(Qt::UserRole, entry.spec.name);
        item->setToolTip(entry.spec.hint);
    }
    // The connection list is short: as tall as its items, the rest goes to the settings.
    grpOptions_->setFixedHeight(grpOptions_->sizeHintForRow(0) * (grpOptions_->count() + 1) + 6);
    for (QListWidget* list : {grpOptions_, grpAdmin_})
        connect(list, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { RunAction(item->data(Qt::UserRole).toString()); });
    connect(groupBarVisible_, &QAction::toggled, this, [this](bool visible) {
        groupBarPanel_->setVisible(visible);
        if (visible) showGroupBarWidth();
    });
}

// Runs after the menus and bars exist, since it sets their state. The saved geometry is applied
// last, over the default size, and keepOnScreen then corrects the result.
void MainWindow::restoreSettings() {
    common::IniFile& ini = context_.settingsFile();
    std::string error;
    ini.Load(context_.settingsPath(), error); // a missing or unreadable file: the defaults

    context_.settings() = app::AppSettings::Read(ini, context_.dataFolder());
    const app::AppSettings& s = context_.settings();
    toolBarVisible_->setChecked(s.toolBarVisible);
    // Set directly as well as through the check item: a new item is unchecked, so a saved "hidden"
    // changes nothing there, emits no `toggled`, and would leave the bar visible. The group bar
    // below needs the same.
    toolBar_->setVisible(s.toolBarVisible);
    groupBarVisible_->setChecked(s.groupBarVisible);
    groupBarPanel_->setVisible(s.groupBarVisible);
    portPane_->SetBaudIndex(s.serialBaudIndex);
    resize(1180, 780);
    // A stored height of 0 or less counts as not set and gives the 260 px of the first start.
    portPaneHeight_ = s.portPaneHeight > 0 ? s.portPaneHeight : kPortPaneHeight;
    splitter_->setSizes({portPaneHeight_, 500});
    groupBarWidth_ = std::max(kGroupBarMinWidth, s.groupBarWidth);
    showGroupBarWidth();
    if (auto geometry = ini.Value("frmMainOstra", "Geometry"))
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*geometry)));
    keepOnScreen();
}

void MainWindow::showGroupBarWidth() {
    // The bar gets its width and the pages the rest: a window of 1180 px with a bar of 200 px
    // gives 200 and 980. In a window narrower than the bar the rest stays at 1 px instead of
    // turning negative.
    groupBarSplitter_->setSizes({groupBarWidth_, std::max(1, width() - groupBarWidth_)});
}

void MainWindow::keepOnScreen() {
    // A geometry saved on a larger screen (or the first start's size on a small one) is
    // brought inside the screen the window opens on.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown) return;
    const QRect available = shown->availableGeometry();
    QRect frame = geometry();
    // The size is cut first, because std::clamp needs its lower limit not to exceed the upper one.
    // QRect's right() is left + width - 1, hence the + 1 below: on a screen from 0 to 1919 a
    // window 1180 px wide may start at 740 at most.
    frame.setSize(frame.size().boundedTo(available.size()));
    frame.moveLeft(
        std::clamp(frame.left(), available.left(), available.right() - frame.width() + 1));
    frame.moveTop(
        std::clamp(frame.top(), available.top(), available.bottom() - frame.height() + 1));
    setGeometry(frame);
}

// Collects the state of the widgets into the settings, then writes these and the window geometry
// to the file. A failed save is reported but does not hold the window open.
void MainWindow::saveSettings() {
    app::AppSettings& s = context_.settings();
    s.groupBarWidth = groupBarWidth_;
    s.toolBarVisible = toolBarVisible_->isChecked();
    s.groupBarVisible = groupBarVisible_->isChecked();
    s.serialBaudIndex = portPane_->BaudIndex();
    s.portPaneHeight = portPaneHeight();
    common::IniFile& ini = context_.settingsFile();
    s.Write(ini);
    ini.Set("frmMainOstra", "Geometry", saveGeometry().toBase64().toStdString());
    std::string error;
    if (!ini.Save(context_.settingsPath(), error))
        QMessageBox::warning(this, "KT7200 Ostra", QString::fromStdString(error));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // mayClose is asked first; only when it agrees does askBeforeClosing follow, which may
    // exchange data with the controller. Once `closed_` is set, a further close event is accepted
    // without questions and without a second save.
    if (!closed_ && (!context_.mayClose() || !askBeforeClosing())) {
        event->ignore();
        return;
    }
    if (!closed_) {
        // Set before the ports close and the settings are saved, so that a close event arriving
        // during these steps does not start them again.
        closed_ = true;
        // The pages were asked above: closing the ports must not ask them again.
        if (context_.connection().AnyOpen()) portPane_->CloseAllAsked();
        saveSettings();
    }
    event->accept();
}

// Returns true when the program may close. It gathers what is still active, a playing macro and
// regulating channels, and lets app::AskBeforeClosing turn that into a question; an empty question
// means nothing has to be asked. Stopping the macro and the channels happens only after the user's
// answer.
bool MainWindow::askBeforeClosing() {
    auto* macro = findChild<MacroPanel*>("MacroPanel");
    const bool playing = macro && macro->Playing();
    std::string regulating;
    // The monitor asks about regulation itself while the connection closes.
    const auto* monitor = findChild<QWidget*>("TfrmChart");
    if (context_.connected() && context_.connection().ControllerReachable() &&
        !(monitor && monitor->isVisible())) {
        // The status is read anew, so the question and the loop over the channels below rest on
        // the present state. Without a reachable controller nothing is sent and `regulating` stays
        // empty.
        settings::ReadDevicesStatus(context_.device(), context_.status());
        regulating =
            settings::RegulatingChannelLines(context_.status(), context_.temperatureOffset());
    }
    const app::CloseQuestion question = app::AskBeforeClosing(playing, regulating);
    if (question.text.empty()) return true;
    const auto buttons = question.offersToStop
                             ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                             : QMessageBox::Yes | QMessageBox::No;
    // The default button is the one that keeps the program open: Cancel when stopping is offered,
    // else No.
    const auto answer = QMessageBox::warning(
        this, "Close KT7200 Ostra", QString::fromStdString(question.text), buttons,
        question.offersToStop ? QMessageBox::Cancel : QMessageBox::No);
    // With the offer to stop, Yes stops the channels and closes, No closes and leaves the
    // controller regulating, Cancel stays. Without it only Yes goes on.
    if (answer == QMessageBox::Cancel || (!question.offersToStop && answer != QMessageBox::Yes))
        return false;
    if (macro) macro->BtnStopClick();
    if (question.offersToStop && answer == QMessageBox::Yes) {
        QStringList failed;
        for (std::uint8_t ch = 0; ch < 2; ++ch) {
            const protocol::ChannelStatus& channel = context_.status().channel[ch];
            if (!channel.ChlPresent) continue;
            // A refused channel does not end the loop, so the other one is still told to go idle.
            // Channels count from 0 here and from 1 for the user: failures on both read "1, 2".
            if (!context_.device().SetRegulationMode(ch, protocol::kModeIdle, 0,
                                                     settings::kRunAttempts))
                failed << QString::number(ch + 1);
        }
        if (!failed.isEmpty()) {
            // The user asked for the controller to stop: it must not go on unseen.
            QMessageBox::warning(this, "Close KT7200 Ostra",
                                 "The controller did not confirm the end of regulation on "
                                 "channel " +
                                     failed.join(", ") + ". The program stays open.");
            return false;
        }
    }
    return true;
}

// Shows a page without calling its Activate; that belongs to the page's action. Callers that need
// it go through RunAction.
void MainWindow::ShowPage(MainPage* page) {
    if (mayLeaveShownPageFor(page)) bringToFront(page);
}

bool MainWindow::mayLeaveShownPageFor(const MainPage* page) {
    auto* shown = qobject_cast<MainPage*>(pageControl_->currentWidget());
    // MayLeave may put a question to the user, so it comes last: an empty stack or a request for
    // the page already in front asks nothing.
    return !shown || shown == page || shown->MayLeave();
}

// Asks nothing, so callers must have asked the page in front already, as ShowPage and the actions
// do; the constructor calls it at the start.
void MainWindow::bringToFront(MainPage* page) {
    ShowPortPane(page->ShowsPortPane());
    pageControl_->setCurrentWidget(page);
}

QWidget* MainWindow::OwnedWindow(const QString& objectName,
                                 const std::function<QWidget*(QWidget* owner)>& create) {
    // QPointer turns null when the window is deleted, so a window that deletes itself on closing
    // is made anew at the next call, while one that is merely hidden is handed back.
    QPointer<QWidget>& window = ownedWindows_[objectName];
    if (!window) window = create(this);
    return window;
}

void MainWindow::ShowPortPane(bool visible) {
    // The height is taken before hiding. With the pane at 300 px, the first page without it stores
    // 300; a second such page finds the pane hidden and gets the stored 300 back, so the value
    // survives any number of them.
    if (!visible) portPaneHeight_ = portPaneHeight();
    portPane_->setVisible(visible);
}

int MainWindow::portPaneHeight() const {
    // A hidden pane has no height of its own: it keeps the one it had when last shown.
    // Before the window is first shown the pane has not been laid out either.
    return portPane_->isVisible() ? portPane_->height() : portPaneHeight_;
}

void MainWindow::ClearAdvancedSelection() {
    grpAdmin_->clearSelection();
}

void MainWindow::ClearOptionsSelection() {
    grpOptions_->clearSelection();
}

void MainWindow::RunAction(const QString& name) {
    // An unknown name or a disabled action is passed over silently. Triggering the QAction takes a
    // click in the group bar along the same path as the menu, the question to the shown page
    // included.
    if (QAction* action = actions_.value(name); action && action->isEnabled()) action->trigger();
}

// Sets the actions first and then copies their state to the list items, so the order of the two
// loops matters. The entry for `actKT7207` depends on the last status read, which must be up to
// date when this is called with true.
void MainWindow::EnableDeviceActions(bool enabled) {
    for (QAction* action : actions_) {
        if (!action->property("deviceAction").toBool()) continue;
        bool on = enabled;
        if (action->objectName() == "actKT7207") on = enabled && context_.status().bus.isKT7207;
        action->setEnabled(on);
    }
    miTempSelect_->setEnabled(enabled);
    for (QListWidget* list : {grpOptions_, grpAdmin_}) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            QAction* action = actions_.value(item->data(Qt::UserRole).toString());
            const bool on = !action || action->isEnabled();
            // Only the enabled bit changes; the item's other flags stay. An item without an action
            // counts as enabled.
            item->setFlags(on ? item->flags() | Qt::ItemIsEnabled
                              : item->flags() & ~Qt::ItemIsEnabled);
        }
    }
}

void MainWindow::showHelp() {
    const auto* page = qobject_cast<MainPage*>(pageControl_->currentWidget());
    // With no page in front the topic is empty, and the help opens at its start.
    showHelpTopic(page ? page->HelpTopic() : QString());
}

void MainWindow::openDataFolder() {
    const QString folder = QString::fromStdString(context_.dataFolder());
    if (!context_.openOnDesktop(QUrl::fromLocalFile(folder)))
        QMessageBox::information(this, "KT7200 Ostra",
                                 "No program of the desktop opened the data folder:\n" + folder);
}

void MainWindow::showHelpTopic(const QString& topic) {
    const QString file = QString::fromStdString(context_.helpFile());
    if (!QFileInfo::exists(file)) {
        statusBar()->showMessage("Help file not found: " + file);
        return;
    }
    // The help window is made on first use and kept, so later topics reuse it. As a child of the
    // main window it is deleted with it.
    if (!help_) help_ = new HelpWindow(this);
    help_->ShowTopic(file, topic);
}

void MainWindow::miKelvinClick() {
    // The menu fonts and the field in the status bar are not touched here: ApplyTemperatureUnit
    // sets them, connected to temperatureUnitChanged.
    context_.setTemperatureOffset(common::kKelvinOffset);
}

void MainWindow::miCelsiusClick() {
    context_.setTemperatureOffset(common::kCelsiusOffset);
}

// Marks the chosen unit in bold and names it in the status bar. Without a command port it returns
// early and the last marks stay, which is also what happens when a connection ends and leaves no
// such row.
void MainWindow::ApplyTemperatureUnit() {
    const connection::PortRow* row =
        context_.connection().table().rows().empty() ? nullptr : context_.connection().commandRow();
    if (!row) return;
    // An offset of exactly 0 stands for kelvin; another value marks Celsius.
    const bool kelvin = context_.temperatureOffset() == 0;
    QFont bold = miKelvin_->font();
    bold.setBold(true);
    QFont normal = bold;
    normal.setBold(false);
    miKelvin_->setFont(kelvin ? bold : normal);
    miCelsius_->setFont(kelvin ? normal : bold);
    fieldKelvin_->setText("T - " + context_.temperatureUnitText());
}

// Shows the controller and its port, or the hint to open one, then brings the actions and the unit
// into line. Both branches set text and style of the connection label, so nothing of the former
// state remains.
void MainWindow::showConnectionState(bool connected) {
    if (connected) {
        protocol::TKT7200Adv& device = context_.device();
        statusLabel_->setText(
            QString::fromStdString(device.deviceInfo + " (" + device.firmwareText + ")"));
        const connection::PortRow* row = context_.connection().commandRow();
        // The command row may be null; the port name is then empty and the brackets stay in the
        // text.
        connectionLabel_->setText(QString::fromStdString(
            device.connectionDescription + " (" + (row ? row->PortName : std::string()) + ")"));
        connectionLabel_->setStyleSheet(StatusStyle(StatusKind::Good, palette()));
    } else {
        statusLabel_->setText(kNotConnected);
        connectionLabel_->clear();
        connectionLabel_->setStyleSheet(QString());
    }
    EnableDeviceActions(connected);
    ApplyTemperatureUnit();
}

} // namespace kt::ui
