/*
 * Reads the about box and update settings from the ini file and converts the update limits into
 * the units their user needs. Each read passes the member's present value as its fallback, so the
 * defaults are kept in the struct alone.
 */
#include "about/about_settings.h"

namespace kt::about {
namespace {

// A value outside [low, high] keeps the default: a typing slip must not lift a limit.
int readBounded(const common::IniFile& ini, const char* key, int fallback, long low, long high) {
    const long value = ini.ReadInteger("Update", key, fallback);
    // The fallback replaces an outlying number; it is not pulled to the nearest bound: a Timeout
    // of 700 gives 10, not 600.
    return value >= low && value <= high ? static_cast<int>(value) : fallback;
}

} // namespace

AboutSettings AboutSettings::Read(const common::IniFile& ini) {
    AboutSettings settings;
    settings.companyName = ini.ReadString("About", "CompanyName", settings.companyName);
    settings.webSite = ini.ReadString("About", "WebSite", settings.webSite);
    settings.productPage = ini.ReadString("About", "ProductPage", settings.productPage);
    settings.supportMail = ini.ReadString("About", "SupportMail", settings.supportMail);
    settings.publicKey = ini.ReadString("Update", "PublicKey", settings.publicKey);
    settings.timeoutSeconds = readBounded(ini, "Timeout", settings.timeoutSeconds, 1, 600);
    settings.checkSeconds = readBounded(ini, "CheckTime", settings.checkSeconds, 1, 600);
    settings.downloadSeconds =
        readBounded(ini, "DownloadTime", settings.downloadSeconds, 1, 24 * 3600);
    settings.maxDownloadMB = readBounded(ini, "MaxDownloadMB", settings.maxDownloadMB, 1, 16384);
    return settings;
}

UpdateLimits AboutSettings::limits() const {
    // The longest download time, 86400 s, is 86,400,000 ms and still fits an int. The size is
    // widened before the shift because 16384 MiB is 17,179,869,184 bytes, more than 32 bits hold.
    return {timeoutSeconds * 1000, checkSeconds * 1000, downloadSeconds * 1000,
            static_cast<long long>(maxDownloadMB) << 20};
}

} // namespace kt::about
