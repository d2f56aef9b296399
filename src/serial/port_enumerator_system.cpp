// The system's serial ports: libudev and sysfs on Linux; COM1 to COM16 elsewhere.

#include "serial/port_enumerator.h"

#ifdef __linux__
#include <algorithm>
#include <cstring>
#include <libudev.h>
#include <map>
#endif

namespace kt::serial {
namespace {

#ifdef __linux__

// Each overload drops one reference, so UdevPtr may hold only objects the caller owns, such as
// those from the udev_..._new functions. Parents belong to their child device and must stay raw
// pointers.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <typename T> using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// libudev returns null for an absent attribute, and building a std::string from null is undefined.
std::string text(const char* value) {
    return value ? value : "";
}

// Works in two passes: the loop collects the ports, then the channels are named, because how many
// ports share a converter is known only once the scan is complete.
class UdevPortEnumerator : public PortEnumerator {
public:
    std::vector<serial::EnumeratedPort> Enumerate() const override {
        UdevPtr<udev> context(udev_new());
        if (!context) throw serial::DiscoveryError("Could not open the device manager (udev).");
        UdevPtr<udev_enumerate> scan(udev_enumerate_new(context.get()));
        if (!scan || udev_enumerate_add_match_subsystem(scan.get(), "tty") < 0 ||
            udev_enumerate_scan_devices(scan.get()) < 0)
            throw serial::DiscoveryError("Could not enumerate the serial ports (udev).");

        std::vector<serial::EnumeratedPort> ports;
        std::vector<int> interfaceNumbers;
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(scan.get())) {
            UdevPtr<udev_device> device(
                udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
            // A device can disappear between the scan and this lookup; it is skipped so that the
            // other ports are still listed.
            if (!device) continue;
            const char* node = udev_device_get_devnode(device.get());
            // Consoles and virtual terminals have no hardware behind them.
            udev_device* parent = udev_device_get_parent(device.get());
            if (!node || !parent) continue;
            // 8250 placeholders for UARTs that are not fitted report type 0.
            const char* type = udev_device_get_sysattr_value(device.get(), "type");
            // A driver without this attribute yields null, and its port is kept.
            if (type && std::strcmp(type, "0") == 0) continue;

            // Null for a port that is not on USB. Both parents live only as long as device, so
            // whatever is needed from them is copied into strings within this pass.
            udev_device* usbDevice =
                udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_device");
            udev_device* usbInterface =
                udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_interface");
            const std::string name = text(udev_device_get_sysname(device.get()));
            std::string product =
                usbDevice ? text(udev_device_get_sysattr_value(usbDevice, "product")) : "";
            if (product.empty()) product = usbDevice ? "USB serial port" : "Serial port";

            serial::EnumeratedPort port;
            port.devicePath = node;
            port.friendlyName = product + " (" + name + ")";
            port.description = product;
            // Ports of one USB device get the same path here, which makes it the grouping key for
            // nameConverterChannels.
            port.container = text(udev_device_get_syspath(usbDevice ? usbDevice : parent));
            ports.push_back(std::move(port));
            const std::string number =
                usbInterface ? text(udev_device_get_sysattr_value(usbInterface, "bInterfaceNumber"))
                             : "";
            // The attribute is hexadecimal text, so "0a" becomes 10; -1 marks a port without an
            // interface number. One entry is pushed per port, keeping both vectors aligned by
            // index.
            interfaceNumbers.push_back(number.empty() ? -1 : std::stoi(number, nullptr, 16));
        }
        nameConverterChannels(ports, interfaceNumbers);
        return ports;
    }

private:
    // The channels of one multi-port USB converter are told apart as A, B, … in the order
    // of their interface numbers, the way the converter's makers name them.
    static void nameConverterChannels(std::vector<serial::EnumeratedPort>& ports,
                                      const std::vector<int>& interfaceNumbers) {
        std::map<std::string, std::vector<std::size_t>> byContainer;
        for (std::size_t i = 0; i < ports.size(); ++i)
            if (interfaceNumbers[i] >= 0) byContainer[ports[i].container].push_back(i);
        for (auto& [container, members] : byContainer) {
            // A lone port keeps its product name as description.
            if (members.size() < 2) continue;
            // Only the indexes are sorted; the ports stay in scan order. If ports 3 and 4 have
            // interfaces 1 and 0, members becomes 4, 3, so port 4 is named A and port 3 B.
            std::sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
                return interfaceNumbers[a] < interfaceNumbers[b];
            });
            // The limit of 26 ends the letters at Z; later channels keep the product name.
            for (std::size_t k = 0; k < members.size() && k < 26; ++k)
                ports[members[k]].description =
                    std::string("USB Serial Converter ") + char('A' + k);
        }
    }
};

#else

// Lists fixed names without probing, so a listed port may not exist until opening it shows
// otherwise.
class NumberedPortEnumerator : public PortEnumerator {
public:
    std::vector<EnumeratedPort> Enumerate() const override {
        std::vector<EnumeratedPort> ports;
        for (int number = 1; number <= 16; ++number) {
            const std::string name = "COM" + std::to_string(number);
            ports.push_back({"\\\\.\\" + name, name, "", ""});
        }
        return ports;
    }
};

#endif

} // namespace

// The caller owns the enumerator. Creating it asks the system nothing; each Enumerate call builds
// a new list.
std::unique_ptr<serial::PortEnumerator> SystemPortEnumerator() {
#ifdef __linux__
    return std::make_unique<UdevPortEnumerator>();
#else
    return std::make_unique<NumberedPortEnumerator>();
#endif
}

} // namespace kt::serial
