#include "monitor/ui/monitor_exporter.h"

#include "app/ui/app_context.h"
#include "monitor/clock_text.h"
#include "monitor/monitor_export.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

namespace kt::ui {

MonitorExporter::MonitorExporter(AppContext& context, const monitor::MonitorModel& model,
                                 QWidget* parent)
    : QObject(parent), context_(context), model_(model), parent_(parent) {}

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
    connect(log, &QAction::triggered, this, &MonitorExporter::toggleLog);
    logActions_.append(log);
}

QString MonitorExporter::ExportFolder() const {
    return QString::fromStdString(context_.dataFolder()) + "Export";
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
    const QString folder = ExportFolder();
    if (!QDir().mkpath(folder)) {
        fail("Cannot create the export folder " + folder);
        return false;
    }
    const QString path = folder + "/Monitor " +
                         QDateTime::currentDateTime().toString("yyyy-MM-dd hh-mm-ss") + ".xlsx";
    const monitor::ExportResult result = monitor::WriteWorkbook(path.toStdString(), collect());
    if (!result.ok) {
        fail(QString::fromStdString(result.message));
        return false;
    }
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

QString MonitorExporter::askCsvPath(const QString& title, const QString& proposed,
                                    bool confirmOverwrite) {
    QFileDialog dialog(parent_, title, proposed, "CSV files (*.csv)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("csv");
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

void MonitorExporter::chooseCsv() {
    QDir().mkpath(ExportFolder());
    const QString path = askCsvPath("Save both series as CSV", ExportFolder(), true);
    if (!path.isEmpty()) ExportCsv(path);
}

bool MonitorExporter::StartLog(const QString& path) {
    std::string error;
    const bool opened = log_.Open(path.toStdString(), error);
    if (opened)
        emit reported("Logging every record to " + QDir::toNativeSeparators(path));
    else
        fail(QString::fromStdString(error));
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
    QDir().mkpath(ExportFolder());
    // An existing log is appended to, not replaced: nothing to confirm.
    const QString path =
        askCsvPath("Log every record to CSV", ExportFolder() + "/Telemetry log.csv", false);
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
        StopLog();
        fail("Writing the telemetry log " + path + " failed; the log was stopped.");
    }
}

} // namespace kt::ui
