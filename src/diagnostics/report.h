#pragma once
// The crash report of one exception: what was thrown, by which object, in which window,
// the program and the system. The desktop program fills it from its widgets; writing it
// needs no window system.

#include "diagnostics/log_file.h"
#include "diagnostics/report_layout.h"
#include "diagnostics/system_state.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kt::diagnostics {

struct ReportedException {
    std::string message;
    std::string typeName;                 // "Exception type"
    std::optional<std::string> errorCode; // a system error's code and category
};

struct ReportedObject {
    std::string className;
    std::string name;                   // empty when the object has none
    std::uintptr_t address = 0;
    std::optional<std::string> owner;   // for a control: its parent
    std::optional<bool> showing;        // for a control
    std::optional<std::string> tab;     // for a tab widget: the current page
};

struct ReportedForm {
    std::string name;                      // "Form"
    std::string activeControl;             // "-> Active Cntrl"
    std::optional<std::string> tab;        // when the active control is a tab widget
    std::optional<std::string> owner;      // none: "Application"
    std::optional<std::string> parent;
};

struct ReportInput {
    ReportedException exception;
    std::optional<ReportedObject> sender;
    std::optional<ReportedForm> form;
    int severity = kSeverityUnhandled;
    std::string handler = "Qt Exception"; // "Handler": what caught the exception
};

struct ApplicationInfo {
    std::string version = KT_VERSION;
    std::string compiler = CompilerText();
};

// Writes one report to `log`, each line as soon as it is known; `lastError` is the errno
// value when the exception was caught.
void WriteReport(LogFile& log, const ReportInput& input, const ApplicationInfo& application,
                 int lastError);

// "name (Class)", or "(Class)" for an object without a name.
std::string DescribeObject(const std::string& name, const std::string& className);

} // namespace kt::diagnostics
