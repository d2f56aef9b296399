/*
 * Writes an exception report as titled sections in a fixed order: the error, the object, the
 * window, the application and, last, the system. Missing optional data drops its line or its whole
 * section, except for a form's owner. The system's state is gathered after the other sections are
 * in the log, so trouble in reading it costs none of them.
 */
#include "diagnostics/report.h"

#include "common/hex_text.h"
#include "diagnostics/report_layout.h"

namespace kt::diagnostics {
namespace {

const char* trueFalse(bool value) {
    return value ? "True" : "False";
}

void writeObject(LogFile& log, const ReportedObject& object) {
    const std::string described = DescribeObject(object.name, object.className);
    log.WriteLine(kTitleObject);
    log.WriteLine(EntryLine("Calling Obj", described));
    log.WriteLine(EntryLine("-> Class Name", object.className));
    log.WriteLine(EntryLine("-> Address", common::HexAddress(object.address)));
    log.WriteLine(EntryLine("Component", described));
    log.WriteLine(EntryLine("-> Class", object.className));
    if (object.owner) log.WriteLine(EntryLine("-> Owner", *object.owner));
    log.WriteLine(EntryLine("-> Name", object.name));
    // Tests whether the value is present, not whether it is true: a hidden control still gets its
    // line, with "False".
    if (object.showing) log.WriteLine(EntryLine("-> Showing", trueFalse(*object.showing)));
    if (object.tab) log.WriteLine(EntryLine("-> Tab", *object.tab));
}

void writeForm(LogFile& log, const ReportedForm& form) {
    log.WriteLine(kTitleForm);
    log.WriteLine(EntryLine("Form", form.name));
    log.WriteLine(EntryLine("-> Active Cntrl", form.activeControl));
    if (form.tab) log.WriteLine(EntryLine("-> Tab", *form.tab));
    // A form without an owner belongs to the application and says so, while a missing parent drops
    // the line below.
    log.WriteLine(EntryLine("-> Owner", form.owner.value_or("Application")));
    if (form.parent) log.WriteLine(EntryLine("-> Parent", *form.parent));
}

} // namespace

std::string DescribeObject(const std::string& name, const std::string& className) {
    return name.empty() ? "(" + className + ")" : name + " (" + className + ")";
}

void WriteReport(LogFile& log, const ReportInput& input, const ApplicationInfo& application,
                 int lastError) {
    // Must come before the first line, because WriteLine never rotates the log.
    log.StartRecord();
    // The fatal-signal handler writes this same banner, so the two texts have to be changed
    // together.
    if (input.severity == kSeverityFatal)
        log.WriteLine("*** FATAL EXCEPTION - Attempting to log system's state ***");
    log.WriteLine(" ");
    log.WriteLine(input.severity == kSeverityMessage ? kTitleMessage : kTitleError);
    log.WriteLine(EntryLine("Handler", input.handler));
    log.WriteLine(EntryLine("ERROR", input.exception.message));
    log.WriteLine(EntryLine("Exception type", input.exception.typeName));
    // DescribeException sets a code for std::system_error alone; other exceptions get no details
    // section.
    if (input.exception.errorCode) {
        log.WriteLine(kTitleErrorDetails);
        log.WriteLine(EntryLine("Error Code", *input.exception.errorCode));
    }
    if (input.sender) writeObject(log, *input.sender);
    if (input.form) writeForm(log, *input.form);
    log.WriteLine(kTitleApplication);
    log.WriteLine(EntryLine("Severity", SeverityText(input.severity)));
    log.WriteLine(EntryLine("Version", application.version));
    log.WriteLine(EntryLine("Compiler", application.compiler));
    log.WriteLine(kTitleSystem);
    for (const auto& [label, value] : SystemEntries(lastError))
        log.WriteLine(EntryLine(label, value));
}

} // namespace kt::diagnostics
