#pragma once
// The pane "Available COM ports on system:": the port grid with its ticks, the baud-rate
// selector and the Rescan, Open and Close buttons, bound to the connection model.

#include "app/connection_model.h"

#include <QFutureWatcher>
#include <QGroupBox>

class QComboBox;
class QPushButton;
class QTableView;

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

    AppContext& context_;
    MainWindowServices& window_;
    PortTableModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QComboBox* cbSerialBaud_ = nullptr;
    QPushButton* btRescan_ = nullptr;
    QPushButton* btOpenCOM_ = nullptr;
    QPushButton* btCloseCOM_ = nullptr;
    QFutureWatcher<app::ConnectionModel::ScanResult> scan_;
};

} // namespace kt::ui
