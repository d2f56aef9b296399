#pragma once
// The questions the program puts to the user (Yes or No, Discard or Cancel) go through
// one door: in a message box, or to an answerer that stands in for the user, so that
// tests answer them at once and no dialog waits on screen.

#include <QMessageBox>
#include <QString>

#include <functional>

namespace kt::ui {

struct Question {
    QWidget* parent = nullptr;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using QuestionAnswerer = std::function<QMessageBox::StandardButton(const Question&)>;

// The button the user chose; the escape button when the box was closed.
QMessageBox::StandardButton AskUser(const Question& question);

// Replaces the user for every question of the process until it is replaced again, and
// returns the answerer it replaced; an empty answerer brings the message box back. The
// questions are modal to the whole program, so one answerer serves it all.
QuestionAnswerer SetQuestionAnswerer(QuestionAnswerer answerer);

} // namespace kt::ui
