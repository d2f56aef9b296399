#include "app/ui/worker_progress.h"

#include "protocol/device_link.h"
#include "protocol/manual_reset_event.h"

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
    protocol::ManualResetEvent named;
    std::thread worker([&] {
        // Not one exchange before the operation carries this thread's name.
        named.WaitFor(std::chrono::hours(1));
        job();
        device.EndLongOperation();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    device.BeginLongOperation(std::move(operation), worker.get_id());
    named.Set();
    loop.exec();
    worker.join();
}

} // namespace kt::ui
