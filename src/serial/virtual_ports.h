#pragma once
// Virtual controllers running on this machine announce their two ports here, so that port
// discovery in other programs lists them like a two-channel USB converter.

#include "serial/port_enumerator.h"

#include <memory>
#include <string>
#include <vector>

namespace kt::serial {

// The two ports of one virtual controller as discovery lists them: one container, the
// descriptions "USB Serial Converter A" (commands) and "USB Serial Converter B".
std::vector<serial::EnumeratedPort> VirtualControllerPorts(const std::string& commandPath,
                                                           const std::string& freeRunPath,
                                                           const std::string& container);

// Announces a virtual controller of this process for as long as the object lives.
class VirtualControllerRegistration {
public:
    VirtualControllerRegistration(const std::string& commandPath, const std::string& freeRunPath);
    ~VirtualControllerRegistration();
    VirtualControllerRegistration(const VirtualControllerRegistration&) = delete;
    VirtualControllerRegistration& operator=(const VirtualControllerRegistration&) = delete;

    bool registered() const { return !file_.empty(); }

private:
    std::string file_;
};

// The ports of every virtual controller that is still running.
std::vector<serial::EnumeratedPort> RunningVirtualControllerPorts();

// `system`'s ports followed by those of the virtual controllers running at the time of each
// scan, so a controller started or ended meanwhile shows or goes with the next scan.
std::unique_ptr<serial::PortEnumerator>
WithRunningVirtualControllers(std::unique_ptr<serial::PortEnumerator> system);

} // namespace kt::serial
