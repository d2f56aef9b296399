/*
 * Makes number fields from the descriptions of the channel settings, so that range, precision and
 * unit come from one source. BindChannelSetting creates a field, and ShowTemperatureUnit moves its
 * range and suffix to another unit.
 */
#include "settings/ui/setting_field.h"

#include "common/ui/number_field.h"
#include "settings/channel_settings.h"

#include <stdexcept>
#include <string>

namespace kt::ui {
namespace {

// A misspelt key or name throws as soon as the field is built.
const settings::SettingValue& described(const char* key, const char* name) {
    if (const settings::SettingValue* value = settings::FindSettingValue(key, name)) return *value;
    throw std::logic_error(std::string("no description of ") + key + " " + name);
}

// A unit of measure follows the number; a count (periods, seconds) is named by the label.
bool unitShown(const std::string& unit) {
    return unit == "K" || unit == "V";
}

} // namespace

NumberField* BindChannelSetting(QWidget* parent, const char* key, const char* name,
                                const QString& objectName, const QString& field,
                                const QString& hint, UnitPlace place) {
    const settings::SettingValue& value = described(key, name);
    const settings::ValueRange range = value.FieldRange();
    // Integer values get no decimals, others two.
    auto* number =
        new NumberField(parent, objectName, field, value.integer ? 0 : 2, range.lo, range.hi);
    if (place == UnitPlace::AfterNumber && unitShown(value.unit))
        number->SetSuffix(QString(" ") + value.unit);
    if (!hint.isEmpty()) number->SetHint(hint);
    return number;
}

void ShowTemperatureUnit(NumberField* field, const char* key, const char* name, double offset,
                         const QString& unit) {
    // The range is taken afresh from the description, so repeated calls do not add up: with offset
    // -273.15, 273.15 to 373.15 becomes 0 to 100.
    const settings::ValueRange range = described(key, name).FieldRange();
    field->SetSuffix(" " + unit);
    field->SetRange(range.lo + offset, range.hi + offset);
}

} // namespace kt::ui
