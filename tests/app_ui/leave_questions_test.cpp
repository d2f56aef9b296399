// A page holding values not yet written to the controller asks before it is left: by every
// route to another page, and once per close of the program.

#include "message_box_log.h"
#include "typing.h"
#include "ui_fixture.h"

#include <QAction>
#include <QStackedWidget>

#include <functional>

namespace kt {
namespace {

// Joined gives a box as title, bar and text. Comparing with this whole string also fails when the
// question is asked twice.
constexpr const char* kLeaveQuestion =
    "Unwritten changes | Values changed on \"Criterion of Signal of Setting\" have not been "
    "written to the controller.\nLeave them unwritten?";

class LeaveQuestionTest : public testing::UiFixture {
protected:
    // Every test starts connected, on the signal page, with a typed 9 that has not been written.
    // Connecting comes first, as the question is about values the controller has not received.
    void SetUp() override {
        UiFixture::SetUp();
        openVirtualController();
        ASSERT_TRUE(pump([&] { return context->connected(); }));
        find<QAction>("actCriterionOfSignal")->trigger();
        testing::TypeInto(find<QWidget>("spinD1_1"), "9");
    }
    void TearDown() override {
        // The page may still hold its unwritten value when the window closes. The log stays alive
        // through the base TearDown and answers Discard, so no question waits for a user.
        testing::MessageBoxLog boxes(QMessageBox::Discard);
        UiFixture::TearDown();
    }
    QWidget* shownPage() { return find<QStackedWidget>("PageControl")->currentWidget(); }
};

TEST_F(LeaveQuestionTest, EveryRouteToAnotherPageAsksOnceAndCancelStays) {
    const std::vector<std::pair<const char*, std::function<void()>>> routes = {
        {"the page's action", [&] { find<QAction>("actTemperatureLimit")->trigger(); }},
        {"an action run by name", [&] { window->RunAction("actTemperatureLimit"); }},
        {"a page asked for by name", [&] { emit context->pageRequested("TabTemperatureLimit"); }},
        {"a page shown by the window",
         [&] { window->ShowPage(window->Page("TabTemperatureLimit")); }},
    };
    QWidget* edited = find<QWidget>("TabSignal");
    ASSERT_EQ(shownPage()->objectName().toStdString(), "TabSignal");
    for (const auto& [route, go] : routes) {
        SCOPED_TRACE(route);
        // A fresh log for each route keeps the questions apart. Cancel leaves the 9 unwritten, so
        // the next route starts from the same state.
        testing::MessageBoxLog boxes(QMessageBox::Cancel);
        go();
        EXPECT_EQ(boxes.Joined(), kLeaveQuestion);
        EXPECT_EQ(shownPage(), edited);
    }
    // The same request that Cancel stopped in the loop goes through with Discard.
    testing::MessageBoxLog boxes(QMessageBox::Discard);
    emit context->pageRequested("TabTemperatureLimit");
    EXPECT_EQ(boxes.Joined(), kLeaveQuestion);
    EXPECT_EQ(shownPage()->objectName().toStdString(), "TabTemperatureLimit");
}

TEST_F(LeaveQuestionTest, ClosingTheProgramAsksOnce) {
    // Shown first, as otherwise the later check that the window is hidden would hold from the
    // start.
    window->show();
    {
        testing::MessageBoxLog boxes(QMessageBox::Cancel);
        // Cancel has to stop the close before anything is torn down: both the window and the
        // connection remain.
        window->close();
        EXPECT_EQ(boxes.Joined(), kLeaveQuestion);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(context->connected());
    }
    testing::MessageBoxLog boxes(QMessageBox::Discard);
    // Quitting goes through the menu action this time, and must still ask just once before the
    // port is closed.
    find<QAction>("miQuit")->trigger();
    EXPECT_EQ(boxes.Joined(), kLeaveQuestion);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(context->connected());
}

} // namespace
} // namespace kt
