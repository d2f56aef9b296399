#pragma once
// The update client on a thread of its own, so that the desktop program's window never
// waits for the network. Calls are queued to that thread; its signals arrive on the
// thread that made the service.

#include "about/net/update_client.h"

#include <QObject>
#include <QThread>

namespace kt::about::net {

class UpdateService : public QObject {
    Q_OBJECT
public:
    explicit UpdateService(const UpdateLimits& limits, QObject* parent = nullptr);
    ~UpdateService() override;

    void fetchVersionFile(const QString& address);
    void download(const DownloadRequest& request);
    void cancel();

signals:
    void versionFileFetched(bool ok, const QByteArray& text, const QString& error);
    void progress(qint64 received, qint64 total);
    void downloadFinished(const kt::about::net::DownloadResult& result);

private:
    QThread thread_;
    UpdateClient* client_; // lives on `thread_`
};

} // namespace kt::about::net
