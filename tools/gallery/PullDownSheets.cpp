/*
 * Draws the pull-down button in its looks and mouse states, and then its open menu, as one column
 * of captioned pictures. pullDownsSheet() goes through a table of samples; for each look and scale
 * buttonOnPanel() makes a fresh button, gives it sampleMenu(), applies the sample's set-up and
 * sets the mouse state last. The menu rows are drawn from a menu of their own, without a button.
 * All sizes follow from buttonSize, so the menu stays as wide as the buttons.
 */
#include "PullDownSheets.h"

#include "WidgetPictures.h"

#include "Foundation/MGPullDownButton.h"

#include <QMenu>
#include <QWidget>

#include <functional>
#include <memory>

namespace Gallery {

namespace {

const QColor panel(46, 46, 50);
const QSize buttonSize(180, 24);

// The order must match lookNames in pullDownsSheet(), which is indexed by the value of the look.
enum class Look { Normal, Hovered, Pressed, Disabled };

std::shared_ptr<StyledMenu> sampleMenu()
{
    auto menu = std::make_shared<StyledMenu>();
    for (const char* title : {"DVD5 (4.7 GB)", "DVD9 (8.5 GB)"})
        menu->addItem(StyledMenuItem::itemWithTitle(QString::fromLatin1(title)));
    menu->addItem(StyledMenuItem::separatorItem());
    menu->addItem(StyledMenuItem::itemWithTitle(QStringLiteral("Save as ISO image")));
    return menu;
}

// A button on a panel, so that light art shows; the panel owns it.
std::unique_ptr<QWidget> buttonOnPanel(const std::function<void(MGPullDownButton&)>& setUp, Look look)
{
    // The ground leaves 8 points on each side of the button: 180 by 24 becomes 196 by 40. A plain
    // widget paints its palette's Window colour only when autoFillBackground is on.
    auto ground = std::make_unique<QWidget>();
    ground->resize(buttonSize + QSize(16, 16));
    ground->setAutoFillBackground(true);
    QPalette palette = ground->palette();
    palette.setColor(QPalette::Window, panel);
    ground->setPalette(palette);
    auto* button = new MGPullDownButton(ground.get());
    button->setGeometry(8, 8, buttonSize.width(), buttonSize.height());
    button->setStyledMenu(sampleMenu());
    // Runs after the menu is set, so a title given by a sample replaces whatever the button took
    // from its menu. The built-in look has an empty set-up, which must not be called.
    if (setUp)
        setUp(*button);
    // Each call gets a plain true or false, so at most one of the three states differs from
    // normal, even if the set-up touched them.
    button->setMouseInside(look == Look::Hovered);
    button->setDown(look == Look::Pressed);
    button->setEnabled(look != Look::Disabled);
    return ground;
}

void iconStyle(MGPullDownButton& button, qint64 style)
{
    // Normal and hovered share the same background and arrow slices here; pressed has its own
    // pair. A hovered sample of an icon style can therefore differ from normal only by what the
    // style itself adds.
    MGPullDownButtonCell& cell = button.cell();
    cell.setImageName(QStringLiteral("MainSlice"));
    cell.setNormalBGImageSliceName(QStringLiteral("Slice-picture-613_"));
    cell.setHoveredBGImageSliceName(QStringLiteral("Slice-picture-613_"));
    cell.setHighlightBGImageSliceName(QStringLiteral("Slice-picture-615_"));
    cell.setNormalArrowSliceName(QStringLiteral("Slice-picture-296_"));
    cell.setHoveredArrowSliceName(QStringLiteral("Slice-picture-296_"));
    cell.setHighlightArrowSliceName(QStringLiteral("Slice-PullDownArrow02"));
    button.setIconStyle(style);
}

QImage pullDownsSheet()
{
    struct Sample
    {
        QString caption;
        std::function<void(MGPullDownButton&)> setUp;
        QList<Look> looks;
    };
    const QList<Look> all = {Look::Normal, Look::Hovered, Look::Pressed, Look::Disabled};
    // The looks add up to 23: three samples with four, four with two and three with one. At two
    // scales that is 46 rows, and the open menu adds two more.
    const QList<Sample> samples = {
        {QStringLiteral("built-in look (icon style 4)"), {}, all},
        {QStringLiteral("numbered look 0"), [](MGPullDownButton& b) { b.cell().setPJButtonCellStyle(0); },
         all},
        {QStringLiteral("numbered look 1"), [](MGPullDownButton& b) { b.cell().setPJButtonCellStyle(1); },
         all},
        {QStringLiteral("icon style 1 (drive)"),
         [](MGPullDownButton& b) { iconStyle(b, 1); },
         {Look::Normal, Look::Pressed}},
        {QStringLiteral("icon style 2 (disc image)"),
         [](MGPullDownButton& b) { iconStyle(b, 2); },
         {Look::Normal, Look::Pressed}},
        {QStringLiteral("icon style 3 (folder)"),
         [](MGPullDownButton& b) { iconStyle(b, 3); },
         {Look::Normal, Look::Pressed}},
        {QStringLiteral("icon style 5"),
         [](MGPullDownButton& b) { iconStyle(b, 5); },
         {Look::Normal, Look::Hovered}},
        {QStringLiteral("arrow hidden"),
         [](MGPullDownButton& b) { b.cell().setShowArrow(false); },
         {Look::Normal}},
        {QStringLiteral("icon only"),
         [](MGPullDownButton& b) { b.cell().setIconOnly(true); },
         {Look::Normal}},
        {QStringLiteral("long title, truncated"),
         [](MGPullDownButton& b) { b.setTitle(QStringLiteral("HL-DT-ST DVDRAM GP65NB60 external drive")); },
         {Look::Normal}},
    };
    const char* lookNames[] = {"normal", "hovered", "pressed", "disabled"};
    QList<std::pair<QString, QImage>> rows;
    for (const Sample& sample : samples) {
        for (Look look : sample.looks) {
            for (int scale : {1, 2}) {
                // Made anew for each scale, so nothing left over from the 1x drawing can show in
                // the 2x one.
                auto ground = buttonOnPanel(sample.setUp, look);
                rows.append({QStringLiteral("%1, %2 (%3x)")
                                 .arg(sample.caption, QLatin1String(lookNames[int(look)]))
                                 .arg(scale),
                             rendered(*ground, scale)});
            }
        }
    }
    for (int scale : {1, 2}) {
        auto menu = sampleMenu();
        // Set before the size hint is read, so that the hint can take it into account.
        menu->setMinimumWidth(buttonSize.width());
        QMenu* shown = menu->menuWidget();
        // The menu is drawn without being popped up. Polishing and resizing, which showing it
        // would bring about, are therefore done by hand: first the style, then the size that
        // depends on it.
        shown->ensurePolished();
        shown->resize(shown->sizeHint());
        rows.append({QStringLiteral("the open menu, as wide as its button (%1x)").arg(scale),
                     rendered(*shown, scale)});
    }
    return column(QStringLiteral("Pull-down buttons"), rows);
}

} // namespace

QList<Sheet> pullDownSheets()
{
    return {{QStringLiteral("pulldowns"), pullDownsSheet}};
}

} // namespace Gallery
