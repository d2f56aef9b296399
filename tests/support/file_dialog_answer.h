#pragma once
// Answers every file dialog that shows while it lives with one file, as a user picks it.

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

namespace kt::testing {

class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString file) {
        QObject::connect(&timer_, &QTimer::timeout, [this, file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            titles << dialog->windowTitle();
            dialog->selectFile(file);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        timer_.start(5);
    }
    QStringList titles;

private:
    QTimer timer_;
};

} // namespace kt::testing
