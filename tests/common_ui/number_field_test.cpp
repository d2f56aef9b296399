// The number field: what a typed text means in a temperature, an integer and a coefficient
// field, whatever the locale; and what it shows for a value not read, a controller value
// beyond its range, an edit and a refused text.

#include "common/ui/number_field.h"
#include "typing.h"

#include <QImage>
#include <QLineEdit>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kt {
namespace {

using ui::NumberField;
using State = NumberField::State;

// Reads the inner line edit, so the result is what the user sees, suffix included.
QString shownText(NumberField& field) {
    return field.findChild<QLineEdit*>()->text();
}

class NumberFieldTest : public ::testing::Test {
protected:
    // A German desktop takes "," as its decimal separator and "." for thousands; the field
    // must not care.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // The default locale is shared by the whole process, so it is set back to C after each test.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(NumberFieldTest, TypedTextsMeanTheSameInEveryKindOfField) {
    struct Case {
        int decimals;
        double lo, hi;
        const char* typed;
        std::optional<double> value; // none: refused
    };
    // Bounds apply to the parsed number: "1000,01" is just above 1000, and "0" just below 1. With
    // 0 decimals "1,5" is refused, not rounded.
    const Case cases[] = {
        {2, 0, 1000, "90,5", 90.5},  {2, 0, 1000, "90.5", 90.5},  {2, 0, 1000, "360.5", 360.5},
        {2, 0, 1000, " +7 ", 7},     {2, 0, 1000, "1.000,5", {}}, {2, 0, 1000, "1,000.5", {}},
        {2, 0, 1000, "abc", {}},     {2, 0, 1000, "", {}},        {2, 0, 1000, "1000,01", {}},
        {2, 0, 1000, "-0,5", {}},    {0, 1, 255, "12", 12},       {0, 1, 255, "1,5", {}},
        {0, 1, 255, "0", {}},        {0, 1, 255, "256", {}},      {3, 0, 100, "0,5", 0.5},
        {3, 0, 100, "0.125", 0.125}, {3, 0, 100, "1e-3", 0.001},  {3, 0, 100, "0,5,", {}},
    };
    for (const Case& c : cases) {
        NumberField field(nullptr, "numEdit", "Max T", c.decimals, c.lo, c.hi);
        field.ShowControllerValue(c.lo + 1); // a value held before: never kept for a bad text
        testing::TypeInto(&field, c.typed);
        EXPECT_EQ(field.Value(), c.value) << c.typed << " in a " << c.decimals << "-decimal field";
        EXPECT_TRUE(field.Edited()) << c.typed;
        EXPECT_EQ(shownText(field), c.typed) << "the typed text stays as typed";
        if (c.value) {
            EXPECT_EQ(field.FieldState(), State::Edited) << c.typed;
        } else {
            EXPECT_EQ(field.FieldState(), State::Refused) << c.typed;
            EXPECT_TRUE(field.Problem().startsWith("Max T: ")) << field.Problem().toStdString();
            EXPECT_TRUE(field.toolTip().contains(field.Problem())) << c.typed;
        }
    }
}

TEST_F(NumberFieldTest, AControllerValueBeyondTheRangeIsShownAsItIsAndKept) {
    NumberField field(nullptr, "numEditMaxT0", "Max T", 2, 0, 1000);
    field.SetSuffix(" K");
    // This is 178.15 above the upper bound: the range limits what may be typed, not what the
    // controller may hold.
    field.ShowControllerValue(1178.15);
    EXPECT_EQ(shownText(field), "1178.15 K");
    EXPECT_TRUE(field.OutsideRange());
    EXPECT_EQ(field.Value(), 1178.15) << "sent back as held, not clamped to 1000";
    EXPECT_FALSE(field.Edited());
    EXPECT_TRUE(field.toolTip().contains("outside 0.00 … 1000.00"))
        << field.toolTip().toStdString();

    // Typed with its suffix, as the field shows it.
    testing::TypeInto(&field, "363,65 K");
    // The suffix is taken off before the number is read, and the new value lies within 0 … 1000,
    // so the field no longer counts as outside.
    EXPECT_EQ(field.Value(), 363.65);
    EXPECT_FALSE(field.OutsideRange());
}

TEST_F(NumberFieldTest, AFieldNotReadHasNoValueUntilTyped) {
    NumberField field(nullptr, "spinDev1", "Channel #2 Allowable deviation", 2, 0, 100);
    field.ShowControllerValue(0.5);
    field.ShowNotRead("the controller did not answer");
    EXPECT_EQ(field.FieldState(), State::NotRead);
    EXPECT_EQ(shownText(field), "");
    EXPECT_EQ(field.Value(), std::nullopt);
    EXPECT_FALSE(field.Edited());
    EXPECT_TRUE(field.toolTip().contains("the controller did not answer"));

    field.stepBy(1); // a step starts from nothing the controller holds
    EXPECT_EQ(field.FieldState(), State::Edited);
    // Nothing plus one step of 0.01; a leftover 0.5 would give 0.51.
    EXPECT_NEAR(*field.Value(), 0.01, 1e-12);
    testing::TypeInto(&field, "0,75");
    EXPECT_EQ(field.Value(), 0.75);
}

TEST_F(NumberFieldTest, EnterConfirmsAndAConfirmedValueIsNoLongerAnEdit) {
    NumberField field(nullptr, "spinKP", "Kp", 3, 0, 100);
    int confirmed = 0;
    QObject::connect(&field, &NumberField::Confirmed, [&] { ++confirmed; });
    testing::TypeInto(&field, "0,5");
    // Qt polishes a widget when it is first shown, and this one never is; asking for it here
    // brings the font up to date before it is read.
    field.ensurePolished();
    EXPECT_TRUE(field.font().bold()) << "an edit is marked";
    testing::PressEnter(&field);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(shownText(field), "0,5");
    // Enter left the text as typed. This call ends the edit and rewrites "0,5" with the field's
    // three decimals.
    field.ShowControllerValue(0.5); // what the page does once the controller holds it
    EXPECT_EQ(field.FieldState(), State::Controller);
    EXPECT_EQ(shownText(field), "0.500");
    field.ensurePolished();
    EXPECT_FALSE(field.font().bold()) << "no edit mark left behind";
}

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. The
// weights sum to 1, so black gives 0 and white 1.
double luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

TEST_F(NumberFieldTest, AnEditedValueStaysReadableOnADarkTheme) {
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(35, 38, 41));
    dark.setColor(QPalette::Window, QColor(49, 54, 59));
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
        dark.setColor(role, QColor(239, 240, 241));
    // Declared before the field, so the child is destroyed first; in reverse order the page would
    // delete a field that lives on the stack. The field inherits the dark palette from it.
    QWidget page;
    page.setPalette(dark);
    NumberField field(&page, "spinKP", "Kp", 3, 0, 100);
    field.resize(160, 30);
    testing::TypeInto(&field, "88");
    ASSERT_EQ(field.FieldState(), State::Edited);

    const QImage image = field.grab().toImage();
    // Two pixels are cut from each side to keep the frame out of the measurement.
    const QRect text = field.findChild<QLineEdit*>()->geometry().adjusted(2, 2, -2, -2);
    // The background is sampled at the right edge, half way down, where no digit may lie.
    const double background = luminance(image.pixelColor(text.right(), text.center().y()));
    double strongest = 1;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x) {
            const double l = luminance(image.pixelColor(x, y));
            // The lighter value goes on top, so the ratio is never below 1, whichever of the two
            // is darker. The maximum is kept because smoothed digit edges blend into the
            // background.
            strongest = std::max(strongest, (std::max(l, background) + 0.05) /
                                                (std::min(l, background) + 0.05));
        }
    // 4.5 is the WCAG minimum for normal text. Against a background of luminance 0.02 a digit
    // needs at least 0.265, as 0.315 / 0.07 = 4.5.
    EXPECT_GE(strongest, 4.5) << "the typed digits against the edit mark";
}

} // namespace
} // namespace kt
