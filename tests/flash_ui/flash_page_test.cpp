// The flash page on the virtual controller: backup and restore round trip, the question
// about a file from another controller, the comparison with the controller and both
// firmware generations.

#include "file_dialog_answer.h"
#include "message_box_log.h"
#include "modal_hand.h"
#include "ui_fixture.h"

#include "common/atomic_file.h"
#include "protocol/flash_image.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace kt {
namespace {

// The helpers reach past the page into the simulated controller, so a test can tell what was
// really written to the device from what the page shows.
class FlashPageTest : public testing::UiFixture {
protected:
    // The name is appended as it stands, so dataFolder has to end with a separator for the file to
    // land inside it.
    std::string file(const char* name) { return dataFolder + name; }
    std::string read(const std::string& path) {
        std::string text, error;
        // A failed read is recorded as a test failure but does not stop the test; the caller then
        // goes on with whatever text was read.
        EXPECT_TRUE(common::ReadWholeFile(path, text, error)) << error;
        return text;
    }
    float simKp() {
        // The simulator's state is read and changed only under its lock; the value is copied out
        // before the lock is released.
        std::lock_guard lock(simulator->firmware().stateLock());
        return simulator->firmware().device().channels[0].kp;
    }
    void setSimKp(float kp) {
        std::lock_guard lock(simulator->firmware().stateLock());
        simulator->firmware().device().channels[0].kp = kp;
    }
    void backup(const std::string& path) {
        // The answers have to be in place before trigger(), because the action asks for the path
        // and reports its result before trigger() returns.
        testing::FileDialogAnswer choose(QString::fromStdString(path));
        testing::MessageBoxLog boxes;
        find<QAction>("actBacupFLASH")->trigger();
        EXPECT_EQ(boxes.Joined(), "Backup | Congratulations. Backup file successfully completed.");
    }
    // The click is invoked by name, so the caller needs no button type. As with a mouse click, a
    // disabled Qt button ignores it.
    void press(const char* name) { QMetaObject::invokeMethod(find<QObject>(name), "click"); }
};

TEST_F(FlashPageTest, BackupThenRestoreBringsAChangedSettingBack) {
    openVirtualController();
    const float kp = simKp();
    backup(file("backup.txt"));
    const std::string dump = read(file("backup.txt"));
    EXPECT_EQ(dump.size(), protocol::kDumpLength334);
    EXPECT_TRUE(protocol::CheckDump(dump, protocol::kGeneration334).ok());

    // The controller is moved away from the saved value, so that only a real write can bring it
    // back.
    setSimKp(kp + 1.0f);
    {
        // The inner scope ends these two helpers before the rest of the test goes on.
        testing::FileDialogAnswer choose(QString::fromStdString(file("backup.txt")));
        testing::MessageBoxLog boxes;
        find<QAction>("actRestoreFLASH")->trigger();
        EXPECT_EQ(boxes.Joined(), "Restore FLASH | Congratulations!\nConfiguration file was "
                                  "successfully stored into controller.");
    }
    EXPECT_FLOAT_EQ(simKp(), kp);
    // The restored image contains the device address too, so the connection must still be using
    // address 1 afterwards.
    EXPECT_EQ(context->connection().commandRow()->DevAddress, 1);
    find<QAction>("actShowFlash")->trigger();
    EXPECT_EQ(find<QTabWidget>("PageControlFlash")->currentIndex(), 1);
    // The page must show the restored value in its own format, with four decimals and an exponent.
    EXPECT_EQ(find<QLineEdit>("edPID1334")->text(),
              QString::asprintf("%.4E", static_cast<double>(kp)));
    EXPECT_EQ(find<QLineEdit>("edAddress334")->text(), "01");
}

TEST_F(FlashPageTest, AFileOfAnotherControllerIsWrittenOnlyAfterYes) {
    openVirtualController();
    backup(file("mine.txt"));
    std::string foreign = read(file("mine.txt"));
    // Positions count hex characters, two to a byte: position 6 is byte 3, and the four characters
    // replace two bytes.
    foreign.replace(6, 4, "4142"); // "AB" at the start of the info text
    // The checksum is renewed after the edit. Otherwise the file would be refused as unsound
    // before the question about the device ID could be asked.
    protocol::StoreDumpChecksum(foreign, protocol::kGeneration334);
    std::string error;
    ASSERT_TRUE(common::WriteFileAtomically(file("other.txt"), foreign, error));
    const float kp = simKp();
    // With the controller at kp + 2 and the file holding kp, the value read afterwards tells
    // whether the file was written: kp + 2 after No, kp after Yes.
    setSimKp(kp + 2.0f);
    {
        testing::FileDialogAnswer choose(QString::fromStdString(file("other.txt")));
        testing::MessageBoxLog boxes(QMessageBox::No);
        find<QAction>("actRestoreFLASH")->trigger();
        EXPECT_EQ(boxes.Joined(), "Warning. | Error comparison. Device ID of the file does not "
                                  "match the ID of the controller.\nContinue? You are sure?");
    }
    EXPECT_FLOAT_EQ(simKp(), kp + 2.0f) << "No writes nothing";
    {
        testing::FileDialogAnswer choose(QString::fromStdString(file("other.txt")));
        testing::MessageBoxLog boxes(QMessageBox::Yes);
        find<QAction>("actRestoreFLASH")->trigger();
        // The text is searched rather than compared whole, because the log also holds the question
        // that was answered with Yes.
        EXPECT_TRUE(boxes.Joined().find("Congratulations!") != std::string::npos) << boxes.Joined();
    }
    EXPECT_FLOAT_EQ(simKp(), kp);
}

TEST_F(FlashPageTest, AnotherControllersIdentityIsCopiedOnlyWhenTheUserChoosesIt) {
    openVirtualController();
    backup(file("mine.txt"));
    std::string foreign = read(file("mine.txt"));
    foreign.replace(6, 4, "4142");  // "AB" at the start of the info text
    // Position 40 is byte 20, and 0x03E7 is 3 * 256 + 231 = 999.
    foreign.replace(40, 4, "03E7"); // serial number 999
    protocol::StoreDumpChecksum(foreign, protocol::kGeneration334);
    std::string error;
    ASSERT_TRUE(common::WriteFileAtomically(file("other.txt"), foreign, error));
    const auto simSerial = [&] {
        std::lock_guard lock(simulator->firmware().stateLock());
        return simulator->firmware().state().serialNumber;
    };
    // Yes to going on with the file; the identity question as Enter answers it, or Yes.
    const auto restore = [&](bool copy) {
        QStringList asked;
        // One restore raises several boxes in turn. The handler returns false each time so that it
        // stays ready for the next one, and it tells the identity question from the others by its
        // object name.
        testing::ModalHand<QMessageBox> answer([&](QMessageBox* box) {
            const bool identity = box->objectName() == "dlgCopyIdentity";
            if (identity) asked << box->text();
            // Without copy, the identity question gets its default button, as if Enter were
            // pressed. Every other box, and the identity question with copy, gets Yes.
            QAbstractButton* button =
                identity && !copy ? box->defaultButton() : box->button(QMessageBox::Yes);
            // A box without the wanted button, such as a closing message, gets Ok, and one without
            // that either is rejected. No box is left open, which would block the test inside
            // trigger().
            if (!button) button = box->button(QMessageBox::Ok);
            button ? button->click() : box->reject();
            return false;
        });
        testing::FileDialogAnswer choose(QString::fromStdString(file("other.txt")));
        find<QAction>("actRestoreFLASH")->trigger();
        return asked;
    };

    // The identity question must come exactly once and name both controllers, so that the user can
    // see which serial number would be replaced.
    const QStringList asked = restore(false);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("\"KT7200 #S1234\" (S/N 1234)")) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains("(S/N 999)")) << asked[0].toStdString();
    EXPECT_EQ(simSerial(), 1234) << "No, the default, keeps the controller's own";
    // The page must agree with the controller: it shows the serial number that was kept, not the
    // one in the file.
    EXPECT_EQ(find<QLineEdit>("edSerNum334")->text(), "1234");

    // The same file is restored again, so the answer to the identity question is the only thing
    // that changes.
    restore(true);
    EXPECT_EQ(simSerial(), 999);
    EXPECT_EQ(find<QLineEdit>("edSerNum334")->text(), "999");
    EXPECT_TRUE(find<QLabel>("RzLabel39")->text().contains("#S999"))
        << find<QLabel>("RzLabel39")->text().toStdString();
}

TEST_F(FlashPageTest, AShortFileIsRefusedAndNothingIsWritten) {
    openVirtualController();
    std::string error;
    // The file has 4 + 546 = 550 characters, all of them valid hex digits.
    ASSERT_TRUE(
        common::WriteFileAtomically(file("short.txt"), "0112" + std::string(546, '0'), error));
    // A known value is set first, so that any write to the controller would show.
    setSimKp(0.75f);
    testing::FileDialogAnswer choose(QString::fromStdString(file("short.txt")));
    // Yes is given to any question, so the refusal cannot come from a declined one.
    testing::MessageBoxLog boxes(QMessageBox::Yes);
    find<QAction>("actRestoreFLASH")->trigger();
    EXPECT_TRUE(boxes.Joined().find("Restore FLASH | Warning.\nWrong restore FLASH memory.") !=
                std::string::npos)
        << boxes.Joined();
    EXPECT_FLOAT_EQ(simKp(), 0.75f);
}

TEST_F(FlashPageTest, TheComparisonMarksExactlyTheChangedFields) {
    openVirtualController();
    backup(file("before.txt"));
    // The argument is evaluated first, so simKp() has released the state lock before setSimKp()
    // takes it.
    setSimKp(simKp() + 0.5f);
    find<QAction>("actShowFlash")->trigger();
    QStringList marked;
    QString summary;
    // The handler is set up before the button is pressed, because the dialog is modal. It copies
    // out what the test needs, then closes the dialog with reject() so that press() can return.
    testing::ModalHand<QDialog> look([&](QDialog* view) {
        if (view->objectName() != "dlgFlashCompare") return false;
        summary = view->findChild<QLabel*>("lblCompareSummary")->text();
        auto* table = view->findChild<QTableWidget*>("tblFlashCompare");
        // A row that differs carries true under Qt::UserRole in its first column, so the test does
        // not depend on how the row is coloured.
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->data(Qt::UserRole).toBool())
                marked << table->item(row, 0)->text();
        view->reject();
        return true;
    });
    testing::FileDialogAnswer choose(QString::fromStdString(file("before.txt")));
    press("btnCompareFlash");
    // One changed coefficient marks two rows, since the checksum is computed over it as well.
    EXPECT_EQ(marked, (QStringList{"edPID1334", "edChecksum334"}));
    EXPECT_TRUE(summary.startsWith("2 of ")) << summary.toStdString();
}

TEST_F(FlashPageTest, BothGenerationsAreShownAndTheControllersTabIsChosen) {
    for (const std::uint16_t firmware : {333, 340}) {
        // The window is made anew for each firmware version, and the old one is closed first.
        closeWindow();
        createWindow({.firmware = firmware});
        openVirtualController();
        find<QAction>("actShowFlash")->trigger();
        press("RzBitBtn16");
        // Firmware 333 selects the first tab, and 340, which uses the 334 layout, the second.
        EXPECT_EQ(find<QTabWidget>("PageControlFlash")->currentIndex(), firmware == 333 ? 0 : 1);
        EXPECT_EQ(find<QLineEdit>("edInfo333")->text(), "KT7200 #S1234") << firmware;
        // Both tabs are filled from one read: the tab of the other generation shows the image
        // converted to its layout.
        EXPECT_EQ(find<QLineEdit>("edInfo334")->text(), "KT7200 #S1234") << "converted";
        // isVisibleTo() tells whether the field would be visible if the window were shown, so the
        // result does not depend on the window being on screen.
        EXPECT_EQ(find<QLineEdit>("edStartScreen334")->isVisibleTo(window.get()), firmware >= 340);
        // Opening a file is not offered on the third tab.
        find<QTabWidget>("PageControlFlash")->setCurrentIndex(2);
        EXPECT_FALSE(find<QPushButton>("btnOpenFlash")->isEnabled());
    }
    // The window from the last pass, with firmware 340, is still open here. Closing its port must
    // disable reading at once.
    QMetaObject::invokeMethod(find<QObject>("btCloseCOM"), "click");
    EXPECT_FALSE(find<QPushButton>("RzBitBtn16")->isEnabled());
    EXPECT_EQ(find<QLabel>("lblFlashState")->text(), "not connected");
    // The next connection may reach another controller: nothing read before stays shown.
    openVirtualController();
    // The connection is open again but nothing has been read from it, so text here could only be
    // left over from the previous controller.
    EXPECT_EQ(find<QLineEdit>("edInfo333")->text(), "");
    EXPECT_EQ(find<QLineEdit>("edInfo334")->text(), "");
}

} // namespace
} // namespace kt
