/*
 * Moves an UpdateClient to a worker thread, posts calls to it as queued events and relays its
 * signals through the service's own.
 */
#include "about/net/update_service.h"

namespace kt::about::net {

UpdateService::UpdateService(const UpdateLimits& limits, QObject* parent)
    : QObject(parent), client_(new UpdateClient(limits)) {
    thread_.setObjectName("update client");
    // Works only because the client was made without a parent; Qt refuses to move an object that
    // has one.
    client_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, client_, &QObject::deleteLater);
    connect(client_, &UpdateClient::versionFileFetched, this, &UpdateService::versionFileFetched);
    connect(client_, &UpdateClient::progress, this, &UpdateService::progress);
    connect(client_, &UpdateClient::downloadFinished, this, &UpdateService::downloadFinished);
    thread_.start();
}

UpdateService::~UpdateService() {
    QMetaObject::invokeMethod(client_, &UpdateClient::cancel, Qt::QueuedConnection);
    // The client is deleted on its own thread as that ends, through the finished connection;
    // wait() blocks until then, as a running QThread must not be destroyed.
    thread_.quit();
    thread_.wait();
}

void UpdateService::fetchVersionFile(const QString& address) {
    // The lambda copies the address, because it runs after this method has returned.
    QMetaObject::invokeMethod(
        client_, [client = client_, address] { client->fetchVersionFile(address); },
        Qt::QueuedConnection);
}

void UpdateService::download(const DownloadRequest& request) {
    QMetaObject::invokeMethod(
        client_, [client = client_, request] { client->download(request); }, Qt::QueuedConnection);
}

void UpdateService::cancel() {
    QMetaObject::invokeMethod(client_, &UpdateClient::cancel, Qt::QueuedConnection);
}

} // namespace kt::about::net
