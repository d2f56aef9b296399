/*
 * Asks the protocol layer for a text about a running operation: an empty text lets the caller go
 * on, another is shown first.
 */
#include "app/ui/long_operation_guard.h"

#include "app/ui/app_context.h"
#include "protocol/exchange_failure.h"

#include <QMessageBox>

namespace kt::ui {

bool RefusedByLongOperation(AppContext& context, QWidget* parent) {
    const std::string text = protocol::LongOperationText(context.device());
    if (text.empty()) return false;
    QMessageBox::information(parent, "Measurement running", QString::fromStdString(text));
    return true;
}

} // namespace kt::ui
