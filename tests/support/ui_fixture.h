#pragma once
// A desktop program on a virtual controller: its own data folder, no system ports, the
// virtual controller's two ports in the list.

#include "app/ui/app_context.h"
#include "app/ui/main_window.h"
#include "message_box_log.h"
#include "sim/sim_server.h"
#include "test_files.h"
#include "wait_until.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace kt::testing {

class NoSystemPorts : public serial::PortEnumerator {
public:
    std::vector<serial::EnumeratedPort> Enumerate() const override { return {}; }
};

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dataFolder =
            ::kt::testing::TempPath(std::string("ui-") +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name())
                .string() +
            "/";
        std::filesystem::remove_all(dataFolder);
        std::filesystem::create_directories(dataFolder);
        createWindow();
    }
    void TearDown() override {
        closeWindow();
        std::filesystem::remove_all(dataFolder);
    }

    void createWindow(sim::SimOptions options = {.firmware = 340}) {
        context = std::make_unique<ui::AppContext>(dataFolder, std::string(KT_DATA_DIR) + "/",
                                                   std::make_unique<NoSystemPorts>());
        context->catalogue().Load(std::string(KT_DATA_DIR) + "/CmdFormat.ini");
        plugInController(options);
        window = std::make_unique<ui::MainWindow>(*context);
        ASSERT_TRUE(pump([&] { return portModel()->rowCount() == 2; })) << "the scan ends";
    }
    void closeWindow() {
        // A test that leaves a channel regulating is not asked to stop it on the way out.
        MessageBoxLog leaveRunning(QMessageBox::No);
        if (window) window->close();
        window.reset();
        context.reset();
        simulator = nullptr;
    }

    // Runs a new virtual controller in the program. The one before goes away with its ports
    // hung up, as when a converter is unplugged and another plugged in.
    void plugInController(sim::SimOptions options = {.firmware = 340}) {
        auto server = std::make_unique<sim::SimServer>(options);
        simulator = server.get();
        context->startSimulator(std::move(server));
    }

    template <typename T> T* find(const char* name) {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QAbstractItemModel* portModel() { return window->findChild<QTableView*>("DBGridEh2")->model(); }

    // Runs the event loop until `condition` holds.
    template <typename Condition> bool pump(Condition condition) {
        return WaitUntil([&] {
            QApplication::processEvents();
            return condition();
        });
    }

    // Ticks the virtual controller's ports as a user would and presses "Open".
    void openVirtualController() {
        QAbstractItemModel* model = portModel();
        model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        model->setData(model->index(1, 1), Qt::Checked, Qt::CheckStateRole);
        find<QWidget>("btOpenCOM");
        QMetaObject::invokeMethod(find<QObject>("btOpenCOM"), "click");
    }

    std::string dataFolder;
    std::unique_ptr<ui::AppContext> context;
    std::unique_ptr<ui::MainWindow> window;
    sim::SimServer* simulator = nullptr; // owned by `context`
};

} // namespace kt::testing
