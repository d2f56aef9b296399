/*
 * Runs the image read on a worker thread while a local event loop keeps the window alive. The
 * worker's last callback ends the loop, and the join makes the result ready to use.
 */
#include "journal/ui/image_read_progress.h"

#include "app/ui/app_context.h"
#include "protocol/long_operation_thread.h"

#include <QEventLoop>
#include <QProgressDialog>

#include <thread>

namespace kt::ui {

ImageRead ReadImageWithProgress(QWidget* window, AppContext& context, const QString& what) {
    ImageRead read;
    QProgressDialog progress(what, "Cancel", 0, 0, window);
    progress.setObjectName("dlgImageRead");
    progress.setWindowTitle("Reading the parameter image");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    QEventLoop loop;
    // The pane tells of a line that hung up; the dialog only goes.
    const QMetaObject::Connection lost =
        QObject::connect(&context, &AppContext::connectionLost, &progress, [&] {
            read.lineLost = true;
            progress.cancel();
        });
    progress.show();
    protocol::TKT7200Adv& device = context.device();
    // The quit is queued to the loop's own thread, so it is not lost when the worker ends before
    // exec() starts.
    std::thread worker = protocol::StartLongOperationThread(
        device, "parameter image read", [&] { read.image = journal::ReadControllerImage(device); },
        [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    loop.exec();
    worker.join();
    QObject::disconnect(lost);
    // A lost line cancels the dialog too, so it is ruled out here: the two flags are never both
    // set.
    read.cancelled = progress.wasCanceled() && !read.lineLost;
    return read;
}

} // namespace kt::ui
