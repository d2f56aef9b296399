#pragma once
// The machine's serial ports as the system lists them, before anyone opened one.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kt::serial {

struct EnumeratedPort {
    std::string devicePath;
    std::string friendlyName;
    std::string description;
    std::string container;
};

// Where the list of ports comes from: the system (udev) or, in tests, recorded data.
class PortEnumerator {
public:
    virtual ~PortEnumerator() = default;
    // Throws DiscoveryError when the system cannot be asked.
    virtual std::vector<EnumeratedPort> Enumerate() const = 0;
};

class DiscoveryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The serial ports of this machine through libudev and sysfs.
std::unique_ptr<PortEnumerator> SystemPortEnumerator();

} // namespace kt::serial
