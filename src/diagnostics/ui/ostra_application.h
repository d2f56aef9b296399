#pragma once
// The desktop program's application object. An exception that escapes an event handler is
// caught here, where it leaves the handler, and handed to the installed exception handler
// together with the object that received the event; the event loop goes on.

#include <QApplication>

#include <atomic>
#include <exception>

namespace kt::ui {

class ExceptionHandler {
public:
    virtual ~ExceptionHandler() = default;
    virtual void HandleException(QObject* receiver, std::exception_ptr error) = 0;
};

class OstraApplication : public QApplication {
    Q_OBJECT
public:
    OstraApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Installs `handler` (none: escaping exceptions are only written to stderr) and gives
    // the one it replaces.
    ExceptionHandler* SetExceptionHandler(ExceptionHandler* handler);
    ExceptionHandler* CurrentExceptionHandler() const { return handler_; }

private:
    // Read by the event loops of worker threads too.
    std::atomic<ExceptionHandler*> handler_{nullptr};
};

} // namespace kt::ui
