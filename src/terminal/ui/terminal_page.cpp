/*
 * Builds the terminal page and carries a command line from the input field to the open port and
 * its log. Typed lines, the Send button and the macro panel all end in btSendClick(), which reads
 * the text from editSend_, so whoever supplies a line must put it there first. The key filter on
 * that field adds history and a live hint, and the command menu fills in command codes. Replies
 * from a send and lines announced by the application context are appended to the same memo.
 */
#include "terminal/ui/terminal_page.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "protocol/exchange_failure.h"
#include "terminal/terminal.h"
#include "terminal/ui/command_table_report.h"
#include "terminal/ui/macro_panel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kt::ui {

TerminalPage::TerminalPage(AppContext& context, MainWindowServices& window)
    : MainPage(context), window_(window) {
    setObjectName("TabTerminal");
    auto* layout = new QVBoxLayout(this);
    terminalGroup_ = new QGroupBox("Terminal mode", this);
    terminalGroup_->setObjectName("TerminalGroup");
    auto* group = new QVBoxLayout(terminalGroup_);

    auto* line = new QHBoxLayout;
    editAddress_ = new QLineEdit("01-0200", terminalGroup_);
    editAddress_->setObjectName("EditAddress");
    editAddress_->setEnabled(false);
    editAddress_->setMaximumWidth(90);
    editSend_ = new QLineEdit(terminalGroup_);
    editSend_->setObjectName("EditSend");
    editSend_->setPlaceholderText("command code and parameters, e.g. 4B or 46 01; Enter sends");
    // eventFilter() depends on this: Enter, Up, Down and the live hint are handled there and not
    // by signals of the field.
    editSend_->installEventFilter(this);
    btSend_ = new QPushButton("Send", terminalGroup_);
    btSend_->setObjectName("btSend");
    btSend_->setToolTip("Send command");
    auto* commands = new QToolButton(terminalGroup_);
    commands->setObjectName("btn2");
    commands->setText("Commands");
    commands->setPopupMode(QToolButton::InstantPopup);
    selectCommand_ = new QMenu(commands);
    selectCommand_->setObjectName("Selectcommand1");
    commands->setMenu(selectCommand_);
    line->addWidget(editAddress_);
    line->addWidget(editSend_, 1);
    line->addWidget(btSend_);
    line->addWidget(commands);
    group->addLayout(line);

    lblHint_ = new QLabel(terminalGroup_);
    lblHint_->setObjectName("lblHint");
    lblHint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    group->addWidget(lblHint_);

    memo_ = new QTextEdit(terminalGroup_);
    memo_->setObjectName("Memo");
    memo_->setReadOnly(true);
    memo_->setFont(QFont("Monospace"));
    memo_->setLineWrapMode(QTextEdit::NoWrap);
    group->addWidget(memo_, 1);

    auto* buttons = new QHBoxLayout;
    auto* clear = new QPushButton("Clear", terminalGroup_);
    clear->setObjectName("RzBitBtn1");
    clear->setToolTip("Clear memo");
    auto* status = new QPushButton("Get All Devices Status", terminalGroup_);
    status->setObjectName("RzBitBtn19");
    auto* reset = new QPushButton("Reset Device", terminalGroup_);
    reset->setObjectName("RzBitBtn4");
    auto* table = new QPushButton("Show Table", terminalGroup_);
    table->setObjectName("RzBitBtn20");
    buttons->addWidget(clear);
    buttons->addWidget(status);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(table);
    group->addLayout(buttons);
    auto* halves = new QSplitter(Qt::Vertical, this);
    halves->addWidget(terminalGroup_);
    // The panel sits beside terminalGroup_ in the splitter, not inside it, so disabling the group
    // on a lost connection leaves the macro half enabled. Its send callback fills the field before
    // sending, because btSendClick() takes no argument.
    halves->addWidget(new MacroPanel(
        context,
        [this](const QString& line) {
            SetCommandLine(line);
            btSendClick();
        },
        halves));
    layout->addWidget(halves);

    connect(btSend_, &QPushButton::clicked, this, &TerminalPage::btSendClick);
    connect(clear, &QPushButton::clicked, memo_, &QTextEdit::clear);
    connect(status, &QPushButton::clicked, this,
            [this] { window_.RunAction("actGetDevicesStatus"); });
    connect(reset, &QPushButton::clicked, this, [this] { window_.RunAction("actResetDevice"); });
    connect(table, &QPushButton::clicked, this, &TerminalPage::showTableOfCommands);
    connect(&context, &AppContext::terminalLine, memo_, &QTextEdit::append);
    connect(&context, &AppContext::terminalCleared, memo_, &QTextEdit::clear);
    connect(&context, &AppContext::connectionChanged, this, &TerminalPage::connectionChanged);
    // A new address arrives without a change of connection, so the current state is passed on just
    // to have the address field rewritten.
    connect(&context, &AppContext::addressChanged, this,
            [this] { connectionChanged(this->context().connected()); });
    buildCommandsMenu();
    // The page starts disabled and waits for a connectionChanged signal to open it.
    connectionChanged(false);
}

void TerminalPage::connectionChanged(bool connected) {
    terminalGroup_->setEnabled(connected);
    const connection::PortRow* row = context().connection().commandRow();
    // Hexadecimal, padded to two and four digits: DevAddress 1 and DevAdvAddress 0x200 give
    // "01-0200". Without a connection or a command row the last address stays on show.
    if (connected && row)
        editAddress_->setText(QString::asprintf("%02X-%04X", row->DevAddress, row->DevAdvAddress));
}

QString TerminalPage::AddressText() const {
    return editAddress_->text();
}

void TerminalPage::SetCommandLine(const QString& text) {
    // Neither the history nor the hint follows this call; both are kept by eventFilter() from key
    // presses.
    editSend_->setText(text);
}

// Sends the current text of editSend_ and logs each line that comes back. Without a selected row
// or an open handle it returns without a word; during a long operation it logs the reason and
// sends nothing. The caller gets no result in either case.
void TerminalPage::btSendClick() {
    const connection::PortRow* row = context().connection().table().currentRow();
    if (!row || !row->Handle) return;
    // The terminal writes to the port itself: while a wait probes the controller, nothing
    // else may touch the line.
    const std::string busy = protocol::LongOperationText(context().device());
    if (!busy.empty()) {
        memo_->append(QString::fromStdString(busy));
        return;
    }
    terminal::TerminalTarget target;
    target.port = row->Handle;
    target.addressText = editAddress_->text().toStdString();
    // WakeMode 1 selects symbolic transfer; any other value leaves it off.
    target.symbolic = row->WakeMode == 1;
    // The terminal bypasses the device object when it writes, so the device's observer is handed
    // over for this exchange too.
    target.observer = context().device().GetExchangeObserver();
    for (const std::string& line :
         terminal::TerminalSend(context().catalogue(), target, editSend_->text().toStdString()))
        memo_->append(QString::fromStdString(line));
}

// Returning true swallows the key, so the line edit does not act on it as well. Other keys pass to
// the base class after the hint is updated and still reach the field.
bool TerminalPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editSend_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (editSend_->text().isEmpty()) return true;
            btSendClick();
            // A line is recorded even if btSendClick() could not send it, but an immediate repeat
            // is not stored twice.
            if (history_.isEmpty() || history_.last() != editSend_->text())
                history_ << editSend_->text();
            // One past the newest entry, so that the first Up lands on the line just entered: with
            // 3 lines the position is 3 and Up moves it to 2.
            historyAt_ = history_.size();
            // Enter again repeats the command; typing replaces it.
            editSend_->selectAll();
            return true;
        }
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !history_.isEmpty()) {
            // The ends hold instead of wrapping: Up at 0 stays at 0, and Down at the newest line
            // shows that line again.
            historyAt_ = std::clamp(historyAt_ + (key->key() == Qt::Key_Up ? -1 : 1), 0,
                                    static_cast<int>(history_.size()) - 1);
            editSend_->setText(history_[historyAt_]);
            showHint(editSend_->text());
            return true;
        }
        // The hint follows the text as it will read once the key has done its work.
        QString next = editSend_->text();
        // The filter runs before the field has changed, so the coming text is worked out here.
        // Keys that yield no text, such as Shift, append nothing and leave the hint as it is.
        if (key->key() == Qt::Key_Backspace)
            next.chop(1);
        else
            next += key->text();
        showHint(next);
    }
    return MainPage::eventFilter(watched, event);
}

void TerminalPage::showHint(const QString& text) {
    lblHint_->setText(
        QString::fromStdString(terminal::CommandHint(context().catalogue(), text.toStdString())));
}

void TerminalPage::buildCommandsMenu() {
    selectCommand_->clear();
    const auto& commands = context().catalogue().Commands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const terminal::TCMD& command = commands[i];
        const QString category = QString::fromStdString(command.category);
        QMenu* submenu = nullptr;
        // Submenus are looked up by caption, so commands of one category share a submenu even when
        // they are not neighbours in the catalogue. A new category gets its submenu in order of
        // first appearance.
        for (QAction* action : selectCommand_->actions())
            if (action->menu() && action->text() == category) submenu = action->menu();
        if (!submenu) submenu = selectCommand_->addMenu(category);
        const QString caption = "0x" + QString::fromStdString(command.name) + QString(10, ' ') +
                                QString::fromStdString(command.description);
        QAction* item = submenu->addAction(caption);
        // The first two characters of the format give way to the command's name in the tool tip.
        // The length test also keeps substr(2) from throwing on a shorter format.
        const std::string sendTail =
            command.sendFormat.size() > 2 ? command.sendFormat.substr(2) : "";
        item->setToolTip(QString::fromStdString(command.name + sendTail));
        item->setData(static_cast<qulonglong>(i));
        const QString name = QString::fromStdString(command.name);
        // The name is captured by value because the action fires long after this loop has ended.
        connect(item, &QAction::triggered, this, [this, name] {
            showHint(name);
            // Parameters already typed survive a second choice of the same command: "46 01" stays
            // when 46 is chosen, while "4B" is replaced by "46 ".
            if (!editSend_->text().startsWith(name, Qt::CaseInsensitive))
                editSend_->setText(name + " ");
            editSend_->setFocus();
        });
    }
}

void TerminalPage::showTableOfCommands() {
    ShowCommandTableReport(context().catalogue(), this);
}

namespace {

// Ties the action name and its shortcut to two functions: the first creates the page, the second
// clears the options selection of the window.
const MainActionRegistration terminalAction{{
    {"actTerminal", "Terminal", "Send commands to the device", ActionGroup::Options, 20, false,
     "Ctrl+T"},
    [](AppContext& context, MainWindowServices& window) -> MainPage* {
        return new TerminalPage(context, window);
    },
    [](AppContext&, MainWindowServices& window) { window.ClearOptionsSelection(); },
}};

} // namespace
} // namespace kt::ui
