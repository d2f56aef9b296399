/*
 * Builds a scrolling page for two input channels and one output of a board, reads their settings
 * into the controls and sends back only the parts that hold a value. Activate reads the board;
 * Apply collects the controls, writes them and reads the board again, so the page ends on what the
 * board answers. A tristate check box, like a number field without a value, stands for a part that
 * is not known and is held back. The number fields track their own edits and one flag covers the
 * boxes; MayLeave asks about both, also through the close guard given to the context.
 */
#include "settings/ui/kt7207_page.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "common/ui/number_field.h"
#include "common/ui/status_colour.h"
#include "regulation/ui/program_page.h"
#include "settings/ui/setting_field.h"
#include "settings/ui/settings_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

// HTML for the help label, which QLabel recognises as rich text by its tags.
const char* const kHelpText =
    "<br><B>By the board KT7207 the controller can carry out:</B><br>"
    "<ul>"
    "<li>control of a digital output depending on the temperature of a channel: the relay "
    "responds a set time after the set temperature is reached (see the criterion of signal "
    "of setting);</li>"
    "<li>LED indication of the output's state;</li>"
    "<li>switching to programs by signals at the digital inputs (for example buttons);</li>"
    "<li>synchronisation with external devices and events;</li>"
    "<li>connection through connectors on two sides of the board.</li>"
    "</ul>";

} // namespace

Kt7207Page::Kt7207Page(AppContext& context, MainWindowServices& window)
    : MainPage(context), window_(window) {
    setObjectName("TabKT7207");
    // The page scrolls rather than forcing its height on the page stack.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The content follows the width of the scroll area, so the word-wrapped labels wrap instead of
    // running out sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto* board = new QGroupBox("Digital Input-Output Board KT7207", content);
    board->setObjectName("grpKT7207");
    // Must be set before the channelGroup calls below, which use it as the parent of their groups.
    controls_ = board;
    auto* boardLayout = new QVBoxLayout(board);
    auto* channels = new QHBoxLayout;
    channels->addWidget(channelGroup(0));
    channels->addWidget(channelGroup(1));
    boardLayout->addLayout(channels);

    auto* output = new QGroupBox("Digital Output", board);
    auto* outputLayout = new QHBoxLayout(output);
    checkDigitalOutput_ = new QCheckBox("Digital Output", output);
    checkDigitalOutput_->setObjectName("checkDigitalOutput");
    watchBox(checkDigitalOutput_);
    outputLayout->addWidget(checkDigitalOutput_);
    outputLayout->addStretch(1);
    boardLayout->addWidget(output);

    auto* applyRow = new QHBoxLayout;
    apply_ = new QPushButton("Apply", board);
    apply_->setObjectName("RzBitBtn9");
    apply_->setToolTip("Apply changes");
    applyRow->addWidget(apply_);
    applyRow->addStretch(1);
    boardLayout->addLayout(applyRow);
    layout->addWidget(board);

    state_ = new QLabel(content);
    state_->setObjectName("lblKT7207State");
    state_->setWordWrap(true);
    layout->addWidget(state_);
    auto* help = new QLabel(kHelpText, content);
    help->setObjectName("HTMLStaticText6");
    help->setWordWrap(true);
    layout->addWidget(help);
    layout->addStretch(1);

    connect(apply_, &QPushButton::clicked, this, &Kt7207Page::RzBitBtn9Click);
    connect(&context, &AppContext::connectionChanged, this, &Kt7207Page::connectionChanged);
    // The context outlives the page.
    context.addCloseGuard(
        [page = QPointer<Kt7207Page>(this)] { return !page || page->MayLeave(); });
    // The signal reports only later changes, so the first state, everything disabled, is set by
    // hand.
    connectionChanged(false);
}

QWidget* Kt7207Page::channelGroup(int line) {
    const QString n = QString::number(line + 1);
    auto* group = new QGroupBox("Channel #" + n, controls_);
    group->setObjectName("grpKT7207Channel" + n);
    auto* grid = new QGridLayout(group);
    // This lambda captures by reference because it runs only inside this call. The slots connected
    // within it outlive the call and therefore copy the field pointer.
    auto addProgram = [&](const QString& caption, const QString& edge, NumberField*& spin,
                          int row) {
        auto* box = new QGroupBox(caption, group);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->addWidget(new QLabel("Start with \nprogram #", box));
        // A stored program's number, as the auto-start takes one.
        spin = BindChannelSetting(box, "autostart", "program", "spinProg" + edge + n,
                                  "Channel #" + n + " program on " + edge.toLower());
        boxLayout->addWidget(spin);
        // Confirming a field acts like pressing Apply, but only while the button itself could be
        // pressed.
        connect(spin, &NumberField::Confirmed, this, [this] {
            if (apply_->isEnabled()) RzBitBtn9Click();
        });
        auto* show = new QPushButton("Show prog", box);
        show->setObjectName("btShowProg" + edge + n);
        show->setToolTip("Open the program manager on this program");
        boxLayout->addWidget(show);
        connect(show, &QPushButton::clicked, this, [this, spin] {
            // A field without a value opens the program page with 0 instead of a program number.
            const std::optional<double> program = spin->Value();
            ShowProgramPage(window_, program ? int(*program) : 0);
        });
        grid->addWidget(box, row, 0);
    };
    addProgram(" Program on falling", "Falling", spinProgFalling_[line], 0);
    addProgram(" Program on rising ", "Rising", spinProgRising_[line], 1);
    checkDigitalInput_[line] = new QCheckBox("Digital Input", group);
    checkDigitalInput_[line]->setObjectName("checkDigitalInput" + n);
    watchBox(checkDigitalInput_[line]);
    grid->addWidget(checkDigitalInput_[line], 2, 0);
    return group;
}

// Listens to clicked, which Qt emits for the user's action and not for setChecked or
// setCheckState. Filling the boxes in showBox therefore does not count as an edit.
void Kt7207Page::watchBox(QCheckBox* box) {
    // A box not read shows neither state; the user's first click gives it one.
    connect(box, &QCheckBox::clicked, this, [this, box] {
        // Qt has already moved the box on when this runs: a partly checked one becomes checked.
        // Ending tristate keeps later clicks to two states and tells Apply that the box now holds
        // a value.
        box->setTristate(false);
        box->setToolTip({});
        edited_ = true;
    });
}

// The tristate flag doubles as the mark of a box not read; RzBitBtn9Click tests it to decide what
// may be sent.
void Kt7207Page::showBox(QCheckBox* box, bool read, bool checked, const std::string& why) {
    box->setTristate(!read);
    if (read)
        box->setChecked(checked);
    else
        box->setCheckState(Qt::PartiallyChecked);
    box->setToolTip(read ? QString() : "Not read: " + QString::fromStdString(why));
}

// Each part stands or falls alone: the two programs of a channel together, both inputs together,
// and the output. One part that fails does not keep the others from being shown.
void Kt7207Page::readBoard() {
    settings::Kt7207Settings settings;
    const settings::Kt7207Reading reading = settings::ReadKt7207(context().device(), settings);
    for (int line = 0; line < 2; ++line) {
        for (auto [field, program] :
             {std::pair{spinProgFalling_[line], settings.fallingProgram[line]},
              std::pair{spinProgRising_[line], settings.risingProgram[line]}})
            if (reading.programsRead[line])
                field->ShowControllerValue(program);
            else
                field->ShowNotRead(QString::fromStdString(reading.programsWhy[line]));
        // Both input boxes depend on the same register read, so they are shown or marked as not
        // read together.
        showBox(checkDigitalInput_[line], reading.registerRead, settings.digitalInput[line],
                reading.registerWhy);
    }
    showBox(checkDigitalOutput_, reading.outputRead, settings.digitalOutput, reading.outputWhy);
    // The boxes now show the result of this read, and clicks made before it have been overwritten.
    edited_ = false;
    // Kept for the caller to report: Activate shows these failures alone, Apply adds them after
    // those of the write.
    readFailures_ = reading.failures;
}

// Opening the page replaces whatever the controls held. Without a connection nothing is touched
// and the state line stays as it is.
void Kt7207Page::Activate() {
    if (!context().connected()) return;
    readBoard();
    showFailures(readFailures_, "Read from the board.");
}

bool Kt7207Page::MayLeave() {
    return !HasUnwrittenEdits() || AskToLeaveUnwritten(window_.Window(), "Digital Input-Output");
}

// The flag covers the three check boxes, the loop the four program fields, which know themselves
// whether they were edited.
bool Kt7207Page::HasUnwrittenEdits() const {
    if (edited_) return true;
    for (int line = 0; line < 2; ++line)
        for (const NumberField* field : {spinProgFalling_[line], spinProgRising_[line]})
            if (field->Edited()) return true;
    return false;
}

// Sorts the page into parts that can be sent and parts that cannot, writes the first kind and
// names the second in the state line, together with what failed.
void Kt7207Page::RzBitBtn9Click() {
    if (!context().connected()) return;
    settings::Kt7207Settings settings;
    settings::Kt7207Parts parts;
    std::vector<std::string> notSent;
    for (int line = 0; line < 2; ++line) {
        const std::optional<double> falling = spinProgFalling_[line]->Value();
        const std::optional<double> rising = spinProgRising_[line]->Value();
        // The two programs of a channel go together. With 3 for falling and no value for rising,
        // neither is sent and the message names the rising field.
        parts.programs[line] = falling && rising;
        if (parts.programs[line]) {
            settings.fallingProgram[line] = int(*falling);
            settings.risingProgram[line] = int(*rising);
        } else {
            // When both fields lack a value, the falling one alone is named.
            const NumberField* missing = falling ? spinProgRising_[line] : spinProgFalling_[line];
            notSent.push_back("not sent: " + missing->Problem().toStdString());
        }
        settings.digitalInput[line] = checkDigitalInput_[line]->isChecked();
    }
    // Both inputs form one part, so a single unread box holds back the other. After a failed read,
    // clicking "Digital Input" of channel 1 is not enough; channel 2 needs a click as well.
    parts.inputs = !checkDigitalInput_[0]->isTristate() && !checkDigitalInput_[1]->isTristate();
    if (!parts.inputs) notSent.push_back("Digital Input: not sent: not read");
    // A partly checked box also answers true here, so this value counts only together with
    // parts.output.
    settings.digitalOutput = checkDigitalOutput_->isChecked();
    parts.output = !checkDigitalOutput_->isTristate();
    if (!parts.output) notSent.push_back("Digital Output: not sent: not read");
    // With no part to send the board is neither written nor read, and the controls stay as they
    // are.
    if (!parts.programs[0] && !parts.programs[1] && !parts.inputs && !parts.output) {
        QStringList lines;
        for (const std::string& line : notSent)
            lines << QString::fromStdString(line);
        state_->setText("Nothing was sent: nothing on the page holds a value read from the board "
                        "or set.\n" +
                        lines.join("\n"));
        state_->setStyleSheet(StatusStyle(StatusKind::Bad, palette()));
        return;
    }
    bool outputNow = settings.digitalOutput;
    std::vector<std::string> failures =
        settings::WriteKt7207(context().device(), settings, outputNow, parts);
    // The order sets the message: refusals of the write first, then parts held back, then failures
    // of reading back.
    failures.insert(failures.end(), notSent.begin(), notSent.end());
    // The page shows what the board holds now, read back.
    readBoard();
    failures.insert(failures.end(), readFailures_.begin(), readFailures_.end());
    showFailures(failures, "Written to the board.");
}

// With no failures, done is shown and the style is reset, since an earlier call may have left the
// colour for bad news.
void Kt7207Page::showFailures(const std::vector<std::string>& failures, const QString& done) {
    if (failures.empty()) {
        state_->setText(done);
        state_->setStyleSheet({});
        return;
    }
    QStringList lines;
    for (const std::string& failure : failures)
        lines << QString::fromStdString(failure);
    state_->setText("The board did not take everything:\n" + lines.join("\n"));
    state_->setStyleSheet(StatusStyle(StatusKind::Bad, palette()));
}

// A new connection only enables the controls and clears the state line; the values come with the
// next Activate.
void Kt7207Page::connectionChanged(bool connected) {
    controls_->setEnabled(connected);
    apply_->setEnabled(connected);
    if (!connected) {
        state_->setText("not connected");
        state_->setStyleSheet({});
    } else {
        state_->clear();
    }
}

namespace {

// This action has a page, made by the first function. The second function only clears the advanced
// selection.
const MainActionRegistration kt7207Action{{
    {"actKT7207",
     "8. Digital Input-Output",
     "The digital input-output board KT7207",
     ActionGroup::Advanced,
     80,
     true,
     {}},
    [](AppContext& context, MainWindowServices& window) -> MainPage* {
        return new Kt7207Page(context, window);
    },
    [](AppContext&, MainWindowServices& window) { window.ClearAdvancedSelection(); },
}};

} // namespace
} // namespace kt::ui
