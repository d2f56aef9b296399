/*
 * Shows the lines of the thermistor table in a modal window and lets the user mark one of them.
 * FormShow() has to fill the model before the window is executed. A click in the first column or
 * the space key goes through markRow() to the model, and refresh() then brings the grid and the
 * Apply button in step with it. Apply and Cancel merely close the window; the caller reads the
 * choice from the model afterwards. The size and position are stored whenever the window is hidden
 * and restored when it is created.
 */
#include "thermistor/ui/thermistor_table_window.h"

#include "app/ui/app_context.h"
#include "common/number_format.h"
#include "common/ui/status_colour.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

namespace kt::ui {

namespace {

constexpr const char* kSection = "FormThermistorTable";

// The grid's columns, in order, with their titles: the lower level in the header, the upper
// level ("Parameter of the command", "Available temperature range") in a band above it.
const char* const kTitles[] = {
    " ", "Rmax not more than, Ohm", "I (m\u0410)", "PGA", "33h", "19h", "1Dh", "Min", "Max"};
// One width for each title above; both arrays are indexed up to kColumns, so a new column needs an
// entry in each and a new count.
const int kWidths[] = {26, 180, 60, 50, 70, 70, 70, 90, 90};
struct Band {
    const char* title;
    int first, last; // columns
};
// Both ends are included and count from 0: 4 to 6 covers 33h, 19h and 1Dh, 7 to 8 covers Min and
// Max. Moving a column means adjusting these numbers and the cases in data().
const Band kBands[] = {{"Parameter of the command", 4, 6}, {"Available temperature range", 7, 8}};
constexpr int kColumns = 9;

// A line without a limit gets an empty cell instead of the number that stands for none.
QString limitText(float value) {
    return value == thermistor::kNoTemperature
               ? QString()
               : QString::fromStdString(common::FormatFixed(value, 2));
}

} // namespace

// Presents the table model's rows to the view without copying them. The view learns of a change
// only through changed(), so whoever alters the table model has to call it.
class ThermistorRowsModel : public QAbstractTableModel {
public:
    explicit ThermistorRowsModel(const thermistor::ThermistorTableModel& model, QObject* parent)
        : QAbstractTableModel(parent), model_(model) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent is a cell, and cells have no children in a flat table.
        return parent.isValid() ? 0 : thermistor::ThermistorTableModel::kRowCount;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kColumns;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return kTitles[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const thermistor::TableRow& row = model_.rows()[index.row()];
        // A row without a 1Dh value only divides the table: its cells show no text, but it still
        // gets its background and tooltip.
        const bool separator = row.CMD1D.empty();
        if (role == Qt::BackgroundRole) {
            // The grey of a line without calibration wins over the mark.
            const QPalette palette = QApplication::palette();
            if (!row.Valid) return StatusTint(StatusKind::Muted, palette);
            if (row.check == 1) return StatusTint(StatusKind::Good, palette);
            return {};
        }
        if (role == Qt::TextAlignmentRole && index.column() >= 4 && index.column() <= 6)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::ToolTipRole && index.column() == 0)
            return row.check == 1   ? "The line the controller uses"
                   : row.check == 2 ? "No input calibration for this line"
                                    : "Calibrated line";
        if (role != Qt::DisplayRole || separator) return {};
        switch (index.column()) {
        case 0:
            return row.check == 1 ? QString::fromUtf8("\u25CF") : row.check == 2 ? "x" : "";
        case 1:
            return row.R;
        case 2:
            return row.I;
        case 3:
            return row.PGA;
        case 4:
            return row.CMD33;
        case 5:
            return row.CMD19;
        case 6:
            return QString::fromStdString(row.CMD1D);
        case 7:
            return limitText(row.MIN_T);
        case 8:
            return limitText(row.MAX_T);
        }
        return {};
    }
    // A reset makes the view forget its selection and current row without reporting a row change,
    // so the table model keeps its own current row and refresh() can select it again.
    void changed() {
        beginResetModel();
        endResetModel();
    }

private:
    const thermistor::ThermistorTableModel& model_;
};

ThermistorTableWindow::ThermistorTableWindow(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName("TfrmThermistorTable");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    grid_ = new QTableView(this);
    grid_->setObjectName("DBGridEh1");
    rows_ = new ThermistorRowsModel(model_, grid_);
    grid_->setModel(rows_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    for (int column = 0; column < kColumns; ++column)
        grid_->setColumnWidth(column, kWidths[column]);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Mouse moves are needed without a button held down, or the cursor could not change over the
    // first column.
    grid_->setMouseTracking(true);
    // Mouse events go to the viewport and key events to the table itself, so both need the filter.
    grid_->viewport()->installEventFilter(this);
    grid_->installEventFilter(this);
    auto* band = new QWidget(this);
    band->setObjectName("pnlTableTitles");
    band->setFixedHeight(22);
    std::vector<QLabel*> bandLabels;
    for (const Band& b : kBands) {
        auto* label = new QLabel(b.title, band);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::StyledPanel);
        bandLabels.push_back(label);
    }
    // Lays each band title over its group of columns. With the starting widths and no scrolling,
    // column 4 begins at 26 + 180 + 60 + 50 = 316 and column 6 ends at 526, so the first label is
    // 210 wide, moved right by the frame.
    auto placeBand = [this, bandLabels] {
        QHeaderView* header = grid_->horizontalHeader();
        // The header counts from its own left edge, while the band begins at the outer edge of the
        // grid, so the frame and any visible row header are added.
        const int offset =
            grid_->frameWidth() +
            (grid_->verticalHeader()->isVisible() ? grid_->verticalHeader()->width() : 0);
        for (std::size_t i = 0; i < bandLabels.size(); ++i) {
            const int left = header->sectionViewportPosition(kBands[i].first) + offset;
            const int right = header->sectionViewportPosition(kBands[i].last) +
                              header->sectionSize(kBands[i].last) + offset;
            bandLabels[i]->setGeometry(left, 0, right - left, 22);
        }
    };
    // Resizing a column, a new header layout and horizontal scrolling each move the columns under
    // the band. The band is the context object, so these calls end with it and never reach deleted
    // labels.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, band, placeBand);
    connect(grid_->horizontalHeader(), &QHeaderView::geometriesChanged, band, placeBand);
    connect(grid_->horizontalScrollBar(), &QScrollBar::valueChanged, band, placeBand);
    layout->addWidget(band);
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    auto* modify = new QPushButton("Modify", this);
    modify->setObjectName("btModify");
    apply_ = new QPushButton("Apply", this);
    apply_->setObjectName("btApply");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btCancel");
    buttons->addWidget(modify);
    buttons->addStretch(1);
    buttons->addWidget(apply_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(760, 640);

    connect(modify, &QPushButton::clicked, this, &ThermistorTableWindow::btModifyClick);
    connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The selection model exists only since setModel() above, so this connection has to follow it.
    // It keeps the model's current row in step with the mouse and the arrow keys.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { model_.SetCurrentRow(current.row()); });

    // Comes after resize(), so the default size remains when nothing was stored. The geometry is
    // binary and is kept as Base64 text.
    if (auto geometry = context_.settingsFile().Value(kSection, "Geometry"))
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*geometry)));
}

void ThermistorTableWindow::FormShow(const std::optional<thermistor::TableValidity>& validity,
                                     const thermistor::ThermistorTables& tables,
                                     float temperatureOffset) {
    // The caption, the rows and the lock are all read from the model below, so it has to be filled
    // first.
    model_.Show(validity, tables, temperatureOffset);
    setWindowTitle(QString::fromStdString(model_.caption()));
    refresh();
    // The cursor starts on the line in force.
    for (int i = 0; i < thermistor::ThermistorTableModel::kRowCount; ++i)
        if (model_.rows()[i].check == 1) grid_->selectRow(i);
}

void ThermistorTableWindow::btModifyClick() {
    // May change whether the grid is enabled, which refresh() passes on to the grid and the Apply
    // button.
    model_.Modify();
    refresh();
}

void ThermistorTableWindow::markRow(int row) {
    // An event filter sees mouse events before a disabled widget discards them, so disabling the
    // grid is not enough and the lock is tested here as well.
    if (!model_.gridEnabled()) return;
    grid_->selectRow(row);
    // MarkCurrentRow() works on the model's row, and selectRow() reports nothing if the row was
    // current already, so the row is set directly.
    model_.SetCurrentRow(row);
    model_.MarkCurrentRow();
    refresh();
}

void ThermistorTableWindow::refresh() {
    // The reset clears the view's selection, so the row can only be selected after it.
    rows_->changed();
    grid_->selectRow(model_.currentRow());
    grid_->setEnabled(model_.gridEnabled());
    apply_->setEnabled(model_.gridEnabled());
}

bool ThermistorTableWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const QModelIndex index =
                grid_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // A click below the last line has no valid index. The event still goes on to the view,
            // which does its normal selection.
            if (index.isValid() && index.column() == 0) markRow(index.row());
        } else if (event->type() == QEvent::MouseMove) {
            const QModelIndex index =
                grid_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            grid_->viewport()->setCursor(
                index.isValid() && index.column() == 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
    } else if (watched == grid_ && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // Returning true keeps the space key from the table, which would otherwise handle it as a
        // selection key too.
        markRow(model_.currentRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ThermistorTableWindow::hideEvent(QHideEvent* event) {
    // Hiding is common to Apply, Cancel and closing the window, so the geometry is stored in one
    // place for all of them.
    context_.settingsFile().Set(kSection, "Geometry", saveGeometry().toBase64().toStdString());
    QDialog::hideEvent(event);
}

} // namespace kt::ui
