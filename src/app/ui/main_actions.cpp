/*
 * Holds the one list of actions, filled by registration objects. The list is a function-local
 * static, so a registration made during static initialisation finds it built.
 */
#include "app/ui/main_actions.h"

#include <algorithm>

namespace kt::ui {
namespace {

std::vector<MainAction>& registry() {
    static std::vector<MainAction> actions;
    return actions;
}

} // namespace

const std::vector<MainAction>& MainActions() { return registry(); }

MainActionRegistration::MainActionRegistration(MainAction action) {
    auto& actions = registry();
    // Kept sorted by group and order, whatever the order of static initialisation.
    auto at = std::upper_bound(actions.begin(), actions.end(), action,
                               [](const MainAction& a, const MainAction& b) {
                                   if (a.spec.group != b.spec.group)
                                       return a.spec.group < b.spec.group;
                                   return a.spec.order < b.spec.order;
                               });
    // An equal group and order goes in behind the entries already there, so these keep their order
    // of registration.
    actions.insert(at, std::move(action));
}

} // namespace kt::ui
