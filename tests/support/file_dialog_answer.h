#pragma once
// Answers every file dialog that shows while it lives with one file, as a user picks it.

#include "modal_hand.h"

#include <QFileDialog>

namespace kt::testing {

class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString file)
        : hand_([this, file](QFileDialog* dialog) {
              titles << dialog->windowTitle();
              dialog->selectFile(file);
              QMetaObject::invokeMethod(dialog, "accept");
              return false;
          }) {}
    QStringList titles;

private:
    ModalHand<QFileDialog> hand_;
};

} // namespace kt::testing
