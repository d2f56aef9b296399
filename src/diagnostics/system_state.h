#pragma once
// The state of the system as a crash report's "SYSTEM" section shows it, read from Linux's
// own sources. The labels are those of the report format; the values are this system's.

#include <string>
#include <utility>
#include <vector>

namespace kt::diagnostics {

using ReportEntry = std::pair<std::string, std::string>; // label, value

// "Thread ID", "Win32 Error" (`lastError`, an errno value, and its text), "Date & Time",
// "Computer Name", "Windows User", "Current Path", "Processor", "Min Address",
// "Max Address", "Mem Load", the physical memory in KB, the virtual address space and the
// swap ("Page") in MB.
std::vector<ReportEntry> SystemEntries(int lastError);

// The operating-system user the program runs as ("uid 1000" when it has no name).
std::string UserName();

// The compiler that built the program, e.g. "GCC 14.2.0, C++202002".
std::string CompilerText();

} // namespace kt::diagnostics
