#pragma once
// One generation's decoded parameter image: every field in a read-only edit named as the
// field ("edPID1334"), under its group label.

#include "flash/image_compare.h"
#include "protocol/flash_image.h"

#include <QWidget>

#include <map>

class QLineEdit;

namespace kt::ui {

class ImageFieldView : public QWidget {
    Q_OBJECT
public:
    ImageFieldView(int generation, QWidget* parent = nullptr);
    // Fills the edits; the boot screen and the temperature unit show from firmware 340 on.
    void Show(const protocol::FlashImage& image, unsigned firmwareVersion,
              const flash::LastSetpoints* setpoints = nullptr);
    QString FieldText(const QString& name) const;

private:
    std::map<QString, QLineEdit*> edits_;
    std::map<QString, QWidget*> needs340_;
};

} // namespace kt::ui
