#pragma once
// Long controller work (flash transfers, a reset) on a worker thread while the window
// repaints behind a window-modal progress dialog, so nothing else is started meanwhile.
// The work is the controller object's long operation `operation` while it runs: the
// monitor's timer and anything else on another thread are refused at once instead of
// snatching the line between two of the worker's exchanges. It cannot be cancelled
// halfway: a half-written image is worse than a wait.

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace kt::protocol {
class CKt7200Device;
}

namespace kt::ui {

void RunWithProgress(QWidget* window, protocol::CKt7200Device& device, std::string operation,
                     const QString& what, std::function<void()> job);

} // namespace kt::ui
