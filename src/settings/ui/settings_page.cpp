#include "settings/ui/settings_page.h"

#include "app/ui/app_context.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kt::ui {

SettingsPage::SettingsPage(AppContext& context, MainWindowServices& window, const QString& name,
                           const QString& title, const QString& applyName)
    : MainPage(context), window_(window) {
    setObjectName(name);
    // The page scrolls rather than claim its full height, so the port pane above keeps the
    // height the user gave it.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    frame->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(content);
    auto* group = new QGroupBox(title, content);
    body_ = new QVBoxLayout(group);
    values_ = new QWidget(group);
    body_->addWidget(values_);

    auto* row = new QHBoxLayout;
    apply_ = new QPushButton("Apply", group);
    apply_->setObjectName(applyName);
    apply_->setToolTip("Apply changes");
    state_ = new QLabel("not connected", group);
    state_->setObjectName("lbNotConnected");
    state_->setStyleSheet("color: gray;");
    row->addWidget(apply_);
    row->addWidget(state_);
    row->addStretch(1);
    body_->addLayout(row);
    result_ = new QLabel(group);
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->addWidget(result_);
    outer->addWidget(group);
    outer->addStretch(1);

    connect(apply_, &QPushButton::clicked, this, [this] {
        SetResult({});
        Apply();
    });
    connect(&context, &AppContext::connectionChanged, this, [this](bool connected) {
        showConnection(connected);
        if (connected && inFront()) ReadController();
    });
    connect(&context, &AppContext::temperatureUnitChanged, this, [this](double, double) {
        if (!inFront()) return;
        ShowUnit();
        if (this->context().connected()) ReadController();
    });
    showConnection(false);
}

void SettingsPage::Activate() {
    window_.ClearAdvancedSelection();
    SetResult({});
    ShowUnit();
    showConnection(context().connected());
    if (context().connected()) ReadController();
}

bool SettingsPage::inFront() const {
    const auto* stack = qobject_cast<const QStackedWidget*>(parentWidget());
    return stack ? stack->currentWidget() == this : isVisible();
}

void SettingsPage::SetResult(const QString& text) {
    result_->setText(QString(text).replace("\n", "<br>"));
}

void SettingsPage::showConnection(bool connected) {
    values_->setEnabled(connected);
    apply_->setEnabled(connected);
    state_->setVisible(!connected);
}

} // namespace kt::ui
