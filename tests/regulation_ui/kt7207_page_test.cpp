// The KT7207 page on the virtual controller: enabled only with the board, its settings read
// and written, a failure named, and "Show prog" opening the program page.

#include "regulation/ui/program_page.h"
#include "ui_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>

namespace kt {
namespace {

using testing::UiFixture;

TEST_F(UiFixture, Kt7207PageReadsAndWritesTheBoardAndShowsAProgram) {
    {
        std::lock_guard lock(simulator->firmware().stateLock());
        sim::DeviceState& d = simulator->firmware().device();
        d.inputPrograms = {0x21, 0x00};
        d.kt7207Register = 0x0C | 0x40;
    }
    EXPECT_FALSE(find<QPushButton>("RzBitBtn9")->isEnabled());
    EXPECT_EQ(find<QLabel>("lblKT7207State")->text(), "not connected");
    openVirtualController();
    ASSERT_TRUE(find<QAction>("actKT7207")->isEnabled());
    find<QAction>("actKT7207")->trigger();
    EXPECT_EQ(find<QSpinBox>("spinProgFalling1")->value(), 1);
    EXPECT_EQ(find<QSpinBox>("spinProgRising1")->value(), 2);
    EXPECT_FALSE(find<QCheckBox>("checkDigitalInput1")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("checkDigitalInput2")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("checkDigitalOutput")->isChecked());

    find<QSpinBox>("spinProgFalling2")->setValue(3);
    find<QSpinBox>("spinProgRising2")->setValue(12);
    find<QCheckBox>("checkDigitalInput1")->setChecked(true);
    find<QCheckBox>("checkDigitalOutput")->setChecked(true);
    QMetaObject::invokeMethod(find<QObject>("RzBitBtn9"), "click");
    EXPECT_EQ(find<QLabel>("lblKT7207State")->text(), "Written to the board.");
    {
        std::lock_guard lock(simulator->firmware().stateLock());
        const sim::DeviceState& d = simulator->firmware().device();
        EXPECT_EQ(d.inputPrograms[1], 0xC3);
        EXPECT_EQ(d.inputPrograms[0], 0x21);
        EXPECT_EQ(d.kt7207Register, 0x08 | 0x40);
        EXPECT_EQ(d.digitalOutput, 1);
    }

    QMetaObject::invokeMethod(find<QObject>("btShowProgRising2"), "click");
    auto* page = find<ui::ProgramPage>("TabProgram");
    ASSERT_TRUE(pump([&] { return !page->Busy() && page->editor().Slot(12).loaded; }));
    EXPECT_EQ(find<QTabWidget>("PageProgram")->currentIndex(), 12);
    EXPECT_EQ(find<QStackedWidget>("PageControl")->currentWidget(), page);
}

TEST_F(UiFixture, Kt7207PageIsOffWithoutTheBoardAndNamesWhatFailed) {
    closeWindow();
    createWindow({.firmware = 340, .kt7207 = false});
    openVirtualController();
    EXPECT_FALSE(find<QAction>("actKT7207")->isEnabled());

    // The board went away after the status was read: the page says what was not read.
    closeWindow();
    createWindow();
    openVirtualController();
    {
        std::lock_guard lock(simulator->firmware().stateLock());
        simulator->firmware().device().kt7207Present = false;
    }
    find<QSpinBox>("spinProgRising1")->setValue(7);
    find<QAction>("actKT7207")->trigger();
    EXPECT_EQ(find<QSpinBox>("spinProgRising1")->value(), 7) << "a failed read changes nothing";
    const QString state = find<QLabel>("lblKT7207State")->text();
    EXPECT_TRUE(state.contains("Channel #1 programs: the controller refused it")) << state.toStdString();
    EXPECT_TRUE(state.contains("Digital Output:"));
}

} // namespace
} // namespace kt
