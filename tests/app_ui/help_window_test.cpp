// Help in the program's own window: F1 opens the shipped help at the front page's
// section, and says so when there is no section to open at.

#include "app/help_topic.h"
#include "app/ui/main_page.h"
#include "common/atomic_file.h"
#include "ui_fixture.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QTextBrowser>

namespace kt {
namespace {

class HelpFixture : public testing::UiFixture {
protected:
    // Null both when no help window exists and when it is hidden, so a non-null result also proves
    // the help is on screen.
    QTextBrowser* helpBrowser() {
        auto* help = window->findChild<QWidget*>("HelpWindow");
        if (!help || !help->isVisible()) return nullptr;
        return help->findChild<QTextBrowser*>("HelpBrowser");
    }
    QLabel* helpNote() { return window->findChild<QLabel*>("HelpNote"); }
    // Whether the first occurrence of `text` in the help is in view.
    bool inView(QTextBrowser* browser, const QString& text) {
        // A text that is not found gives a null cursor and counts as not in view. cursorRect
        // answers in viewport coordinates, which is why it is compared with the viewport's own
        // rectangle.
        const QTextCursor found = browser->document()->find(text);
        return !found.isNull() && browser->viewport()->rect().contains(browser->cursorRect(found));
    }
};

TEST_F(HelpFixture, F1OpensTheHelpAtTheFrontPagesSection) {
    find<QAction>("actTerminal")->trigger();
    find<QAction>("miHelp")->trigger();
    QTextBrowser* browser = helpBrowser();
    ASSERT_NE(browser, nullptr) << "shown in the program, no browser needed";
    EXPECT_EQ(browser->source().fragment(), "terminal");
    // The fragment can be read at once, but the scroll position is polled, as it may settle only
    // once events have run.
    EXPECT_TRUE(pump([&] { return inView(browser, "Type a command line"); }));
    EXPECT_FALSE(helpNote()->isVisible());

    // A second request has to reuse the open window: the browser pointer taken above stays in use,
    // and just one HelpBrowser may exist.
    emit context->helpRequested("monitor");
    EXPECT_EQ(window->findChildren<QTextBrowser*>("HelpBrowser").size(), 1) << "one help window";
    EXPECT_EQ(browser->source().fragment(), "monitor");
    EXPECT_TRUE(pump([&] { return browser->verticalScrollBar()->value() > 0; }));
    EXPECT_TRUE(inView(browser, "Device Monitor"));
}

TEST_F(HelpFixture, WithoutASectionTheHelpOpensAtItsStartAndSaysWhy) {
    struct Case {
        QString topic;
        QString noteHas;
    };
    // Each round first scrolls down to "monitor". Without that the position could be 0 from the
    // start, and the later check for 0 would prove nothing.
    for (const Case& c : {Case{"", "no help topic"}, Case{"no-such-page", "\"no-such-page\""}}) {
        emit context->helpRequested("monitor");
        QTextBrowser* browser = helpBrowser();
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(pump([&] { return browser->verticalScrollBar()->value() > 0; }));
        emit context->helpRequested(c.topic);
        // Read without pumping, so the jump back to the start has to be finished when the signal
        // returns.
        EXPECT_EQ(browser->source().fragment(), "");
        EXPECT_EQ(browser->verticalScrollBar()->value(), 0) << c.topic.toStdString();
        ASSERT_TRUE(helpNote()->isVisible());
        EXPECT_TRUE(helpNote()->text().contains(c.noteHas)) << helpNote()->text().toStdString();
    }
}

TEST_F(HelpFixture, EveryPagesTopicIsASectionOfTheShippedHelp) {
    std::string html, error;
    ASSERT_TRUE(common::ReadWholeFile(context->helpFile(), html, error)) << error;
    const auto pages = window->findChildren<ui::MainPage*>();
    ASSERT_FALSE(pages.isEmpty());
    for (const ui::MainPage* page : pages) {
        // A page may have no topic; its help then opens at the start with a note, as the test
        // above shows.
        if (page->HelpTopic().isEmpty()) continue;
        // An empty note means the section was found in the shipped file; the page's name is
        // printed for one that was not.
        EXPECT_EQ(app::FindHelpTopic(html, page->HelpTopic().toStdString()).note, "")
            << page->objectName().toStdString();
    }
}

} // namespace
} // namespace kt
