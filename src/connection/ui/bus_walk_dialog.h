#pragma once
// "Scan RS-485 network": walks the addresses of the line on one open port on a worker
// thread, shows the address being tried, lists the controllers that answered and lets the
// user pick one to connect to. The window stays responsive and Cancel stops the walk
// between two addresses.

#include "connection/bus_walk.h"

#include <QDialog>

#include <optional>
#include <stop_token>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace kt::protocol {
class CKt7200Device;
}

namespace kt::ui {

class BusWalkDialog : public QDialog {
    Q_OBJECT
public:
    // Starts the walk of `port` at once; the port stays the caller's and must stay open
    // while the dialog lives. The walk is `device`'s long operation meanwhile, so nothing
    // else talks on the line between two probes.
    BusWalkDialog(HANDLE port, protocol::CKt7200Device& device,
                  const connection::BusWalkOptions& options, QWidget* parent = nullptr);
    ~BusWalkDialog() override;

    bool Walking() const { return walking_; }
    const connection::BusWalkResult& Result() const { return result_; }
    // The controller picked to connect to, once the dialog was accepted.
    std::optional<connection::ControllerAnswer> Picked() const;
    // The connection's line hung up: the walk stops and the dialog closes without a word of
    // its own, since the program tells of the lost line.
    void EndForLostLine();
    // The port walked is the connection's own: when it hangs up the program tells of it, so
    // the dialog closes instead of showing a result.
    void SetPortIsTheConnections(bool connections) { connectionsPort_ = connections; }

private:
    void tried(int address);
    void finished(const connection::BusWalkResult& result);
    void cancel();
    void reject() override;

    connection::BusWalkOptions options_;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTableWidget* found_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* close_ = nullptr;
    connection::BusWalkResult result_;
    bool walking_ = true;
    bool lineLost_ = false;
    bool connectionsPort_ = false;
    std::stop_source stop_;
    std::thread worker_;
};

} // namespace kt::ui
