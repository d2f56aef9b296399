#pragma once
// The program's help in a window of its own: the shipped HTML file in a text browser,
// scrolled to the section of a topic. It needs no web browser on the desktop, and keeps
// the topic, which desktop openers often drop from a link to a local file.

#include <QWidget>

class QLabel;
class QTextBrowser;

namespace kt::ui {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent);

    // Shows `helpFile` at the section of `topic`; at its start, with a note saying why,
    // when the topic is empty or the file has no such section.
    void ShowTopic(const QString& helpFile, const QString& topic);

private:
    QLabel* note_ = nullptr;
    QTextBrowser* browser_ = nullptr;
};

} // namespace kt::ui
