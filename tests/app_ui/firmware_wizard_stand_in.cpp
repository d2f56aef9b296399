// A stand-in for the firmware wizard library: writes the arguments of its call, one a line,
// to the file named by KT_WIZARD_RECORD, and the port's state as it found it.

#include <cstdio>
#include <cstdlib>
#include <cwchar>

extern "C" __attribute__((visibility("default"))) int
_ShowWizard(void* window, const wchar_t* downloadAddress, const wchar_t* portName, int first,
            int second, const wchar_t* helpPath) {
    const char* path = std::getenv("KT_WIZARD_RECORD");
    if (!path) return 1;
    std::FILE* record = std::fopen(path, "w");
    if (!record) return 1;
    std::fprintf(record, "%s\n%ls\n%ls\n%d\n%d\n%ls\n", window ? "window" : "no window",
                 downloadAddress, portName, first, second, helpPath);
    std::fclose(record);
    return 0;
}
