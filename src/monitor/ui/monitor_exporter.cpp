/*
 * Saves the data of both charts as a workbook or a CSV file and keeps the running log of telemetry
 * records. Menu items lead to methods that ask for a path, and those pass it to ExportWorkbook,
 * ExportCsv or StartLog, which can also be called directly with a path. Each write ends in
 * reported() or in a warning box. One log serves all the menus filled here, so their log items are
 * ticked and unticked together, and LogRecord does nothing until the log is open.
 */
#include "monitor/ui/monitor_exporter.h"

#include "app/ui/app_context.h"
#include "monitor/clock_text.h"
#include "monitor/monitor_export.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

namespace kt::ui {

MonitorExporter::MonitorExporter(AppContext& context, const monitor::MonitorModel& model,
                                 QWidget* parent)
    : QObject(parent), context_(context), model_(model), parent_(parent) {
    saveFolder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder stands in when the system names no documents folder or the named one does
    // not exist.
    if (saveFolder_.isEmpty() || !QFileInfo(saveFolder_).isDir()) saveFolder_ = QDir::homePath();
}

void MonitorExporter::FillMenu(QMenu* menu) {
    QAction* workbook = menu->addAction("Export to spreadsheet (.xlsx)");
    workbook->setObjectName("miExportWorkbook");
    connect(workbook, &QAction::triggered, this, &MonitorExporter::ExportToSpreadsheet);
    QAction* csv = menu->addAction("Save both series as CSV...");
    csv->setObjectName("miSaveCsv");
    connect(csv, &QAction::triggered, this, &MonitorExporter::chooseCsv);
    QAction* log = menu->addAction("Log every record to CSV...");
    log->setObjectName("miLogRecords");
    log->setCheckable(true);
    // triggered comes from the user's click and not from setChecked, so ticking the items in
    // StartLog or StopLog does not lead back into toggleLog.
    connect(log, &QAction::triggered, this, &MonitorExporter::toggleLog);
    logActions_.append(log);
}

monitor::SeriesExport MonitorExporter::collect() const {
    monitor::SeriesExport data;
    for (int i = 0; i < 2; ++i) {
        const monitor::MonitorChart& chart = model_.Chart(i);
        data.header[i] = monitor::ExportHeader(chart.entry, model_.TemperatureOffset());
        data.values[i] = chart.series.Values();
    }
    monitor::StampNow(data);
    return data;
}

void MonitorExporter::fail(const QString& message) {
    QMessageBox box(QMessageBox::Warning, "Oops!", message, QMessageBox::Ok, parent_);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

bool MonitorExporter::ExportToSpreadsheet() {
    // The time in the proposed name uses hyphens because Windows allows no colon in a file name.
    const QString path =
        askPath("Export to spreadsheet",
                "Monitor " + QDateTime::currentDateTime().toString("yyyy-MM-dd hh-mm-ss") + ".xlsx",
                "Excel workbooks (*.xlsx)", "xlsx", true);
    // A cancelled dialog and a failed write both return false.
    return !path.isEmpty() && ExportWorkbook(path);
}

bool MonitorExporter::ExportWorkbook(const QString& path) {
    const monitor::ExportResult result = monitor::WriteWorkbook(path.toStdString(), collect());
    if (!result.ok) {
        fail(QString::fromStdString(result.message));
        return false;
    }
    // Set only after a successful write; a failed one leaves the previous path in place.
    lastWorkbook_ = path;
    // The workbook is saved whatever the desktop does with it: no program to open it is
    // worth a word, not a warning.
    const QString saved = "Workbook saved as " + QDir::toNativeSeparators(path);
    if (context_.openOnDesktop(QUrl::fromLocalFile(path)))
        emit reported(saved);
    else
        emit reported(saved + "; no program on this desktop opens it.");
    return true;
}

bool MonitorExporter::ExportCsv(const QString& path) {
    const monitor::ExportResult result = monitor::WriteSeriesCsv(path.toStdString(), collect());
    if (!result.ok) {
        fail(QString::fromStdString(result.message));
        return false;
    }
    emit reported("Both series saved as " + QDir::toNativeSeparators(path));
    return true;
}

QString MonitorExporter::askPath(const QString& title, const QString& proposedName,
                                 const QString& filter, const QString& suffix,
                                 bool confirmOverwrite) {
    QFileDialog dialog(parent_, title, QDir(saveFolder_).filePath(proposedName), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QString path = dialog.selectedFiles().value(0);
    // The folder is remembered as soon as a path is chosen, even if writing there fails later. A
    // cancelled dialog leaves it unchanged.
    if (!path.isEmpty()) saveFolder_ = QFileInfo(path).absolutePath();
    return path;
}

void MonitorExporter::chooseCsv() {
    const QString path =
        askPath("Save both series as CSV", "Monitor.csv", "CSV files (*.csv)", "csv", true);
    if (!path.isEmpty()) ExportCsv(path);
}

bool MonitorExporter::StartLog(const QString& path) {
    std::string error;
    const bool opened = log_.Open(path.toStdString(), error);
    if (opened)
        emit reported("Logging every record to " + QDir::toNativeSeparators(path));
    else
        fail(QString::fromStdString(error));
    // The clicked item has already ticked itself, so a log that failed to open must untick it, and
    // the item in the other menu must follow.
    for (QAction* action : logActions_)
        action->setChecked(opened);
    emit logChanged(opened);
    return opened;
}

void MonitorExporter::StopLog() {
    log_.Close();
    for (QAction* action : logActions_)
        action->setChecked(false);
    emit logChanged(false);
}

void MonitorExporter::toggleLog(bool on) {
    if (!on) return StopLog();
    // An existing log is appended to, not replaced: nothing to confirm.
    const QString path =
        askPath("Log every record to CSV", "Telemetry log.csv", "CSV files (*.csv)", "csv", false);
    // The click ticked the item before the dialog opened; without this a cancelled dialog would
    // leave it showing a log that is not running.
    if (path.isEmpty()) {
        for (QAction* action : logActions_)
            action->setChecked(false);
        return;
    }
    StartLog(path);
}

void MonitorExporter::LogRecord(const protocol::TelemetryRecord& record, std::uint16_t mask) {
    if (!log_.IsOpen()) return;
    if (!log_.Append(monitor::LocalTimestampMs(), record, mask)) {
        const QString path = QString::fromStdString(log_.Path().string());
        // The log is closed before the box appears. The box runs an event loop of its own in which
        // more records can arrive, and with the log still open each of them could fail and raise
        // another box.
        StopLog();
        fail("Writing the telemetry log " + path + " failed; the log was stopped.");
    }
}

} // namespace kt::ui
