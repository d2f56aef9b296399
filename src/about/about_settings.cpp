#include "about/about_settings.h"

namespace kt::about {

AboutSettings AboutSettings::Read(const app::IniFile& ini) {
    AboutSettings settings;
    settings.companyName = ini.ReadString("About", "CompanyName", settings.companyName);
    settings.webSite = ini.ReadString("About", "WebSite", settings.webSite);
    settings.productPage = ini.ReadString("About", "ProductPage", settings.productPage);
    settings.supportMail = ini.ReadString("About", "SupportMail", settings.supportMail);
    settings.publicKey = ini.ReadString("Update", "PublicKey", settings.publicKey);
    const long timeout = ini.ReadInteger("Update", "Timeout", settings.timeoutSeconds);
    if (timeout >= 1 && timeout <= 600) settings.timeoutSeconds = static_cast<int>(timeout);
    return settings;
}

} // namespace kt::about
