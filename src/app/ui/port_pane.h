#pragma once
// The pane "Available COM ports on system:": the port grid with its ticks, the baud-rate
// selector and the Rescan, Open and Close buttons, bound to the connection model.

#include "app/connection_model.h"

#include <QFutureWatcher>
#include <QGroupBox>

class QComboBox;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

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
    void CloseAll(); // btCloseCOMClick
    bool Scanning() const;

private:
    void currentRowChanged();
    void applyView(const app::RowView& view);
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
    QMenu* Popup1_ = nullptr; // the grid menu: right click on the grid, or mnBt1
    QToolButton* mnBt1_ = nullptr;
    QTimer* lossCheck_ = nullptr;
    QFutureWatcher<app::ConnectionModel::ScanResult> scan_;
};

} // namespace kt::ui
