#pragma once
// A dump file beside the controller's current image, field by field, the fields that
// differ highlighted: what a restore of the file would change.

#include "flash/image_compare.h"

#include <QDialog>

namespace kt::ui {

class FlashCompareView : public QDialog {
    Q_OBJECT
public:
    FlashCompareView(const flash::ImageComparison& comparison, const QString& fileName,
                     QWidget* parent = nullptr);
};

} // namespace kt::ui
