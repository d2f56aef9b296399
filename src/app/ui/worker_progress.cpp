/*
 * Runs a job on a second thread while a local event loop keeps the calling thread's window
 * painting, and returns only once that thread has been joined.
 */
#include "app/ui/worker_progress.h"

#include "protocol/long_operation_thread.h"

#include <QEventLoop>
#include <QProgressDialog>

#include <thread>

namespace kt::ui {

void RunWithProgress(QWidget* window, protocol::CKt7200Device& device, std::string operation,
                     const QString& what, std::function<void()> job) {
    QProgressDialog progress(what, QString(), 0, 0, window);
    progress.setObjectName("dlgWorkerProgress");
    progress.setWindowTitle("Please wait");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.show();
    QEventLoop loop;
    std::thread worker = protocol::StartLongOperationThread(device, std::move(operation), [&] {
        job();
        // Queued, so the quit waits for the loop's own thread; called directly, it would be lost
        // if the job ended before exec began.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

} // namespace kt::ui
