/*
 * Builds the gallery sheet named "windows" from a table of samples, which pair a caption with a
 * function that makes one widget. The drawing loop calls that function anew for each scale, hands
 * the widget to the rendering helper from WidgetPictures.h, and stacks the captioned pictures into
 * one image. Small builders prepare the widgets, and an optional tweak callback sets the state a
 * sample is meant to show. Ownership passes to the loop as a unique_ptr, so a widget lives for one
 * picture. A QApplication must exist before the sheet is drawn.
 */
#include "WindowSheets.h"

#include "WidgetPictures.h"

#include "Foundation/ImageFunctions.h"
#include "Foundation/MenuItemView.h"
#include "Foundation/NSCategoryView.h"
#include "Foundation/PopupWindow.h"
#include "Foundation/QMSimpleWindow.h"
#include "Foundation/UrlLabel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace Gallery {

namespace {

// The factory returns an owning pointer, so a sample can be made repeatedly without one picture's
// state reaching the next.
struct Sample
{
    QString caption;
    std::function<std::unique_ptr<QWidget>()> make;
};

// The tweak runs after the defaults, so it can override them; an empty function is skipped, since
// calling it would throw.
std::unique_ptr<QWidget> simpleWindow(const QString& title, const std::function<void(QMSimpleWindow&)>& tweak = {})
{
    auto window = std::make_unique<QMSimpleWindow>(QRect(0, 0, 320, 60));
    window->setTitle(title);
    window->setAutoFillBackground(true);
    if (tweak)
        tweak(*window);
    return window;
}

// Returns an item without a parent, so the caller must take it over, through alone() or a layout.
// The tweak comes last, which lets the two-line sample replace the 180 x 30 size with 180 x 36.
MenuItemView* menuItem(const QString& title, const std::function<void(MenuItemView&)>& tweak = {})
{
    auto* item = new MenuItemView;
    item->resize(180, 30);
    item->setTitle(title);
    item->setIcon(imageNamed(QStringLiteral("defaultWebIcon")));
    item->setAlterIcon(imageNamed(QStringLiteral("defaultWebIcon")));
    if (tweak)
        tweak(*item);
    return item;
}

std::unique_ptr<QWidget> alone(QWidget* widget)
{
    return std::unique_ptr<QWidget>(widget);
}

// Has the shape of a menuItem() tweak. sendEvent delivers before it returns, so the item has
// handled the enter event by the time it is drawn, and the event can live on the stack.
void hover(MenuItemView& item)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&item, &enter);
}

// The layout belongs to the popup, so adding the items makes the popup their parent and they are
// deleted with it.
std::unique_ptr<QWidget> popupMenu()
{
    auto popup = std::make_unique<PopupWindow>(QRect(0, 0, 196, 104));
    popup->setAutoFillBackground(true);
    QPalette palette = popup->palette();
    // The automatic background fill uses the Window role, so this colour is what lies behind the
    // items.
    palette.setColor(QPalette::Window, QColor(46, 46, 50));
    popup->setPalette(palette);
    auto* layout = new QVBoxLayout(popup.get());
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(2);
    layout->addWidget(menuItem(QStringLiteral("New project")));
    layout->addWidget(menuItem(QStringLiteral("Open…"), [](MenuItemView& m) { m.setIsSelected(true); }));
    layout->addWidget(menuItem(QStringLiteral("Recent")));
    // Margins take 16 of the 196 width, leaving 180 for the items. Of the height 104, margins and
    // two gaps take 20, leaving 84 for three items.
    popup->resize(196, 104);
    // Places the items now; otherwise the layout would wait for a later event.
    layout->activate();
    return popup;
}

std::unique_ptr<QWidget> categoryList()
{
    auto list = std::make_unique<NSCategoryView>();
    list->resize(220, 150);
    const QPixmap icon = imageNamed(QStringLiteral("defaultWebIcon"));
    NSCategoryItemView* menus = list->addCategoryItemWithName(QStringLiteral("Menus"), icon, icon);
    NSCategoryItemView* chapters = list->addCategoryItemWithName(QStringLiteral("Chapters"), icon, icon);
    NSCategoryItemView* titles = list->addCategoryItemWithName(QStringLiteral("Titles"), icon, icon);
    list->selectCategoryViewWithItem(chapters);
    menus->setNumber(12);
    chapters->setNumber(1000);
    titles->setRecordBackgroundColor(Qt::yellow);
    titles->setNumber(3);
    menus->showRotationAnimation(true);
    titles->showRotationAnimation(true);
    return list;
}

QImage windowsSheet()
{
    const QList<Sample> samples = {
        {QStringLiteral("simple window, no title"), [] { return simpleWindow(QString()); }},
        {QStringLiteral("simple window, title"), [] { return simpleWindow(QStringLiteral("Preview")); }},
        {QStringLiteral("simple window, long title cut 30 from the sides"),
         [] { return simpleWindow(QStringLiteral("A title far too long to fit into the header bar of this window")); }},
        {QStringLiteral("simple window, black bar, white title, black line"),
         [] {
             return simpleWindow(QStringLiteral("Video"), [](QMSimpleWindow& w) {
                 w.setTitleBarColor(Qt::black);
                 w.setTitleColor(Qt::white);
                 w.setSplitLineColor(Qt::black);
             });
         }},
        {QStringLiteral("menu item"), [] { return alone(menuItem(QStringLiteral("Import media"))); }},
        {QStringLiteral("menu item, hover"), [] { return alone(menuItem(QStringLiteral("Import media"), hover)); }},
        {QStringLiteral("menu item, selected"),
         [] { return alone(menuItem(QStringLiteral("Import media"), [](MenuItemView& m) { m.setIsSelected(true); })); }},
        {QStringLiteral("menu item, disabled"),
         [] { return alone(menuItem(QStringLiteral("Import media"), [](MenuItemView& m) { m.setIsEnable(false); })); }},
        {QStringLiteral("menu item, long title on two lines, cut"),
         [] {
             return alone(menuItem(QStringLiteral("A menu entry whose title runs on past the width of the item"),
                                   [](MenuItemView& m) { m.resize(180, 36); }));
         }},
        {QStringLiteral("link label"),
         [] {
             auto* label = new UrlLabel;
             label->setText(QStringLiteral("https://example.org/help"));
             label->resize(220, 18);
             return alone(label);
         }},
        {QStringLiteral("link label, cut in the middle"),
         [] {
             auto* label = new UrlLabel;
             label->setText(QStringLiteral("https://example.org/a/very/long/address/of/the/help/pages/index.html"));
             label->resize(220, 18);
             return alone(label);
         }},
        {QStringLiteral("pop-up window with menu items"), popupMenu},
        {QStringLiteral("category list: badge 12 and busy, selected with \"...\", yellow record colour"),
         categoryList},
    };
    QList<std::pair<QString, QImage>> rows;
    // Thirteen samples at two scales give 26 rows, with the 1x and 2x pictures of a sample next to
    // each other.
    for (const Sample& sample : samples) {
        for (int scale : {1, 2}) {
            const std::unique_ptr<QWidget> widget = sample.make();
            // The second arg() also searches the caption already put in, so a caption must not
            // contain a marker such as %1.
            rows.append({QStringLiteral("%1 (%2x)").arg(sample.caption).arg(scale), rendered(*widget, scale)});
        }
    }
    return column(QStringLiteral("Windows"), rows);
}

} // namespace

QList<Sheet> windowSheets()
{
    // Passes the function itself, so no widget is built until the sheet's draw is called.
    return {{QStringLiteral("windows"), windowsSheet}};
}

} // namespace Gallery
