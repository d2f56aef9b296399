// The controller's thermistor table block on the flash page: it can be saved only once it
// was read from the controller, never as the zeros that stand in for it before.

#include "message_box_log.h"
#include "ui_fixture.h"

#include <QAction>
#include <QPushButton>
#include <QTabWidget>

namespace kt {
namespace {

class TableBlockTest : public testing::UiFixture {
protected:
    void press(const char* name) { QMetaObject::invokeMethod(find<QObject>(name), "click"); }
    // Reads the controller's image as "Read" does and shows the table block's tab.
    bool tableSaveEnabled() {
        find<QAction>("actShowFlash")->trigger();
        press("RzBitBtn16");
        find<QTabWidget>("PageControlFlash")->setCurrentIndex(2);
        return find<QPushButton>("RzBitBtn17")->isEnabled();
    }
};

// Reading a 333 controller's image leaves the table block out (seen: "Save" wrote 512 NUL
// bytes and said "Saved").
TEST_F(TableBlockTest, SaveNeedsABlockReadFromTheController) {
    for (const std::uint16_t firmware : {333, 340}) {
        closeWindow();
        createWindow({.firmware = firmware});
        openVirtualController();
        ASSERT_TRUE(pump([&] { return context->connected(); }));
        EXPECT_EQ(tableSaveEnabled(), firmware == 340) << firmware;
        find<QTabWidget>("PageControlFlash")->setCurrentIndex(0);
        EXPECT_TRUE(find<QPushButton>("RzBitBtn17")->isEnabled()) << "the image is there";
    }
}

// The block read from one controller is not another's: a controller connected later starts
// without one.
TEST_F(TableBlockTest, AnotherControllerStartsWithoutTheBlock) {
    openVirtualController();
    ASSERT_TRUE(pump([&] { return context->connected(); }));
    ASSERT_TRUE(tableSaveEnabled());
    {
        testing::MessageBoxLog messages;
        plugInController({.firmware = 333});
        ASSERT_TRUE(pump([&] { return !context->connected(); }));
    }
    press("btRescan");
    ASSERT_TRUE(pump([&] { return find<QPushButton>("btRescan")->isEnabled(); }));
    openVirtualController();
    ASSERT_TRUE(pump([&] { return context->connected(); }));
    EXPECT_FALSE(tableSaveEnabled());
}

} // namespace
} // namespace kt
