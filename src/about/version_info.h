#pragma once
// The program's version information: the eight texts a version resource carries, made from
// the build's stamp and the maker's name from the settings.

#include "about/build_stamp.h"

#include <string>

namespace kt::about {

struct VersionStrings {
    std::string ProductName;
    std::string InternalName;
    std::string FileVersion;
    std::string LegalCopyright;
    std::string CompanyName;
    std::string FileDescription;
    std::string Comments;
    std::string LegalTrademarks;
};

VersionStrings ProgramVersionStrings(const BuildStamp& stamp, const std::string& companyName);

// "Feb  8 2019 16:03:27"
std::string BuildDateTime(const BuildStamp& stamp);

// "KT7200 Ostra 0.2.0"
std::string MainWindowCaption(const VersionStrings& strings);

} // namespace kt::about
