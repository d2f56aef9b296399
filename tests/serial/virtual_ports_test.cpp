// Virtual controllers of other processes in the port list: announced while they run, gone
// with the next scan once they end.

#include "serial/virtual_ports.h"
#include "sim/sim_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace kt {
namespace {

// Checks that a port list wrapped by WithRunningVirtualControllers gains the two ports of a
// registered controller and loses them again. OneSystemPort supplies a fixed list of one port, so
// whatever else a scan returns comes from registrations. The fixture points XDG_RUNTIME_DIR at an
// empty folder before the test and puts the variable back afterwards. The same wrapped enumerator
// is scanned before the registration, during its lifetime and after its scope has closed.
class OneSystemPort : public serial::PortEnumerator {
public:
    std::vector<serial::EnumeratedPort> Enumerate() const override {
        return {{"/dev/ttyS0", "Communications Port (ttyS0)", "", ""}};
    }
};

// The registry folder lives under XDG_RUNTIME_DIR: a folder of this test's own keeps the
// controllers of other tests running meanwhile out of the list.
class VirtualPortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime_ = ::testing::TempDir() + "kt7200-runtime-" + std::to_string(getpid());
        std::filesystem::remove_all(runtime_);
        std::filesystem::create_directories(runtime_);
        chmod(runtime_.c_str(), 0700);
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        // The value is copied because setenv may overwrite or move the string that getenv points
        // to. An unset variable and an empty one both end up empty here, and TearDown unsets it in
        // either case.
        previous_ = previous ? previous : "";
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        if (previous_.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", previous_.c_str(), 1);
        std::filesystem::remove_all(runtime_);
    }

    std::string runtime_;
    std::string previous_;
};

std::vector<std::string> pathsOf(const std::vector<serial::EnumeratedPort>& ports) {
    std::vector<std::string> paths;
    for (const auto& port : ports)
        paths.push_back(port.devicePath);
    return paths;
}

TEST_F(VirtualPortsTest, ARunningControllerJoinsEveryScanUntilItEnds) {
    const auto ports = serial::WithRunningVirtualControllers(std::make_unique<OneSystemPort>());
    EXPECT_EQ(pathsOf(ports->Enumerate()), (std::vector<std::string>{"/dev/ttyS0"}));

    sim::SimServer controller({});
    {
        // The registration ends with this block while the controller itself lives on, so the last
        // scan shows the effect of the registration's end alone.
        serial::VirtualControllerRegistration registration(controller.commandPortPath(),
                                                           controller.freeRunPortPath());
        ASSERT_TRUE(registration.registered());
        const std::vector<serial::EnumeratedPort> listed = ports->Enumerate();
        EXPECT_EQ(pathsOf(listed),
                  (std::vector<std::string>{"/dev/ttyS0", controller.commandPortPath(),
                                            controller.freeRunPortPath()}));
        // This stops the test before listed[1] and listed[2] are indexed; the EXPECT_EQ above
        // would let it run on with a shorter list.
        ASSERT_EQ(listed.size(), 3u);
        EXPECT_EQ(listed[1].description, "USB Serial Converter A");
        EXPECT_EQ(listed[1].container, listed[2].container) << "one two-channel converter";
    }
    EXPECT_EQ(pathsOf(ports->Enumerate()), (std::vector<std::string>{"/dev/ttyS0"}));
}

} // namespace
} // namespace kt
