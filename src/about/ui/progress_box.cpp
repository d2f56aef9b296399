/*
 * Builds and drives a modal dialog that shows how far a transfer has got. Start sets the busy flag
 * and resets the bar, SetProgress moves it, and Finish clears the flag and hides the box. While
 * the flag is set, both ways of dismissing the dialog are blocked. Cancel only emits a signal, so
 * the box stays up until its owner calls Finish.
 */
#include "about/ui/progress_box.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kt::ui {

ProgressBox::ProgressBox(QWidget* parent) : QDialog(parent) {
    setObjectName("TfrmProgressBox");
    setWindowTitle("Download");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lbCaption_ = new QLabel("Software update", this);
    lbCaption_->setObjectName("lbCaption");
    lbCaption_->setWordWrap(true);
    lbCaption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lbCaption_);
    ProgressBar1_ = new QProgressBar(this);
    ProgressBar1_->setObjectName("ProgressBar1");
    layout->addWidget(ProgressBar1_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    btCancel_ = new QPushButton("Cancel", this);
    btCancel_->setObjectName("btCancel");
    row->addWidget(btCancel_);
    layout->addLayout(row);
    connect(btCancel_, &QPushButton::clicked, this, [this] {
        // One request per download: the button stays disabled until Start enables it again.
        btCancel_->setEnabled(false);
        emit cancelRequested();
    });
    setMinimumWidth(520);
}

void ProgressBox::Start(const QString& text) {
    busy_ = true;
    lbCaption_->setText(text);
    ProgressBar1_->setRange(0, 100);
    ProgressBar1_->setValue(0);
    btCancel_->setEnabled(true);
    show();
}

void ProgressBox::SetProgress(qint64 received, qint64 total) {
    if (total <= 0) {
        ProgressBar1_->setRange(0, 0); // moving bar: the server did not say the size
        return;
    }
    // The bar counts in kibibytes so that installers beyond 2 GiB still fit its int range.
    const auto kib = [](qint64 bytes) { return static_cast<int>((bytes + 1023) / 1024); };
    // Rounding up keeps a positive total above 0, since a range of 0 to 0 would mean a moving bar:
    // 1 byte counts as 1, 1025 bytes as 2.
    ProgressBar1_->setRange(0, kib(total));
    // QProgressBar ignores values outside its range, so receiving more than was announced is
    // capped at full.
    ProgressBar1_->setValue(std::min(kib(received), kib(total)));
}

void ProgressBox::Finish() {
    busy_ = false;
    hide();
}

void ProgressBox::closeEvent(QCloseEvent* event) {
    if (busy_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so the check in closeEvent alone would not hold the
// box open.
void ProgressBox::reject() {
    if (!busy_) QDialog::reject();
}

} // namespace kt::ui
