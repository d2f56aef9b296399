// The main window on a small screen: it shrinks to 800×600 with every page in it, the group
// bar keeps to its width, and a geometry saved on a larger screen opens inside this one.

#include "ui_fixture.h"

#include <QAction>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>

namespace kt {
namespace {

using testing::UiFixture;

TEST_F(UiFixture, TheWindowAndEveryPageFit800By600WithAndWithoutAController) {
    const QSize small(800, 600);
    window->show();
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "disconnected");
        if (connected) openVirtualController();
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        EXPECT_TRUE(least.width() <= small.width() && least.height() <= small.height())
            << least.width() << "×" << least.height();
        window->resize(small);
        auto* stack = find<QStackedWidget>("PageControl");
        for (int i = 0; i < stack->count(); ++i) {
            const QString name = stack->widget(i)->objectName();
            stack->setCurrentIndex(i);
            ASSERT_TRUE(pump([&] { return window->size() == small; }))
                << name.toStdString() << " holds the window at " << window->width() << "×"
                << window->height();
        }
    }
}

TEST_F(UiFixture, TheGroupBarShortensLongEntriesInsteadOfScrollingSideways) {
    window->show();
    for (const char* name : {"grpOptions", "grpAdmin"}) {
        auto* list = find<QListWidget>(name);
        ASSERT_TRUE(pump([&] { return list->isVisible(); }));
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << name;
    }
}

TEST_F(UiFixture, AGeometrySavedOnALargerScreenOpensInsideThisOne) {
    window->setGeometry(3000, 2000, 2400, 1600);
    closeWindow(); // the geometry is saved at exit
    createWindow();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->geometry()))
        << window->x() << "," << window->y() << " " << window->width() << "×" << window->height();
}

} // namespace
} // namespace kt
