#include "thermistor/ui/calibration_wizard_dialog.h"

#include "app/ui/app_context.h"
#include "common/ui/status_colour.h"
#include "connection/connection_model.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace kt::ui {

using thermistor::WizardAnswer;
using thermistor::WizardDialog;

CalibrationWizardDialog::CalibrationWizardDialog(AppContext& context,
                                                 thermistor::ThermistorPageModel& page,
                                                 thermistor::ThermistorDevice& device,
                                                 QWidget* parent)
    : QDialog(parent), context_(context), wizard_(page, device) {
    setObjectName("dlgCalibrationWizard");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    step_ = new QLabel(this);
    step_->setObjectName("lbWizardStep");
    step_->setWordWrap(true);
    QFont bold = step_->font();
    bold.setBold(true);
    step_->setFont(bold);
    text_ = new QLabel(this);
    text_->setObjectName("lbWizardText");
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::RichText);
    text_->setMinimumWidth(340);
    text_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    resistance_ = new QLineEdit(this);
    resistance_->setObjectName("edWizardResistance");
    resistance_->setPlaceholderText("Ohm");
    problem_ = new QLabel(this);
    problem_->setObjectName("lbWizardProblem");
    problem_->setStyleSheet(StatusStyle(StatusKind::Bad, palette()));
    auto* busyRow = new QHBoxLayout;
    waiting_ = new QLabel("Waiting for the controller...", this);
    waiting_->setObjectName("lbWizardWaiting");
    progress_ = new QProgressBar(this);
    progress_->setObjectName("pbWizardBusy");
    progress_->setRange(0, 0);
    busyRow->addWidget(waiting_);
    busyRow->addWidget(progress_, 1);
    auto* buttons = new QHBoxLayout;
    left_ = new QPushButton("Help", this);
    left_->setObjectName("btWizardLeft");
    ok_ = new QPushButton("Ok", this);
    ok_->setObjectName("btWizardOk");
    ok_->setDefault(true);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("btWizardCancel");
    // Enter means Ok whichever button has the focus: a focused button would otherwise take
    // the default, and Enter on Help would open the help instead of going on.
    left_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    buttons->addWidget(left_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addWidget(step_);
    layout->addWidget(text_, 1);
    layout->addWidget(resistance_);
    layout->addWidget(problem_);
    layout->addLayout(busyRow);
    layout->addLayout(buttons);

    connect(left_, &QPushButton::clicked, this, [this] { answer(WizardAnswer::Left); });
    connect(ok_, &QPushButton::clicked, this, [this] { answer(WizardAnswer::Ok); });
    connect(cancel_, &QPushButton::clicked, this, [this] { answer(WizardAnswer::Cancel); });
    // The ports are about to close: let the step in progress end, return the input to its
    // sensor while the controller can still hear it, and close.
    connect(&context, &AppContext::connectionClosing, this, &CalibrationWizardDialog::stop);
    // A line that hung up explains every failure after it: the pane says "Connection lost",
    // so the wizard stops without a message that would blame a step.
    connect(&context, &AppContext::connectionLost, this, &CalibrationWizardDialog::stop);
    connect(&watcher_, &QFutureWatcher<void>::finished, this, [this] {
        busy_ = false;
        // A step that failed on a port that hung up is no fault of the step: nothing is
        // shown that would blame it, the pane tells of the loss.
        if (!context_.connection().LostPorts().empty()) {
            stop();
            return;
        }
        showStep();
    });
}

void CalibrationWizardDialog::stop() {
    watcher_.waitForFinished();
    busy_ = false;
    if (!wizard_.finished()) wizard_.Abort();
    done(QDialog::Rejected);
}

void CalibrationWizardDialog::Begin() {
    run([this] { wizard_.Start(); });
}

void CalibrationWizardDialog::run(std::function<void()> step) {
    busy_ = true;
    showStep();
    watcher_.setFuture(QtConcurrent::run(std::move(step)));
}

void CalibrationWizardDialog::answer(WizardAnswer answer) {
    if (busy_) return;
    const WizardDialog& d = wizard_.dialog();
    if (d.kind == WizardDialog::Kind::InputBox) {
        if (answer == WizardAnswer::Ok) {
            const std::string text = resistance_->text().toStdString();
            run([this, text] { wizard_.Enter(text); });
        } else {
            run([this] { wizard_.Abort(); });
        }
        return;
    }
    run([this, answer] { wizard_.Answer(answer); });
}

void CalibrationWizardDialog::showStep() {
    const WizardDialog& d = wizard_.dialog();
    for (QPushButton* button : {left_, ok_, cancel_})
        button->setEnabled(!busy_);
    resistance_->setEnabled(!busy_);
    waiting_->setVisible(busy_);
    progress_->setVisible(busy_);
    if (busy_) return;
    if (const auto topic = wizard_.helpTopic()) emit context_.helpRequested("thermistor");
    if (wizard_.finished()) {
        accept();
        return;
    }
    setWindowTitle(QString::fromStdString(d.caption));
    step_->setText(QString::fromStdString(wizard_.stepText()));
    step_->setVisible(!step_->text().isEmpty());
    text_->setText(QString::fromStdString(d.text));
    const bool input = d.kind == WizardDialog::Kind::InputBox;
    resistance_->setVisible(input);
    problem_->setText(QString::fromStdString(d.problem));
    problem_->setVisible(input && !d.problem.empty());
    if (input) {
        // After a typo the text stays, selected, to be corrected.
        if (d.problem.empty())
            resistance_->clear();
        else
            resistance_->selectAll();
        resistance_->setFocus();
    } else {
        ok_->setFocus();
    }
    left_->setText(QString::fromStdString(d.leftCaption));
    left_->setVisible(d.leftVisible && !input);
    ok_->setText(input ? "Ok" : QString::fromStdString(d.centreCaption));
    cancel_->setText(input ? "Cancel" : QString::fromStdString(d.rightCaption));
    adjustSize();
    resize(std::max(d.width, 380), std::max(d.height + 90, sizeHint().height()));
}

void CalibrationWizardDialog::reject() {
    // Closing counts as Cancel, once the controller has answered the step in progress.
    if (busy_ || wizard_.finished()) {
        if (!busy_) QDialog::reject();
        return;
    }
    answer(WizardAnswer::Cancel);
}

void CalibrationWizardDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}

} // namespace kt::ui
