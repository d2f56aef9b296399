/*
 * Shows the command catalogue as a four-column table in a print preview. The entries are copied,
 * sorted and turned into one HTML string, which a text document prints whenever the preview asks
 * for its pages. The call is modal: document and printer live on the stack and serve the dialog
 * until it closes.
 */
#include "terminal/ui/command_table_report.h"

#include "terminal/command_catalogue.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

#include <algorithm>

namespace kt::ui {
namespace {

QString escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

QString reportHtml(const terminal::TCommands& catalogue) {
    std::vector<terminal::TCMD> rows = catalogue.Commands();
    // Rows of one category must be adjacent, or its heading would be repeated. Entries equal in
    // both keys keep their catalogue order.
    std::stable_sort(
        rows.begin(), rows.end(), [](const terminal::TCMD& a, const terminal::TCMD& b) {
            return a.category != b.category ? a.category < b.category : a.name < b.name;
        });
    QString html = "<h2>'KT7200' &mdash; Table of Commands</h2>"
                   "<table border='1' cellspacing='0' cellpadding='3' width='100%'>"
                   "<tr><th>Name</th><th>Out</th><th>In</th><th>Description</th></tr>";
    // Differs from an empty category as well, so the first row gets a heading even then.
    std::string category = "\x01";
    for (const terminal::TCMD& row : rows) {
        if (row.category != category) {
            category = row.category;
            html +=
                "<tr><td colspan='4' bgcolor='#dde4ee'><b>" + escaped(category) + "</b></td></tr>";
        }
        html += "<tr><td>" + escaped(row.name) + "</td><td><tt>" + escaped(row.sendFormat) +
                "</tt></td><td><tt>" + escaped(row.replyFormat) + "</tt></td><td>" +
                escaped(row.description) + "</td></tr>";
    }
    return html + "</table>";
}

} // namespace

void ShowCommandTableReport(const terminal::TCommands& catalogue, QWidget* parent) {
    QTextDocument document;
    document.setHtml(reportHtml(catalogue));
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle("Table of Commands");
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document](QPrinter* target) { document.print(target); });
    preview.exec();
}

} // namespace kt::ui
