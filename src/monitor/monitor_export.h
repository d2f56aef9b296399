#pragma once
// The monitor's two series written out: a spreadsheet workbook with a sheet "data" (both
// columns under their headers, the date and time of the export as date cells, the header
// row shaded and frozen, a line chart per non-empty series beside the data), or a CSV file
// of both. Numbers are written with the shortest text that reads back as the value.

#include <filesystem>
#include <string>
#include <vector>

namespace kt::monitor {

// A local date and time to the minute.
struct ExportStamp {
    int year = 1900, month = 1, day = 1; // month and day from 1
    int hour = 0, minute = 0;
};

struct SeriesExport {
    std::string header[2]; // "TEC 1 temperature [K]"
    std::vector<double> values[2];
    // The controller measures in 32-bit floats: such values are written with their float's
    // shortest text, since the digits a double adds to them were never measured.
    bool measuredAsFloat = true;
    ExportStamp stamp; // shown as "dd.mm.yyyy" and "hh:mm"
};

struct ExportResult {
    bool ok = false;
    std::string message; // why it failed
};

// Rows written: chart 1's point count, or chart 2's when chart 1 has none; points of chart 2
// beyond that are left out.
std::size_t WorkbookRows(const SeriesExport& data);

// Points between two vertical gridlines of a chart of `rows` points: 1, 2 or 5 times a power
// of ten, so that a chart has about ten gridlines however long the series is.
std::size_t GridlineInterval(std::size_t rows);

// The workbook goes to a temporary file beside `path` and is renamed over it when whole.
ExportResult WriteWorkbook(const std::filesystem::path& path, const SeriesExport& data);

// Both series side by side under their headers, as many rows as the longer series.
ExportResult WriteSeriesCsv(const std::filesystem::path& path, const SeriesExport& data);

// The date and time of an export made now, local time.
void StampNow(SeriesExport& data);

} // namespace kt::monitor
