#pragma once
// The monitor's two series written out: a spreadsheet workbook with a sheet "data" (both
// columns under their headers, the date and time of the export, the header row shaded and
// frozen, a line chart per non-empty series beside the data), or a CSV file of both.

#include <filesystem>
#include <string>
#include <vector>

namespace kt::monitor {

struct SeriesExport {
    std::string header[2]; // "TEC 1 temperature [K]"
    std::vector<double> values[2];
    std::string date; // "dd.mm.yyyy"
    std::string time; // "hh:nn"
};

struct ExportResult {
    bool ok = false;
    std::string message; // why it failed
};

// Rows written: chart 1's point count, or chart 2's when chart 1 has none; points of chart 2
// beyond that are left out.
std::size_t WorkbookRows(const SeriesExport& data);

// The workbook goes to a temporary file beside `path` and is renamed over it when whole.
ExportResult WriteWorkbook(const std::filesystem::path& path, const SeriesExport& data);

// Both series side by side under their headers, as many rows as the longer series.
ExportResult WriteSeriesCsv(const std::filesystem::path& path, const SeriesExport& data);

// The date and time texts of an export made now, local time.
void StampNow(SeriesExport& data);

} // namespace kt::monitor
