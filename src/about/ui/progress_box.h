#pragma once
// "Download": the progress of the installer's download. While the download runs the box
// cannot be closed; Cancel stops the download instead, and nothing of it stays behind.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kt::ui {

class ProgressBox : public QDialog {
    Q_OBJECT
public:
    explicit ProgressBox(QWidget* parent);

    // Shows the box for a new download: `text` in the label, the bar at 0.
    void Start(const QString& text);
    // [bytes]; `total` < 0 while the size is unknown.
    void SetProgress(qint64 received, qint64 total);
    // The download ended: the box may close, and closes.
    void Finish();
    bool busy() const { return busy_; }

signals:
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QLabel* lbCaption_;
    QProgressBar* ProgressBar1_;
    QPushButton* btCancel_;
    bool busy_ = false;
};

} // namespace kt::ui
