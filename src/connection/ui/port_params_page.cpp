/*
 * Builds a page of widgets from field tables, fills it from the connection model's line records
 * and writes edited time-outs back to the port. The constructor creates each control under a name,
 * and that name is the key by which ShowLineSettings and btComToApplyClick later find it. The
 * context's lineSettingsChanged signal drives the display: the fields are refilled or emptied,
 * then advancedToggled decides again what is visible and enabled. Data flows back for the
 * time-outs alone, and the DCB controls stay disabled.
 */
#include "connection/ui/port_params_page.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"
#include "common/typed_number.h"
#include "connection/ui/port_pane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kt::ui {
namespace {

// The order matters: a flag's value is used directly as the item index, so 0 must select FALSE and
// 1 TRUE.
const QStringList kBool = {"FALSE", "TRUE"};

// One row of the DCB box: the control's name, its label and the field it shows.
struct FlagField {
    const char* name;
    const char* label;
    // A function rather than a pointer to member, because the DCB flags are bit-fields and C++
    // cannot point at those.
    std::uint32_t (*get)(const DCB&);
};

// The constructor makes one box per entry and ShowLineSettings fills it by the same name, so a
// two-state flag added here needs no other change in this code.
const FlagField kFlags[] = {
    {"cbfParity", "fParity", [](const DCB& d) -> std::uint32_t { return d.fParity; }},
    {"cbfOutxCtsFlow", "fOutxCtsFlow",
     [](const DCB& d) -> std::uint32_t { return d.fOutxCtsFlow; }},
    {"cbfOutxDsrFlow", "fOutxDsrFlow",
     [](const DCB& d) -> std::uint32_t { return d.fOutxDsrFlow; }},
    {"cbfDsrSensitivity", "fDsrSensitivity",
     [](const DCB& d) -> std::uint32_t { return d.fDsrSensitivity; }},
    {"cbfTXContinueOnXoff", "fTXContinueOnXoff",
     [](const DCB& d) -> std::uint32_t { return d.fTXContinueOnXoff; }},
    {"cbfOutX", "fOutX", [](const DCB& d) -> std::uint32_t { return d.fOutX; }},
    {"cbfInX", "fInX", [](const DCB& d) -> std::uint32_t { return d.fInX; }},
    {"cbfErrorChar", "fErrorChar", [](const DCB& d) -> std::uint32_t { return d.fErrorChar; }},
    {"cbfNull", "fNull", [](const DCB& d) -> std::uint32_t { return d.fNull; }},
    {"cbfAbortOnError", "fAbortOnError",
     [](const DCB& d) -> std::uint32_t { return d.fAbortOnError; }},
};

struct TimeoutField {
    const char* name;
    const char* label;
    // These members are whole DWORDs, so one pointer serves both for showing the value and for
    // storing the typed one.
    DWORD COMMTIMEOUTS::*member;
};

const TimeoutField kTimeouts[] = {
    {"edReadIntervalTimeout", "ReadIntervalTimeout", &COMMTIMEOUTS::ReadIntervalTimeout},
    {"edReadTotalTimeoutMultiplier", "ReadTotalTimeoutMultiplier",
     &COMMTIMEOUTS::ReadTotalTimeoutMultiplier},
    {"edReadTotalTimeoutConstant", "ReadTotalTimeoutConstant",
     &COMMTIMEOUTS::ReadTotalTimeoutConstant},
    {"edWriteTotalTimeoutMultiplier", "WriteTotalTimeoutMultiplier",
     &COMMTIMEOUTS::WriteTotalTimeoutMultiplier},
    {"edWriteTotalTimeoutConstant", "WriteTotalTimeoutConstant",
     &COMMTIMEOUTS::WriteTotalTimeoutConstant},
};

// The cast keeps a negative char from being sign-extended: -1 becomes 255 and shows as 0xFF. Only
// the digits are upper-cased, and there is no padding, so 0 shows as 0x0.
QString charCode(char c) {
    return "0x" + QString::number(static_cast<unsigned char>(c), 16).toUpper();
}

} // namespace

PortParamsPage::PortParamsPage(AppContext& context, MainWindowServices& window)
    : MainPage(context), window_(window) {
    setObjectName("TabCOM");
    auto* layout = new QVBoxLayout(this);
    advanced_ = new QCheckBox("Advanced Parameters", this);
    advanced_->setObjectName("RzCheckBox1");
    layout->addWidget(advanced_);
    auto* boxes = new QHBoxLayout;

    dcbBox_ = new QGroupBox("DCB", this);
    dcbBox_->setObjectName("GroupDCB");
    auto* dcb = new QGridLayout(dcbBox_);
    int row = 0;
    // Fills the grid downwards, twelve entries to a pair of columns (label, control). The entry
    // with row 13, fDtrControl, lands in grid row 1, columns 2 and 3. The order of the add calls
    // is therefore the order on screen.
    auto add = [&](const QString& label, QWidget* control) {
        dcb->addWidget(new QLabel(label, dcbBox_), row % 12, (row / 12) * 2);
        dcb->addWidget(control, row % 12, (row / 12) * 2 + 1);
        ++row;
    };
    add("DCBlength", numberField("edDCBLength"));
    auto* baud = flagBox("cbBaudRate", {"9600", "19200", "38400", "57600", "115200"});
    add("BaudRate", baud);
    add("fBinary", flagBox("cbfBinary", kBool));
    for (const FlagField& flag : kFlags)
        add(flag.label, flagBox(flag.name, kBool));
    // The items of this list and the next stand in the order of the Win32 control values, which
    // ShowLineSettings uses as indexes: 0 is DISABLE, 1 ENABLE, 2 HANDSHAKE and, for RTS, 3
    // TOGGLE.
    add("fDtrControl", flagBox("cbfDtrControl", {"DISABLE", "ENABLE", "HANDSHAKE"}));
    add("fRtsControl", flagBox("cbfRtsControl", {"DISABLE", "ENABLE", "HANDSHAKE", "TOGGLE"}));
    add("fDummy2", flagBox("cbfDummy2", kBool));
    add("wReserved", flagBox("cbwReserved", kBool));
    add("XonLim", numberField("edXonLim"));
    add("XoffLim", numberField("edXoffLim"));
    add("ByteSize", flagBox("cbByteSize", {"5", "6", "7", "8"}));
    add("Parity",
        flagBox("cbParity", {"NOPARITY", "ODDPARITY", "EVENPARITY", "MARKPARITY", "SPACEPARITY"}));
    add("StopBits", flagBox("cbStopBits", {"ONESTOPBIT", "ONE5STOPBIT", "TWOSTOPBIT"}));
    add("XonChar", numberField("edXonChar"));
    add("XoffChar", numberField("edXoffChar"));
    add("ErrorChar", numberField("edErrorChar"));
    add("EofChar", numberField("edEofChar"));
    add("EvtChar", numberField("edEvtChar"));
    add("wReserved1", flagBox("cbwReserved1", kBool));
    dcbBox_->setEnabled(false); // display only
    boxes->addWidget(dcbBox_, 2);

    timeoutsBox_ = new QGroupBox("Timeouts", this);
    timeoutsBox_->setObjectName("GroupTimeouts");
    auto* timeouts = new QFormLayout(timeoutsBox_);
    for (const TimeoutField& field : kTimeouts)
        timeouts->addRow(field.label, numberField(field.name));
    // A child of the time-outs box, so it is disabled together with the fields when the selected
    // port is busy.
    auto* apply = new QPushButton("Apply", timeoutsBox_);
    apply->setObjectName("btComToApply");
    timeouts->addRow(apply);
    boxes->addWidget(timeoutsBox_, 1, Qt::AlignTop);
    layout->addLayout(boxes);
    layout->addStretch(1);

    connect(apply, &QPushButton::clicked, this, &PortParamsPage::btComToApplyClick);
    connect(advanced_, &QCheckBox::toggled, this, &PortParamsPage::advancedToggled);
    // advancedToggled runs again after the refill even though the tick did not change, because the
    // current row may now be a busy one or no longer be busy.
    connect(&context, &AppContext::lineSettingsChanged, this, [this](bool shown) {
        ShowLineSettings(shown);
        advancedToggled(advanced_->isChecked());
    });
    // A new check box is already unticked and sends no toggled signal, so the hidden starting
    // state has to be set by hand.
    advancedToggled(false);
    ShowLineSettings(false);
}

// Names must be unique among the combo boxes: a second insert under the same name would replace
// the first box in the map, and that one would never be filled. The layout that takes the box
// later moves it from the page to its group.
QComboBox* PortParamsPage::flagBox(const QString& name, const QStringList& items) {
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->addItems(items);
    combos_.insert(name, box);
    return box;
}

QLineEdit* PortParamsPage::numberField(const QString& name) {
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    fields_.insert(name, field);
    return field;
}

// The time-outs can be edited only while the advanced view is on and the current row is not busy.
// Having no current row counts as not busy.
void PortParamsPage::advancedToggled(bool on) {
    emit context().advancedParametersShown(on);
    dcbBox_->setVisible(on);
    timeoutsBox_->setVisible(on);
    const connection::PortRow* row = context().connection().table().currentRow();
    rowBusy_ = row && row->State == connection::kPortBusy;
    timeoutsBox_->setEnabled(on && !rowBusy_);
}

// Emptying covers both maps entirely, so nothing of an earlier port stays on view. Index -1 leaves
// a combo box blank, which also serves below for values that have no item.
void PortParamsPage::ShowLineSettings(bool shown) {
    if (!shown) {
        for (QLineEdit* field : fields_)
            field->clear();
        for (QComboBox* box : combos_)
            box->setCurrentIndex(-1);
        return;
    }
    const serial::LineRecords records = context().connection().LineSettings();
    const DCB& d = records.lineSettings;
    fields_["edDCBLength"]->setText(QString::number(d.DCBlength));
    // The speed is looked up by its text, not by index. One that is not listed, such as 14400,
    // gives -1 and leaves the box blank. ByteSize works the same way.
    combos_["cbBaudRate"]->setCurrentIndex(
        combos_["cbBaudRate"]->findText(QString::number(d.BaudRate)));
    combos_["cbfBinary"]->setCurrentIndex(d.fBinary);
    for (const FlagField& flag : kFlags)
        combos_[flag.name]->setCurrentIndex(static_cast<int>(flag.get(d)));
    combos_["cbfDtrControl"]->setCurrentIndex(d.fDtrControl);
    combos_["cbfRtsControl"]->setCurrentIndex(d.fRtsControl);
    // Only bit 16 of this field is displayed: 0x10000 selects TRUE, 0x0FFFF selects FALSE.
    combos_["cbfDummy2"]->setCurrentIndex((d.fDummy2 >> 16) & 1);
    // The reserved words can hold more than the two items can express; anything above 1 is shown
    // as blank rather than as TRUE.
    combos_["cbwReserved"]->setCurrentIndex(d.wReserved <= 1 ? d.wReserved : -1);
    combos_["cbwReserved1"]->setCurrentIndex(d.wReserved1 <= 1 ? d.wReserved1 : -1);
    fields_["edXonLim"]->setText(QString::number(d.XonLim));
    fields_["edXoffLim"]->setText(QString::number(d.XoffLim));
    combos_["cbByteSize"]->setCurrentIndex(
        combos_["cbByteSize"]->findText(QString::number(d.ByteSize)));
    // Parity and StopBits are numbered as their items are, from 0; a value past the last item is
    // shown as blank.
    combos_["cbParity"]->setCurrentIndex(d.Parity <= 4 ? d.Parity : -1);
    combos_["cbStopBits"]->setCurrentIndex(d.StopBits <= 2 ? d.StopBits : -1);
    fields_["edXonChar"]->setText(charCode(d.XonChar));
    fields_["edXoffChar"]->setText(charCode(d.XoffChar));
    fields_["edEofChar"]->setText(charCode(d.EofChar));
    fields_["edErrorChar"]->setText(charCode(d.ErrorChar));
    fields_["edEvtChar"]->setText(charCode(d.EvtChar));
    for (const TimeoutField& field : kTimeouts)
        fields_[field.name]->setText(QString::number(records.timeouts.*field.member));
}

// Collects all the time-outs in a local copy first. One bad field ends the method before
// ApplyTimeouts, so a partly read set never reaches the port.
void PortParamsPage::btComToApplyClick() {
    COMMTIMEOUTS timeouts = context().connection().LineSettings().timeouts;
    for (const TimeoutField& field : kTimeouts) {
        // The limits are those of a DWORD, and a double holds every whole number in that range
        // exactly.
        const common::TypedValue typed = common::ReadTypedNumber(
            field.label, fields_[field.name]->text().toStdString(), 0, 4294967295.0);
        if (!typed.value) {
            QMessageBox::critical(window_.Window(), "Input ERROR!",
                                  QString::fromStdString(typed.error));
            return;
        }
        // A typed fraction is cut off, not rounded: 12.9 becomes 12.
        timeouts.*field.member = static_cast<DWORD>(std::trunc(*typed.value));
    }
    std::string error;
    if (!context().connection().ApplyTimeouts(timeouts, error))
        QMessageBox::information(window_.Window(), "Error SetCommTimeouts",
                                 QString::fromStdString(error));
}

namespace {

const MainActionRegistration comListAction{{
    {"actComList", "COM List", "Show available Serial ports", ActionGroup::Options, 10, false, {}},
    [](AppContext& context, MainWindowServices& window) -> MainPage* {
        auto* page = new PortParamsPage(context, window);
        return page;
    },
    [](AppContext&, MainWindowServices& window) { window.ClearAdvancedSelection(); },
}};

} // namespace
} // namespace kt::ui
