#pragma once
// A number field for a value the controller holds. Its text goes through the one typed-number
// reader, so "." and "," are both the decimal separator whatever the locale, and a text that is
// no number leaves the field without a value (never the last one, never a clamped one).
//
// What the field shows is what it knows:
// - not read: empty and greyed, the read's failure in the tooltip; it has no value to send;
// - the controller's value, as read, even beyond the field's range (then marked, not clamped);
// - edited: a typed or stepped value, tinted until the page confirms it was written;
// - refused: a typed text that is no number or lies beyond the range, framed red, with the
//   field's name and the reason in the tooltip.

#include <QAbstractSpinBox>

#include <optional>

namespace kt::ui {

class NumberField : public QAbstractSpinBox {
    Q_OBJECT
public:
    enum class State { NotRead, Controller, Edited, Refused };

    // `field` names the field in messages ("Max T"); `decimals` 0 makes it an integer field.
    NumberField(QWidget* parent, const QString& objectName, const QString& field, int decimals,
                double minimum, double maximum);

    void SetRange(double minimum, double maximum);
    void SetSuffix(const QString& suffix); // shown after the number, e.g. " K"
    void SetSingleStep(double step) { step_ = step; }
    void SetHint(const QString& hint); // the tooltip while nothing is wrong

    // The value as the controller holds it (after a read or a confirmed write).
    void ShowControllerValue(double value);
    // No value: the read failed for `reason`.
    void ShowNotRead(const QString& reason);
    // Moves the value and the range by `delta` in whatever state the field is (a unit change).
    void ShiftBy(double delta);
    // As if typed; for a page that offers a value of its own (a default the user then sees).
    void SetTypedValue(double value);

    State FieldState() const { return state_; }
    // The value to send: the controller's or the one typed; none when not read or refused.
    std::optional<double> Value() const;
    bool Edited() const { return state_ == State::Edited || state_ == State::Refused; }
    // Whether a controller value lies beyond the field's range.
    bool OutsideRange() const;
    // Why there is no value ("Max T: \"abc\" is not a number ..."); empty when there is one.
    QString Problem() const { return problem_; }
    const QString& FieldName() const { return field_; }

    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    void Changed();   // the user typed or stepped
    void Confirmed(); // Enter in the field: the page applies

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void typed(const QString& text);
    void showValue();
    void showState();
    QString numberText(const QString& text) const; // without the suffix

    QString field_;
    QString hint_;
    QString suffix_;
    int decimals_;
    double minimum_;
    double maximum_;
    double step_ = 1;
    State state_ = State::NotRead;
    std::optional<double> value_;
    QString problem_;
};

} // namespace kt::ui
