#pragma once
// The main window: menus, tool bar, the side group bar with the navigation actions, the
// port pane above the page stack, and the status bar. It builds itself from the
// registered actions and only wires them; the pages and panes do the work.

#include "app/ui/main_page.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>

class QAction;
class QLabel;
class QListWidget;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QToolBar;

namespace kt::ui {

class AppContext;
class HelpWindow;
class PortPane;

class MainWindow : public QMainWindow, public MainWindowServices {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& context, QWidget* parent = nullptr);
    ~MainWindow() override;

    // MainWindowServices
    // Asks the page in front whether it may be left first, as every route to a page does.
    void ShowPage(MainPage* page) override;
    void ShowPortPane(bool visible) override;
    void ClearAdvancedSelection() override;
    void ClearOptionsSelection() override;
    QWidget* Window() override { return this; }
    void RunAction(const QString& name) override;
    void EnableDeviceActions(bool enabled) override;
    MainPage* Page(const QString& objectName) override { return pages_.value(objectName); }
    QWidget* OwnedWindow(const QString& objectName,
                         const std::function<QWidget*(QWidget* owner)>& create) override;

    void ApplyTemperatureUnit();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fitStackToShownPage();
    // The page in front agrees to give way to `page` (its leave question, when it has one).
    bool mayLeaveShownPageFor(const MainPage* page);
    // Shows `page` without asking: for a caller that asked already.
    void bringToFront(MainPage* page);
    void buildMenus();
    void buildGroupBar();
    void buildActions();
    void restoreSettings();
    // Asks before closing while a macro plays or a channel regulates; false keeps it open.
    bool askBeforeClosing();
    void saveSettings();
    void keepOnScreen();
    void showGroupBarWidth();
    void miKelvinClick();
    void miCelsiusClick();
    void showConnectionState(bool connected);
    void showHelp();
    void openDataFolder();
    void showHelpTopic(const QString& topic);
    int portPaneHeight() const; // [px]

    AppContext& context_;
    QMap<QString, QAction*> actions_;
    QMap<QString, MainPage*> pages_;
    QMap<QString, QPointer<QWidget>> ownedWindows_;
    QToolBar* toolBar_ = nullptr;
    QSplitter* groupBarSplitter_ = nullptr;
    QWidget* groupBarPanel_ = nullptr;
    QListWidget* grpOptions_ = nullptr;
    QListWidget* grpAdmin_ = nullptr;
    QSplitter* splitter_ = nullptr;
    PortPane* portPane_ = nullptr;
    QStackedWidget* pageControl_ = nullptr;
    QScrollArea* pageScroll_ = nullptr;
    QAction* miKelvin_ = nullptr;
    QAction* miCelsius_ = nullptr;
    QAction* miTempSelect_ = nullptr;
    QAction* toolBarVisible_ = nullptr;
    QAction* groupBarVisible_ = nullptr;
    QLabel* fieldKelvin_ = nullptr;
    QLabel* statusLabel_ = nullptr;     // RzLabel39
    QLabel* connectionLabel_ = nullptr; // RzLabel40
    HelpWindow* help_ = nullptr;
    int portPaneHeight_ = 0; // [px] while the pane is hidden
    int groupBarWidth_ = 0;  // [px] as the user left it, hidden or not
    bool closed_ = false;
};

} // namespace kt::ui
