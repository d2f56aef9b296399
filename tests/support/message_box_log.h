#pragma once
// Answers every message box that shows while it lives, the way a user dismisses it, and
// keeps its title and text: a test sees each message the program gave and never blocks.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <string>

namespace kt::testing {

class MessageBoxLog {
public:
    // Boxes without `answer` are rejected.
    explicit MessageBoxLog(QMessageBox::StandardButton answer = QMessageBox::Ok) {
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            texts << box->windowTitle() + " | " + box->text();
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->reject();
        });
        timer_.start(5);
    }

    QStringList texts;
    // Every message so far, one per line, for readable comparisons.
    std::string Joined() const { return texts.join("\n").toStdString(); }

private:
    QTimer timer_;
};

} // namespace kt::testing
