#pragma once
// The pane "Available COM ports on system:": the port grid with its ticks, the baud-rate
// selector and the Rescan, Open and Close buttons, bound to the connection model.

#include "connection/connection_model.h"

#include <QFutureWatcher>
#include <QGroupBox>

#include <string>

class QComboBox;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;

namespace kt::ui {

class AppContext;
class MainWindowServices;
class PortTableModel;

class PortPane : public QGroupBox {
    Q_OBJECT
public:
    PortPane(AppContext& context, MainWindowServices& window, QWidget* parent = nullptr);
    ~PortPane() override;

    int BaudIndex() const;
    void SetBaudIndex(int index);
    std::uint32_t SelectedBaud() const; // 19200 when the text is not a number

    void Rescan();   // btRescanClick; the scan runs on a worker thread
    void Open();     // btOpenCOMClick
    void CloseAll(); // btCloseCOMClick: pages holding unwritten work are asked first
    // Closes without asking the pages: for a caller that asked them already (the program
    // closing), so that no question is put twice.
    void CloseAllAsked();
    bool Scanning() const;

    // What follows a new command connection (status, unit, the grid and buttons); also
    // after the connection tools connected or re-addressed the controller.
    void ShowOpenOutcome(const connection::OpenOutcome& outcome);
    // The grid and buttons after the rows changed (memSerialAfterScroll).
    void RefreshRows();

    // RzBitBtn15Click: closes the ports, runs the firmware wizard library, rescans.
    void StartFirmwareWizard();
    // The folder the wizard library is looked up from: the program's own by default.
    void SetProgramFolder(std::string folder) { programFolder_ = std::move(folder); }

private:
    void currentRowChanged();
    void applyView(const connection::RowView& view);
    void scanFinished();
    // Closes everything; the errors are settings that could not be written.
    std::vector<std::string> closeConnection();
    // Closes the connection and tells the user when an open port hung up. False while that
    // has to wait for an open dialog.
    bool closeLostConnection();
    void showErrors(const std::vector<std::string>& errors);

    AppContext& context_;
    MainWindowServices& window_;
    PortTableModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QComboBox* cbSerialBaud_ = nullptr;
    QPushButton* btRescan_ = nullptr;
    QPushButton* btOpenCOM_ = nullptr;
    QPushButton* btCloseCOM_ = nullptr;
    QPushButton* mnBt1_ = nullptr;
    QPushButton* btWizard_ = nullptr; // RzBitBtn15
    QMenu* popup1_ = nullptr;
    std::string programFolder_;
    QTimer* lossCheck_ = nullptr;
    // The open modal dialog was told of the loss; it is told once.
    bool lossAnnounced_ = false;
    // A hang-up was seen at the last check; the next one closes the connection.
    bool lossSettled_ = false;
    QFutureWatcher<connection::ConnectionModel::ScanResult> scan_;
};

} // namespace kt::ui
