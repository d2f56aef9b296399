#pragma once
// The monitor's exports: the Save buttons write both charts to a workbook and open it with
// the desktop's default program; their menus offer a CSV file of both series and the
// continuous log of every record while acquiring. Every file written is reported with its
// path; only failures are shown in a message box.

#include "monitor/monitor_export.h"
#include "monitor/monitor_model.h"
#include "monitor/telemetry_log.h"

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace kt::ui {

class AppContext;

class MonitorExporter : public QObject {
    Q_OBJECT
public:
    MonitorExporter(AppContext& context, const monitor::MonitorModel& model, QWidget* parent);

    // Adds the CSV and log items to a Save button's menu.
    void FillMenu(QMenu* menu);

    // Writes the workbook into the export folder; true when it was written (and handed to
    // the desktop to open).
    bool ExportToSpreadsheet();
    bool ExportCsv(const QString& path);
    bool StartLog(const QString& path);
    void StopLog();
    // Appends the record just taken when the log runs.
    void LogRecord(const protocol::TelemetryRecord& record, std::uint16_t mask);
    bool Logging() const { return log_.IsOpen(); }
    // Where the workbooks go: the data folder's "Export" folder.
    QString ExportFolder() const;
    QString LastWorkbook() const { return lastWorkbook_; }

signals:
    void logChanged(bool logging);
    // Where a file went, for the window's status bar.
    void reported(const QString& text);

private:
    monitor::SeriesExport collect() const;
    void fail(const QString& message);
    void chooseCsv();
    // A CSV file to write, asked of the user; ".csv" is added to a name without a suffix
    // before the dialog asks whether to replace an existing file.
    QString askCsvPath(const QString& title, const QString& proposed, bool confirmOverwrite);
    void toggleLog(bool on);

    AppContext& context_;
    const monitor::MonitorModel& model_;
    QWidget* parent_;
    monitor::TelemetryLog log_;
    QList<QAction*> logActions_;
    QString lastWorkbook_;
};

} // namespace kt::ui
