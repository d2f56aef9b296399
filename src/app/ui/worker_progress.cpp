#include "app/ui/worker_progress.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QtConcurrent/QtConcurrentRun>

namespace kt::ui {

void RunWithProgress(QWidget* window, const QString& what, std::function<void()> job) {
    QProgressDialog progress(what, QString(), 0, 0, window);
    progress.setObjectName("dlgWorkerProgress");
    progress.setWindowTitle("Please wait");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.show();
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(std::move(job)));
    if (!watcher.isFinished()) loop.exec();
}

} // namespace kt::ui
