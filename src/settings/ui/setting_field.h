#pragma once
// A settings page's number field built from the value's description in the channel settings
// table, so a page offers the range, unit and precision the command-line tool works with.

#include <QString>

class QWidget;

namespace kt::ui {

class NumberField;

// Where a field's unit of measure shows: after the number, or in the field's label.
enum class UnitPlace { AfterNumber, InLabel };

// The field for the value `name` of the setting `key` ("limits", "tmin"); `field` names it in
// messages, `hint` is its tooltip. An unknown value is a programming error and throws.
NumberField* BindChannelSetting(QWidget* parent, const char* key, const char* name,
                                const QString& objectName, const QString& field,
                                const QString& hint = {}, UnitPlace place = UnitPlace::AfterNumber);

// Shows a temperature field of `key`/`name` in the display unit: its range moved by `offset`
// from kelvin, `unit` after the number.
void ShowTemperatureUnit(NumberField* field, const char* key, const char* name, double offset,
                         const QString& unit);

} // namespace kt::ui
