#pragma once
// "About": the program's version information and, when the update host offers a newer
// version, its link. The box exists from start-up on: it names the main window, checks for
// an update once in the background, and downloads the installer when the link is followed.

#include "about/about_settings.h"
#include "about/net/update_client.h"
#include "about/update_offer.h"
#include "about/version_info.h"

#include <QDialog>

class QLabel;

namespace kt::about::net {
class UpdateService;
}

namespace kt::ui {

class AppContext;
class ProgressBox;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // The main window's box, made on first use.
    static TAboutBox* Instance(AppContext& context, QWidget* mainWindow);

    TAboutBox(AppContext& context, QWidget* mainWindow);
    ~TAboutBox() override;

    // Asks the update host for its version file, once; quiet when that fails.
    void StartUpdateCheck();
    // The version file's offer; `newer` false until an update check found one.
    const about::UpdateOffer& offer() const { return offer_; }
    // 1 while a download runs, else 0.
    int Tag() const { return busy_ ? 1 : 0; }
    // Where the last download went (or goes).
    const QString& installerPath() const { return installerPath_; }

signals:
    void updateCheckFinished(bool newerOffered);
    void downloadFinished(const kt::about::net::DownloadResult& result);

private:
    void showAboutText();
    void labelAnchorClick(const QString& link);
    void startDownload();
    void versionFileFetched(bool ok, const QByteArray& text, const QString& error);
    void installerDownloaded(const about::net::DownloadResult& result);
    void showOfferInStatusBar();
    about::net::UpdateService& service();
    QString baseAddress();

    AppContext& context_;
    QWidget* mainWindow_;
    about::AboutSettings settings_;
    about::VersionStrings strings_;
    about::UpdateOffer offer_;
    QLabel* text_ = nullptr;
    ProgressBox* progressBox_ = nullptr;
    about::net::UpdateService* service_ = nullptr;
    QString installerPath_;
    bool checkStarted_ = false;
    bool busy_ = false;
};

} // namespace kt::ui
