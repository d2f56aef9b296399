#pragma once
// The desktop program on a virtual controller whose Z measurements and auto-PID keep it
// silent for a chosen time, connected, with message boxes answered and logged.

#include "message_box_log.h"
#include "ui_fixture.h"

#include <QAction>

namespace kt::testing {

class RegulationUi : public UiFixture {
protected:
    // Message boxes are answered with `answer`, rejected when they have no such button,
    // each after it was up for `readFor`.
    explicit RegulationUi(QMessageBox::StandardButton answer = QMessageBox::Ok,
                          std::chrono::milliseconds readFor = {})
        : boxes(answer, readFor) {}

    // Restarts the program on a controller that stays silent `seconds` per measurement.
    void connectSilentFor(double seconds) {
        closeWindow();
        createWindow({.firmware = 340, .zmeterSeconds = seconds});
        openVirtualController();
        ASSERT_TRUE(pump([&] { return context->connected(); }));
    }
    void showPage(const char* action) { find<QAction>(action)->trigger(); }
    void click(const char* name) { QMetaObject::invokeMethod(find<QObject>(name), "click"); }

    MessageBoxLog boxes;
};

} // namespace kt::testing
