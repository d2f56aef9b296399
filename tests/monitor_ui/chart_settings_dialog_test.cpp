// The monitor's chart settings: the axis range typed with either decimal separator, and a
// text that is no number refused with the field's name instead of read as another value.

#include "message_box_log.h"
#include "monitor/ui/chart_settings_dialog.h"
#include "typing.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace kt {
namespace {

TEST(ChartSettingsDialogTest, AxisRangeIsTypedWithEitherSeparatorAndBadTextIsRefused) {
    ui::ChartSettingsDialog dialog({0, 100}, 2, nullptr);
    testing::TypeInto(dialog.findChild<QWidget*>("edAxisMin"), "10,5");
    testing::TypeInto(dialog.findChild<QWidget*>("edAxisMax"), "1.000,5");
    {
        testing::MessageBoxLog boxes;
        dialog.accept();
        EXPECT_EQ(boxes.Joined(), "Input ERROR! | Left axis maximum: \"1.000,5\" is not a number "
                                  "(one \".\" or \",\" as the decimal separator, no thousands "
                                  "separator)");
    }
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    testing::TypeInto(dialog.findChild<QWidget*>("edAxisMax"), "99.5");
    testing::TypeInto(dialog.findChild<QWidget*>("spinLineWidth"), "3");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.LeftAxis().min, 10.5);
    EXPECT_EQ(dialog.LeftAxis().max, 99.5);
    EXPECT_EQ(dialog.LineWidth(), 3);
}

} // namespace
} // namespace kt
