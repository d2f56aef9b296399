// The PID chart settings reader ("PID.tee") on arbitrary file contents. Settings it reads
// are written back and read again: the same settings, and nothing to warn about.

#include "regulation/pid_chart_settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const kt::regulation::PidChartSettingsResult read = kt::regulation::ParsePidChartSettings(text);
    if (!read.ok) return 0;
    const kt::regulation::PidChartSettings& a = read.settings;
    if (a.lineWidth < 1 || a.lineWidth > 5) std::abort();
    const kt::regulation::PidChartSettingsResult reread =
        kt::regulation::ParsePidChartSettings(kt::regulation::FormatPidChartSettings(a));
    const kt::regulation::PidChartSettings& b = reread.settings;
    if (!reread.ok || !reread.warnings.empty() || a.title != b.title ||
        a.titleVisible != b.titleVisible || a.legendVisible != b.legendVisible ||
        a.gridVisible != b.gridVisible || a.lineWidth != b.lineWidth)
        std::abort();
    return 0;
}
