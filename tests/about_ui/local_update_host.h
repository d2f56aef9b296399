#pragma once
// An update host on 127.0.0.1 for the tests, on a thread of its own so that it also
// answers while a test waits for a program it started. Each path gets a canned answer;
// paths without one get 404.

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace kt::testing {

class LocalUpdateHost {
public:
    enum class Mode {
        Answer, // the whole reply
        // Headers and half of the body, a little more a moment later (Qt reports progress
        // at most every 100 ms), then nothing more.
        Stall,
        Silent,  // takes the connection and never answers
        Trickle, // headers, then one byte of the body every 200 ms
    };
    struct Route {
        QByteArray body;
        int status = 200;
        Mode mode = Mode::Answer;
        bool statesLength = true; // false: no Content-Length, the body ends with the connection
        // Above 0: instead of `body`, that many bytes of Generated(), made as the socket drains,
        // so that a large body is never held by the test itself.
        qsizetype generatedSize = 0;
    };

    // `count` bytes of a fixed pattern, from byte `from` on.
    static QByteArray Generated(qsizetype from, qsizetype count) {
        QByteArray bytes(count, Qt::Uninitialized);
        for (qsizetype i = 0; i < count; ++i)
            bytes[i] = static_cast<char>(((from + i) * 2654435761u) >> 13);
        return bytes;
    }

    LocalUpdateHost() {
        anchor_ = std::make_unique<QObject>();
        anchor_->moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            anchor_.get(),
            [this] {
                server_ = new QTcpServer(anchor_.get());
                server_->listen(QHostAddress::LocalHost, 0);
                QObject::connect(server_, &QTcpServer::newConnection, anchor_.get(),
                                 [this] { accept(); });
            },
            Qt::BlockingQueuedConnection);
    }
    ~LocalUpdateHost() {
        QMetaObject::invokeMethod(
            anchor_.get(), [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    // "http://127.0.0.1:<port>"
    QString base() const { return "http://127.0.0.1:" + QString::number(server_->serverPort()); }

    void Serve(const QString& path, Route route) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(route);
    }
    // How often `path` was asked for.
    int Requests(const QString& path) const {
        std::lock_guard lock(mutex_);
        return requests_.count(path);
    }

private:
    void accept() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                if (!request->contains("\r\n\r\n")) return;
                const QString path = QString::fromLatin1(request->split(' ').value(1));
                request->clear();
                answer(*socket, path);
            });
        }
    }

    void answer(QTcpSocket& socket, const QString& path) {
        Route route{"not found", 404};
        {
            std::lock_guard lock(mutex_);
            requests_ << path;
            if (routes_.count(path)) route = routes_[path];
        }
        if (route.mode == Mode::Silent) return;
        const qsizetype size = route.generatedSize > 0 ? route.generatedSize : route.body.size();
        const QByteArray head =
            "HTTP/1.1 " + QByteArray::number(route.status) +
            (route.status == 200 ? " OK" : " Not Found") +
            (route.statesLength ? "\r\nContent-Length: " + QByteArray::number(size)
                                : QByteArray()) +
            "\r\nConnection: close\r\n\r\n";
        if (route.mode == Mode::Stall) {
            const qsizetype half = route.body.size() / 2;
            socket.write(head + route.body.left(half));
            QTimer::singleShot(
                300, &socket, [&socket, more = route.body.mid(half, 1024)] { socket.write(more); });
            return;
        }
        if (route.mode == Mode::Trickle) {
            socket.write(head);
            auto* timer = new QTimer(&socket);
            QObject::connect(timer, &QTimer::timeout, &socket,
                             [&socket, body = route.body, sent = qsizetype(0)]() mutable {
                                 if (sent < body.size()) socket.write(body.mid(sent++, 1));
                             });
            timer->start(200);
            return;
        }
        if (route.generatedSize > 0) {
            socket.write(head);
            auto sent = std::make_shared<qsizetype>(0);
            auto more = [&socket, sent, size] {
                constexpr qsizetype kPart = 1 << 20;
                while (*sent < size && socket.bytesToWrite() < kPart) {
                    const qsizetype count = std::min(kPart, size - *sent);
                    socket.write(Generated(*sent, count));
                    *sent += count;
                }
                if (*sent == size) socket.disconnectFromHost();
            };
            QObject::connect(&socket, &QTcpSocket::bytesWritten, &socket, more);
            more();
            return;
        }
        socket.write(head + route.body);
        socket.disconnectFromHost();
    }

    QThread thread_;
    std::unique_ptr<QObject> anchor_; // lives on `thread_`, as the server does
    QTcpServer* server_ = nullptr;
    mutable std::mutex mutex_;
    std::map<QString, Route> routes_;
    QStringList requests_;
};

} // namespace kt::testing
