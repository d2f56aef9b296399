/*
 * Builds a scrolling grid of read-only edits for one generation's parameter image and fills them
 * with decoded text. The constructor walks the fields of a blank image and keeps the edits under
 * their field names; Show walks a real image and finds the edits again by those names. Only the
 * names tie the two walks together, so a field that has no edit is passed over.
 */
#include "flash/ui/image_field_view.h"

#include "flash/image_compare.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kt::ui {
namespace {
constexpr int kColumns = 3;     // group boxes side by side
constexpr int kEditWidth = 104; // [px] wide enough for "-0.000000E+00"
} // namespace

ImageFieldView::ImageFieldView(int generation, QWidget* parent) : QWidget(parent) {
    setObjectName(QString("ImageView%1").arg(generation));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* inner = new QWidget(scroll);
    auto* grid = new QGridLayout(inner);
    scroll->setWidget(inner);

    // The layout follows the fields of a blank image of this generation.
    protocol::FlashImage blank = protocol::DecodeImageBytes({}, generation);
    QGroupBox* box = nullptr;
    QFormLayout* form = nullptr;
    int boxes = 0;
    for (const flash::ImageField& field : flash::ImageFields(blank)) {
        const QString group = QString::fromStdString(field.group);
        // A box starts whenever the group differs from the previous field's, so the fields of a
        // group must come one after another; a group that came back later would get a second box.
        if (!box || box->title() != group) {
            box = new QGroupBox(group, inner);
            form = new QFormLayout(box);
            form->setContentsMargins(4, 2, 4, 2);
            form->setVerticalSpacing(1);
            // Boxes fill the grid row by row: the fifth one (boxes = 4) lands in row 1, column 1.
            grid->addWidget(box, boxes / kColumns, boxes % kColumns, Qt::AlignTop | Qt::AlignLeft);
            ++boxes;
        }
        const QString name = QString::fromStdString(field.name);
        auto* edit = new QLineEdit(box);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        edit->setMaximumWidth(kEditWidth);
        edit->setToolTip(name);
        // Cuts two characters in front and three at the end: "edPID1334" becomes "PID1334", then
        // "PID1".
        QString label = name.mid(2);
        label.chop(3);
        form->addRow(label, edit);
        edits_[name] = edit;
        if (field.needs340) {
            // The edit and its row label are both kept, so that Show hides them together.
            needs340_[name] = edit;
            needs340_[name + "Label"] = form->labelForField(edit);
        }
    }
    // The empty row and column beyond the boxes take the spare space, which keeps the boxes packed
    // at the top left.
    grid->setRowStretch(boxes / kColumns + 1, 1);
    grid->setColumnStretch(kColumns, 1);
}

void ImageFieldView::Show(const protocol::FlashImage& image, unsigned firmwareVersion,
                          const flash::LastSetpoints* setpoints) {
    for (const flash::ImageField& field : flash::ImageFields(image, setpoints)) {
        auto found = edits_.find(QString::fromStdString(field.name));
        if (found != edits_.end()) found->second->setText(QString::fromStdString(field.text));
    }
    for (auto& [name, widget] : needs340_)
        if (widget) widget->setVisible(firmwareVersion >= 340);
}

QString ImageFieldView::FieldText(const QString& name) const {
    auto found = edits_.find(name);
    return found == edits_.end() ? QString() : found->second->text();
}

} // namespace kt::ui
