#pragma once
// What every device settings page shares: navigation (the "Advanced" selection cleared, the
// port pane hidden), values read from the controller only while the port is open, "Apply"
// with its hint, a result line that says which channel failed and why, and the state
// without a connection: the last values greyed, "not connected", Apply disabled. Pages
// whose values carry temperatures are read again when the unit changes while shown.
// The page's number fields are its own: Enter in one applies, a text one of them refused stops
// Apply with the field's reason, and edits not yet written are asked about before the page, the
// connection or the program closes over them.

#include "app/ui/main_page.h"

#include <QStringList>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QWidget;
class QPushButton;
class QVBoxLayout;

namespace kt::ui {

class NumberField;

// Asks whether the unwritten changes on the page titled `title` may be dropped.
bool AskToLeaveUnwritten(QWidget* parent, const QString& title);

class SettingsPage : public MainPage {
    Q_OBJECT
public:
    // `name` is the page's objectName ("TabSignal"), `title` its group's caption.
    SettingsPage(AppContext& context, MainWindowServices& window, const QString& name,
                 const QString& title, const QString& applyName);

    void Activate() override;
    // Whether the page may be left: true without unwritten edits, else the user's answer.
    bool MayLeave() override;
    bool HasUnwrittenEdits() const;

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
    // Makes `field` one of the page's fields (see above) and returns it.
    NumberField* AddField(NumberField* field);
    // The values of a channel's `fields` when each holds one; else none, and `why` gets the
    // channel and the first field without a value.
    static std::optional<std::vector<double>>
    ChannelValues(int ch, std::initializer_list<const NumberField*> fields, QStringList& why);
    // Shows what a read gave: the controller's values, or each field not read with the reason.
    static void ShowRead(bool ok, const std::vector<double>& values,
                         std::initializer_list<NumberField*> fields, const std::string& why);
    // Other controls whose edits count as unwritten (a page's mode box): they say so here.
    virtual bool OtherEditsUnwritten() const { return false; }

private:
    void showConnection(bool connected);
    // Whether the page is the one in front of the main window's page stack.
    bool inFront() const;

    void apply();

    MainWindowServices& window_;
    QString title_;
    std::vector<NumberField*> fields_;
    QWidget* values_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QPushButton* apply_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* result_ = nullptr;
};

} // namespace kt::ui
