#include "monitor/monitor_export.h"

#include "common/atomic_file.h"
#include "common/csv.h"
#include "common/number_format.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

namespace kt::monitor {
namespace {

namespace fs = std::filesystem;

constexpr int kDateColumn = 4;                   // E
constexpr int kTimeColumn = 5;                   // F
constexpr int kLastColumn = 25;                  // Z: the block the sheet formats
constexpr std::uint32_t kHeaderShade = 0xF2DCDB; // red 242, green 220, blue 219
// Chart size and placement [pt]: 600 × 270 at the top-left of C2, the second 280 lower.
constexpr double kChartWidthPt = 600, kChartHeightPt = 270, kSecondChartDropPt = 280;
// libxlsxwriter sizes charts in pixels at 96 dpi; its default chart is 480 × 288.
constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr double kDefaultChartWidthPx = 480, kDefaultChartHeightPx = 288;

// A value as it is written: a measured float narrowed back to its own shortest digits.
double written(const SeriesExport& data, double value) {
    return data.measuredAsFloat ? common::ShortestDouble(static_cast<float>(value)) : value;
}

std::string sheetRange(char column, std::size_t firstRow, std::size_t lastRow) {
    const std::string col(1, column);
    return "=data!$" + col + "$" + std::to_string(firstRow) + ":$" + col + "$" +
           std::to_string(lastRow);
}

// One chart of `values` (column `column` from row 2), placed `dropPt` below C2's top.
void addChart(lxw_workbook* book, lxw_worksheet* sheet, const std::string& name,
              const SeriesExport& data, int index, std::size_t rows, char column, double dropPt) {
    const std::vector<double>& values = data.values[index];
    // A smoothed line over the points in row order, as a one-column XY chart draws them.
    lxw_chart* chart = workbook_add_chart(book, LXW_CHART_LINE);
    lxw_chart_series* series =
        chart_add_series(chart, nullptr, sheetRange(column, 2, rows + 1).c_str());
    chart_series_set_name(series, data.header[index].c_str());
    chart_series_set_smooth(series, LXW_TRUE);
    chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);

    // The axis spans the values written; a cell left empty has no say in it.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (std::size_t i = 0; i < std::min(values.size(), rows); ++i)
        if (std::isfinite(values[i])) {
            low = std::min(low, values[i]);
            high = std::max(high, values[i]);
        }
    if (low < high) {
        chart_axis_set_min(chart->y_axis, written(data, low));
        chart_axis_set_max(chart->y_axis, written(data, high));
    }
    const auto interval = std::uint16_t(std::min<std::size_t>(GridlineInterval(rows), 0xFFFF));
    chart_axis_major_gridlines_set_visible(chart->x_axis, LXW_TRUE);
    chart_axis_set_interval_unit(chart->x_axis, interval);
    chart_axis_set_interval_tick(chart->x_axis, interval);
    chart_axis_set_label_position(chart->x_axis, LXW_CHART_AXIS_LABEL_POSITION_LOW);

    lxw_chart_options placement{};
    placement.y_offset = std::int32_t(dropPt * kPixelsPerPoint);
    placement.x_scale = kChartWidthPt * kPixelsPerPoint / kDefaultChartWidthPx;
    placement.y_scale = kChartHeightPt * kPixelsPerPoint / kDefaultChartHeightPx;
    placement.description = const_cast<char*>(name.c_str());
    worksheet_insert_chart_opt(sheet, 1, 2, chart, &placement);
}

ExportResult failed(const std::string& message) {
    return {false, message};
}

fs::path temporaryBeside(const fs::path& path) {
    fs::path temporary = path;
    temporary += ".part";
    return temporary;
}

} // namespace

std::size_t GridlineInterval(std::size_t rows) {
    const std::size_t wanted = rows / 10; // about ten gridlines
    for (std::size_t decade = 1;; decade *= 10)
        for (std::size_t step : {1, 2, 5})
            if (step * decade >= wanted) return step * decade;
}

std::size_t WorkbookRows(const SeriesExport& data) {
    return data.values[0].empty() ? data.values[1].size() : data.values[0].size();
}

ExportResult WriteWorkbook(const fs::path& path, const SeriesExport& data) {
    const fs::path temporary = temporaryBeside(path);
    lxw_workbook* book = workbook_new(temporary.string().c_str());
    if (!book) return failed("Cannot create the workbook " + path.string());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "data");

    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    format_set_bg_color(header, kHeaderShade);
    format_set_pattern(header, LXW_PATTERN_SOLID);
    format_set_border(header, LXW_BORDER_THIN);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format* centred = workbook_add_format(book);
    format_set_align(centred, LXW_ALIGN_CENTER);
    format_set_align(centred, LXW_ALIGN_VERTICAL_CENTER);
    // The date and time are date cells, so a spreadsheet can reckon with them; they keep the
    // header's shade and frame.
    lxw_format* headerDate = workbook_add_format(book);
    lxw_format* headerTime = workbook_add_format(book);
    for (lxw_format* stamp : {headerDate, headerTime}) {
        format_set_bold(stamp);
        format_set_bg_color(stamp, kHeaderShade);
        format_set_pattern(stamp, LXW_PATTERN_SOLID);
        format_set_border(stamp, LXW_BORDER_THIN);
        format_set_align(stamp, LXW_ALIGN_CENTER);
        format_set_align(stamp, LXW_ALIGN_VERTICAL_CENTER);
    }
    format_set_num_format(headerDate, "dd.mm.yyyy");
    format_set_num_format(headerTime, "hh:mm");
    lxw_format* twoDecimals = workbook_add_format(book);
    format_set_num_format(twoDecimals, "0.00");
    format_set_align(twoDecimals, LXW_ALIGN_CENTER);
    format_set_align(twoDecimals, LXW_ALIGN_VERTICAL_CENTER);

    // Row 1: the headers, the date and the time, the whole row A..Z shaded and framed.
    const ExportStamp& stamp = data.stamp;
    lxw_datetime date{stamp.year, stamp.month, stamp.day, 0, 0, 0};
    lxw_datetime time{0, 0, 0, stamp.hour, stamp.minute, 0}; // a time of day alone
    for (lxw_col_t col = 0; col <= kLastColumn; ++col) {
        if (col < 2)
            worksheet_write_string(sheet, 0, col, data.header[col].c_str(), header);
        else if (col == kDateColumn)
            worksheet_write_datetime(sheet, 0, col, &date, headerDate);
        else if (col == kTimeColumn)
            worksheet_write_datetime(sheet, 0, col, &time, headerTime);
        else
            worksheet_write_blank(sheet, 0, col, header);
    }
    const std::size_t rows = WorkbookRows(data);
    for (int chart = 0; chart < 2; ++chart) {
        const std::vector<double>& values = data.values[chart];
        // A value that is not finite would be written as "INF" or "NAN", which a
        // spreadsheet refuses as a damaged file: its cell stays empty.
        for (std::size_t i = 0; i < rows && i < values.size(); ++i)
            if (std::isfinite(values[i]))
                worksheet_write_number(sheet, lxw_row_t(i + 1), lxw_col_t(chart),
                                       written(data, values[i]), centred);
    }
    const auto headerWidth = [](const std::string& text) {
        return std::max<double>(12, double(text.size()) + 2);
    };
    worksheet_set_column(sheet, 0, 0, headerWidth(data.header[0]), centred);
    worksheet_set_column(sheet, 1, 1, headerWidth(data.header[1]), centred);
    // Column ranges must not overlap, or the workbook is reported as damaged: E, which
    // holds the date, is wider and set apart from C:D and F:Z.
    worksheet_set_column(sheet, 2, kDateColumn - 1, 10, twoDecimals);
    worksheet_set_column(sheet, kDateColumn, kDateColumn, 12, twoDecimals);
    worksheet_set_column(sheet, kDateColumn + 1, kLastColumn, 10, twoDecimals);
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_set_selection(sheet, 0, 0, 0, 0);

    const bool first = !data.values[0].empty(), second = !data.values[1].empty();
    if (first) addChart(book, sheet, "Chart1", data, 0, rows, 'A', 0);
    if (second) addChart(book, sheet, "Chart2", data, 1, rows, 'B', first ? kSecondChartDropPt : 0);

    const lxw_error closed = workbook_close(book);
    std::error_code ignored;
    if (closed != LXW_NO_ERROR) {
        fs::remove(temporary, ignored);
        return failed("Cannot write the workbook " + path.string() + ": " + lxw_strerror(closed));
    }
    std::error_code renamed;
    fs::rename(temporary, path, renamed);
    if (renamed) {
        fs::remove(temporary, ignored);
        return failed("Cannot write the workbook " + path.string() + ": " + renamed.message());
    }
    return {true, {}};
}

ExportResult WriteSeriesCsv(const fs::path& path, const SeriesExport& data) {
    std::vector<std::vector<std::string>> rows{{data.header[0], data.header[1]}};
    const std::size_t count = std::max(data.values[0].size(), data.values[1].size());
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::string>& row = rows.emplace_back(2);
        for (int chart = 0; chart < 2; ++chart)
            if (i < data.values[chart].size()) {
                const double value = data.values[chart][i];
                row[chart] = data.measuredAsFloat ? common::CsvNumber(static_cast<float>(value))
                                                  : common::CsvNumber(value);
            }
    }
    std::string error;
    if (!common::WriteFileAtomically(path, common::WriteSpreadsheetCsv(rows), error))
        return failed(error);
    return {true, {}};
}

void StampNow(SeriesExport& data) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    data.stamp = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min};
}

} // namespace kt::monitor
