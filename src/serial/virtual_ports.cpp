/*
 * Lets programs of the same user find each other's virtual controllers through small files in a
 * private folder. A registration writes its two port paths to a file named after its process id
 * and deletes it on destruction. Listing reads that folder, removes files whose process is gone
 * and describes the remaining pairs as ports. The enumerator wrapper appends them to the system's
 * own list. On Windows registration does nothing and no virtual ports are listed.
 */
#include "serial/virtual_ports.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kt::serial {
namespace {

namespace fs = std::filesystem;

std::string baseName(const std::string& path) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    // /dev/pts/3 → pts3: a port name must not hold a path separator.
    if (path.find("/pts/") != std::string::npos) name = "pts" + name;
    return name;
}

#ifndef _WIN32
// A folder only this user can write to. Anything else found under the name (another
// user's folder, a link) is not used, so nobody can plant ports for us to open.
bool privateFolder(fs::path& out) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The shared temporary folder needs the user id in the name, so that two users do not collide.
    fs::path folder =
        runtime && *runtime
            ? fs::path(runtime) / "kt7200-virtual-ports"
            : fs::temp_directory_path() / ("kt7200-virtual-ports-" + std::to_string(getuid()));
    // An existing entry is normal after the first run, but mkdir then says nothing about its owner
    // or mode, hence the checks below.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // lstat looks at a link itself rather than its target, so a link fails the directory test.
    // Mode 0755 passes; 0775 fails on the group write bit.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 0022) != 0)
        return false;
    out = folder;
    return true;
}

// Signal 0 only tests for existence, and EPERM means the process exists under another user. Zero
// and negative ids must be kept out because kill takes them as process groups.
bool processAlive(long pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}
#endif

} // namespace

std::vector<serial::EnumeratedPort> VirtualControllerPorts(const std::string& commandPath,
                                                           const std::string& freeRunPath,
                                                           const std::string& container) {
    return {
        {commandPath, "KT7200 virtual controller (" + baseName(commandPath) + ")",
         "USB Serial Converter A", container},
        {freeRunPath, "KT7200 virtual controller (" + baseName(freeRunPath) + ")",
         "USB Serial Converter B", container},
    };
}

#ifndef _WIN32

// Failure is silent: file_ stays empty and the destructor then removes nothing. The name depends
// on the process id alone, so a second registration in one process replaces the first one's file.
VirtualControllerRegistration::VirtualControllerRegistration(const std::string& commandPath,
                                                             const std::string& freeRunPath) {
    fs::path folder;
    if (!privateFolder(folder)) return;
    const fs::path file = folder / (std::to_string(getpid()) + ".ports");
    // Renaming within one folder is atomic, so a reader never meets a half-written .ports file.
    // The temporary's extension is .tmp, which the listing skips.
    const fs::path temporary = folder / (std::to_string(getpid()) + ".ports.tmp");
    {
        // The block closes the stream, writing out its buffer, before the rename.
        std::ofstream out(temporary, std::ios::trunc);
        out << commandPath << "\n" << freeRunPath << "\n";
        if (!out) return;
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    if (!error) file_ = file.string();
}

VirtualControllerRegistration::~VirtualControllerRegistration() {
    if (!file_.empty()) std::remove(file_.c_str());
}

std::vector<serial::EnumeratedPort> RunningVirtualControllerPorts() {
    std::vector<serial::EnumeratedPort> ports;
    fs::path folder;
    if (!privateFolder(folder)) return ports;
    std::error_code error;
    std::vector<fs::path> files;
    // With the error argument, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".ports") files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the list steady between calls. It compares
    // text, so 1000.ports comes before 999.ports.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string stem = file.stem().string();
        char* end = nullptr;
        const long pid = std::strtol(stem.c_str(), &end, 10);
        // The whole stem must be a number: 4312.ports gives 4312, while 12ab.ports stops at the a
        // and is removed.
        if (*end != '\0' || !processAlive(pid)) {
            fs::remove(file, error); // left behind by a controller that was killed
            continue;
        }
        std::ifstream in(file);
        std::string commandPath, freeRunPath;
        if (!std::getline(in, commandPath) || !std::getline(in, freeRunPath)) continue;
        // A stale file whose process id now belongs to another program passes the check above, but
        // is skipped here once its ports are gone.
        if (!fs::exists(commandPath, error) || !fs::exists(freeRunPath, error)) continue;
        auto pair = VirtualControllerPorts(commandPath, freeRunPath, "virtual/" + stem);
        ports.insert(ports.end(), pair.begin(), pair.end());
    }
    return ports;
}

#else

VirtualControllerRegistration::VirtualControllerRegistration(const std::string&,
                                                             const std::string&) {}
VirtualControllerRegistration::~VirtualControllerRegistration() = default;
std::vector<EnumeratedPort> RunningVirtualControllerPorts() {
    return {};
}

#endif

namespace {

// Looks up the running controllers on every call, so one started later appears at the next
// Enumerate.
class SystemAndVirtualPorts : public PortEnumerator {
public:
    explicit SystemAndVirtualPorts(std::unique_ptr<serial::PortEnumerator> system)
        : system_(std::move(system)) {}
    std::vector<serial::EnumeratedPort> Enumerate() const override {
        std::vector<serial::EnumeratedPort> ports = system_->Enumerate();
        std::vector<serial::EnumeratedPort> running = RunningVirtualControllerPorts();
        ports.insert(ports.end(), running.begin(), running.end());
        return ports;
    }

private:
    std::unique_ptr<serial::PortEnumerator> system_;
};

} // namespace

// Takes ownership of system, which must not be null because Enumerate calls it unchecked.
std::unique_ptr<serial::PortEnumerator>
WithRunningVirtualControllers(std::unique_ptr<serial::PortEnumerator> system) {
    return std::make_unique<SystemAndVirtualPorts>(std::move(system));
}

} // namespace kt::serial
