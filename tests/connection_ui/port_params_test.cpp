// The time-outs of the port page on the virtual controller's open port: what is typed is
// applied as read by the one number reader, and anything else is refused naming the field.

#include "message_box_log.h"
#include "ui_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace kt {
namespace {

class PortParamsTest : public testing::UiFixture {};

TEST_F(PortParamsTest, TypedTimeoutsAreAppliedAsReadOrRefusedNamingTheField) {
    openVirtualController();
    ASSERT_TRUE(context->connected());
    find<QAction>("actComList")->trigger();
    find<QCheckBox>("RzCheckBox1")->setChecked(true);
    auto* field = find<QLineEdit>("edReadIntervalTimeout");
    struct Case {
        const char* typed;
        const char* message; // empty: applied
        DWORD held;          // ReadIntervalTimeout afterwards
    };
    const Case cases[] = {
        {"25", "", 25},
        {" 40,9 ", "", 40},
        {"1.000,5", "Input ERROR! | ReadIntervalTimeout: \"1.000,5\" is not a number", 40},
        {"-1", "Input ERROR! | ReadIntervalTimeout: -1 is outside 0 … 4294967295", 40},
        {"", "Input ERROR! | ReadIntervalTimeout: nothing typed", 40},
    };
    for (const Case& c : cases) {
        testing::MessageBoxLog messages;
        field->setText(c.typed);
        QMetaObject::invokeMethod(find<QObject>("btComToApply"), "click");
        const std::string shown = messages.Joined();
        EXPECT_EQ(shown.substr(0, std::string(c.message).size()), c.message) << shown;
        if (!*c.message) {
            EXPECT_EQ(shown, "") << c.typed;
        }
        EXPECT_EQ(context->connection().LineSettings().timeouts.ReadIntervalTimeout, c.held)
            << c.typed;
    }
}

} // namespace
} // namespace kt
