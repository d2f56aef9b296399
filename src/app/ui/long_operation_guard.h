#pragma once
// While the controller runs a long operation (a Z measurement) it answers nothing: a page,
// the terminal or the monitor asks here before it talks to the controller, and the user is
// told why nothing is sent instead of waiting for time-outs.

class QWidget;

namespace kt::ui {

class AppContext;

// True, after the "Measurement running" box, when a long operation holds the controller.
bool RefusedByLongOperation(AppContext& context, QWidget* parent);

} // namespace kt::ui
