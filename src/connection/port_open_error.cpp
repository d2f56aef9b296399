/*
 * Turns the system error of a failed open into a full sentence or a short label. The platform
 * picks one of two pairs of reason and shortReason at compile time, and the public functions call
 * whichever pair was built, so both pairs must keep the same signatures.
 */
#include "connection/port_open_error.h"

#include <cerrno>
#include <cstring>

namespace kt::connection {
namespace {

#ifdef _WIN32
constexpr std::uint32_t kWinFileNotFound = 2;
constexpr std::uint32_t kWinAccessDenied = 5; // what Windows says of a port held elsewhere

std::string reason(std::uint32_t error) {
    if (error == kWinAccessDenied) return "the port is in use by another program";
    if (error == kWinFileNotFound) return "there is no such port";
    // Other codes are shown as the bare number: 87 reads "system error 87".
    return "system error " + std::to_string(error);
}

std::string shortReason(std::uint32_t error) {
    if (error == kWinAccessDenied) return "busy";
    if (error == kWinFileNotFound) return "no such port";
    return "system error " + std::to_string(error);
}
#else
std::string reason(std::uint32_t error) {
    switch (error) {
    case EACCES:
    case EPERM:
        // The usual cause on a fresh installation: serial devices belong to that group.
        return "permission denied: the user must be in the dialout group "
               "(sudo usermod -aG dialout $USER, then log out and in again)";
    case EBUSY:
        return "the port is in use by another program";
    case ENOTTY:
        return "it is not a serial port";
    default:
        // ENOENT has no case here and gets the system's own text, while shortReason has its own
        // wording for it.
        return std::strerror(static_cast<int>(error));
    }
}

std::string shortReason(std::uint32_t error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "permission denied (dialout)";
    case EBUSY:
        return "busy";
    case ENOENT:
        return "no such port";
    case ENOTTY:
        return "not a serial port";
    default:
        return std::strerror(static_cast<int>(error));
    }
}
#endif

} // namespace

// The code must be taken right after the failed open, before another system call can replace it.
std::string PortOpenErrorText(const std::string& port, std::uint32_t error) {
    return "cannot open " + port + ": " + reason(error);
}

std::string PortOpenErrorShort(std::uint32_t error) {
    return shortReason(error);
}

} // namespace kt::connection
