#pragma once
// The monitor's exports: the Save buttons write both charts to a workbook where the user
// chooses and open it with the desktop's default program; their menus offer a CSV file of
// both series and the continuous log of every record while acquiring. Every file written is
// reported with its path; only failures are shown in a message box.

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

    // Asks where the workbook goes and writes it there; true when it was written (and
    // handed to the desktop to open).
    bool ExportToSpreadsheet();
    bool ExportWorkbook(const QString& path);
    bool ExportCsv(const QString& path);
    bool StartLog(const QString& path);
    void StopLog();
    // Appends the record just taken when the log runs.
    void LogRecord(const protocol::TelemetryRecord& record, std::uint16_t mask);
    bool Logging() const { return log_.IsOpen(); }
    // The folder the save dialogs start in: the last one chosen, at first the user's
    // documents folder.
    QString SaveFolder() const { return saveFolder_; }
    QString LastWorkbook() const { return lastWorkbook_; }

signals:
    void logChanged(bool logging);
    // Where a file went, for the window's status bar.
    void reported(const QString& text);

private:
    monitor::SeriesExport collect() const;
    void fail(const QString& message);
    void chooseCsv();
    // A file to write, asked of the user; `suffix` is added to a name without one before the
    // dialog asks whether to replace an existing file.
    QString askPath(const QString& title, const QString& proposedName, const QString& filter,
                    const QString& suffix, bool confirmOverwrite);
    void toggleLog(bool on);

    AppContext& context_;
    const monitor::MonitorModel& model_;
    QWidget* parent_;
    monitor::TelemetryLog log_;
    QList<QAction*> logActions_;
    QString saveFolder_;
    QString lastWorkbook_;
};

} // namespace kt::ui
