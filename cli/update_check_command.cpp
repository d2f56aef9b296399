// kt7200 update-check: asks the update host whether a newer version exists, and with
// --download fetches and verifies its installer without opening it. Host and public key
// default to the desktop program's settings.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"

#include "about/about_settings.h"
#include "about/net/update_client.h"
#include "about/update_address.h"
#include "about/update_offer.h"
#include "app/app_settings.h"
#include "common/json_text.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <ostream>

namespace kt::cli {
namespace {

// An empty text stands for an option that was not given, so typing an empty value has the same
// effect as leaving the option out.
struct UpdateArguments {
    std::string host;           // empty: the desktop program's setting
    std::string downloadFolder; // empty: check only
};

bool parseArguments(const std::vector<std::string>& args, UpdateArguments& parsed,
                    std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool known = args[i] == "--host" || args[i] == "--download";
        if (!known || i + 1 >= args.size()) {
            // A known option gets here only as the last argument, with no value behind it; any
            // other argument is unknown.
            error = known ? "missing value after " + args[i] : "unknown argument: " + args[i];
            return false;
        }
        (args[i] == "--host" ? parsed.host : parsed.downloadFolder) = args[i + 1];
        // Steps over the value just stored. An option given twice keeps its last value.
        ++i;
    }
    return true;
}

// The QCoreApplication the network classes need, made once for the tool's run.
void ensureApplication() {
    // Qt allows one application object per process, so an existing one is used. QCoreApplication
    // keeps referring to argc and argv, which therefore are static like the object itself.
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "kt7200";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// Runs the client's asynchronous requests one after the other as if they were blocking: a handler
// stores the result and quits the event loop, and exec() waits for that. Finding no newer version
// is a success; a failed fetch, a missing installer name or a failed download gives kExitFailed.
int runUpdateCheck(CliContext& context, const std::vector<std::string>& args) {
    UpdateArguments arguments;
    std::string error;
    if (!parseArguments(args, arguments, error)) return context.usageError(error);

    const std::string dataFolder = app::AppDataFolder(app::kDefaultCompanyName);
    common::IniFile ini;
    ini.Load(dataFolder + app::kSettingsFileName, error); // missing: the defaults
    const about::AboutSettings settings = about::AboutSettings::Read(ini);
    // A host on the command line goes before the saved setting and applies to this run only;
    // nothing is written back.
    const std::string host = arguments.host.empty()
                                 ? app::AppSettings::Read(ini, dataFolder).updateHost
                                 : arguments.host;
    const std::string base = about::UpdateBaseAddress(host, error);
    if (base.empty()) return context.usageError(error);

    // The application object has to exist before the client and the event loop are used.
    ensureApplication();
    about::net::UpdateClient client(settings.limits());
    QEventLoop loop;
    bool fetched = false;
    QByteArray text;
    QString failure;
    // Connected before the request starts, so the answer cannot be missed. The handler writes to
    // locals by reference, which works because this function stays in exec() until the handler has
    // run.
    QObject::connect(&client, &about::net::UpdateClient::versionFileFetched, &loop,
                     [&](bool ok, const QByteArray& body, const QString& why) {
                         fetched = ok;
                         text = body;
                         failure = why;
                         loop.quit();
                     });
    client.fetchVersionFile(QString::fromStdString(about::VersionFileAddress(base)));
    loop.exec();
    if (!fetched) {
        context.err() << "kt7200: " << failure.toStdString() << "\n";
        return kExitFailed;
    }
    const about::UpdateOffer offer = about::ReadUpdateOffer(KT_VERSION, text.toStdString());
    // A warning does not end the command; the offer is still evaluated and printed.
    if (!offer.file.warning.empty()) context.err() << "kt7200: " << offer.file.warning << "\n";

    about::net::DownloadResult download;
    // --download without a newer version fetches nothing and still ends with kExitOk.
    const bool downloading = offer.newer && !arguments.downloadFolder.empty();
    if (downloading && offer.file.installerName.empty()) {
        context.err() << "kt7200: the update host names no installer\n";
        return kExitFailed;
    }
    if (downloading) {
        const std::string address = about::InstallerAddress(base, offer.file.installerName);
        QObject::connect(&client, &about::net::UpdateClient::downloadFinished, &loop,
                         [&](const about::net::DownloadResult& result) {
                             download = result;
                             loop.quit();
                         });
        // The public key from the settings travels with the request, next to the folder and the
        // local file name derived from the address.
        client.download({QString::fromStdString(address),
                         QString::fromStdString(arguments.downloadFolder),
                         QString::fromStdString(about::LocalFileName(address)),
                         QString::fromStdString(settings.publicKey)});
        // The same loop is entered a second time; quit() ended only the earlier exec().
        loop.exec();
    }
    // Stays empty when nothing was downloaded, so the JSON then holds "downloaded":"" and the
    // plain output leaves out its line.
    const std::string installer = download.installerPath.toStdString();
    // Printed before the download's status is judged, so the versions reach stdout even when the
    // download failed.
    if (context.options().json) {
        context.out() << "{\"current\":" << common::JsonString(KT_VERSION)
                      << ",\"available\":" << common::JsonString(offer.file.availableVersion)
                      << ",\"offered\":" << JsonBool(offer.newer)
                      << ",\"installer\":" << common::JsonString(offer.file.installerName)
                      << ",\"downloaded\":" << common::JsonString(installer) << "}\n";
    } else {
        context.out() << "current version: " << KT_VERSION << "\n"
                      << "available version: " << offer.file.availableVersion << "\n"
                      << "update offered: " << (offer.newer ? "yes" : "no") << "\n";
        if (!installer.empty()) context.out() << "downloaded and verified: " << installer << "\n";
    }
    // Without a download the status was never set by a result, so `downloading` is tested first.
    if (!downloading || download.status == about::net::DownloadStatus::Ready) return kExitOk;
    context.err() << "kt7200: "
                  << (download.status == about::net::DownloadStatus::SignatureRejected
                          ? "the download was not signed by the maker (" +
                                download.message.toStdString() + "); it was deleted"
                          : download.message.toStdString())
                  << "\n";
    return kExitFailed;
}

// Constructing this object adds the command to the list behind CliCommands(). That list is a
// function-local static, created on first use, so the order in which source files initialise their
// registrations does not matter.
const CliCommandRegistration registration{
    {"update-check",
     "update-check [--host URL] [--download DIR]  ask the update host for a newer version; "
     "--download fetches and verifies its installer",
     runUpdateCheck,
     {{"--host", "URL", "the update host"},
      {"--download", "DIR", "fetch and verify the installer into DIR"}}}};

} // namespace
} // namespace kt::cli
