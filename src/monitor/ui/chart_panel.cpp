/*
 * Builds one chart panel and connects the user's side to the model's. Clicks and list choices
 * leave as signals and change nothing here; the receiver acts on them and calls back through
 * methods such as Refresh, AddStateLines or SetCollapsed. A table of control names, picked by the
 * panel's index, accounts for the differences between the two panels. The widgets belong to their
 * Qt parents, so nothing is deleted by hand.
 */
#include "monitor/ui/chart_panel.h"

#include "common/ui/status_colour.h"
#include "monitor/ui/monitor_chart_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

// The numeric display before the chart's first value: a number there would read as measured.
const QString kNothingMeasured = QStringLiteral("—");

// Control names of the two panels, as the window has always called them.
struct PanelNames {
    const char* panel;
    const char* toolbar;
    const char* title;
    const char* list;
    const char* listHint;
    const char* hide;
    const char* show;
    const char* setTabs;
    const char* lastRecord;
    const char* save;
    const char* xPoints; // chart 1 only
    const char* editor;
    const char* value;
    const char* states;
};
// One row per panel, in the order of the PanelNames fields: the strings are matched by position
// alone, so a swapped pair would still compile and give controls the wrong names.
constexpr PanelNames kNames[2] = {
    {"PnlChart1", "Toolbar1", "Chart 1  ", "cbChartType1",
     "Choose a parameter of telemetry for Chart 1.", "btHide1", "btShow1", "BtnSetTabs",
     "BtnLastRecord1", "BtnSave", "RzToolButton1", "btn1", "LedValue1", "ListState1"},
    {"PnlChart2", "Toolbar2", "Chart 2  ", "cbChartType2",
     "Choose a parameter of telemetry for Chart 2", "btHide2", "btShow2", "RzToolButton4",
     "BtnLastRecord", "BtnSave1", nullptr, "btn2", "LedValue2", "ListState2"},
};

// The new button belongs to `parent`; the hint serves as both tooltip and status bar text.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

MonitorChartPanel::MonitorChartPanel(int index, QWidget* parent) : QWidget(parent) {
    const PanelNames& names = kNames[index];
    setObjectName(names.panel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(names.toolbar);
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(new QLabel(names.title, toolbar_));
    parameters_ = new QComboBox(toolbar_);
    parameters_->setObjectName(names.list);
    parameters_->setToolTip(names.listHint);
    parameters_->setStatusTip(names.listHint);
    parameters_->setMinimumContentsLength(18);
    bar->addWidget(parameters_);
    hide_ = toolButton(toolbar_, names.hide, "Delete Record", "Hide panel");
    show_ = toolButton(toolbar_, names.show, "Insert Record", "Show panel");
    // The panel starts expanded, so there is nothing to show yet. SetCollapsed keeps this button
    // and the hide button in opposite states from then on.
    show_->setEnabled(false);
    auto* setTabs = toolButton(toolbar_, names.setTabs, "Set Tabs", "Show the whole series");
    auto* lastRecord =
        toolButton(toolbar_, names.lastRecord, "Last Record", "Back to the latest points");
    auto* save = toolButton(toolbar_, names.save, "Save", "Export both charts to a spreadsheet");
    // Splits the button: its main part still emits clicked, and so saveRequested, while the arrow
    // beside it opens the menu.
    save->setPopupMode(QToolButton::MenuButtonPopup);
    saveMenu_ = new QMenu(save);
    save->setMenu(saveMenu_);
    for (QToolButton* button : {hide_, show_, setTabs, lastRecord, save})
        bar->addWidget(button);
    // The null name in the second row is what leaves this button out of chart 2.
    if (names.xPoints) {
        auto* xPoints =
            toolButton(toolbar_, names.xPoints, "x points", "Points shown along the x axis");
        bar->addWidget(xPoints);
        connect(xPoints, &QToolButton::clicked, this, &MonitorChartPanel::xPointsRequested);
    }
    auto* editor = toolButton(toolbar_, names.editor, "Chart...", "Chart settings");
    bar->addWidget(editor);
    bar->addStretch(1);
    layout->addWidget(toolbar_);

    body_ = new QSplitter(Qt::Horizontal, this);
    view_ = new MonitorChartView(index, body_);
    auto* side = new QWidget(body_);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(2, 2, 2, 2);
    value_ = new QLabel(kNothingMeasured, side);
    value_->setObjectName(names.value);
    value_->setAlignment(Qt::AlignCenter);
    value_->setStyleSheet("QLabel { background: black; color: #30ff30; font: bold 22pt monospace; "
                          "padding: 6px; }");
    states_ = new QListWidget(side);
    states_->setObjectName(names.states);
    sideLayout->addWidget(value_);
    // The stretch gives the list all the height that the numeric display does not need.
    sideLayout->addWidget(states_, 1);
    body_->addWidget(view_);
    body_->addWidget(side);
    // Stretch goes by position in the splitter, so the chart has to be added first: it then takes
    // the extra width when the window grows, and the side column keeps its own.
    body_->setStretchFactor(0, 1);
    // Starting widths; Qt shares out the real width in this proportion, about 73 % for the chart.
    body_->setSizes({700, 260});
    // Only the body stretches, so the toolbar keeps its height when the panel grows.
    layout->addWidget(body_, 1);

    // `activated` fires for a choice by the user only, not for setCurrentIndex. SetEntry and
    // FillParameterList can therefore move the selection without sending parameterChanged;
    // `currentIndexChanged` would report those moves as well.
    connect(parameters_, &QComboBox::activated, this, &MonitorChartPanel::parameterChanged);
    connect(hide_, &QToolButton::clicked, this, &MonitorChartPanel::hideRequested);
    connect(show_, &QToolButton::clicked, this, &MonitorChartPanel::showRequested);
    connect(setTabs, &QToolButton::clicked, this, &MonitorChartPanel::setTabsRequested);
    connect(lastRecord, &QToolButton::clicked, this, &MonitorChartPanel::lastRecordRequested);
    connect(save, &QToolButton::clicked, this, &MonitorChartPanel::saveRequested);
    connect(editor, &QToolButton::clicked, this, &MonitorChartPanel::settingsRequested);
}

int MonitorChartPanel::Entry() const {
    // -1 while nothing is selected, as before the list is first filled.
    return parameters_->currentIndex();
}

void MonitorChartPanel::SetEntry(int entry) {
    parameters_->setCurrentIndex(entry);
}

void MonitorChartPanel::FillParameterList(bool channel1Present, bool channel2Present) {
    // Kept because clear() drops the selection and the first item added becomes current. On the
    // first fill this is -1, which leaves the list with nothing selected.
    const int selected = parameters_->currentIndex();
    parameters_->clear();
    // The row number is the entry number, which Entry and SetEntry rely on, so no entry may be
    // skipped or sorted.
    for (int entry = 0; entry < monitor::kParameterCount; ++entry) {
        const monitor::ChartParameter& parameter = *monitor::Parameter(entry);
        parameters_->addItem(parameter.name);
        const bool present = parameter.channel == 0 ? channel1Present : channel2Present;
        // Grey is only a colour: the entry can still be chosen while its channel is absent.
        if (parameter.needsChannel && !present)
            parameters_->setItemData(entry, StatusColour(StatusKind::Muted, palette()),
                                     Qt::ForegroundRole);
        // Bold marks the entries that are plotted whether or not a channel is present.
        if (!parameter.needsChannel) {
            QFont bold = parameters_->font();
            bold.setBold(true);
            parameters_->setItemData(entry, bold, Qt::FontRole);
        }
    }
    parameters_->setCurrentIndex(selected);
}

void MonitorChartPanel::Refresh(const monitor::MonitorChart& chart) {
    view_->ShowChart(chart);
    value_->setText(chart.display.empty() ? kNothingMeasured
                                          : QString::fromStdString(chart.display));
    // Marks the newest point. An empty series has none, and Count() - 1 would not be a valid
    // index.
    if (!chart.series.Empty()) view_->ShowPointAnnotation(chart, chart.series.Count() - 1);
}

void MonitorChartPanel::AddStateLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        states_->addItem(QString::fromStdString(line));
    // Scrolls only when something was added, so a user reading older lines is not pulled down by
    // updates that bring none.
    if (!lines.empty()) states_->scrollToBottom();
}

void MonitorChartPanel::ClearStates() {
    states_->clear();
}

void MonitorChartPanel::SetCollapsed(bool collapsed) {
    // With the body hidden, the layout is left with the toolbar alone.
    body_->setVisible(!collapsed);
    hide_->setEnabled(!collapsed);
    show_->setEnabled(collapsed);
}

bool MonitorChartPanel::Collapsed() const {
    // Asks whether the body would show if this panel did. Plain isVisible() is also false while
    // the whole window is hidden, which would make an expanded panel look collapsed.
    return !body_->isVisibleTo(this);
}

int MonitorChartPanel::ToolbarHeight() const {
    // The size hint is valid before the first layout, when height() does not yet hold the real
    // value.
    return toolbar_->sizeHint().height();
}

} // namespace kt::ui
