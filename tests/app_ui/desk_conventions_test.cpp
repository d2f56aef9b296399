// The main window as a Linux desk expects it: Alt reaches the menus, Ctrl+Q quits, the
// desktop entry's icon, state colours readable on a light and a dark theme, and the data
// folder one menu item away.

#include "connection/ui/port_table_model.h"
#include "ui_fixture.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QUrl>

#include <cmath>

namespace kt {
namespace {

using testing::UiFixture;

double luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(UiFixture, EveryMenuHasAMnemonicAndCtrlQQuits) {
    for (QAction* menu : window->menuBar()->actions())
        EXPECT_TRUE(menu->text().contains('&')) << menu->text().toStdString();
    auto* quit = find<QAction>("miQuit");
    EXPECT_EQ(quit->shortcut().toString(), "Ctrl+Q");
    window->show();
    quit->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(UiFixture, TheWindowCarriesTheDesktopEntrysIcon) {
    // An icon made from a file Qt cannot read is not null either: only a drawn pixmap shows
    // that the picture (an SVG, read through Qt's SVG plugins) reaches the window.
    const QPixmap shown = window->windowIcon().pixmap(32, 32);
    ASSERT_FALSE(shown.isNull());
    const QImage image = shown.toImage();
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = qAlpha(image.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn);
}

TEST_F(UiFixture, StateColoursStayReadableOnALightAndADarkTheme) {
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
        dark.setColor(role, QColor(36, 36, 36));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    for (const QPalette& palette : {original, dark}) {
        SCOPED_TRACE(palette.color(QPalette::Base).name().toStdString());
        QApplication::setPalette(palette);
        closeWindow();
        createWindow();
        openVirtualController();
        const QColor open = portModel()
                                ->index(0, ui::PortTableModel::State)
                                .data(Qt::ForegroundRole)
                                .value<QBrush>()
                                .color();
        EXPECT_GE(contrast(open, palette.color(QPalette::Base)), 4.5) << open.name().toStdString();
        auto* line = find<QLabel>("RzLabel40");
        const QColor shown = line->palette().color(QPalette::WindowText);
        line->ensurePolished();
        EXPECT_GE(contrast(line->palette().color(line->foregroundRole()),
                           palette.color(QPalette::Window)),
                  4.5)
            << line->styleSheet().toStdString() << shown.name().toStdString();
    }
    QApplication::setPalette(original);
}

TEST_F(UiFixture, HelpOpensTheDataFolderOnTheDesktop) {
    QUrl opened;
    context->setDesktop([&](const QUrl& url) {
        opened = url;
        return true;
    });
    find<QAction>("miOpenDataFolder")->trigger();
    EXPECT_EQ(opened, QUrl::fromLocalFile(QString::fromStdString(dataFolder)));
}

} // namespace
} // namespace kt
