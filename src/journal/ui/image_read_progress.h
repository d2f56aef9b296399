#pragma once
// The controller's parameter image read on a worker thread behind a progress dialog with
// Cancel. A read under way cannot be broken off mid-transfer (the controller sends its
// image whole), so Cancel closes the dialog at once and whatever the read brings is
// dropped: a cancelled read never becomes a snapshot or a comparison.

#include "journal/controller_snapshot.h"

#include <QString>

class QWidget;

namespace kt::ui {

class AppContext;

struct ImageRead {
    journal::ControllerImage image;
    bool cancelled = false; // by the user
    bool lineLost = false;  // the port hung up meanwhile; the pane says so
};

ImageRead ReadImageWithProgress(QWidget* window, AppContext& context, const QString& what);

} // namespace kt::ui
