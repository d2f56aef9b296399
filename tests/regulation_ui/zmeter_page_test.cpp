// The Z-meter page against the virtual controller: a measurement waited out to its result,
// stored as reference, other talk refused while it runs, and the page, the connection or
// the program closed mid-measurement.

#include "modal_hand.h"
#include "regulation/ui/zmeter_page.h"
#include "regulation_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

namespace kt::testing {
namespace {

// Works the page's widgets by object name and checks what they show against the state inside the
// virtual controller. A test starts with connectSilentFor, because it replaces the window and
// connection that later calls act on. The length chosen there sets the kind of test: 0.1 or 1
// second lets a result arrive, while 600 seconds leaves the wait to be ended by a hang-up, a close
// or a stop. The tests that store over a reference share one preparation and differ in how the
// message box is answered.
class ZMeterPageTest : public RegulationUi {};

TEST_F(ZMeterPageTest, MeasurementToResultAndReference) {
    connectSilentFor(1);
    showPage("actZMeter");
    auto* result = find<QLabel>("lbResult_Z");
    EXPECT_EQ(result->text(),
              "Z-meter has not worked or TEC voltage too big (isn't thermal equilibrium)");
    EXPECT_TRUE(find<QPushButton>("btStartZ_1")->isEnabled());
    click("btStartZ_0");
    EXPECT_FALSE(find<QProgressBar>("progress_Z0")->isHidden());
    // No pump since the click, so the waiting text and the running operation must be in place when
    // the click returns.
    EXPECT_TRUE(result->text().endsWith(" sec"));
    EXPECT_EQ(context->device().LongOperation(), "Z measurement");

    // Everything else that talks to the controller is refused meanwhile.
    showPage("actPID");
    click("btStartPid");
    ASSERT_TRUE(pump([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(boxes.texts[0].startsWith("Measurement running | ")) << boxes.Joined();
    showPage("actTerminal");
    find<QLineEdit>("EditSend")->setText("04");
    click("btSend");
    // The terminal writes its refusal into its own log and raises no box, which keeps the box
    // count at 1 further down.
    EXPECT_TRUE(find<QTextEdit>("Memo")->toPlainText().contains("Measurement running"));
    showPage("actZMeter");

    ASSERT_TRUE(pump([&] {
        return result->text() == "Ch 1; R 2.00 Ohm; Z 2.50E-03 1/K; tau 7.41 s";
    })) << result->text().toStdString();
    EXPECT_TRUE(find<QProgressBar>("progress_Z0")->isHidden());
    EXPECT_TRUE(find<QPushButton>("btStorageZ")->isEnabled());
    click("btStorageZ");
    EXPECT_EQ(find<QLabel>("lbReference_0")->text(), "R 2.00 Ohm; Z 2.50E-03 1/K; tau 7.41 s");
    // Storing touches only the channel measured; the other keeps its zeros.
    EXPECT_EQ(find<QLabel>("lbReference_1")->text(), "R 0.00 Ohm; Z 0.00E+00 1/K; tau 0.00 s");
    EXPECT_EQ(boxes.texts.size(), 1) << "a channel without a reference is not asked about\n"
                                     << boxes.Joined();

    click("btGetResultZ");
    EXPECT_EQ(find<QLabel>("lbCompare_Z")->text(),
              "Channel #1 against the reference: R +0.0 %, Z +0.0 %, tau +0.0 %");
}

TEST_F(ZMeterPageTest, RmetrOnChannelTwoSendsChannelOneKindOne) {
    connectSilentFor(1);
    showPage("actZMeter");
    click("btStartR_1");
    {
        // The simulator shares this state, so it is read under the lock, and the block frees the
        // lock before the pump waits for the result.
        std::lock_guard lock(simulator->firmware().stateLock());
        // The firmware counts channels from 0 and the page from 1: busyChannel 1 appears as "Ch
        // 2".
        EXPECT_EQ(simulator->firmware().device().busyChannel, 1);
        EXPECT_EQ(simulator->firmware().device().busyKind, 1);
    }
    ASSERT_TRUE(pump([&] { return find<QLabel>("lbResult_Z")->text().startsWith("Ch 2; R 2.00"); }))
        << "the channel measured, counted as the page counts channels";
}

// Channel 2 holds a reference and has just been measured; Storage would replace it.
class StoredReferenceTest : public RegulationUi {
protected:
    explicit StoredReferenceTest(QMessageBox::StandardButton answer,
                                 std::chrono::milliseconds readFor = {})
        : RegulationUi(answer, readFor) {}
    // Plants 1.5 Ohm straight into the firmware, then measures 2.0 Ohm on the same channel, so the
    // value found afterwards tells whether a store took place. Ends once Storage is enabled, which
    // needs a result.
    void measureOverReference() {
        connectSilentFor(0.1);
        {
            std::lock_guard lock(simulator->firmware().stateLock());
            auto& reference = simulator->firmware().device().channels[1].reference;
            reference.resistance = 1.5f;
            reference.z = 0.003f;
            reference.tau = 6.0f;
        }
        showPage("actZMeter");
        click("btStartZ_1");
        ASSERT_TRUE(pump([&] { return find<QPushButton>("btStorageZ")->isEnabled(); }));
    }
    // Asks the firmware and not the page's label. 1.5 and 2.0 are exact as floats, so the tests
    // can compare for equality.
    float storedOhms() {
        std::lock_guard lock(simulator->firmware().stateLock());
        return simulator->firmware().device().channels[1].reference.resistance;
    }
};

class ZMeterStorageNoTest : public StoredReferenceTest {
protected:
    ZMeterStorageNoTest() : StoredReferenceTest(QMessageBox::No) {}
};
class ZMeterStorageYesTest : public StoredReferenceTest {
protected:
    ZMeterStorageYesTest() : StoredReferenceTest(QMessageBox::Yes) {}
};

TEST_F(ZMeterStorageNoTest, StorageAsksBeforeReplacingAStoredReference) {
    measureOverReference();
    click("btStorageZ");
    // The box is answered inside the click, so no pump is needed. The check is fatal because the
    // next line reads the first entry.
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.Joined();
    EXPECT_EQ(boxes.texts[0], "Storage | Channel #2 already holds a reference:\n"
                              "R 1.50 Ohm; Z 3.00E-03 1/K; tau 6.00 s\n\n"
                              "Replace it with this result?\n"
                              "R 2.00 Ohm; Z 2.50E-03 1/K; tau 7.41 s");
    EXPECT_EQ(storedOhms(), 1.5f);
}

TEST_F(ZMeterStorageYesTest, AConfirmedStorageReplacesTheReference) {
    measureOverReference();
    click("btStorageZ");
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.Joined();
    EXPECT_EQ(storedOhms(), 2.0f);
    EXPECT_EQ(find<QLabel>("lbReference_1")->text(), "R 2.00 Ohm; Z 2.50E-03 1/K; tau 7.41 s");
}

// A user who takes a long time over the question, and would say Yes.
class ZMeterStorageSlowYesTest : public StoredReferenceTest {
protected:
    // The minute keeps the question open long enough for the lost connection to come before the
    // answer.
    ZMeterStorageSlowYesTest() : StoredReferenceTest(QMessageBox::Yes, std::chrono::minutes(1)) {}
};

TEST_F(ZMeterStorageSlowYesTest, ALostConnectionEndsTheQuestionAndStoresNothing) {
    measureOverReference();
    // Set up before the click, because the click returns only when the question has gone and the
    // loss has to be raised while it is up.
    testing::ModalHand<QWidget> loss([&](QWidget*) {
        emit context->connectionLost("Connection lost");
        return true;
    });
    click("btStorageZ");
    EXPECT_TRUE(boxes.texts.isEmpty()) << "no message of its own\n" << boxes.Joined();
    EXPECT_EQ(storedOhms(), 1.5f);
}

TEST_F(ZMeterPageTest, AControllerThatVanishesMidMeasurementEndsTheWait) {
    // With ten minutes of silence no result can end the wait during the test.
    connectSilentFor(600);
    showPage("actZMeter");
    click("btStartZ_0");
    ASSERT_TRUE(find<ui::ZMeterPage>("TabZMeter")->Measuring());
    plugInController(); // the one measuring hangs up
    ASSERT_TRUE(pump([&] { return !find<ui::ZMeterPage>("TabZMeter")->Measuring(); }));
    EXPECT_TRUE(context->device().LongOperation().empty());
    EXPECT_TRUE(find<QProgressBar>("progress_Z0")->isHidden());
    EXPECT_FALSE(find<QPushButton>("btStorageZ")->isEnabled());
}

TEST_F(ZMeterPageTest, ClosingTheConnectionMidMeasurementStopsTheWait) {
    connectSilentFor(600);
    showPage("actZMeter");
    click("btStartZ_0");
    ASSERT_FALSE(context->device().LongOperation().empty());
    click("btCloseCOM");
    ASSERT_TRUE(pump([&] { return !context->connected(); }));
    EXPECT_TRUE(context->device().LongOperation().empty());
    EXPECT_TRUE(find<QProgressBar>("progress_Z0")->isHidden());
    // Start is disabled without a connection; after a stopped wait, where the connection remains,
    // it is enabled again.
    EXPECT_FALSE(find<QPushButton>("btStartZ_0")->isEnabled());
    EXPECT_EQ(find<QLabel>("lbZState")->text(), "not connected");
}

TEST_F(ZMeterPageTest, AHangUpAnnouncedWhileADialogIsOpenEndsTheWait) {
    connectSilentFor(600);
    showPage("actZMeter");
    click("btStartZ_0");
    emit context->connectionLost("Connection lost");
    // The signal was emitted by hand and nothing is pumped in between, so the page must end its
    // wait while the signal is being handled.
    EXPECT_FALSE(find<ui::ZMeterPage>("TabZMeter")->Measuring());
    EXPECT_TRUE(context->device().LongOperation().empty());
    EXPECT_TRUE(find<QProgressBar>("progress_Z0")->isHidden());
}

TEST_F(ZMeterPageTest, ClosingTheProgramMidMeasurementLeavesNothingRunning) {
    connectSilentFor(600);
    showPage("actZMeter");
    click("btStartZ_0");
    ASSERT_TRUE(find<ui::ZMeterPage>("TabZMeter")->Measuring());
    closeWindow(); // joins the worker before the controller object goes
    EXPECT_EQ(window, nullptr);
}

TEST_F(ZMeterPageTest, StopWaitingAbandonsTheMeasurement) {
    connectSilentFor(600);
    showPage("actZMeter");
    click("btStartZ_0");
    click("btStopWaitZ");
    // The stop need not finish inside the click, so events are pumped until the page reports it.
    ASSERT_TRUE(pump([&] { return !find<ui::ZMeterPage>("TabZMeter")->Measuring(); }));
    EXPECT_TRUE(find<QLabel>("lbZState")->text().contains("abandoned"));
    EXPECT_TRUE(find<QPushButton>("btStartZ_0")->isEnabled());
}

} // namespace
} // namespace kt::testing
