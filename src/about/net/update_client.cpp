/*
 * Runs two independent exchanges with the update host, each under its own overall deadline timer.
 * The version file is fetched whole, with a second attempt on failure. A download first fetches
 * the signature and arms the verifier with it, then passes the installer piece by piece through
 * keep into a temporary file and the hash, and renames that file once the verdict is Valid.
 * Stopping a download early records the reason in stop_ and aborts the reply, whose finished
 * handler then reports it. An accepted download ends in finish, which cleans up before it emits.
 */
#include "about/net/update_client.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace kt::about::net {
namespace {

// Neither file is more than a few lines; a host that sends more is not an update host.
constexpr qint64 kMaxVersionFileSize = 64 * 1024; // [bytes]
constexpr qint64 kMaxSignatureFileSize = 1024;    // [bytes]
// Counts the first try, so a failed fetch is repeated once.
constexpr int kVersionFileAttempts = 2;
constexpr int kMaxRedirects = 5;
// What Qt may hold of the installer before it is written out and hashed [bytes].
constexpr qint64 kInstallerReadBuffer = 256 * 1024;

constexpr const char* kTooLarge = "ktTooLarge"; // a reply's property: the limit below cut it off

// Aborts `reply` once it has brought, or announces, more than `limit` bytes.
void limitSize(QNetworkReply* reply, qint64 limit) {
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, limit](qint64 received, qint64 total) {
                         // Qt gives total as -1 while the size is unknown, which passes this test;
                         // such a reply is cut off once received exceeds the limit. With a limit
                         // of 1024, exactly 1024 bytes pass and 1025 do not.
                         if (received <= limit && total <= limit) return;
                         // Set before abort(), because the finished handler may ask failureText
                         // for the reason, and this abort and a timeout both end as
                         // OperationCanceledError.
                         reply->setProperty(kTooLarge, true);
                         reply->abort();
                     });
}

QString seconds(int ms) {
    // Floating-point division keeps the fraction: 1500 gives "1.5", 30000 gives "30".
    return QString::number(ms / 1000.0);
}

} // namespace

// Both timers are children of the client, so moveToThread takes them along and they fire on the
// client's thread.
UpdateClient::UpdateClient(const UpdateLimits& limits, QObject* parent)
    : QObject(parent), limits_(limits), checkDeadline_(new QTimer(this)),
      downloadDeadline_(new QTimer(this)) {
    qRegisterMetaType<DownloadRequest>();
    qRegisterMetaType<DownloadResult>();
    checkDeadline_->setSingleShot(true);
    connect(checkDeadline_, &QTimer::timeout, this, [this] {
        // Set before abort(), because the finished handler reads it to choose between reporting
        // the deadline and trying again.
        checkTooSlow_ = true;
        if (checkReply_) checkReply_->abort();
    });
    downloadDeadline_->setSingleShot(true);
    connect(downloadDeadline_, &QTimer::timeout, this, [this] {
        stopDownload(Stop::TooSlow, request_.address +
                                        " was sent too slowly: not complete within " +
                                        seconds(limits_.downloadDeadlineMs) + " s");
    });
}

// Defaulted here, where QTemporaryFile is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
UpdateClient::~UpdateClient() = default;

QNetworkAccessManager& UpdateClient::manager() {
    if (!manager_) manager_ = new QNetworkAccessManager(this);
    return *manager_;
}

QNetworkReply* UpdateClient::get(const QString& address) {
    QNetworkRequest request{QUrl(address)};
    // Limits the silence between bytes, not the whole transfer: a host that keeps trickling data
    // passes it and is caught by the deadline timers instead.
    request.setTransferTimeout(limits_.idleTimeoutMs);
    // Redirects may keep the scheme or move to https, never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setHeader(QNetworkRequest::UserAgentHeader, "KT7200 Ostra update check");
    return manager().get(request);
}

// The order of the tests matters: an oversized reply also carries OperationCanceledError, so its
// property is looked at first. Callers have already ruled out a cancel and the overall deadline,
// so a cancelled reply that gets past both means the idle timeout. Without an HTTP answer the
// status is 0.
QString UpdateClient::failureText(QNetworkReply& reply) const {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QString("The server answered %1 %2 for %3")
            .arg(status)
            .arg(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                 reply.url().toString());
    if (reply.property(kTooLarge).toBool())
        return reply.url().toString() + " is too large for what it should hold";
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return reply.url().toString() + " sent nothing for " + seconds(limits_.idleTimeoutMs) +
               " s";
    if (reply.error() == QNetworkReply::InsecureRedirectError)
        return reply.url().toString() + " redirected to an address that is not https";
    return reply.url().toString() + ": " + reply.errorString();
}

QString UpdateClient::tooLargeText() const {
    // The shift divides by 1048576 and drops the rest: 209715200 bytes read as 200 MB.
    return request_.address + " is too large: more than " +
           QString::number(limits_.maxDownloadBytes >> 20) + " MB";
}

void UpdateClient::fetchVersionFile(const QString& address) {
    checkTooSlow_ = false;
    // Started once for all attempts, so the second try gets only the time that the first left
    // over.
    checkDeadline_->start(limits_.checkDeadlineMs);
    fetchAttempt(address, 1);
}

void UpdateClient::fetchAttempt(const QString& address, int attempt) {
    QNetworkReply* reply = get(address);
    checkReply_ = reply;
    limitSize(reply, kMaxVersionFileSize);
    connect(reply, &QNetworkReply::finished, this, [this, reply, address, attempt] {
        reply->deleteLater();
        // Tested first because the deadline's abort looks like an ordinary failure, which would
        // start another attempt with no timer running.
        if (checkTooSlow_) {
            emit versionFileFetched(false, {},
                                    address + " was sent too slowly: not complete within " +
                                        seconds(limits_.checkDeadlineMs) + " s");
        } else if (reply->error() == QNetworkReply::NoError) {
            checkDeadline_->stop();
            emit versionFileFetched(true, reply->readAll(), {});
        } else if (attempt < kVersionFileAttempts) {
            fetchAttempt(address, attempt + 1);
        } else {
            checkDeadline_->stop();
            emit versionFileFetched(false, {}, failureText(*reply));
        }
    });
}

void UpdateClient::download(const DownloadRequest& request) {
    // Refuses a second request without touching the running one. It emits directly, since finish
    // would stop the first download's timer and delete its partial file.
    if (reply_ || partial_) {
        emit downloadFinished({DownloadStatus::Failed, {}, "A download is already running."});
        return;
    }
    request_ = request;
    stop_ = Stop::None;
    stopMessage_.clear();
    received_ = 0;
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
    // One deadline covers the signature and the installer together.
    downloadDeadline_->start(limits_.downloadDeadlineMs);
    // The signature comes first: the installer is then checked as it arrives, and an
    // installer without one is not fetched at all.
    reply_ = get(request.address + ".sig");
    limitSize(reply_, kMaxSignatureFileSize);
    connect(reply_, &QNetworkReply::finished, this, &UpdateClient::signatureFinished);
}

void UpdateClient::cancel() {
    stopDownload(Stop::Cancelled);
}

void UpdateClient::stopDownload(Stop why, const QString& message) {
    // The first reason wins; without partial_ no download is running.
    if (!partial_ || stop_ != Stop::None) return;
    stop_ = why;
    stopMessage_ = message;
    // abort() can emit finished before it returns, so the reason is stored first, and partial_ may
    // be gone afterwards: callers must not use it after this call. When reply_ is already null,
    // installerFinished picks up the reason itself.
    if (reply_) reply_->abort();
}

void UpdateClient::signatureFinished() {
    QNetworkReply* reply = reply_;
    reply->deleteLater();
    reply_ = nullptr;
    if (stop_ == Stop::Cancelled) return finish(DownloadStatus::Cancelled, {});
    if (stop_ != Stop::None) return finish(DownloadStatus::Failed, stopMessage_);
    if (reply->error() != QNetworkReply::NoError)
        return finish(DownloadStatus::SignatureRejected,
                      "its signature could not be fetched (" + failureText(*reply) + ")");
    const QByteArray signature = reply->readAll();
    if (!InitSignatures())
        return finish(DownloadStatus::SignatureRejected, "the signature cannot be checked");
    const SignatureCheck start =
        verifier_.Start(std::string_view(signature.constData(), signature.size()),
                        request_.publicKey.toStdString());
    if (start != SignatureCheck::Valid)
        return finish(DownloadStatus::SignatureRejected,
                      QString::fromStdString(SignatureCheckText(start)));

    reply_ = get(request_.address);
    // Once this much waits unread, Qt stops taking more from the network until installerArrived
    // empties the buffer.
    reply_->setReadBufferSize(kInstallerReadBuffer);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // A stated size above the limit ends the download before its first bytes are kept.
        if (total > limits_.maxDownloadBytes) return stopDownload(Stop::TooLarge, tooLargeText());
        emit progress(received, total);
    });
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateClient::installerArrived);
    connect(reply_, &QNetworkReply::finished, this, &UpdateClient::installerFinished);
}

void UpdateClient::installerArrived() {
    if (stop_ == Stop::None && reply_) keep(reply_->readAll());
}

void UpdateClient::keep(const QByteArray& data) {
    received_ += data.size();
    // Checked before writing, so the limit also holds for a host that states no size; the piece
    // that crosses it is neither written nor hashed.
    if (received_ > limits_.maxDownloadBytes) return stopDownload(Stop::TooLarge, tooLargeText());
    if (partial_->write(data) != data.size())
        return stopDownload(Stop::WriteError, "Cannot write " + partial_->fileName() + ": " +
                                                  partial_->errorString());
    verifier_.Update(std::string_view(data.constData(), data.size()));
}

void UpdateClient::installerFinished() {
    QNetworkReply* reply = reply_;
    reply->deleteLater();
    reply_ = nullptr;
    // Takes the bytes left after the last readyRead. reply_ is null by now, so an error in keep
    // only sets stop_, and the tests of stop_ have to come after this line.
    if (stop_ == Stop::None) keep(reply->readAll());
    if (stop_ == Stop::Cancelled) return finish(DownloadStatus::Cancelled, {});
    if (stop_ != Stop::None) return finish(DownloadStatus::Failed, stopMessage_);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError)
        return finish(status >= 400 ? DownloadStatus::HttpError : DownloadStatus::Failed,
                      failureText(*reply));
    // Writes are buffered, so a full disk may show only here.
    if (!partial_->flush())
        return finish(DownloadStatus::Failed,
                      "Cannot write " + partial_->fileName() + ": " + partial_->errorString());
    const SignatureCheck check = verifier_.Finish();
    if (check != SignatureCheck::Valid)
        return finish(DownloadStatus::SignatureRejected,
                      QString::fromStdString(SignatureCheckText(check)));

    const QString target = QDir(request_.folder).filePath(request_.fileName);
    partial_->close();
    std::error_code error;
    // Both names lie in one folder, so this is a plain rename, and it replaces an older installer
    // of that name. On Linux, fileName() also gives a name to a temporary file that had none.
    std::filesystem::rename(partial_->fileName().toStdString(), target.toStdString(), error);
    if (error)
        return finish(DownloadStatus::Failed, "Cannot move the download to " + target + ": " +
                                                  QString::fromStdString(error.message()));
    // Switched off only after the rename: if that fails, finish still deletes the file.
    partial_->setAutoRemove(false);
    finish(DownloadStatus::Ready, {}, target);
}

// Cleans up before emitting, so that a directly connected slot can start the next download at
// once: reply_ and partial_ are both empty by then.
void UpdateClient::finish(DownloadStatus status, const QString& message, const QString& path) {
    downloadDeadline_->stop();
    partial_.reset(); // removes a partial or rejected download
    emit downloadFinished({status, path, message});
}

} // namespace kt::about::net
