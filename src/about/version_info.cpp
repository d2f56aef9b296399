/*
 * Composes display texts from the build stamp and the company name. The functions are pure string
 * building and keep no state; MainWindowCaption takes its version from the strings that
 * ProgramVersionStrings filled.
 */
#include "about/version_info.h"

namespace kt::about {

VersionStrings ProgramVersionStrings(const BuildStamp& stamp, const std::string& companyName) {
    VersionStrings strings;
    strings.ProductName = "KT7200 Ostra";
    strings.InternalName = "kt7200-ostra";
    strings.FileVersion = stamp.version;
    // The year of the build, the last four characters of "Feb  8 2019".
    const std::string year = stamp.date.size() >= 4 ? stamp.date.substr(stamp.date.size() - 4) : "";
    // A date shorter than four characters leaves the year empty, and the two blanks around it
    // remain.
    strings.LegalCopyright = "Copyright (C) " + year + " " + companyName;
    strings.CompanyName = companyName;
    strings.FileDescription = "Configuration, calibration and monitoring of KT7200 TEC controllers";
    // Without a git description the comment stays empty, rather than ending after "Built from".
    strings.Comments = stamp.gitDescription.empty() ? "" : "Built from " + stamp.gitDescription;
    strings.LegalTrademarks = "KT7200 is a trademark of " + companyName;
    return strings;
}

std::string BuildDateTime(const BuildStamp& stamp) {
    return stamp.date + " " + stamp.time;
}

std::string MainWindowCaption(const VersionStrings& strings) {
    return "KT7200 Ostra " + strings.FileVersion;
}

} // namespace kt::about
