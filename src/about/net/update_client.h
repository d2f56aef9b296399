#pragma once
// Talks to the update host over Qt Network: fetches the version file, downloads an
// installer with its detached signature and keeps it only when the signature holds. The
// installer streams to disk and through the signature check, so a large one never sits in
// memory; its size and the time of each exchange are bounded (UpdateLimits). It lives on
// one thread (the tool's main thread, or a thread of its own behind UpdateService) and
// answers with signals.

#include "about/about_settings.h"
#include "about/installer_signature.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTemporaryFile;
class QTimer;

namespace kt::about::net {

struct DownloadRequest {
    QString address;   // the installer's address on the update host
    QString folder;    // the update folder; made when missing
    QString fileName;  // the installer's name there
    QString publicKey; // base64 Ed25519 key the signature must match
};

enum class DownloadStatus {
    Ready, // signed and in place at `installerPath`
    Cancelled,
    HttpError, // the server's error reply, in `message`
    Failed,    // no connection, no answer, too large, too slow, a file that cannot be written
    SignatureRejected, // missing or bad signature: the download was deleted
};

struct DownloadResult {
    DownloadStatus status = DownloadStatus::Failed;
    QString installerPath;
    QString message;
};

class UpdateClient : public QObject {
    Q_OBJECT
public:
    explicit UpdateClient(const UpdateLimits& limits, QObject* parent = nullptr);
    ~UpdateClient() override;

public slots:
    // GETs the version file; on a failure once more, both within the check's deadline. Ends
    // with versionFileFetched.
    void fetchVersionFile(const QString& address);
    // Ends with downloadFinished; progress on the way.
    void download(const kt::about::net::DownloadRequest& request);
    // Stops a running download; its partial file is deleted.
    void cancel();

signals:
    void versionFileFetched(bool ok, const QByteArray& text, const QString& error);
    void progress(qint64 received, qint64 total); // [bytes]; total -1 when unknown
    void downloadFinished(const kt::about::net::DownloadResult& result);

private:
    // Why a download was stopped before its reply ended.
    enum class Stop { None, Cancelled, TooLarge, TooSlow, WriteError };

    QNetworkAccessManager& manager();
    QNetworkReply* get(const QString& address);
    void fetchAttempt(const QString& address, int attempt);
    void signatureFinished();
    void installerArrived();
    void keep(const QByteArray& data);
    void installerFinished();
    void stopDownload(Stop why, const QString& message = {});
    void finish(DownloadStatus status, const QString& message, const QString& path = {});
    QString failureText(QNetworkReply& reply) const;
    QString tooLargeText() const;

    UpdateLimits limits_;
    QNetworkAccessManager* manager_ = nullptr; // made on first use, on the client's thread
    QTimer* checkDeadline_;
    QTimer* downloadDeadline_;
    QPointer<QNetworkReply> checkReply_;
    bool checkTooSlow_ = false;

    DownloadRequest request_;
    std::unique_ptr<QTemporaryFile> partial_;
    QPointer<QNetworkReply> reply_;
    about::StreamingVerifier verifier_;
    qint64 received_ = 0; // [bytes] of the installer so far
    Stop stop_ = Stop::None;
    QString stopMessage_;
};

} // namespace kt::about::net

Q_DECLARE_METATYPE(kt::about::net::DownloadRequest)
Q_DECLARE_METATYPE(kt::about::net::DownloadResult)
