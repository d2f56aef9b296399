/*
 * Keeps a number, its range and one of four states together, and redraws text, colours and tooltip
 * from them. Keystrokes run through typed, which strips the suffix, parses and range-checks the
 * text and ends in Edited or Refused; values set by the program go straight to showValue and
 * showState. Value gives a number only in the Controller and Edited states. Changed is emitted for
 * typing, for stepping and when SetRange judges a typed text again, but not by the other setters.
 */
#include "common/ui/number_field.h"

#include "common/number_format.h"
#include "common/typed_number.h"
#include "common/ui/status_colour.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace kt::ui {
namespace {

QString formatted(double value, int decimals) {
    return QString::fromStdString(common::FormatFixed(value, decimals));
}

} // namespace

NumberField::NumberField(QWidget* parent, const QString& objectName, const QString& field,
                         int decimals, double minimum, double maximum)
    : QAbstractSpinBox(parent), field_(field), decimals_(decimals), minimum_(minimum),
      maximum_(maximum) {
    setObjectName(objectName);
    // Without decimals the step stays 1; one decimal gives 0.1, two or more give 0.01.
    if (decimals_ > 0) step_ = decimals_ >= 2 ? 0.01 : 0.1;
    // textEdited fires for the user's edits but not for setText, so showValue can rewrite the text
    // without coming back through typed.
    connect(lineEdit(), &QLineEdit::textEdited, this, &NumberField::typed);
    ShowNotRead("not read yet");
}

void NumberField::SetRange(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    // A typed value is judged again against the new range; a controller value only marked.
    if (state_ == State::Edited || state_ == State::Refused)
        typed(lineEdit()->text());
    else
        showState();
}

void NumberField::SetSuffix(const QString& suffix) {
    suffix_ = suffix;
    // A refused field has no value, so showValue would wipe the text the user still has to
    // correct.
    if (state_ != State::Refused) showValue();
    updateGeometry();
}

void NumberField::SetHint(const QString& hint) {
    hint_ = hint;
    showState();
}

// Stored without clamping or a range check; showState marks it if it lies outside.
void NumberField::ShowControllerValue(double value) {
    value_ = value;
    problem_.clear();
    state_ = State::Controller;
    showValue();
    showState();
}

void NumberField::ShowNotRead(const QString& reason) {
    value_.reset();
    problem_ = field_ + ": not read: " + reason;
    state_ = State::NotRead;
    showValue();
    showState();
}

void NumberField::ShiftBy(double delta) {
    // Value and range move together, so the value keeps its place in the range: 300 in 0 … 400
    // shifted by -273.15 becomes 26.85 in -273.15 … 126.85. The state stays, so an edited value is
    // still marked as edited.
    minimum_ += delta;
    maximum_ += delta;
    if (value_ && state_ != State::Refused) {
        *value_ += delta;
        showValue();
    }
    showState();
}

// Neither checks the range nor emits Changed; stepBy clamps beforehand and emits the signal
// itself.
void NumberField::SetTypedValue(double value) {
    value_ = value;
    problem_.clear();
    state_ = State::Edited;
    showValue();
    showState();
}

std::optional<double> NumberField::Value() const {
    if (state_ == State::Controller || state_ == State::Edited) return value_;
    return std::nullopt;
}

bool NumberField::OutsideRange() const {
    return state_ == State::Controller && value_ && (*value_ < minimum_ || *value_ > maximum_);
}

QString NumberField::numberText(const QString& text) const {
    QString number = text.trimmed();
    const QString unit = suffix_.trimmed();
    // The unit is compared without its blanks, so "12 K" and "12K" both lose the K when the suffix
    // is " K". A blank left before it is trimmed by the number reader.
    if (!unit.isEmpty() && number.endsWith(unit)) number.chop(unit.size());
    return number;
}

void NumberField::typed(const QString& text) {
    const std::string number = numberText(text).toStdString();
    common::TypedValue read =
        common::ReadTypedNumber(field_.toStdString(), number, minimum_, maximum_);
    // The general reader accepts "1.5" and "1e1"; an integer field refuses them here. This runs
    // after the range check, so a number beyond the range gets the range message instead.
    if (read.value && decimals_ == 0 && !common::ParseTypedInteger(number)) {
        read.value.reset();
        read.error = field_.toStdString() + ": \"" + numberText(text).toStdString() +
                     "\" is not a whole number";
    }
    // A refusal empties value_, so the previous number cannot be sent by mistake.
    value_ = read.value;
    problem_ = QString::fromStdString(read.error);
    state_ = value_ ? State::Edited : State::Refused;
    showState();
    emit Changed();
}

void NumberField::stepBy(int steps) {
    // Without a value, stepping starts from the number in the range nearest to 0: in 5 … 10 with
    // step 1, one step up gives 6. std::clamp needs minimum_ not to exceed maximum_.
    const double from =
        value_ && state_ != State::Refused ? *value_ : std::clamp(0.0, minimum_, maximum_);
    SetTypedValue(std::clamp(from + steps * step_, minimum_, maximum_));
    emit Changed();
}

QAbstractSpinBox::StepEnabled NumberField::stepEnabled() const {
    if (isReadOnly()) return StepNone;
    const std::optional<double> value = Value();
    // Both directions stay open without a value, so stepping can give an empty or refused field
    // one.
    if (!value) return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (*value < maximum_) enabled |= StepUpEnabled;
    if (*value > minimum_) enabled |= StepDownEnabled;
    return enabled;
}

QSize NumberField::sizeHint() const {
    // The base class knows no texts of its own to measure; the range's ends (capped, as some
    // ranges are unbounded) and the suffix set the width.
    const QFontMetrics metrics(font());
    int width = 0;
    for (double end : {minimum_, maximum_}) {
        const double shown = std::clamp(end, -1e6, 1e6);
        width = std::max(width, metrics.horizontalAdvance(formatted(shown, decimals_) + suffix_));
    }
    const QSize base = QAbstractSpinBox::sizeHint();
    return {std::max(base.width(), width + base.height() + 16), base.height()};
}

QSize NumberField::minimumSizeHint() const {
    return sizeHint();
}

QValidator::State NumberField::validate(QString&, int&) const {
    // Any text may be typed; what it means is decided, and shown, by the typed-number reader.
    return QValidator::Acceptable;
}

void NumberField::keyPressEvent(QKeyEvent* event) {
    // Enter is not passed on to the base class. Confirmed is emitted in every state, even Refused,
    // so a receiver has to ask Value whether there is anything to send.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit Confirmed();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void NumberField::showValue() {
    // Only the text is rounded: with two decimals 20.004 shows as 20.00, while Value still returns
    // 20.004.
    lineEdit()->setText(value_ ? formatted(*value_, decimals_) + suffix_ : QString());
}

void NumberField::showState() {
    // The colours around the field, not its own: a style sheet's colours end up in the field's
    // palette, and each state would then be mixed from the one before.
    const QPalette palette =
        parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    const auto frame = [&palette](StatusKind kind) {
        return "border: 2px solid " + StatusColour(kind, palette).name() + ";";
    };
    QString style;
    QString tip = hint_;
    const auto addTip = [&tip](const QString& line) {
        tip = tip.isEmpty() ? line : tip + "\n" + line;
    };
    switch (state_) {
    case State::NotRead:
        style = "background: " + StatusTint(StatusKind::Muted, palette).name() + ";";
        addTip(problem_);
        break;
    case State::Refused:
        style = frame(StatusKind::Bad);
        addTip(problem_);
        break;
    case State::Edited:
        // The text colour is named with the mark: a theme's text colour meant for its own
        // background could vanish on it.
        style =
            "font-weight: bold; background: " + StatusTint(StatusKind::Warning, palette).name() +
            "; color: " + palette.color(QPalette::Text).name() + ";";
        addTip("Edited: not written to the controller yet.");
        break;
    case State::Controller:
        // OutsideRange is true only when a value is present, so value_ can be dereferenced below.
        if (OutsideRange()) {
            style = frame(StatusKind::Warning);
            addTip(field_ + ": the controller holds " + formatted(*value_, decimals_) + suffix_ +
                   ", outside " + formatted(minimum_, decimals_) + " … " +
                   formatted(maximum_, decimals_) +
                   "; it is kept as it is unless you type "
                   "another value.");
        }
        break;
    }
    // The weight is always named: a font a style sheet set stays after the sheet is cleared.
    if (!style.contains("font-weight")) style += " font-weight: normal;";
    // The type selector also matches subclasses, so it reaches this field, but not the QLineEdit
    // inside, which would otherwise draw a second border.
    setStyleSheet("QAbstractSpinBox { " + style + " }");
    setToolTip(tip);
}

} // namespace kt::ui
