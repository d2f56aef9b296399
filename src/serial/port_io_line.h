#pragma once
// A line that no driver serves, such as an in-memory one for tests, under the POSIX back end
// of port_io.h. A port opened on a path such a line is attached to runs every port_io call
// on it, with the same line records and time-out rules as a driver's port. The line
// delivers nothing while a reader waits: what is queued when a read looks is all that read
// can get, so a read that finds nothing ends as a time-out at once. Its calls come on the
// threads that use the port.

#include "serial/win32_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kt::serial {

class LineDriver {
public:
    virtual ~LineDriver() = default;
    // False while the line is held already, as a port another program holds.
    virtual bool claim() = 0;
    virtual void release() = 0;
    // The line settings now in force, as the far end would find them on the wire.
    virtual void configure(const DCB& lineSettings) = 0;
    // Up to `size` received bytes, without waiting; 0 when none are queued.
    virtual std::size_t take(std::uint8_t* out, std::size_t size) = 0;
    // Sends the bytes whole; false once the line has hung up.
    virtual bool transmit(const std::uint8_t* data, std::size_t size) = 0;
    virtual std::size_t queued() = 0;
    virtual void clearInput() = 0;
    virtual bool hungUp() = 0;
};

// Opening `path` opens `driver` from now on; a null driver takes the path back.
void attachLine(const std::string& path, LineDriver* driver);

} // namespace kt::serial
