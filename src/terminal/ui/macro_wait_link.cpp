/*
 * Hands out one wait condition per application context, made on the first call and kept as a child
 * object, so that Qt's parent ownership ends its life.
 */
#include "terminal/ui/macro_wait_link.h"

#include "app/ui/app_context.h"

#include <QObject>

namespace kt::ui {
namespace {

class MacroWaitHolder : public QObject {
public:
    explicit MacroWaitHolder(QObject* parent) : QObject(parent) { setObjectName("MacroWait"); }
    terminal::MacroWaitCondition condition;
};

} // namespace

terminal::MacroWaitCondition& ApplicationMacroWait(AppContext& context) {
    // The holder class has no Q_OBJECT, so it is found by object name as a plain QObject and then
    // cast.
    auto* holder = dynamic_cast<MacroWaitHolder*>(
        context.findChild<QObject*>("MacroWait", Qt::FindDirectChildrenOnly));
    if (!holder) holder = new MacroWaitHolder(&context);
    return holder->condition;
}

} // namespace kt::ui
