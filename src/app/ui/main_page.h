#pragma once
// A page of the main window's page stack.

#include <QWidget>

namespace kt::ui {

class AppContext;

class MainPage : public QWidget {
    Q_OBJECT
public:
    MainPage(AppContext& context, QWidget* parent = nullptr) : QWidget(parent), context_(context) {}

    // The page's action ran; the page comes to the front right after.
    virtual void Activate() {}
    // Whether the port pane stays visible above the page.
    virtual bool ShowsPortPane() const { return false; }
    // The section of the help file about this page ("terminal"), empty for the start.
    virtual QString HelpTopic() const { return {}; }
    // Asked before another page takes this one's place: false keeps it (unwritten changes the
    // user chose to keep).
    virtual bool MayLeave() { return true; }

protected:
    AppContext& context() { return context_; }

private:
    AppContext& context_;
};

// What the main window offers the pages and actions.
class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;
    virtual void ShowPage(MainPage* page) = 0;
    virtual void ShowPortPane(bool visible) = 0;
    virtual void ClearAdvancedSelection() = 0;
    virtual void ClearOptionsSelection() = 0;
    virtual QWidget* Window() = 0;
    // Runs a registered action by its name ("actTerminal").
    virtual void RunAction(const QString& name) = 0;
    // Device actions follow the connection; `actKT7207` also needs the board.
    virtual void EnableDeviceActions(bool enabled) = 0;
};

} // namespace kt::ui
