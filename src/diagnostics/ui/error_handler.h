#pragma once
// The one crash log of the desktop program. While it lives, every exception that escapes an
// event handler is written as a report to "KT7200 Ostra.log" and the desktop is saved as
// "ScreenShot.jpg" beside it; the user sees nothing and the program goes on.

#include "diagnostics/log_file.h"
#include "diagnostics/report.h"
#include "diagnostics/ui/ostra_application.h"

#include <mutex>
#include <string>

class QWidget;

namespace kt::ui {

constexpr const char* kCrashLogName = "KT7200 Ostra.log";
constexpr const char* kScreenshotName = "ScreenShot.jpg";

class ErrorHandler : public ExceptionHandler {
public:
    // Opens the log in `logFolder` (which must exist: no folder is made) and installs itself
    // in `application` in place of the handler there before.
    ErrorHandler(OstraApplication& application, const std::string& logFolder,
                 diagnostics::ApplicationInfo info = {});
    // Puts the handler it replaced back. A handler other than this one installed meanwhile
    // is noted in the log.
    ~ErrorHandler() override;
    ErrorHandler(const ErrorHandler&) = delete;
    ErrorHandler& operator=(const ErrorHandler&) = delete;

    // Writes the report of `error`, thrown while `sender` handled an event with `control`
    // the window in front. From a worker thread only the exception and the object are
    // reported (no screenshot, form or cursor). `show` also beeps and shows the message; severity
    // kSeverityFatal ends the program's event loop after writing.
    void Report(QObject* sender, std::exception_ptr error, bool show, QWidget* control,
                int severity);

    void HandleException(QObject* receiver, std::exception_ptr error) override;

    const std::string& logPath() const { return log_.path(); }
    std::string screenshotPath() const;

private:
    void saveScreenshot() const;

    OstraApplication& application_;
    std::string folder_;
    diagnostics::ApplicationInfo info_;
    diagnostics::LogFile log_;
    std::mutex reporting_; // one report at a time, from the interface thread or a worker
    ExceptionHandler* previous_;
};

} // namespace kt::ui
