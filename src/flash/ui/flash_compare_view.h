#pragma once
// A dump file beside the controller's current image, field by field, the fields that
// differ highlighted: what a restore of the file would change.

#include "flash/image_compare.h"

#include <QDialog>

namespace kt::ui {

// What the dialog calls the comparison and its two sides.
struct CompareLabels {
    QString title;
    QString summary;
    QString first;  // the header over `fileText`
    QString second; // the header over `controllerText`
};

class FlashCompareView : public QDialog {
    Q_OBJECT
public:
    FlashCompareView(const flash::ImageComparison& comparison, const QString& fileName,
                     QWidget* parent = nullptr);
    // Any two images, as the labels name them.
    FlashCompareView(const flash::ImageComparison& comparison, const CompareLabels& labels,
                     QWidget* parent = nullptr);
};

} // namespace kt::ui
