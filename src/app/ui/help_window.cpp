/*
 * Searches the help file's text for the topic, then lets the browser load the same file by URL,
 * with the section's anchor as fragment. The note label shows what the search reported and hides
 * when there is nothing to say.
 */
#include "app/ui/help_window.h"

#include "app/help_topic.h"
#include "common/atomic_file.h"

#include <QLabel>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace kt::ui {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("HelpWindow");
    setWindowTitle("KT7200 Ostra Help");
    auto* layout = new QVBoxLayout(this);
    note_ = new QLabel(this);
    note_->setObjectName("HelpNote");
    note_->setWordWrap(true);
    note_->hide();
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("HelpBrowser");
    browser_->setOpenExternalLinks(true);
    layout->addWidget(note_);
    layout->addWidget(browser_, 1);
    resize(760, 600);
}

void HelpWindow::ShowTopic(const QString& helpFile, const QString& topic) {
    std::string html, error;
    common::ReadWholeFile(helpFile.toStdString(), html, error); // unreadable: no section found
    const app::HelpPlace place = app::FindHelpTopic(html, topic.toStdString());
    note_->setText(QString::fromStdString(place.note));
    note_->setVisible(!place.note.empty());
    QUrl url = QUrl::fromLocalFile(helpFile);
    // Without an anchor the URL keeps no fragment, so the browser opens the file at its start.
    if (!place.anchor.empty()) url.setFragment(QString::fromStdString(place.anchor));
    browser_->setSource(url);
    show();
    raise();
    activateWindow();
}

} // namespace kt::ui
