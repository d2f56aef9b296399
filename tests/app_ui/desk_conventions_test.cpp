// The main window as a Linux desk expects it: Alt reaches the menus, Ctrl+Q quits, the
// desktop entry's icon, state colours and tick boxes readable on a light and a dark theme,
// and the data folder one menu item away.

#include "common/ui/number_field.h"
#include "common/ui/status_colour.h"
#include "common/ui/tick_cell_delegate.h"
#include "connection/ui/port_table_model.h"
#include "typing.h"
#include "ui_fixture.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>
#include <QUrl>

#include <cmath>
#include <functional>
#include <string>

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

// A dark theme whose window is as dark as its cells (Breeze Dark, Adwaita-dark): the style's
// own tick box is framed in a shade of the window and vanishes there.
QPalette darkPalette() {
    QPalette dark = QApplication::palette();
    dark.setColor(QPalette::Window, QColor(49, 54, 59));
    dark.setColor(QPalette::Base, QColor(35, 38, 41));
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
        dark.setColor(role, QColor(239, 240, 241));
    dark.setColor(QPalette::Highlight, QColor(61, 174, 233));
    return dark;
}

// The strongest contrast of a pixel inside the cell against the cell's own background.
double strongestInCell(QTableView& view, const QModelIndex& index) {
    const QImage image = view.viewport()->grab().toImage();
    const QRect cell = view.visualRect(index).adjusted(2, 2, -2, -2);
    const QColor base = view.palette().color(QPalette::Base);
    double strongest = 1;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            strongest = std::max(strongest, contrast(image.pixelColor(x, y), base));
    return strongest;
}

TEST(TickCells, AnUntickedBoxAndTheActiveRowStayVisibleOnALightAndADarkTheme) {
    for (const QPalette& palette : {QApplication::palette(), darkPalette()}) {
        SCOPED_TRACE(palette.color(QPalette::Base).name().toStdString());
        QStandardItemModel model(1, 1);
        auto* item = new QStandardItem;
        item->setCheckable(true);
        item->setCheckState(Qt::Unchecked);
        model.setItem(0, 0, item);
        QTableView view;
        view.setPalette(palette);
        view.setModel(&model);
        view.setItemDelegate(new ui::TickCellDelegate(&view));
        view.resize(200, 80);
        // Non-text contrast: 3:1 makes a control's outline visible.
        EXPECT_GE(strongestInCell(view, model.index(0, 0)), 3.0);

        EXPECT_GE(contrast(palette.color(QPalette::Text), ui::ActiveRowColour(palette)), 4.5);
    }
}

// Every state colour, and the text over every state tint, on the window and the cells of a
// light and a dark theme: 4.5:1 is the contrast of readable text.
TEST(StatusColours, ReadOnALightAndADarkTheme) {
    for (const QPalette& palette : {QApplication::palette(), darkPalette()})
        for (const ui::StatusKind kind : {ui::StatusKind::Good, ui::StatusKind::Bad,
                                          ui::StatusKind::Muted, ui::StatusKind::Warning}) {
            SCOPED_TRACE(palette.color(QPalette::Base).name().toStdString() + " kind " +
                         std::to_string(int(kind)));
            const QColor text = ui::StatusColour(kind, palette);
            EXPECT_GE(contrast(text, palette.color(QPalette::Window)), 4.5);
            EXPECT_GE(contrast(text, palette.color(QPalette::Base)), 4.5);
            EXPECT_GE(contrast(palette.color(QPalette::Text), ui::StatusTint(kind, palette)), 4.5);
        }
}

// The number field's marks as drawn, each state reached from another: a frame stands out
// from the window and the cells by 3:1 (a control's outline), a background keeps the text on
// it readable (4.5:1).
TEST(StatusColours, MarkANumberFieldOnALightAndADarkTheme) {
    enum class Mark { Frame, Background };
    struct Case {
        const char* state;
        std::function<void(ui::NumberField&)> reach;
        Mark mark;
    };
    const Case cases[] = {
        {"refused", [](ui::NumberField& f) { testing::TypeInto(&f, "abc"); }, Mark::Frame},
        {"beyond range", [](ui::NumberField& f) { f.ShowControllerValue(1000); }, Mark::Frame},
        {"edited", [](ui::NumberField& f) { testing::TypeInto(&f, "88"); }, Mark::Background},
        {"not read", [](ui::NumberField& f) { f.ShowNotRead("no answer"); }, Mark::Background},
    };
    for (const QPalette& palette : {QApplication::palette(), darkPalette()})
        for (const Case& c : cases) {
            SCOPED_TRACE(palette.color(QPalette::Base).name().toStdString() + " " + c.state);
            QWidget page;
            page.setPalette(palette);
            ui::NumberField field(&page, "spinKP", "Kp", 1, 0, 100);
            field.resize(160, 30);
            field.ShowControllerValue(10);
            testing::TypeInto(&field, "12");
            c.reach(field);
            const QImage image = field.grab().toImage();
            if (c.mark == Mark::Frame) {
                const QColor frame = image.pixelColor(1, image.height() / 2);
                EXPECT_GE(contrast(frame, palette.color(QPalette::Window)), 3.0)
                    << frame.name().toStdString();
                EXPECT_GE(contrast(frame, palette.color(QPalette::Base)), 3.0);
            } else {
                const QRect edit = field.findChild<QLineEdit*>()->geometry();
                const QColor background = image.pixelColor(edit.right() - 2, edit.center().y());
                EXPECT_GE(contrast(palette.color(QPalette::Text), background), 4.5)
                    << background.name().toStdString();
            }
        }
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
