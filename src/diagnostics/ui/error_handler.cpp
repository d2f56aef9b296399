/*
 * Turns exceptions that reach the application into a crash log entry and a screenshot.
 * Construction registers the handler and keeps the one it replaces; HandleException then passes
 * each exception to Report, which describes it, gathers what Qt knows of the object and the
 * window, and hands everything to WriteReport. Widgets and the screen may be touched on the
 * interface thread alone, so a report from a worker thread takes a shorter path. A mutex shared by
 * both paths keeps their reports from mixing in the log.
 */
#include "diagnostics/ui/error_handler.h"

#include "diagnostics/exception_info.h"
#include "diagnostics/report_layout.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <filesystem>

namespace kt::ui {
namespace {

std::string describe(const QObject* object) {
    if (!object) return "none";
    return diagnostics::DescribeObject(object->objectName().toStdString(),
                                       object->metaObject()->className());
}

// The current page of a tab widget, or of the tab widget whose tab bar has the focus.
std::optional<std::string> currentTab(const QObject* object) {
    if (const auto* tabs = qobject_cast<const QTabWidget*>(object)) {
        // An index below 0 means that the widget has no pages, so there is no text or current
        // widget to ask for.
        if (tabs->currentIndex() < 0) return std::nullopt;
        const QString text = tabs->tabText(tabs->currentIndex());
        // A page with an icon alone has no text and is known by its object name.
        return (text.isEmpty() ? tabs->currentWidget()->objectName() : text).toStdString();
    }
    if (const auto* bar = qobject_cast<const QTabBar*>(object); bar && bar->currentIndex() >= 0)
        return bar->tabText(bar->currentIndex()).toStdString();
    return std::nullopt;
}

diagnostics::ReportedObject reportedObject(const QObject& object) {
    diagnostics::ReportedObject reported;
    reported.className = object.metaObject()->className();
    reported.name = object.objectName().toStdString();
    reported.address = reinterpret_cast<std::uintptr_t>(&object);
    if (const auto* widget = qobject_cast<const QWidget*>(&object)) {
        // A widget without a parent gets "none" here, whereas a form's owner is left unset and is
        // written as "Application".
        reported.owner = describe(widget->parent());
        reported.showing = widget->isVisible();
        reported.tab = currentTab(widget);
    }
    return reported;
}

diagnostics::ReportedForm reportedForm(const QWidget& form) {
    diagnostics::ReportedForm reported;
    reported.name = describe(&form);
    // The focus widget may be null; describe turns that into "none", and the casts in currentTab
    // accept it.
    const QWidget* active = form.focusWidget();
    reported.activeControl = describe(active);
    reported.tab = currentTab(active);
    if (form.parent()) reported.owner = describe(form.parent());
    if (form.parentWidget()) reported.parent = describe(form.parentWidget());
    return reported;
}

// The window in front, else the window of the object that failed.
QWidget* formOf(QObject* receiver) {
    if (QWidget* active = QApplication::activeWindow()) return active;
    if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->window();
    return nullptr;
}

bool onInterfaceThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Ties the override cursor to a scope. Qt keeps these cursors on a stack, so each set needs
// exactly one restore, which copying would upset.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// Registering returns the handler in place until now. It is kept to take over while a report is
// being made and to be put back at the end.
ErrorHandler::ErrorHandler(OstraApplication& application, const std::string& logFolder,
                           diagnostics::ApplicationInfo info)
    : application_(application), folder_(logFolder), info_(std::move(info)),
      log_((std::filesystem::path(logFolder) / kCrashLogName).string()),
      previous_(application.SetExceptionHandler(this)) {}

ErrorHandler::~ErrorHandler() {
    if (application_.CurrentExceptionHandler() != this)
        log_.WriteLine("*** Class ErrorHandler was disabled.  An error MAY have occured in it. ***");
    application_.SetExceptionHandler(previous_);
}

std::string ErrorHandler::screenshotPath() const {
    return (std::filesystem::path(folder_) / kScreenshotName).string();
}

void ErrorHandler::saveScreenshot() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QPixmap desktop = screen->grabWindow(0);
    if (desktop.isNull()) return;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // leaves the earlier screenshot as it was.
    QSaveFile file(QString::fromStdString(screenshotPath()));
    if (file.open(QIODevice::WriteOnly) && desktop.save(&file, "JPG")) file.commit();
}

void ErrorHandler::Report(QObject* sender, std::exception_ptr error, bool show, QWidget* control,
                          int severity) {
    // Read before anything else here, since the calls that follow may overwrite errno.
    const int lastError = errno;
    errno = 0;
    diagnostics::ReportInput input;
    input.exception = diagnostics::DescribeException(error);
    input.severity = severity;
    if (!onInterfaceThread()) {
        // A worker's event loop: the screen, the windows and the cursor belong to the
        // interface thread, so this report names the exception and the object only.
        if (sender) input.sender = reportedObject(*sender);
        // LogFile locks for one line at a time; this lock holds a whole report together.
        std::lock_guard lock(reporting_);
        diagnostics::WriteReport(log_, input, info_, lastError);
        // Runs the lambda in the application object's thread, whose event loop is the one to end.
        if (severity == diagnostics::kSeverityFatal)
            QMetaObject::invokeMethod(&application_, [] { QCoreApplication::exit(EXIT_FAILURE); });
        return;
    }
    // Taken before the message box opens, which would otherwise cover part of the picture.
    saveScreenshot();
    if (show) {
        QApplication::beep();
        // Blocks until the user closes the box, so the log is written after that.
        QMessageBox::critical(control, QApplication::applicationName(),
                              QString::fromStdString(input.exception.message));
    }
    {
        // Created after the box has closed, so the user answers it with a normal cursor.
        WaitCursor hourglass;
        if (sender) input.sender = reportedObject(*sender);
        if (control) input.form = reportedForm(*control);
        // Locked this late so that an open message box does not hold up a worker's report.
        std::lock_guard lock(reporting_);
        diagnostics::WriteReport(log_, input, info_, lastError);
    }
    // Asks the event loop to end, which is done last so that the report is already in the log.
    if (severity == diagnostics::kSeverityFatal) QCoreApplication::exit(EXIT_FAILURE);
}

// Reports without a message box, whichever thread the exception comes from. A worker's report
// leaves the registration alone and looks up no window.
void ErrorHandler::HandleException(QObject* receiver, std::exception_ptr error) {
    if (!onInterfaceThread()) {
        Report(receiver, error, false, nullptr, diagnostics::kSeverityUnhandled);
        return;
    }
    // Out while it reports: an exception in the report itself must not come back here.
    application_.SetExceptionHandler(previous_);
    Report(receiver, error, false, formOf(receiver), diagnostics::kSeverityUnhandled);
    application_.SetExceptionHandler(this);
}

} // namespace kt::ui
