/*
 * Wraps Qt's event dispatch in a catch-all: an escaping exception goes to the installed handler
 * or, without one, to stderr, and the event counts as not handled.
 */
#include "diagnostics/ui/ostra_application.h"

#include "diagnostics/exception_info.h"

#include <iostream>

namespace kt::ui {

OstraApplication::OstraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool OstraApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Reads the atomic once into a local, so a swap by another thread between test and call
        // cannot make the pointer null.
        if (ExceptionHandler* handler = handler_) {
            handler->HandleException(receiver, error);
        } else {
            const diagnostics::ReportedException described = diagnostics::DescribeException(error);
            std::cerr << applicationName().toStdString() << ": " << described.typeName << ": "
                      << described.message << "\n";
        }
        return false;
    }
}

ExceptionHandler* OstraApplication::SetExceptionHandler(ExceptionHandler* handler) {
    return handler_.exchange(handler);
}

} // namespace kt::ui
