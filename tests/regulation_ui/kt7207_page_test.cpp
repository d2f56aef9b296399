// The KT7207 page on the virtual controller: enabled only with the board, its settings read
// and written, a failure named, and "Show prog" opening the program page.

#include "common/ui/number_field.h"
#include "message_box_log.h"
#include "regulation/ui/program_page.h"
#include "typing.h"
#include "ui_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace kt {
namespace {

using testing::UiFixture;

TEST_F(UiFixture, Kt7207PageReadsAndWritesTheBoardAndShowsAProgram) {
    {
        // The lock covers only this block, so it is released before the page exchanges anything
        // with the simulator.
        std::lock_guard lock(simulator->firmware().stateLock());
        sim::DeviceState& d = simulator->firmware().device();
        // One byte holds both programs of an input, the falling edge in the low four bits and the
        // rising edge in the high four: 0x21 is falling 1, rising 2.
        d.inputPrograms = {0x21, 0x00};
        // A set bit 0x04 or 0x08 shows as an unchecked input box. Bit 0x40 belongs to neither box
        // and is there to prove that a write keeps it.
        d.kt7207Register = 0x0C | 0x40;
    }
    EXPECT_FALSE(find<QPushButton>("RzBitBtn9")->isEnabled());
    EXPECT_EQ(find<QLabel>("lblKT7207State")->text(), "not connected");
    openVirtualController();
    ASSERT_TRUE(find<QAction>("actKT7207")->isEnabled());
    find<QAction>("actKT7207")->trigger();
    EXPECT_EQ(find<ui::NumberField>("spinProgFalling1")->Value(), 1);
    EXPECT_EQ(find<ui::NumberField>("spinProgRising1")->Value(), 2);
    EXPECT_FALSE(find<QCheckBox>("checkDigitalInput1")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("checkDigitalInput2")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("checkDigitalOutput")->isChecked());

    testing::TypeInto(find<QWidget>("spinProgFalling2"), "3");
    testing::TypeInto(find<QWidget>("spinProgRising2"), "12");
    find<QCheckBox>("checkDigitalInput1")->click();
    find<QCheckBox>("checkDigitalOutput")->click();
    QMetaObject::invokeMethod(find<QObject>("RzBitBtn9"), "click");
    EXPECT_EQ(find<QLabel>("lblKT7207State")->text(), "Written to the board.");
    {
        std::lock_guard lock(simulator->firmware().stateLock());
        const sim::DeviceState& d = simulator->firmware().device();
        // Rising 12 is 0xC and falling 3 is 0x3, packed as 0xC3.
        EXPECT_EQ(d.inputPrograms[1], 0xC3);
        EXPECT_EQ(d.inputPrograms[0], 0x21);
        // Checking input 1 cleared 0x04; 0x08 for the unchecked input 2 and the unrelated 0x40
        // stay as they were.
        EXPECT_EQ(d.kt7207Register, 0x08 | 0x40);
        EXPECT_EQ(d.digitalOutput, 1);
    }

    QMetaObject::invokeMethod(find<QObject>("btShowProgRising2"), "click");
    auto* page = find<ui::ProgramPage>("TabProgram");
    // The program is read in the background. Not being busy could also be true before the read
    // starts, so the slot must be loaded as well.
    ASSERT_TRUE(pump([&] { return !page->Busy() && page->editor().Slot(12).loaded; }));
    // The tab index is the program number, here the 12 typed as the rising program of input 2.
    EXPECT_EQ(find<QTabWidget>("PageProgram")->currentIndex(), 12);
    EXPECT_EQ(find<QStackedWidget>("PageControl")->currentWidget(), page);
}

TEST_F(UiFixture, Kt7207PageIsOffWithoutTheBoardAndNamesWhatFailed) {
    closeWindow();
    // Connected but without the board, the action must stay disabled.
    createWindow({.firmware = 340, .kt7207 = false});
    openVirtualController();
    EXPECT_FALSE(find<QAction>("actKT7207")->isEnabled());

    // The board went away after the status was read: the page says what was not read.
    closeWindow();
    createWindow();
    openVirtualController();
    {
        std::lock_guard lock(simulator->firmware().stateLock());
        // The action was enabled from the status read on connecting, so it can still be triggered,
        // and each read of the board now fails.
        simulator->firmware().device().kt7207Present = false;
    }
    find<QAction>("actKT7207")->trigger();
    // Nothing read is shown as a value: no program 0, no unchecked box.
    auto* rising = find<ui::NumberField>("spinProgRising1");
    EXPECT_EQ(rising->FieldState(), ui::NumberField::State::NotRead);
    EXPECT_TRUE(rising->toolTip().contains("Channel #1 programs: the controller refused it"));
    // The partial state stands for a value that is not known; an unchecked box would claim that
    // the board answered with off.
    EXPECT_EQ(find<QCheckBox>("checkDigitalInput1")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(find<QCheckBox>("checkDigitalOutput")->checkState(), Qt::PartiallyChecked);
    const QString state = find<QLabel>("lblKT7207State")->text();
    EXPECT_TRUE(state.contains("Channel #1 programs: the controller refused it"))
        << state.toStdString();
    EXPECT_TRUE(state.contains("Digital Output:"));

    // The board is back: Apply sends only what was typed, never what was not read.
    {
        std::lock_guard lock(simulator->firmware().stateLock());
        sim::DeviceState& d = simulator->firmware().device();
        d.kt7207Present = true;
        // The board now holds values the page has not seen, so a field wrongly sent as zero would
        // show up in the checks below.
        d.inputPrograms = {0x21, 0x43};
        d.kt7207Register = 0x0C;
        d.digitalOutput = 1;
    }
    QMetaObject::invokeMethod(find<QObject>("RzBitBtn9"), "click");
    // No field has been edited since the failed read, so Apply has nothing to send.
    EXPECT_TRUE(find<QLabel>("lblKT7207State")->text().startsWith("Nothing was sent"));
    testing::TypeInto(find<QWidget>("spinProgFalling1"), "5");
    testing::TypeInto(find<QWidget>("spinProgRising1"), "6");
    testing::PressEnter(find<QWidget>("spinProgRising1")); // Enter applies
    {
        std::lock_guard lock(simulator->firmware().stateLock());
        const sim::DeviceState& d = simulator->firmware().device();
        // Rising 6 and falling 5 pack to 0x65. Both halves were typed, so the byte is complete
        // without knowing its old content.
        EXPECT_EQ(d.inputPrograms[0], 0x65);
        // Input 2, the register and the output were neither read nor typed, so they keep what the
        // board held.
        EXPECT_EQ(d.inputPrograms[1], 0x43);
        EXPECT_EQ(d.kt7207Register, 0x0C);
        EXPECT_EQ(d.digitalOutput, 1);
    }
    // Read back after the write: the page now shows what the board holds.
    EXPECT_EQ(find<ui::NumberField>("spinProgFalling2")->Value(), 3);
    EXPECT_EQ(find<QCheckBox>("checkDigitalOutput")->checkState(), Qt::Checked);
    // The read after the write replaces the typed text and clears its edited mark, so a second
    // Apply would not send it again.
    EXPECT_FALSE(find<ui::NumberField>("spinProgFalling1")->Edited());
}

} // namespace
} // namespace kt
