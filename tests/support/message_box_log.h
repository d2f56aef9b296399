#pragma once
// Answers every message box that shows while it lives, the way a user dismisses it, and
// keeps its title and text: a test sees each message the program gave and never blocks.
// Questions are answered as they are asked, without a box.

#include "app/ui/ask_user.h"
#include "modal_hand.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStringList>

#include <chrono>
#include <string>

namespace kt::testing {

class MessageBoxLog {
public:
    // Boxes without `answer` are rejected. Each box stays up for `readFor` first, as long as a
    // user takes to read it, so that whatever runs behind it gets its turn.
    explicit MessageBoxLog(QMessageBox::StandardButton answer = QMessageBox::Ok,
                           std::chrono::milliseconds readFor = {})
        : replaced_(ui::SetQuestionAnswerer([this, answer](const ui::Question& question) {
              texts << question.title + " | " + question.text;
              return Answer(question.buttons, answer);
          })),
          hand_([this, answer, readFor](QMessageBox* box) {
              if (box != reading_) {
                  reading_ = box;
                  shownFor_.start();
              }
              if (shownFor_.elapsed() < readFor.count()) return false;
              reading_ = nullptr;
              texts << box->windowTitle() + " | " + box->text();
              if (QAbstractButton* button = box->button(answer))
                  button->click();
              else
                  box->reject();
              return false;
          }) {}

    ~MessageBoxLog() { ui::SetQuestionAnswerer(std::move(replaced_)); }
    MessageBoxLog(const MessageBoxLog&) = delete;
    MessageBoxLog& operator=(const MessageBoxLog&) = delete;

    QStringList texts;
    // Every message so far, one per line, for readable comparisons.
    std::string Joined() const { return texts.join("\n").toStdString(); }

private:
    // `answer` where the question offers it; otherwise what closing the box gives.
    static QMessageBox::StandardButton Answer(QMessageBox::StandardButtons offered,
                                              QMessageBox::StandardButton answer) {
        if (offered & answer) return answer;
        for (QMessageBox::StandardButton escape : {QMessageBox::Cancel, QMessageBox::No})
            if (offered & escape) return escape;
        return QMessageBox::NoButton;
    }

    ui::QuestionAnswerer replaced_;
    QMessageBox* reading_ = nullptr;
    QElapsedTimer shownFor_;
    ModalHand<QMessageBox> hand_;
};

} // namespace kt::testing
