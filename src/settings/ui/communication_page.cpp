/*
 * Shows the device's address, interface, baud rate and wake mode, and writes them back on Apply.
 * The addresses live in two places, the connection's command row and the device object that talks
 * to the controller, and Apply keeps both in step. Filling starts from the connectionChanged
 * signal, with filling_ set meanwhile so that the page's own changes are not taken for the user's.
 * The box indexes serve as the codes sent to the device, so the order of their items matters.
 */
#include "settings/ui/communication_page.h"

#include "app/ui/app_context.h"
#include "app/ui/main_actions.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kt::ui {
namespace {

const char* const kHelpText =
    "<b>Connection</b><br><br>"
    "\t\tThe device can be adjusted to different rates of communication. Each of the interfaces "
    "available can be command. The WAKE data format may be either symbol or binary. "
    "During 1 sec after the Device switched on, the LEDs indicate the rate of exchange via the "
    "interfaces and the mode WAKE.<br><br>"
    "There are four LEDs on the Digital Control Board (LED 1…LED 4).<br><br>"
    "Just after switching ON the Device, during 1 sec LEDs show the exchange rate per interface "
    "and the mode WAKE.<br><br>"
    "Also after the switching on, the Device outputs an information line into the interface "
    "RS232 as well as into the interface RS485 (unless it is command).<br>";

// "0x10", "10" or "16"? The field shows hexadecimal with "0x"; plain digits are taken as
// hexadecimal too, as the field shows them.
bool parseAddress(QString text, int& out) {
    // The digits are read as hexadecimal with or without the prefix: "0x10" and "10" both give 16,
    // and "16" gives 22. Values outside 1 to 127 are refused, and `out` is then left untouched.
    text = text.trimmed();
    if (text.startsWith("0x", Qt::CaseInsensitive)) text = text.mid(2);
    bool ok = false;
    const int value = text.toInt(&ok, 16);
    if (!ok || value < 1 || value > 127) return false;
    out = value;
    return true;
}

} // namespace

CommunicationPage::CommunicationPage(AppContext& context, MainWindowServices& window)
    : MainPage(context), window_(window) {
    setObjectName("TabCommunication");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Current settings for connection", this);
    group->setObjectName("GroupCommunication");
    auto* form = new QFormLayout(group);
    edDevAddress_ = new QLineEdit(group);
    edDevAddress_->setObjectName("edDevAddress");
    cbAdvAddress_ = new QComboBox(group);
    cbAdvAddress_->setObjectName("cbAdvAddress");
    cbAdvAddress_->addItems({"0200", "0300", "0400"});
    cbAdvAddress_->setEnabled(false);
    cbInterface_ = new QComboBox(group);
    cbInterface_->setObjectName("cbInterface");
    cbInterface_->addItems({"RS-232", "RS-485"});
    cbInterfaceBaudRate_ = new QComboBox(group);
    cbInterfaceBaudRate_->setObjectName("cbInterfaceBaudRate");
    cbInterfaceBaudRate_->addItems({"9600", "19200", "38400", "57600", "115200"});
    cbWakeMode_ = new QComboBox(group);
    cbWakeMode_->setObjectName("cbWakeMode");
    cbWakeMode_->addItems({"BINARY", "SYMBOLIC"});
    cbWakeMode_->setEnabled(false);
    form->addRow("Address", edDevAddress_);
    form->addRow("Extended Address", cbAdvAddress_);
    form->addRow("Command Interface", cbInterface_);
    form->addRow("BaudRate", cbInterfaceBaudRate_);
    form->addRow("Wake mode", cbWakeMode_);
    auto* apply = new QPushButton("Apply", group);
    apply->setObjectName("btCommunicationApply");
    apply->setToolTip("Apply changes");
    form->addRow(apply);
    layout->addWidget(group);
    auto* help = new QLabel(kHelpText, this);
    help->setObjectName("HTMLStaticText1");
    help->setWordWrap(true);
    layout->addWidget(help);
    layout->addStretch(1);

    connect(apply, &QPushButton::clicked, this, &CommunicationPage::btCommunicationApplyClick);
    connect(cbWakeMode_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Without this guard, fill would write the device's wake mode into the row just by showing
        // it, as setCurrentIndex sends the same signal as a user's choice.
        if (filling_ || index < 0) return;
        if (connection::PortRow* row = this->context().connection().commandRow())
            row->WakeMode = static_cast<std::uint16_t>(index);
    });
    connect(&context, &AppContext::connectionChanged, this, &CommunicationPage::fill);
}

// A lost connection changes nothing, so the last settings stay visible. The addresses come from
// the command row, the rest from what the device object holds; no exchange with the controller is
// made here.
void CommunicationPage::fill(bool connected) {
    if (!connected) return;
    const connection::PortRow* row = context().connection().commandRow();
    if (!row) return;
    filling_ = true;
    const protocol::TKT7200Adv& device = context().device();
    // Upper-casing turns the prefix into "0X" as well, so it is put back afterwards: address 10
    // goes from "0x0a" through "0X0A" to "0x0A".
    edDevAddress_->setText(
        QString("0x%1").arg(row->DevAddress, 2, 16, QChar('0')).toUpper().replace("0X", "0x"));
    cbAdvAddress_->setCurrentText(
        QString("%1").arg(row->DevAdvAddress, 4, 16, QChar('0')).toUpper());
    cbInterface_->setCurrentIndex(device.commInterface ? 1 : 0);
    cbWakeMode_->setCurrentIndex(device.wakeMode ? 1 : 0);
    // The list has entries for codes 0 to 4; a higher code is shown as 19200, index 1.
    cbInterfaceBaudRate_->setCurrentIndex(device.baudCode <= 4 ? device.baudCode : 1);
    filling_ = false;
}

void CommunicationPage::btCommunicationApplyClick() {
    connection::PortRow* row = context().connection().commandRow();
    if (!row) return;
    protocol::TKT7200Adv& device = context().device();
    int address = 0;
    if (!parseAddress(edDevAddress_->text(), address)) {
        QMessageBox::critical(window_.Window(), "Input ERROR!",
                              "The address must be 0x01 to 0x7F.");
        return;
    }
    // The new address is sent while the device object still uses the old one, the one the
    // controller answers to. Row and object switch only once the write has succeeded; after a
    // refusal both keep the old address and stay reachable.
    if (address != row->DevAddress &&
        device.WriteDeviceAddress(static_cast<std::uint8_t>(address))) {
        row->DevAddress = static_cast<std::uint16_t>(address);
        device.SetAddress(static_cast<std::uint8_t>(row->DevAddress), row->DevAdvAddress);
    }
    const int adv = cbAdvAddress_->currentText().toInt(nullptr, 16);
    if (adv != row->DevAdvAddress) {
        row->DevAdvAddress = static_cast<std::uint16_t>(adv);
        device.SetAddress(static_cast<std::uint8_t>(row->DevAddress), row->DevAdvAddress);
    }
    // Comes after the address change, so it is already sent to the new address. All three settings
    // travel together, so changing one sends the other two as shown.
    device.WriteCommSettings(static_cast<std::uint8_t>(cbInterface_->currentIndex()),
                             static_cast<std::uint8_t>(cbInterfaceBaudRate_->currentIndex()),
                             static_cast<std::uint8_t>(cbWakeMode_->currentIndex()));
    // Both signals go out on each Apply that gets past the address check, even when nothing was
    // changed. The second carries the index in the rate list, not the rate: 115200 is sent as 4.
    emit context().addressChanged();
    emit context().baudRateChosen(cbInterfaceBaudRate_->currentIndex());
}

namespace {

// The last function is this page's extra callback, which clears the window's Advanced selection;
// the boot page registers none.
const MainActionRegistration communicationAction{{
    {"actCommunication",
     "1. Communication",
     "Communication settings of the device",
     ActionGroup::Advanced,
     10,
     true,
     {}},
    [](AppContext& context, MainWindowServices& window) -> MainPage* {
        return new CommunicationPage(context, window);
    },
    [](AppContext&, MainWindowServices& window) { window.ClearAdvancedSelection(); },
}};

} // namespace
} // namespace kt::ui
