/*
 * Collects the system section of a report from Linux system calls and the text files under /proc.
 * Small readers each fetch one value, and SystemEntries puts them in report order and derives the
 * load and the free amounts from them. A source that cannot be read mostly gives a substitute such
 * as "N/A" or 0, so that the report keeps its full list of entries.
 */
#include "diagnostics/system_state.h"

#include "common/hex_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace kt::diagnostics {
namespace {

// A "Name:   1234 kB" value of /proc/meminfo [KB].
std::optional<std::uint64_t> memInfoKb(const std::string& name) {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    while (in >> key >> value) {
        // Takes the rest of the line, the unit if there is one, so that the next round starts at a
        // key.
        std::getline(in, unit);
        if (key == name + ":") return value;
    }
    return std::nullopt;
}

std::string lastErrorText(int error) {
    // No error is shown as a bare 0, without the library's text for it.
    if (error == 0) return "0";
    char buffer[256];
    // GNU strerror_r: returns the text, in `buffer` or a static string.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return std::to_string(error) + " - " + text;
}

std::string localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[64];
    // Local time with its offset from UTC, for example "+0200"; the fatal-signal report gives UTC
    // instead.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

std::string computerName() {
    // Zero-filled, and one byte larger than the size passed on, so a name that fills the space
    // still ends in a null.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "N/A";
    return name;
}

std::string currentPath() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? path : "N/A";
}

std::string processor() {
    utsname names {};
    std::string text = uname(&names) == 0 ? names.machine : "Unknown";
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        // A match at position 0 makes this a test for a prefix.
        if (line.rfind("model name", 0) != 0) continue;
        if (const auto colon = line.find(':'); colon != std::string::npos)
            text += " - " + line.substr(line.find_first_not_of(" \t", colon + 1));
        // The first model name is enough, as the file repeats the entry for each logical
        // processor. Where no line has one, the machine name stands alone.
        break;
    }
    return text;
}

// The lowest and highest addresses of the process's mappings, the kernel's fixed vsyscall
// page left out [bytes].
std::pair<std::uintptr_t, std::uintptr_t> addressRange() {
    std::ifstream in("/proc/self/maps");
    // Start values from the wrong ends, so that the first mapping replaces both.
    std::uintptr_t lowest = UINTPTR_MAX, highest = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("[vsyscall]") != std::string::npos) continue;
        std::istringstream fields(line);
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        // Each line begins with "start-end" in hexadecimal without a prefix; a line of another
        // shape is passed over.
        if (!(fields >> std::hex >> start >> dash >> end) || dash != '-') continue;
        lowest = std::min(lowest, start);
        // The end address in the file is exclusive: a mapping 1000-3000 has 2fff as its highest
        // address.
        highest = std::max(highest, end - 1);
    }
    // With no mapping read, lowest is still above highest; a pair of zeros then keeps the caller's
    // subtraction from wrapping.
    return lowest <= highest ? std::pair{lowest, highest} : std::pair<std::uintptr_t, std::uintptr_t>{};
}

// The process's virtual size, from /proc/self/status [KB].
std::uint64_t virtualSizeKb() {
    std::ifstream in("/proc/self/status");
    // The number starts after the 7 characters of the key; stoull skips the blanks before it and
    // stops at the unit.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7));
    return 0;
}

std::string kb(std::uint64_t value) {
    return std::to_string(value) + " KB";
}

std::string mb(std::uint64_t valueKb) {
    return std::to_string(valueKb / 1024) + " MB";
}

} // namespace

std::string UserName() {
    const uid_t uid = getuid();
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    // A user without an entry also returns 0 but leaves `found` null, so both are tested. The name
    // points into `buffer` and is copied on return.
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

std::vector<ReportEntry> SystemEntries(int lastError) {
    std::vector<ReportEntry> entries;
    entries.emplace_back("Thread ID", std::to_string(static_cast<long>(syscall(SYS_gettid))));
    // Uses the value saved by the caller, because the calls made in this function may change
    // errno.
    entries.emplace_back("Win32 Error", lastErrorText(lastError));
    entries.emplace_back("Date & Time", localTime());
    entries.emplace_back("Computer Name", computerName());
    entries.emplace_back("Windows User", UserName());
    entries.emplace_back("Current Path", currentPath());
    entries.emplace_back("Processor", processor());
    const auto [lowest, highest] = addressRange();
    entries.emplace_back("Min Address", common::HexAddress(lowest));
    entries.emplace_back("Max Address", common::HexAddress(highest));
    const std::uint64_t total = memInfoKb("MemTotal").value_or(0);
    const std::uint64_t available = memInfoKb("MemAvailable").value_or(0);
    // With 16000 KB in total and 4000 available, 12000 * 100 / 16000 gives 75. The min keeps the
    // unsigned difference from wrapping, and a total of 0 skips the division.
    const std::uint64_t load = total ? (total - std::min(available, total)) * 100 / total : 0;
    entries.emplace_back("Mem Load", std::to_string(load) + "%");
    entries.emplace_back("Total Phys Mem", kb(total));
    entries.emplace_back("Avail Phys Mem", kb(available));
    // The span between the outermost mappings, gaps included, so it can be far larger than the
    // memory mapped.
    const std::uint64_t addressSpaceKb = (highest - lowest) / 1024;
    const std::uint64_t usedKb = virtualSizeKb();
    entries.emplace_back("Total Virt Mem", mb(addressSpaceKb));
    // The process's virtual size is capped at the span, so the difference stops at 0.
    entries.emplace_back("Avail Virt Mem", mb(addressSpaceKb - std::min(usedKb, addressSpaceKb)));
    entries.emplace_back("Total Page Mem", mb(memInfoKb("SwapTotal").value_or(0)));
    entries.emplace_back("Avail Page Mem", mb(memInfoKb("SwapFree").value_or(0)));
    return entries;
}

std::string CompilerText() {
    std::string text;
#if defined(__clang__)
    text = "Clang " __clang_version__;
#elif defined(__GNUC__)
    text = "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
           std::to_string(__GNUC_PATCHLEVEL__);
#else
    text = "unknown compiler";
#endif
    // The language standard is the plain value of __cplusplus, such as 202002 for C++20.
    return text + ", C++" + std::to_string(__cplusplus);
}

} // namespace kt::diagnostics
