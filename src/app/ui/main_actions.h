#pragma once
// The main window's actions, each declared where it is implemented: a page of the page
// stack, a window or dialog, or a plain command. Adding a page is one class and one
// registration in its own file; the main window builds its group bar, menus and page
// stack from this list.

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace kt::ui {

class AppContext;
class MainPage;
class MainWindowServices;

enum class ActionGroup {
    Options,  // `grpOptions`: ports, terminal, monitor
    Advanced, // `grpAdmin`: the numbered device settings
    None,     // menus and buttons only
};

struct ActionSpec {
    QString name;        // objectName: "actComList"
    QString text;        // "COM List"
    QString hint;
    ActionGroup group = ActionGroup::None;
    int order = 0;       // position within its group
    bool device = false; // enabled only while a command interface is connected
    QString shortcut;    // "Ctrl+T"
};

struct MainAction {
    ActionSpec spec;
    // A page of the page stack: created once with the window and brought to the front
    // when the action runs (after its `Activate`).
    std::function<MainPage*(AppContext&, MainWindowServices&)> createPage;
    // Anything else the action does (open a window, run a command).
    std::function<void(AppContext&, MainWindowServices&)> run;
};

const std::vector<MainAction>& MainActions();

struct MainActionRegistration {
    explicit MainActionRegistration(MainAction action);
};

} // namespace kt::ui
