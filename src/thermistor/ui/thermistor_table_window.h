#pragma once
// The thermistor table window: the fourteen measurement lines of one channel with the
// controller's calibration flags, the line in force and the temperature limit each line
// serves for the page's sensor type. Created once with the main window and reused.

#include "thermistor/thermistor_table_model.h"

#include <QDialog>

class QPushButton;
class QTableView;

namespace kt::ui {

class AppContext;
class ThermistorRowsModel;

class ThermistorTableWindow : public QDialog {
    Q_OBJECT
public:
    ThermistorTableWindow(AppContext& context, QWidget* parent = nullptr);

    thermistor::ThermistorTableModel& model() { return model_; }
    // FormShow: recomputes the rows (when the controller's flags came) and locks the grid.
    void FormShow(const std::optional<thermistor::TableValidity>& validity,
                  const thermistor::ThermistorTables& tables, float temperatureOffset);

    void btModifyClick();
    // Moves the grid's cursor to `row` and marks it, as a click in the first column does.
    void markRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    AppContext& context_;
    thermistor::ThermistorTableModel model_;
    ThermistorRowsModel* rows_;
    QTableView* grid_;
    QPushButton* apply_;
};

} // namespace kt::ui
