/*
 * Loads the wizard library at run time, finds its entry point and calls it with wide strings. A
 * small set of platform functions hides the difference between the Windows loader and dlopen, so
 * RunFirmwareWizard is written once. It tries the candidate folders in order and reports a failure
 * as text, with an empty result meaning that the wizard was called.
 */
#include "app/firmware_wizard.h"

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kt::app {
namespace {

#ifdef _WIN32
using Library = HMODULE;

Library openLibrary(const std::string& path) {
    // The path is UTF-8, so it is widened for the W function; the ANSI one would misread names
    // outside the code page.
    return LoadLibraryW(std::filesystem::u8path(path).wstring().c_str());
}

void* entryPoint(Library library) {
    return reinterpret_cast<void*>(GetProcAddress(library, kWizardEntryPoint));
}

void closeLibrary(Library library) {
    FreeLibrary(library);
}

std::string lastLibraryError() {
    // The buffer starts zeroed, so if FormatMessageA fails the result is an empty string.
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), 0, text, sizeof text, nullptr);
    return text;
}
#else
using Library = void*;

// An absolute path: dlopen then takes that very file and never searches.
Library openLibrary(const std::string& path) {
    // RTLD_NOW resolves the symbols at load, so an unresolved function fails here, where it can be
    // reported, and not in the middle of the wizard.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* entryPoint(Library library) {
    return dlsym(library, kWizardEntryPoint);
}

void closeLibrary(Library library) {
    dlclose(library);
}

std::string lastLibraryError() {
    // dlerror returns null when nothing failed since its last call, and reading it clears the
    // message.
    const char* text = dlerror();
    return text ? text : "unknown error";
}
#endif

} // namespace

// Earlier entries win. For "/opt/x/bin" the folders are "/opt/x/bin/dll" and
// "/opt/x/lib/kt7200-ostra/dll". Normalising works on the text alone, so the files need not exist.
std::vector<std::string> WizardLibraryCandidates(const std::string& programFolder) {
    const std::filesystem::path folder = std::filesystem::path(programFolder);
    return {(folder / "dll" / kWizardLibraryName).lexically_normal().string(),
            (folder / ".." / "lib" / "kt7200-ostra" / "dll" / kWizardLibraryName)
                .lexically_normal()
                .string()};
}

std::wstring WideText(const std::string& utf8) {
#ifdef _WIN32
    return std::filesystem::u8path(utf8).wstring();
#else
    std::wstring out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many bytes follow; -1 marks 0x80 to 0xBF, which cannot begin a
        // character.
        const int extra = lead < 0x80    ? 0
                          : lead >= 0xF0 ? 3
                          : lead >= 0xE0 ? 2
                          : lead >= 0xC0 ? 1
                                         : -1;
        // A stray byte or a sequence cut off by the end of the text becomes one replacement
        // character, and decoding resumes at the next byte.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= utf8.size()) {
            out += L'\uFFFD';
            ++i;
            continue;
        }
        // The mask strips the length bits from the lead byte. For C3 A9, extra is 1, C3 & 1F gives
        // 3, and adding the six bits of A9 gives E9, "é".
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            code = (code << 6) | (utf8[i + k] & 0x3F);
        // wchar_t is taken to hold a full code point here, as it does on Linux; no surrogate pairs
        // are made.
        out += static_cast<wchar_t>(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
#endif
}

std::string RunFirmwareWizard(const std::string& programFolder, const WizardCall& call) {
    const std::vector<std::string> candidates = WizardLibraryCandidates(programFolder);
    // The first candidate stands in when no file is found, so the load still fails with a path to
    // name in the message.
    std::string path = candidates.front();
    for (const std::string& candidate : candidates) {
        std::error_code ignored;
        if (std::filesystem::is_regular_file(candidate, ignored)) {
            path = candidate;
            break;
        }
    }
    Library library = openLibrary(path);
    if (!library) {
        std::string message = "Модуль не найден. " + path + "\n" + lastLibraryError() +
                              "\nThe firmware wizard (" + kWizardLibraryName +
                              ") could not be loaded. Folders searched:";
        for (const std::string& candidate : candidates)
            message += "\n" + std::filesystem::path(candidate).parent_path().string();
        return message;
    }
    void* entry = entryPoint(library);
    if (!entry) {
        // The reason is fetched before the library is closed, as closing may replace the stored
        // error.
        const std::string reason = lastLibraryError();
        closeLibrary(library);
        return reason;
    }
    // These strings must outlive the call below, which receives pointers into them.
    const std::wstring download = WideText(call.downloadAddress);
    const std::wstring port = WideText(call.portName);
    const std::wstring help = WideText(call.helpPath);
    reinterpret_cast<ShowWizardFunction>(entry)(call.window, download.c_str(), port.c_str(), 0, 1,
                                                help.c_str());
    // The library's code is unloaded here, so the wizard must have finished its work when the call
    // returns.
    closeLibrary(library);
    return {};
}

} // namespace kt::app
