#pragma once
// A page of the main window's page stack.

#include <QWidget>

#include <functional>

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
    // Brings `page` to the front once the page in front agreed to be left.
    virtual void ShowPage(MainPage* page) = 0;
    virtual void ShowPortPane(bool visible) = 0;
    virtual void ClearAdvancedSelection() = 0;
    virtual void ClearOptionsSelection() = 0;
    virtual QWidget* Window() = 0;
    // Runs a registered action by its name ("actTerminal").
    virtual void RunAction(const QString& name) = 0;
    // Device actions follow the connection; `actKT7207` also needs the board.
    virtual void EnableDeviceActions(bool enabled) = 0;
    // The page of the page stack named `objectName` ("TabFlash"), or null.
    virtual MainPage* Page(const QString& objectName) = 0;
    // The one window or dialog named `objectName` ("TfrmLimit") the main window keeps:
    // made by `create` the first time and again after it was deleted.
    virtual QWidget* OwnedWindow(const QString& objectName,
                                 const std::function<QWidget*(QWidget* owner)>& create) = 0;
};

// The page named `objectName` as its class, or null.
template <class PageClass>
PageClass* FindPage(MainWindowServices& window, const QString& objectName) {
    return qobject_cast<PageClass*>(window.Page(objectName));
}

} // namespace kt::ui
