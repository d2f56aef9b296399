#pragma once
// Addresses on the update host: the version file and the installers live in
// "/downloads/kt7xxx/" below the host's base address.

#include <string>
#include <string_view>

namespace kt::about {

constexpr std::string_view kDownloadPath = "/downloads/kt7xxx/";
constexpr std::string_view kVersionFileName = "software.txt";

// The base address to use for `setting` (the "Update"/"Host" value): a host without a
// scheme is reached over https; plain http only when the setting says "http://". Empty
// with `error` for other schemes or an empty setting. A trailing "/" is dropped.
std::string UpdateBaseAddress(std::string_view setting, std::string& error);

// base + "/downloads/kt7xxx/software.txt"
std::string VersionFileAddress(std::string_view base);
// base + "/downloads/kt7xxx/" + the name with every blank written "%20"
std::string InstallerAddress(std::string_view base, std::string_view installerName);
// The local file name of a download address: its part after the last "/", with every
// "%20" turned back into a blank.
std::string LocalFileName(std::string_view address);
// Where the detached signature of the file at `address` is served.
std::string SignatureAddress(std::string_view address);

} // namespace kt::about
