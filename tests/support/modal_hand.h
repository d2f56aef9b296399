#pragma once
// A test's hand on a modal dialog that the code under test shows and waits in: exec() runs
// the dialog's own event loop, so the test reaches the dialog only from inside that loop,
// by looking at what is in front every few milliseconds. Where a service answers for the
// user (ui::SetQuestionAnswerer), tests use that instead; this is for the dialogs that must
// really show: a walk, a wizard, a comparison, a box or a file dialog of Qt's own.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kt::testing {

constexpr int kModalLookMs = 5;

// The visible modal dialog of type Dialog in front; null when there is none.
template <typename Dialog> Dialog* ModalInFront() {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// Runs `step` with the modal dialog of type Dialog in front, each time it looks while the
// hand lives, until `step` returns true.
template <typename Dialog> class ModalHand {
public:
    explicit ModalHand(std::function<bool(Dialog*)> step) {
        QObject::connect(&timer_, &QTimer::timeout, [this, step] {
            if (Dialog* dialog = ModalInFront<Dialog>(); dialog && step(dialog)) timer_.stop();
        });
        timer_.start(kModalLookMs);
    }
    ModalHand(const ModalHand&) = delete;
    ModalHand& operator=(const ModalHand&) = delete;

    void stop() { timer_.stop(); }

private:
    QTimer timer_;
};

// Runs `answer` once on the next modal dialog of type Dialog, however long the caller lives.
template <typename Dialog> void OnNextModal(std::function<void(Dialog*)> answer) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        Dialog* dialog = ModalInFront<Dialog>();
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start(kModalLookMs);
}

} // namespace kt::testing
