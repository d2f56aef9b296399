#pragma once
// What every device settings page shares: navigation (the "Advanced" selection cleared, the
// port pane hidden), values read from the controller only while the port is open, "Apply"
// with its hint, a result line that says which channel failed and why, and the state
// without a connection: the last values greyed, "not connected", Apply disabled. Pages
// whose values carry temperatures are read again when the unit changes while shown.

#include "app/ui/main_page.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kt::ui {

class SettingsPage : public MainPage {
    Q_OBJECT
public:
    // `name` is the page's objectName ("TabSignal"), `title` its group's caption.
    SettingsPage(AppContext& context, MainWindowServices& window, const QString& name,
                 const QString& title, const QString& applyName);

    void Activate() override;

protected:
    // Fills the values from the controller; runs only while the port is open.
    virtual void ReadController() = 0;
    // Texts that follow the display unit (descriptions, captions).
    virtual void ShowUnit() {}
    virtual void Apply() = 0;

    MainWindowServices& window() { return window_; }
    // The page's values: the part greyed without a connection.
    QWidget* values() const { return values_; }
    QVBoxLayout* body() const { return body_; }
    QPushButton* applyButton() const { return apply_; }
    // The result line: the success line, or which channel failed and why; empty clears it.
    void SetResult(const QString& text);
    QLabel* resultLabel() const { return result_; }

private:
    void showConnection(bool connected);
    // Whether the page is the one in front of the main window's page stack.
    bool inFront() const;

    MainWindowServices& window_;
    QWidget* values_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QPushButton* apply_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* result_ = nullptr;
};

} // namespace kt::ui
