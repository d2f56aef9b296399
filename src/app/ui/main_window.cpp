#include "app/ui/main_window.h"

#include "app/ui/app_context.h"
#include "app/ui/help_window.h"
#include "app/ui/main_actions.h"
#include "common/temperature_unit.h"
#include "connection/ui/port_pane.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace kt::ui {

namespace {
constexpr const char* kNotConnected = "Select and open port to which the device is connected";
constexpr int kPortPaneHeight = 260; // [px] at the first start
} // namespace

MainWindow::MainWindow(AppContext& context, QWidget* parent)
    : QMainWindow(parent), context_(context) {
    setObjectName("TfrmMainOstra");
    setWindowTitle("KT7200 Ostra");

    auto* dock = new QWidget(this);
    auto* row = new QHBoxLayout(dock);
    row->setContentsMargins(0, 0, 0, 0);
    groupBarPanel_ = new QWidget(dock);
    groupBarPanel_->setObjectName("pnlGroupBar");
    row->addWidget(groupBarPanel_);
    auto* central = new QWidget(dock);
    row->addWidget(central, 1);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* stateRow = new QHBoxLayout;
    statusLabel_ = new QLabel(kNotConnected, central);
    statusLabel_->setObjectName("RzLabel39");
    connectionLabel_ = new QLabel(central);
    connectionLabel_->setObjectName("RzLabel40");
    stateRow->addWidget(statusLabel_);
    stateRow->addSpacing(20);
    stateRow->addWidget(connectionLabel_, 1);
    layout->addLayout(stateRow);

    splitter_ = new QSplitter(Qt::Vertical, central);
    splitter_->setObjectName("Splitter1");
    portPane_ = new PortPane(context_, *this, splitter_);
    pageControl_ = new QStackedWidget(splitter_);
    pageControl_->setObjectName("PageControl");
    splitter_->addWidget(portPane_);
    splitter_->addWidget(pageControl_);
    splitter_->setStretchFactor(1, 1);
    layout->addWidget(splitter_, 1);
    setCentralWidget(dock);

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
        if (MainPage* page = pages_.value(name)) ShowPage(page);
    });
    connect(&context_, &AppContext::helpRequested, this, &MainWindow::showHelpTopic);

    EnableDeviceActions(false);
    portPane_->Rescan();
    if (MainPage* first = pages_.value("TabCOM")) ShowPage(first);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildActions() {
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
        const auto run = entry.run;
        connect(action, &QAction::triggered, this, [this, page, run] {
            auto* shown = qobject_cast<MainPage*>(pageControl_->currentWidget());
            if (page && shown && shown != page && !shown->MayLeave()) return;
            if (run) run(context_, *this);
            if (page) {
                page->Activate();
                ShowPage(page);
            }
        });
    }
}

void MainWindow::buildMenus() {
    QMenu* view = menuBar()->addMenu("View");
    toolBarVisible_ = view->addAction("Main Tool Bar");
    toolBarVisible_->setObjectName("MainToolBar1");
    toolBarVisible_->setCheckable(true);
    groupBarVisible_ = view->addAction("Left Group Bar");
    groupBarVisible_->setObjectName("Leftgroupbar1");
    groupBarVisible_->setCheckable(true);

    QMenu* options = menuBar()->addMenu("Options");
    QMenu* temperature = options->addMenu("Temperature");
    miTempSelect_ = temperature->menuAction();
    miTempSelect_->setObjectName("miTempSelect");
    miKelvin_ = temperature->addAction("Kelvin [K]");
    miKelvin_->setObjectName("miKelvin");
    miCelsius_ = temperature->addAction("Celsius [°C]");
    miCelsius_->setObjectName("miCelsius");
    connect(miKelvin_, &QAction::triggered, this, &MainWindow::miKelvinClick);
    connect(miCelsius_, &QAction::triggered, this, &MainWindow::miCelsiusClick);

    QMenu* device = menuBar()->addMenu("Device");
    QMenu* help = menuBar()->addMenu("Help");
    QAction* contents = help->addAction("Help");
    contents->setObjectName("miHelp");
    contents->setShortcut(QKeySequence::HelpContents);
    connect(contents, &QAction::triggered, this, &MainWindow::showHelp);
    for (const MainAction& entry : MainActions()) {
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
        item->setData(Qt::UserRole, entry.spec.name);
        item->setToolTip(entry.spec.hint);
    }
    // The connection list is short: as tall as its items, the rest goes to the settings.
    grpOptions_->setFixedHeight(grpOptions_->sizeHintForRow(0) * (grpOptions_->count() + 1) + 6);
    for (QListWidget* list : {grpOptions_, grpAdmin_})
        connect(list, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { RunAction(item->data(Qt::UserRole).toString()); });
    connect(groupBarVisible_, &QAction::toggled, groupBarPanel_, &QWidget::setVisible);
}

void MainWindow::restoreSettings() {
    common::IniFile& ini = context_.settingsFile();
    std::string error;
    ini.Load(context_.settingsPath(), error); // a missing or unreadable file: the defaults

    context_.settings() = app::AppSettings::Read(ini, context_.dataFolder());
    const app::AppSettings& s = context_.settings();
    groupBarPanel_->setFixedWidth(std::max(80, s.groupBarWidth));
    toolBarVisible_->setChecked(s.toolBarVisible);
    toolBar_->setVisible(s.toolBarVisible);
    groupBarVisible_->setChecked(s.groupBarVisible);
    groupBarPanel_->setVisible(s.groupBarVisible);
    portPane_->SetBaudIndex(s.serialBaudIndex);
    resize(1180, 780);
    portPaneHeight_ = s.portPaneHeight > 0 ? s.portPaneHeight : kPortPaneHeight;
    splitter_->setSizes({portPaneHeight_, 500});
    if (auto geometry = ini.Value("frmMainOstra", "Geometry"))
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*geometry)));
}

void MainWindow::saveSettings() {
    app::AppSettings& s = context_.settings();
    s.groupBarWidth = groupBarPanel_->width();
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
    if (!closed_ && !context_.mayClose()) {
        event->ignore();
        return;
    }
    if (!closed_) {
        closed_ = true;
        if (context_.connection().AnyOpen()) portPane_->CloseAll();
        saveSettings();
    }
    event->accept();
}

void MainWindow::ShowPage(MainPage* page) {
    ShowPortPane(page->ShowsPortPane());
    pageControl_->setCurrentWidget(page);
}

QWidget* MainWindow::OwnedWindow(const QString& objectName,
                                 const std::function<QWidget*(QWidget* owner)>& create) {
    QPointer<QWidget>& window = ownedWindows_[objectName];
    if (!window) window = create(this);
    return window;
}

void MainWindow::ShowPortPane(bool visible) {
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
    if (QAction* action = actions_.value(name); action && action->isEnabled()) action->trigger();
}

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
            item->setFlags(on ? item->flags() | Qt::ItemIsEnabled
                              : item->flags() & ~Qt::ItemIsEnabled);
        }
    }
}

void MainWindow::showHelp() {
    const auto* page = qobject_cast<MainPage*>(pageControl_->currentWidget());
    showHelpTopic(page ? page->HelpTopic() : QString());
}

void MainWindow::showHelpTopic(const QString& topic) {
    const QString file = QString::fromStdString(context_.helpFile());
    if (!QFileInfo::exists(file)) {
        statusBar()->showMessage("Help file not found: " + file);
        return;
    }
    if (!help_) help_ = new HelpWindow(this);
    help_->ShowTopic(file, topic);
}

void MainWindow::miKelvinClick() {
    context_.setTemperatureOffset(common::kKelvinOffset);
}

void MainWindow::miCelsiusClick() {
    context_.setTemperatureOffset(common::kCelsiusOffset);
}

void MainWindow::ApplyTemperatureUnit() {
    const connection::PortRow* row =
        context_.connection().table().rows().empty() ? nullptr : context_.connection().commandRow();
    if (!row) return;
    const bool kelvin = context_.temperatureOffset() == 0;
    QFont bold = miKelvin_->font();
    bold.setBold(true);
    QFont normal = bold;
    normal.setBold(false);
    miKelvin_->setFont(kelvin ? bold : normal);
    miCelsius_->setFont(kelvin ? normal : bold);
    fieldKelvin_->setText("T - " + context_.temperatureUnitText());
}

void MainWindow::showConnectionState(bool connected) {
    if (connected) {
        protocol::TKT7200Adv& device = context_.device();
        statusLabel_->setText(
            QString::fromStdString(device.deviceInfo + " (" + device.firmwareText + ")"));
        const connection::PortRow* row = context_.connection().commandRow();
        connectionLabel_->setText(QString::fromStdString(
            device.connectionDescription + " (" + (row ? row->PortName : std::string()) + ")"));
        connectionLabel_->setStyleSheet("color: green;");
    } else {
        statusLabel_->setText(kNotConnected);
        connectionLabel_->clear();
        connectionLabel_->setStyleSheet(QString());
    }
    EnableDeviceActions(connected);
    ApplyTemperatureUnit();
}

} // namespace kt::ui
