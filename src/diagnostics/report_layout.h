#pragma once
// The layout of a crash report, shared by the exception report and the fatal-signal report:
// section titles on lines of their own, and entry lines made of a label right-aligned in a
// field of 15 characters (longer labels cut to 15), ": " and the value.

#include <cstddef>
#include <string>
#include <string_view>

namespace kt::diagnostics {

constexpr const char* kTitleError = "ERROR INFORMATION";
constexpr const char* kTitleMessage = "MESSAGE";
constexpr const char* kTitleSystem = "SYSTEM";
constexpr const char* kTitleApplication = "APPLICATION STATE";
constexpr const char* kTitleObject = "OBJECT THROWING EXCEPTION";
constexpr const char* kTitleForm = "FORM";
constexpr const char* kTitleErrorDetails = "ERROR DETAILS";
constexpr const char* kTitleData = "DATA";

constexpr std::size_t kLabelWidth = 15;

// Severity codes of a report.
constexpr int kSeverityMessage = 0;
constexpr int kSeverityHandled = 1;
constexpr int kSeverityUnhandled = 2;
constexpr int kSeverityFatal = 3;

// "System message only", "Exception handled", "Unhandled exception", "* FATAL *", and
// "* Unknown *" for any other code.
const char* SeverityText(int severity);

// Fills `field` with `label` right-aligned and cut to the field's width. Allocates nothing,
// so the fatal-signal handler can use it.
void FormatLabel(std::string_view label, char (&field)[kLabelWidth]);

std::string EntryLine(std::string_view label, std::string_view value);

} // namespace kt::diagnostics
