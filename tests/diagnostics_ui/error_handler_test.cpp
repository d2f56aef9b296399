/*
 * Tests the crash reporting of the desktop program with real widgets on an offscreen platform. An
 * exception thrown in an event handler is caught by the application object and passed to the
 * installed ErrorHandler, which writes a report to the log in its folder and saves a screenshot.
 * The tests install a handler, make a button or a worker object throw, and read the files
 * afterwards. They need OstraApplication as the application object, and handlers must be destroyed
 * in reverse order so that the previous one comes back.
 */
#include "diagnostics/ui/error_handler.h"

#include "test_files.h"
#include "wait_until.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <system_error>

namespace kt::ui {
namespace {

using kt::testing::FreshFolder;
using kt::testing::ReadText;

// The event that makes the test's button fail.
constexpr QEvent::Type kFailEvent = QEvent::User;

// A button whose handler of the test's own event fails the way the test says: the trigger
// lives in the test, never in the program. (A synthetic mouse click would do as well, but Qt
// built without exceptions leaks the click's bookkeeping when one passes through it, which
// the sanitizer build reports.)
class FailingButton : public QPushButton {
public:
    FailingButton(const QString& name, QWidget* parent) : QPushButton("Fail", parent) {
        setObjectName(name);
    }
    // Throws by default; a test can put another function here to throw a different kind of
    // exception.
    std::function<void()> fail = [] { throw std::runtime_error("the button handler failed"); };

protected:
    bool event(QEvent* event) override {
        // Other events, such as painting and focus, must go on to QPushButton or the button would
        // not work as a widget.
        if (event->type() != kFailEvent) return QPushButton::event(event);
        fail();
        return true;
    }
};

// A form with a button on the page of a tab widget.
struct TestForm {
    // The form is declared first because the tab widget takes it as its parent while the members
    // are initialised. The page has no parent until addTab hands it to the tab widget; from then
    // on the form owns the whole tree and deletes it.
    QWidget form;
    QTabWidget* pages = new QTabWidget(&form);
    QWidget* page = new QWidget;
    FailingButton* button = new FailingButton("btFail", page);

    TestForm() {
        form.setObjectName("frmCrash");
        pages->setObjectName("pcPages");
        page->setObjectName("TabCOM");
        pages->addTab(new QWidget, "Main");
        pages->addTab(page, "Port Params");
        // The button's page is the second one and must be the current page, otherwise the button
        // would not be showing and could not take the focus.
        pages->setCurrentIndex(1);
        (new QVBoxLayout(&form))->addWidget(pages);
        form.show();
        // Makes the button the active control that the FORM section names.
        button->setFocus();
    }
    void click() {
        // sendEvent delivers at once, so the event can live on the stack and the report is
        // finished when click() returns.
        QEvent fail(kFailEvent);
        QApplication::sendEvent(button, &fail);
    }
};

class ErrorHandlerTest : public ::testing::Test {
protected:
    // The cast holds because the main function of these tests creates an OstraApplication and no
    // other application object.
    OstraApplication& application() { return *static_cast<OstraApplication*>(qApp); }
    // Named after the running test, so no test reads the log of another. It must stay above
    // logPath, which is built from it.
    std::filesystem::path folder =
        FreshFolder(std::string("crash-") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::path logPath = folder / kCrashLogName;
};

// Goes on one character after a match, so overlapping matches count too.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

TEST_F(ErrorHandlerTest, AnExceptionInAButtonsHandlerLeavesAFullReportAndAScreenshot) {
    ErrorHandler handler(application(), folder.string(), {"1.2.3", "GCC"});
    TestForm test;
    test.click();

    const std::string log = ReadText(logPath);
    for (const char* line :
         {" \nERROR INFORMATION\n", "        Handler: Qt Exception\n",
          "          ERROR: the button handler failed\n", " Exception type: std::runtime_error\n",
          "OBJECT THROWING EXCEPTION\n", "    Calling Obj: btFail (QPushButton)\n",
          "       -> Owner: TabCOM (QWidget)\n", "     -> Showing: True\n", "FORM\n",
          "           Form: frmCrash (QWidget)\n", "-> Active Cntrl: btFail (QPushButton)\n",
          "       -> Owner: Application\n", "APPLICATION STATE\n",
          "       Severity: Unhandled exception\n", "        Version: 1.2.3\n", "SYSTEM\n",
          "      Thread ID: ", "  Computer Name: ", "   Current Path: ", " Avail Page Mem: "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;

    const std::string screenshot = ReadText(handler.screenshotPath());
    EXPECT_EQ(handler.screenshotPath(), (folder / "ScreenShot.jpg").string());
    ASSERT_GE(screenshot.size(), 3u);
    // These three bytes open a JPEG file, so the screenshot was really encoded and is not just an
    // empty file.
    EXPECT_EQ(screenshot.substr(0, 3), "\xFF\xD8\xFF") << "a JPEG image";

    // The program goes on: the next failure is the next report, the cursor is back.
    test.click();
    EXPECT_EQ(count(ReadText(logPath), "ERROR INFORMATION\n"), 2u);
    // A null pointer means no override cursor is left on the stack after the report.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ErrorHandlerTest, EveryKindOfExceptionIsNamed) {
    struct Case {
        std::function<void()> fail;
        std::vector<std::string> lines;
    };
    // The cases cover an exception with an error code, a plain standard exception, and a thrown
    // int, which has no message but is still named by its type. permission_denied has the value 13
    // in the generic category, hence "13 (generic)".
    const std::vector<Case> cases = {
        {[] { throw std::system_error(std::make_error_code(std::errc::permission_denied), "open"); },
         {" Exception type: std::system_error\n", "ERROR DETAILS\n",
          "     Error Code: 13 (generic)\n"}},
        {[] { throw std::out_of_range("index 7"); },
         {"          ERROR: index 7\n", " Exception type: std::out_of_range\n"}},
        {[] { throw 42; }, {"          ERROR: unknown exception\n", " Exception type: int\n"}},
    };
    ErrorHandler handler(application(), folder.string());
    TestForm test;
    for (const Case& c : cases) {
        // A log removed while the program runs starts again under its name.
        std::filesystem::remove(logPath);
        test.button->fail = c.fail;
        test.click();
        const std::string log = ReadText(logPath);
        for (const std::string& line : c.lines) EXPECT_NE(log.find(line), std::string::npos) << line << log;
    }
}

TEST_F(ErrorHandlerTest, AFocusedTabBarNamesTheCurrentPage) {
    ErrorHandler handler(application(), folder.string());
    TestForm test;
    // Moves the focus away from the button. click() sends its event straight to the button, so it
    // still fails while the tab bar is the active control.
    test.pages->tabBar()->setFocus();
    test.click();
    EXPECT_NE(ReadText(logPath).find("         -> Tab: Port Params\n"), std::string::npos)
        << ReadText(logPath);
}

TEST_F(ErrorHandlerTest, AnExceptionInAWorkersEventLoopIsReportedWithoutTheWindows) {
    // Has no Q_OBJECT macro, so its meta-object is that of QObject and the report calls it "poller
    // (QObject)".
    struct FailingWorker : QObject {
        bool event(QEvent* event) override {
            if (event->type() == QEvent::User) throw std::runtime_error("worker failed");
            return QObject::event(event);
        }
    };
    ErrorHandler handler(application(), folder.string());
    TestForm test;
    QThread thread;
    FailingWorker worker;
    worker.setObjectName("poller");
    // Events posted to the worker are now handled in the thread's own event loop, so the exception
    // is thrown outside the GUI thread.
    worker.moveToThread(&thread);
    thread.start();
    QCoreApplication::postEvent(&worker, new QEvent(QEvent::User));
    // " Avail Page Mem: " is the last entry of a report, so waiting for it avoids reading a
    // half-written one.
    EXPECT_TRUE(kt::testing::WaitUntil(
        [&] { return ReadText(logPath).find(" Avail Page Mem: ") != std::string::npos; }));
    thread.quit();
    // The thread must have finished before the worker and the QThread are destroyed at the end of
    // the test.
    thread.wait();

    const std::string log = ReadText(logPath);
    EXPECT_NE(log.find("          ERROR: worker failed\n"), std::string::npos) << log;
    EXPECT_NE(log.find("    Calling Obj: poller (QObject)\n"), std::string::npos) << log;
    // Widgets may be used only from the GUI thread, so a worker's report has neither the form
    // section nor a screenshot.
    EXPECT_EQ(log.find("FORM\n"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(handler.screenshotPath()));
}

TEST_F(ErrorHandlerTest, AFatalReportEndsTheProgramAfterWriting) {
    ErrorHandler handler(application(), folder.string());
    // Fires only once exec() is running, since a request to exit made before that would have no
    // effect on the loop.
    QTimer::singleShot(0, [&] {
        handler.Report(nullptr, std::make_exception_ptr(std::runtime_error("no way on")), false,
                       nullptr, diagnostics::kSeverityFatal);
    });
    // Ends a loop that the report failed to stop. Its exit code 0 differs from EXIT_FAILURE, so
    // the test fails after ten seconds and does not hang.
    QTimer watchdog;
    watchdog.callOnTimeout([] { QCoreApplication::exit(0); });
    watchdog.start(10000);
    EXPECT_EQ(QApplication::exec(), EXIT_FAILURE);
    const std::string log = ReadText(logPath);
    EXPECT_EQ(log.rfind("*** FATAL EXCEPTION - Attempting to log system's state ***\n", 0), 0u);
    EXPECT_NE(log.find("       Severity: * FATAL *\n"), std::string::npos);
}

TEST_F(ErrorHandlerTest, AReplacedHandlerIsNotedAndThePreviousOneComesBack) {
    {
        ErrorHandler handler(application(), folder.string());
        EXPECT_EQ(application().CurrentExceptionHandler(), &handler);
    }
    // Without a handler before it, the destroyed one leaves a null pointer, and since nobody
    // replaced it no note is written.
    EXPECT_EQ(application().CurrentExceptionHandler(), nullptr);
    EXPECT_EQ(count(ReadText(logPath), "was disabled"), 0u);

    ErrorHandler outer(application(), folder.string());
    {
        ErrorHandler inner(application(), folder.string());
        // Takes the inner handler's place behind its back. On destruction it finds that it is no
        // longer the current one, writes the note and still puts the outer handler back.
        application().SetExceptionHandler(nullptr);
    }
    EXPECT_EQ(application().CurrentExceptionHandler(), &outer);
    EXPECT_NE(ReadText(logPath).find(
                  "*** Class ErrorHandler was disabled.  An error MAY have occured in it. ***\n"),
              std::string::npos);
}

TEST_F(ErrorHandlerTest, ALogFolderThatCannotBeWrittenCostsNothingButTheReport) {
    const auto missing = folder / "missing";
    ErrorHandler handler(application(), missing.string());
    TestForm test;
    test.click();
    // The second failure shows that a report which could not be written does not block the next
    // one.
    test.click();
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace kt::ui
