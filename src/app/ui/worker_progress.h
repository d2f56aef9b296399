#pragma once
// Long controller work (flash transfers, a reset) on a worker thread while the window
// repaints behind a window-modal progress dialog, so nothing else is started meanwhile.
// The work cannot be cancelled halfway: a half-written image is worse than a wait.

#include <QString>

#include <functional>

class QWidget;

namespace kt::ui {

void RunWithProgress(QWidget* window, const QString& what, std::function<void()> job);

} // namespace kt::ui
