#pragma once
// The firmware programming wizard: a separate library that is not part of this program. It
// is loaded from the program's own folder only (never the current folder or a library
// search path), its entry point "_ShowWizard" is called once and the library is unloaded.

#include <string>
#include <vector>

namespace kt::app {

#ifdef _WIN32
constexpr const char* kWizardLibraryName = "KT7200FirmwareUpdate.dll";
#else
constexpr const char* kWizardLibraryName = "libKT7200FirmwareUpdate.so";
#endif
constexpr const char* kWizardEntryPoint = "_ShowWizard";
constexpr const char* kFirmwareDownloadFolder = "/downloads/kt7xxx/";

// The entry point: window handle, download address, port name, 0, 1, help file path; the
// strings are the platform's wide characters. It returns when the wizard has closed.
extern "C" {
using ShowWizardFunction = int (*)(void* window, const wchar_t* downloadAddress,
                                   const wchar_t* portName, int first, int second,
                                   const wchar_t* helpPath);
}

struct WizardCall {
    void* window = nullptr;
    std::string downloadAddress; // UpdateHost + "/downloads/kt7xxx/"
    std::string portName;        // the current port row's name
    std::string helpPath;
};

// Where the library may lie, in the order tried: "dll/" beside the program (build tree),
// then "../lib/kt7200-ostra/dll/" (installed, program in bin/). `programFolder` is the
// running program's own folder, an absolute path.
std::vector<std::string> WizardLibraryCandidates(const std::string& programFolder);

// Loads the library, calls the wizard and unloads it. Empty when the wizard ran; otherwise
// the message for the user: "Модуль не найден. " + path + line break + the system's reason,
// then in English every folder searched; or the system's reason alone when the entry point
// is missing.
std::string RunFirmwareWizard(const std::string& programFolder, const WizardCall& call);

// UTF-8 text as the platform's wide characters (UTF-32 here, UTF-16 on Windows).
std::wstring WideText(const std::string& utf8);

} // namespace kt::app
