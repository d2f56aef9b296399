/*
 * Shows the about box, asks the update host for a newer version and lets the user download it.
 * StartUpdateCheck requests the version file, and versionFileFetched turns the answer into offer_,
 * which feeds both the box's text and the hint in the status bar. A click on the update link runs
 * startDownload; installerDownloaded then closes the progress box and hands a verified installer
 * to the desktop. The network work goes through one UpdateService, whose signals drive these
 * steps, and busy_ keeps downloads from overlapping.
 */
#include "about/ui/about_box.h"

#include "about/about_text.h"
#include "about/net/update_service.h"
#include "about/ui/progress_box.h"
#include "about/update_address.h"
#include "app/ui/app_context.h"
#include "diagnostics/logger.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

constexpr const char* kHelpTopic = "about";

void logUpdate(diagnostics::LogLevel level, const QString& text) {
    diagnostics::Log(level, ("Update check: " + text).toStdString());
}

} // namespace

// Keeps one box per main window: the box is a direct child of the window, so a later call finds it
// again, along with its offer and any running download.
TAboutBox* TAboutBox::Instance(AppContext& context, QWidget* mainWindow) {
    if (auto* box = mainWindow->findChild<TAboutBox*>(QString(), Qt::FindDirectChildrenOnly))
        return box;
    return new TAboutBox(context, mainWindow);
}

TAboutBox::TAboutBox(AppContext& context, QWidget* mainWindow)
    : QDialog(mainWindow), context_(context), mainWindow_(mainWindow) {
    setObjectName("TAboutBox");
    setWindowTitle("About");
    settings_ = about::AboutSettings::Read(context_.settingsFile());
    strings_ = about::ProgramVersionStrings(about::TheBuildStamp(), settings_.companyName);
    // Building the box also sets the main window's caption, from the same version strings.
    mainWindow_->setWindowTitle(QString::fromStdString(about::MainWindowCaption(strings_)));

    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setObjectName("lbAbout");
    text_->setTextFormat(Qt::RichText);
    text_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(text_, &QLabel::linkActivated, this, &TAboutBox::labelAnchorClick);
    layout->addWidget(text_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { emit context_.helpRequested(kHelpTopic); });
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Must exist before service() first runs, which connects the progress signal to it.
    progressBox_ = new ProgressBox(mainWindow_);
    connect(progressBox_, &ProgressBox::cancelRequested, this, [this] { service().cancel(); });
    showAboutText();
}

TAboutBox::~TAboutBox() = default;

// The first call makes the service, and with it the thread, using the limits read in the
// constructor. The connections sit in the same block so that they are made only once.
about::net::UpdateService& TAboutBox::service() {
    if (!service_) {
        service_ = new about::net::UpdateService(settings_.limits(), this);
        connect(service_, &about::net::UpdateService::versionFileFetched, this,
                &TAboutBox::versionFileFetched);
        connect(service_, &about::net::UpdateService::progress, progressBox_,
                &ProgressBox::SetProgress);
        connect(service_, &about::net::UpdateService::downloadFinished, this,
                &TAboutBox::installerDownloaded);
    }
    return *service_;
}

// Asks for the host setting on each call. When the result is empty the reason has already been
// logged, and the caller only has to give up.
QString TAboutBox::baseAddress() {
    std::string error;
    const std::string base = about::UpdateBaseAddress(context_.settings().updateHost, error);
    if (base.empty()) logUpdate(diagnostics::LogLevel::Warning, QString::fromStdString(error));
    return QString::fromStdString(base);
}

// Runs in the constructor and again once a version file has been read; the version is passed on
// only when it is newer.
void TAboutBox::showAboutText() {
    const std::string offered = offer_.newer ? offer_.file.availableVersion : std::string();
    text_->setText(QString::fromStdString(about::AboutHtml(
        strings_, about::BuildDateTime(about::TheBuildStamp()), settings_, offered)));
}

void TAboutBox::StartUpdateCheck() {
    // One check per box: later calls send no request and emit no signal, even when the first check
    // failed.
    if (checkStarted_) return;
    checkStarted_ = true;
    const QString base = baseAddress();
    if (base.isEmpty()) {
        // Emitted before StartUpdateCheck returns, so a listener has to be connected before the
        // call.
        emit updateCheckFinished(false);
        return;
    }
    service().fetchVersionFile(
        QString::fromStdString(about::VersionFileAddress(base.toStdString())));
}

void TAboutBox::versionFileFetched(bool ok, const QByteArray& text, const QString& error) {
    // A failed fetch leaves offer_ and the shown text as they were. Listeners get false both here
    // and when nothing newer is found.
    if (!ok) {
        logUpdate(diagnostics::LogLevel::Warning, error);
        emit updateCheckFinished(false);
        return;
    }
    offer_ = about::ReadUpdateOffer(strings_.FileVersion, text.toStdString());
    if (!offer_.file.warning.empty())
        logUpdate(diagnostics::LogLevel::Warning, QString::fromStdString(offer_.file.warning));
    logUpdate(diagnostics::LogLevel::Info,
              QString::fromStdString("available " + offer_.file.availableVersion + ", running " +
                                     strings_.FileVersion +
                                     (offer_.newer ? ": offered" : ": nothing to offer")));
    showAboutText();
    if (offer_.newer) showOfferInStatusBar();
    emit updateCheckFinished(offer_.newer);
}

void TAboutBox::showOfferInStatusBar() {
    auto* window = qobject_cast<QMainWindow*>(mainWindow_);
    if (!window) return;
    // Looked up by object name, so that a repeated call changes the existing label instead of
    // adding a second one.
    auto* hint = window->findChild<QLabel*>("lbUpdateOffer");
    if (!hint) {
        hint = new QLabel(window);
        hint->setObjectName("lbUpdateOffer");
        hint->setToolTip("Help → About shows the version and downloads it");
        connect(hint, &QLabel::linkActivated, this, [this] { exec(); });
        window->statusBar()->addPermanentWidget(hint);
    }
    // The version text comes from the update host, so it is escaped before it goes into rich text.
    // The link's target is not read; a click simply opens this box.
    hint->setText("<a href=\"about\">Version " +
                  QString::fromStdString(offer_.file.availableVersion).toHtmlEscaped() +
                  " is available</a>");
}

void TAboutBox::labelAnchorClick(const QString& link) {
    if (link == about::kUpdateAnchor)
        startDownload();
    else if (!context_.openOnDesktop(QUrl(link)))
        QMessageBox::warning(this, "About", "No program on this desktop opens " + link);
}

void TAboutBox::startDownload() {
    // Without this, a second click would reach the client, whose "already running" answer would
    // come back through installerDownloaded and close the progress box of the first download.
    if (busy_) return;
    if (offer_.file.installerName.empty()) {
        QMessageBox::warning(this, "Software update",
                             "The update host names no installer for version " +
                                 QString::fromStdString(offer_.file.availableVersion) + ".");
        return;
    }
    const QString base = baseAddress();
    if (base.isEmpty()) return;
    const std::string address =
        about::InstallerAddress(base.toStdString(), offer_.file.installerName);
    // Nothing is put between the two parts, so dataFolder() has to end with a slash: "/d/" gives
    // "/d/update/".
    const QString folder = QString::fromStdString(context_.dataFolder()) + "update/";
    const QString fileName = QString::fromStdString(about::LocalFileName(address));
    // Joined the same way as the target in UpdateClient, so the path shown now is the one the
    // finished file gets.
    installerPath_ = QDir(folder).filePath(fileName);

    busy_ = true;
    progressBox_->Start(QString::fromStdString(address) + "\nTo file:\"" + installerPath_ + "\"");
    service().download({QString::fromStdString(address), folder, fileName,
                        QString::fromStdString(settings_.publicKey)});
}

void TAboutBox::installerDownloaded(const about::net::DownloadResult& result) {
    using about::net::DownloadStatus;
    // Cleared before the message boxes below, which wait in an event loop of their own;
    // downloadFinished is emitted only after they are closed.
    busy_ = false;
    progressBox_->Finish();
    switch (result.status) {
    case DownloadStatus::Ready:
        logUpdate(diagnostics::LogLevel::Info, "downloaded and verified " + result.installerPath);
        // Handed to the desktop's package installer, which asks the user; never run here.
        if (!context_.openOnDesktop(QUrl::fromLocalFile(result.installerPath)))
            QMessageBox::warning(this, "Software update",
                                 "No program on this desktop opens the installer\n" +
                                     result.installerPath +
                                     "\nInstall it with your package manager.");
        break;
    case DownloadStatus::Cancelled:
        logUpdate(diagnostics::LogLevel::Info, "download cancelled");
        break;
    case DownloadStatus::SignatureRejected:
        logUpdate(diagnostics::LogLevel::Error, "download refused: " + result.message);
        QMessageBox::critical(this, "Software update",
                              "The download was not signed by the maker: " + result.message +
                                  ".\nIt has been deleted and will not be installed.");
        break;
    case DownloadStatus::HttpError:
    case DownloadStatus::Failed:
        logUpdate(diagnostics::LogLevel::Warning, "download failed: " + result.message);
        QMessageBox::critical(this, "Error", result.message);
        break;
    }
    emit downloadFinished(result);
}

} // namespace kt::ui
