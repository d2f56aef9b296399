// Who closes the controller object's ports: each is closed exactly once, by whoever ends
// its use, and handed back with the line state it had before we opened it.

#include "protocol/kt7200_adv.h"
#include "pty_peer.h"
#include "serial/port_io.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kt::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool SameLineState(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && cfgetospeed(&a) == cfgetospeed(&b);
}

struct Closer {
    const char* who;
    int slot;
    // Ends the port's use; may end the controller object itself.
    std::function<void(std::unique_ptr<TKT7200Adv>&)> close;
};

const Closer kClosers[] = {
    {"CloseAllPorts on the command port", 0,
     [](auto& device) { EXPECT_TRUE(device->CloseAllPorts()); }},
    {"CloseAllPorts on the free-running port, its reader running", 1,
     [](auto& device) {
         ASSERT_TRUE(device->StartFreeRunReader());
         EXPECT_TRUE(device->CloseAllPorts());
     }},
    {"CloseFreeRunPort, its reader running", 1,
     [](auto& device) {
         ASSERT_TRUE(device->StartFreeRunReader());
         device->CloseFreeRunPort();
     }},
    {"a new record taking the command slot", 0,
     [](auto& device) {
         PortSlot empty;
         device->SetPortSlots(&empty, nullptr);
     }},
    {"a new record taking the free-running slot", 1,
     [](auto& device) {
         PortSlot empty;
         device->SetPortSlots(nullptr, &empty);
     }},
    {"the controller object's end", 0, [](auto& device) { device.reset(); }},
    {"the controller object's end, the reader running", 1,
     [](auto& device) {
         ASSERT_TRUE(device->StartFreeRunReader());
         device.reset();
     }},
};

TEST(PortOwnershipTest, WhoeverClosesAPortClosesItOnceAndGivesItBackAsFound) {
    for (const Closer& closer : kClosers) {
        SCOPED_TRACE(closer.who);
        testing::PtyPeer peer;
        termios before{};
        ASSERT_TRUE(peer.lineSettings(before));

        auto device = std::make_unique<TKT7200Adv>();
        PortSlot slot = OpenPortSlot(peer.portPath(), 115200, false);
        ASSERT_NE(slot.handle, nullptr);
        EXPECT_TRUE(slot.open);
        EXPECT_EQ(AccessCOM(peer.portPath().c_str()), 0) << "held while open";
        if (closer.slot == 0)
            device->SetPortSlots(&slot, nullptr);
        else
            device->SetPortSlots(nullptr, &slot);
        EXPECT_EQ(slot.handle, nullptr) << "the record handed its port over";

        closer.close(device);
        if (device) {
            EXPECT_EQ(device->GetPortSlot(closer.slot).handle, nullptr);
        }
        EXPECT_EQ(AccessCOM(peer.portPath().c_str()), 1) << "free for the next program";
        termios after{};
        ASSERT_TRUE(peer.lineSettings(after));
        EXPECT_TRUE(SameLineState(before, after)) << "given back as it was found";

        // A port opened now may take over what the closed one used; every later chance to
        // close again must leave it alone.
        testing::PtyPeer next;
        serial::OwnedPort reused =
            serial::openOwnedPort(next.portPath().c_str(), 115200, nullptr, nullptr);
        ASSERT_NE(reused, nullptr);
        if (device) {
            device->CloseAllPorts();
            device.reset();
        }
        DWORD written = 0;
        EXPECT_TRUE(serial::writePort(reused, "k", 1, written));
        EXPECT_EQ(next.receiveExactly(1), Bytes{'k'});
    }
}

} // namespace
} // namespace kt::protocol
