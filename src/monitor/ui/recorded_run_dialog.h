#pragma once
// "Open recorded run": the recorded monitor runs, newest first, one to choose.

#include "journal/journal_store.h"

#include <QDialog>

#include <optional>
#include <vector>

class QListWidget;

namespace kt::ui {

class RecordedRunDialog : public QDialog {
    Q_OBJECT
public:
    RecordedRunDialog(std::vector<journal::TelemetryRun> runs, QWidget* parent);

    // The run chosen when the dialog was accepted.
    std::optional<journal::TelemetryRun> Chosen() const;

private:
    std::vector<journal::TelemetryRun> runs_;
    QListWidget* list_;
};

} // namespace kt::ui
