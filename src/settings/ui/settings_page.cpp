/*
 * Gives settings pages a common frame of values, Apply button, connection state and result line,
 * with shared rules for reading, writing and leaving. A page registers its number fields with
 * AddField and brings its own ReadController, Apply and ShowUnit. The controller is read when the
 * page is activated, and when a connection is made or the temperature unit changes while the page
 * is in front. The button leads to apply, which calls the page's Apply only if no registered field
 * has refused its text.
 */
#include "settings/ui/settings_page.h"

#include "app/ui/app_context.h"
#include "app/ui/ask_user.h"
#include "common/ui/number_field.h"
#include "common/ui/status_colour.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kt::ui {

SettingsPage::SettingsPage(AppContext& context, MainWindowServices& window, const QString& name,
                           const QString& title, const QString& applyName)
    : MainPage(context), window_(window), title_(title) {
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
    // Kept apart from the row with the button and state label, so that the values can be disabled
    // while "not connected" stays readable.
    values_ = new QWidget(group);
    body_->addWidget(values_);

    auto* row = new QHBoxLayout;
    apply_ = new QPushButton("Apply", group);
    apply_->setObjectName(applyName);
    apply_->setToolTip("Apply changes");
    state_ = new QLabel("not connected", group);
    state_->setObjectName("lbNotConnected");
    state_->setStyleSheet(StatusStyle(StatusKind::Muted, palette()));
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

    connect(apply_, &QPushButton::clicked, this, &SettingsPage::apply);
    // The context outlives the page.
    context.addCloseGuard(
        [page = QPointer<SettingsPage>(this)] { return !page || page->MayLeave(); });
    connect(&context, &AppContext::connectionChanged, this, [this](bool connected) {
        showConnection(connected);
        // A page behind another one does not read now; Activate does it when the page is opened.
        if (connected && inFront()) ReadController();
    });
    connect(&context, &AppContext::temperatureUnitChanged, this, [this](double, double) {
        if (!inFront()) return;
        // The unit comes before the read, so the new values meet fields already set to its range.
        // Activate keeps the same order.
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

// Registration is what makes apply check a field for refused text and HasUnwrittenEdits notice its
// edits; a field left out escapes both.
NumberField* SettingsPage::AddField(NumberField* field) {
    fields_.push_back(field);
    connect(field, &NumberField::Confirmed, this, [this] {
        if (apply_->isEnabled()) apply();
    });
    return field;
}

// Gives all the values or none. If the second of three fields has none, the result is empty and
// why gains one line, for that field.
std::optional<std::vector<double>>
SettingsPage::ChannelValues(int ch, std::initializer_list<const NumberField*> fields,
                            QStringList& why) {
    std::vector<double> values;
    for (const NumberField* field : fields) {
        const std::optional<double> value = field->Value();
        if (!value) {
            why << QString("Channel #%1: not sent: %2").arg(ch + 1).arg(field->Problem());
            return std::nullopt;
        }
        values.push_back(*value);
    }
    return values;
}

void SettingsPage::ShowRead(bool ok, const std::vector<double>& values,
                            std::initializer_list<NumberField*> fields, const std::string& why) {
    std::size_t i = 0;
    for (NumberField* field : fields) {
        // A list shorter than the fields is allowed for: with two values for three fields, the
        // third is shown as not read.
        if (ok && i < values.size())
            field->ShowControllerValue(values[i]);
        else
            field->ShowNotRead(QString::fromStdString(why));
        ++i;
    }
}

bool SettingsPage::HasUnwrittenEdits() const {
    return OtherEditsUnwritten() ||
           std::any_of(fields_.begin(), fields_.end(),
                       [](const NumberField* field) { return field->Edited(); });
}

bool AskToLeaveUnwritten(QWidget* parent, const QString& title) {
    const auto answer =
        AskUser({parent, "Unwritten changes",
                 QString("Values changed on \"%1\" have not been written to the controller.\n"
                         "Leave them unwritten?")
                     .arg(title),
                 QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel});
    // Any answer but Discard keeps the edits and the page.
    return answer == QMessageBox::Discard;
}

bool SettingsPage::MayLeave() {
    return !HasUnwrittenEdits() || AskToLeaveUnwritten(window_.Window(), title_);
}

void SettingsPage::apply() {
    // A text a field refused has no value: nothing is sent until it is typed again.
    QStringList refused;
    // Only refused text stops the whole page. A field that merely was not read passes here and is
    // left to the page's own Apply.
    for (const NumberField* field : fields_)
        if (field->FieldState() == NumberField::State::Refused) refused << field->Problem();
    if (!refused.isEmpty()) {
        SetResult("Nothing was sent:\n" + refused.join("\n"));
        return;
    }
    // Clears the outcome of the previous attempt before the page reports a new one.
    SetResult({});
    Apply();
}

// In a stack the current page counts even while the window is hidden; outside a stack, visibility
// decides.
bool SettingsPage::inFront() const {
    const auto* stack = qobject_cast<const QStackedWidget*>(parentWidget());
    return stack ? stack->currentWidget() == this : isVisible();
}

void SettingsPage::SetResult(const QString& text) {
    // Line breaks become HTML ones, because rich text would show a plain newline as a space.
    result_->setText(QString(text).replace("\n", "<br>"));
}

void SettingsPage::showConnection(bool connected) {
    values_->setEnabled(connected);
    apply_->setEnabled(connected);
    state_->setVisible(!connected);
}

} // namespace kt::ui
