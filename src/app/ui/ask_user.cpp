/*
 * Passes each question to the installed answerer, or to a message box when that function is empty.
 * The holder is a function-local static, so it exists from its first use.
 */
#include "app/ui/ask_user.h"

#include <utility>

namespace kt::ui {
namespace {

QuestionAnswerer& installed() {
    static QuestionAnswerer answerer;
    return answerer;
}

} // namespace

QMessageBox::StandardButton AskUser(const Question& question) {
    if (installed()) return installed()(question);
    return QMessageBox::question(question.parent, question.title, question.text, question.buttons,
                                 question.defaultButton);
}

QuestionAnswerer SetQuestionAnswerer(QuestionAnswerer answerer) {
    return std::exchange(installed(), std::move(answerer));
}

} // namespace kt::ui
