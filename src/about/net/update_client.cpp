#include "about/net/update_client.h"

#include "about/installer_signature.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace kt::about::net {
namespace {

// Neither file is more than a few lines; a host that sends more is not an update host.
constexpr qint64 kMaxVersionFileSize = 64 * 1024; // [bytes]
constexpr qint64 kMaxSignatureFileSize = 1024;    // [bytes]
constexpr int kVersionFileAttempts = 2;
constexpr int kMaxRedirects = 5;

// Aborts `reply` once it has brought more than `limit` bytes.
void limitSize(QNetworkReply* reply, qint64 limit) {
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, limit](qint64 received, qint64) {
                         if (received > limit) reply->abort();
                     });
}

} // namespace

UpdateClient::UpdateClient(int timeoutMs, QObject* parent)
    : QObject(parent), timeoutMs_(timeoutMs) {
    qRegisterMetaType<DownloadRequest>();
    qRegisterMetaType<DownloadResult>();
}

UpdateClient::~UpdateClient() = default;

QNetworkAccessManager& UpdateClient::manager() {
    if (!manager_) manager_ = new QNetworkAccessManager(this);
    return *manager_;
}

QNetworkReply* UpdateClient::get(const QString& address) {
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(timeoutMs_);
    // Redirects may keep the scheme or move to https, never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setHeader(QNetworkRequest::UserAgentHeader, "KT7200 Ostra update check");
    return manager().get(request);
}

QString UpdateClient::failureText(QNetworkReply& reply) const {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QString("The server answered %1 %2 for %3")
            .arg(status)
            .arg(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                 reply.url().toString());
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return QString("%1 did not answer within %2 s")
            .arg(reply.url().toString())
            .arg(timeoutMs_ / 1000.0);
    return reply.url().toString() + ": " + reply.errorString();
}

void UpdateClient::fetchVersionFile(const QString& address) {
    fetchAttempt(address, 1);
}

void UpdateClient::fetchAttempt(const QString& address, int attempt) {
    QNetworkReply* reply = get(address);
    limitSize(reply, kMaxVersionFileSize);
    connect(reply, &QNetworkReply::finished, this, [this, reply, address, attempt] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError) {
            emit versionFileFetched(true, reply->readAll(), {});
        } else if (attempt < kVersionFileAttempts) {
            fetchAttempt(address, attempt + 1);
        } else {
            emit versionFileFetched(false, {}, failureText(*reply));
        }
    });
}

void UpdateClient::download(const DownloadRequest& request) {
    if (reply_ || partial_) {
        emit downloadFinished({DownloadStatus::Failed, {}, "A download is already running."});
        return;
    }
    request_ = request;
    cancelled_ = false;
    writeError_.clear();
    if (!QDir().mkpath(request.folder)) {
        finish(DownloadStatus::Failed, "Cannot create the folder " + request.folder);
        return;
    }
    // The download grows in a temporary file beside its final place (unnamed where the
    // system allows), and takes the installer's name only after its signature has been
    // checked.
    partial_ = std::make_unique<QTemporaryFile>(
        QDir(request.folder).filePath("." + request.fileName + ".XXXXXX"));
    if (!partial_->open()) {
        finish(DownloadStatus::Failed,
               "Cannot create a file in " + request.folder + ": " + partial_->errorString());
        return;
    }
    reply_ = get(request.address);
    connect(reply_, &QNetworkReply::downloadProgress, this, &UpdateClient::progress);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        const QByteArray data = reply_->readAll();
        if (partial_->write(data) != data.size()) {
            writeError_ = "Cannot write " + partial_->fileName() + ": " + partial_->errorString();
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateClient::installerFinished);
}

void UpdateClient::cancel() {
    cancelled_ = true;
    if (reply_) reply_->abort();
}

void UpdateClient::installerFinished() {
    QNetworkReply* reply = reply_;
    reply->deleteLater();
    reply_ = nullptr;
    if (cancelled_) return finish(DownloadStatus::Cancelled, {});
    if (!writeError_.isEmpty()) return finish(DownloadStatus::Failed, writeError_);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError)
        return finish(status >= 400 ? DownloadStatus::HttpError : DownloadStatus::Failed,
                      failureText(*reply));
    const QByteArray rest = reply->readAll();
    if (partial_->write(rest) != rest.size() || !partial_->flush())
        return finish(DownloadStatus::Failed,
                      "Cannot write " + partial_->fileName() + ": " + partial_->errorString());

    reply_ = get(request_.address + ".sig");
    limitSize(reply_, kMaxSignatureFileSize);
    connect(reply_, &QNetworkReply::finished, this, &UpdateClient::signatureFinished);
}

void UpdateClient::signatureFinished() {
    QNetworkReply* reply = reply_;
    reply->deleteLater();
    reply_ = nullptr;
    if (cancelled_) return finish(DownloadStatus::Cancelled, {});
    if (reply->error() != QNetworkReply::NoError)
        return finish(DownloadStatus::SignatureRejected,
                      "its signature could not be fetched (" + failureText(*reply) + ")");

    QFile downloaded(partial_->fileName());
    if (!downloaded.open(QIODevice::ReadOnly))
        return finish(DownloadStatus::Failed,
                      "Cannot read " + downloaded.fileName() + ": " + downloaded.errorString());
    const QByteArray content = downloaded.readAll();
    const QByteArray signature = reply->readAll();
    if (!InitSignatures())
        return finish(DownloadStatus::SignatureRejected, "the signature cannot be checked");
    const SignatureCheck check =
        VerifySignature(std::string_view(content.constData(), content.size()),
                        std::string_view(signature.constData(), signature.size()),
                        request_.publicKey.toStdString());
    if (check != SignatureCheck::Valid)
        return finish(DownloadStatus::SignatureRejected,
                      QString::fromStdString(SignatureCheckText(check)));

    const QString target = QDir(request_.folder).filePath(request_.fileName);
    partial_->close();
    std::error_code error;
    std::filesystem::rename(partial_->fileName().toStdString(), target.toStdString(), error);
    if (error)
        return finish(DownloadStatus::Failed, "Cannot move the download to " + target + ": " +
                                                  QString::fromStdString(error.message()));
    partial_->setAutoRemove(false);
    finish(DownloadStatus::Ready, {}, target);
}

void UpdateClient::finish(DownloadStatus status, const QString& message, const QString& path) {
    partial_.reset(); // removes a partial or rejected download
    emit downloadFinished({status, path, message});
}

} // namespace kt::about::net
