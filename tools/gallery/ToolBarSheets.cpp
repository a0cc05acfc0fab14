/*
 * Pictures tool bars in fixed arrangements and states, and the tip balloon in its successive
 * forms. The bars are built anew for each scale, with hover, press and selection set through the
 * items instead of by events. The balloon is one shared object that carries its state from one
 * show to the next, so its steps depend on their order. Both sheets collect captioned images and
 * hand them to column().
 */
#include "ToolBarSheets.h"

#include "WidgetPictures.h"

#include "Foundation/HXToolBar.h"
#include "Foundation/HXToolBarItem.h"
#include "Foundation/ShowTipMessage.h"

#include "Brindle/Brindle.h"

#include <QLabel>
#include <QPainter>

#include <memory>

namespace Gallery {

namespace {

const QColor panel(46, 46, 50);

QPixmap mainSlice(const QString& name)
{
    return SlicesManager::defaultManager().sliceNamed(name, QStringLiteral("MainSlice"));
}

// One arrangement across the states a bar shows them in.
std::unique_ptr<HXToolBar> arrangementBar(int64_t position, bool withImages)
{
    auto bar = std::make_unique<HXToolBar>();
    // Position 3 stacks the image above the label and gets a taller bar; the other positions, 5
    // included, use 44.
    const int height = position == 3 ? 64 : 44;
    // Six items of 96 with a space of 4 take 100 each, and 10 more are left over. The items and
    // spaces alone need 6 * 96 + 5 * 4 = 596 of the 610.
    bar->resize(6 * 100 + 10, height);
    bar->setDirectionMode(1);
    bar->setItemSize(QSizeF(96, height));
    bar->setItemSpace(4);
    bar->setBackgroundColor(panel);
    const QStringList states = {"normal", "hover", "pressed", "selected", "disabled", "new"};
    for (int i = 0; i < states.size(); ++i) {
        auto item = std::make_shared<HXToolBarItem>(states.at(i));
        item->setLabel(states.at(i));
        // The tag equals the index in states, which the selection by tag after the loop relies on.
        item->setTag(i);
        item->setImagePosition(position);
        item->setImageHorMargin(position == 4 ? 0 : 6);
        // Without images, position 4 shows the slice of the item's state instead, which has a row
        // of its own on the sheet.
        if (withImages) {
            item->setImage(mainSlice(QStringLiteral("id2-141_")));
            item->setSelectedImage(mainSlice(QStringLiteral("id2-156_")));
            item->setAlternateImage(mainSlice(QStringLiteral("id2-166_")));
        }
        item->setImageName(QStringLiteral("MainSlice"));
        item->setNormalSliceName(QStringLiteral("id2-473_"));
        item->setHoverSliceName(QStringLiteral("id2-474_"));
        item->setDownSliceName(QStringLiteral("id2-475_"));
        item->setDisabledSliceName(QStringLiteral("id2-476_"));
        item->setDrawMode(1);
        // These indexes follow the order of states: 1 hover, 2 pressed, 4 disabled, 5 new. Index 0
        // stays plain and 3 is selected later through the bar, so reordering the names means
        // changing the numbers too.
        item->setMouseOver(i == 1);
        item->setMouseDown(i == 2);
        item->setEnabled(i != 4);
        item->setNewOrHot(i == 5);
        bar->addItem(item);
    }
    bar->selectItemWithTag(3);
    // A seventh, never shown, keeps the sixth in the row instead of at the far end.
    bar->addItem(std::make_shared<HXToolBarItem>(QStringLiteral("beyond")));
    bar->setShowCount(int(states.size()));
    return bar;
}

// The main window's tabs: five 124 x 86 items at space -20, the second selected.
std::unique_ptr<HXToolBar> tabBar()
{
    auto bar = std::make_unique<HXToolBar>();
    bar->resize(700, 86);
    bar->setDirectionMode(1);
    bar->setItemSize(QSizeF(124, 86));
    // The negative space makes neighbours overlap by 20, so tabs begin 104 apart. Five of them
    // span 124 + 4 * 104 = 540, which fits the bar's 700.
    bar->setItemSpace(-20);
    bar->setDrawSeparateLine(false); // no background colour, as in the main window: no band
    // The four lists are read with one index and must stay equally long and in the same order. For
    // "Menu", index 1, they give the slices id2-143_, id2-157_ and id2-167_.
    const QStringList labels = {"Source", "Menu", "Preview", "Burn", "ToolBox"};
    const QStringList images = {"141", "143", "145", "147", "149"};
    const QStringList selected = {"156", "157", "158", "159", "160"};
    const QStringList alternate = {"166", "167", "168", "169", "170"};
    for (int i = 0; i < labels.size(); ++i) {
        auto item = std::make_shared<HXToolBarItem>(labels.at(i));
        item->setLabel(labels.at(i));
        item->setTag(i);
        item->setImagePosition(4);
        item->setImageHorMargin(8);
        item->setImage(mainSlice(QStringLiteral("id2-%1_").arg(images.at(i))));
        item->setSelectedImage(mainSlice(QStringLiteral("id2-%1_").arg(selected.at(i))));
        item->setAlternateImage(mainSlice(QStringLiteral("id2-%1_").arg(alternate.at(i))));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        item->setLabelFont(font);
        item->setSelectedFont(font);
        item->setLabelColor(QColor(49, 49, 49));
        item->setSelectedLabelColor(QColor(216, 0, 27));
        item->setClickHideNewOrHot(false);
        item->setNewOrHot(i == 4);
        item->setMouseOver(i == 2);
        bar->addItem(item);
    }
    // Selecting by tag needs the items in the bar, so it follows the loop. Tag 1 is "Menu", as the
    // sheet's caption says.
    bar->selectItemWithTag(1);
    return bar;
}

QImage toolBarSheet()
{
    QList<std::pair<QString, QImage>> rows;
    // Names and arrangements are paired by position, so a new arrangement needs its caption at the
    // same index. Seven arrangements and the tabs at two scales make 16 rows.
    const QStringList names = {"0 label only",
                               "1 image only",
                               "2 image left of the label",
                               "3 image above the label",
                               "4 image centred, label on it",
                               "4 without an image: the state's slice",
                               "5 slice background, image above the label"};
    const QList<std::pair<int64_t, bool>> arrangements = {{0, true}, {1, true},  {2, true}, {3, true},
                                                          {4, true}, {4, false}, {5, true}};
    for (int scale : {1, 2}) {
        for (qsizetype i = 0; i < arrangements.size(); ++i) {
            auto bar = arrangementBar(arrangements.at(i).first, arrangements.at(i).second);
            rows.append({QStringLiteral("%1 (%2x): normal, hover, pressed, selected, disabled, new")
                             .arg(names.at(i))
                             .arg(scale),
                         rendered(*bar, scale)});
        }
        auto tabs = tabBar();
        rows.append(
            {QStringLiteral("main window tabs (%1x): Menu selected, Preview hovered, ToolBox new").arg(scale),
             rendered(*tabs, scale)});
    }
    return column(QStringLiteral("Tool bar"), rows);
}

QImage tipBalloonSheet()
{
    QWidget window;
    window.resize(400, 200);
    // The window owns the label and deletes it on return. It is never shown; it just gives the
    // balloon a control and a view to be placed against.
    auto* control = new QLabel(QStringLiteral("control"), &window);
    control->setGeometry(150, 80, 100, 24);
    ShowTipMessage& tip = ShowTipMessage::share();
    QList<std::pair<QString, QImage>> rows;
    // Renders the balloon as it stands at the moment of the call, so each use has to follow the
    // show it documents.
    const auto addBoth = [&](const QString& caption) {
        for (int scale : {1, 2})
            rows.append(
                {QStringLiteral("%1 (%2x)").arg(caption).arg(scale), rendered(*tip.getTipWindow(), scale)});
    };
    // This has to be the first show: once the balloon has been shown at a point, its border stays
    // at 8 and the caption below would no longer match.
    tip.showTipWithString(QStringLiteral("Menu"), control);
    addBoth(QStringLiteral("at a control, before any show at a point: border 10"));
    tip.showTipWithString(QStringLiteral("Preview the disc"), QPointF(200, 150), &window);
    addBoth(QStringLiteral("at a point: border 8 from then on"));
    // The view is a local that ends with this function while the shared balloon lives on. That is
    // why a text is shown once more before the balloon is closed.
    QLabel view(QStringLiteral("any view"));
    view.resize(90, 30);
    tip.showTipWithView(&view, control);
    addBoth(QStringLiteral("a view in place of the text"));
    tip.showTipWithString(QStringLiteral("Burn"), control); // the text field takes its place back
    tip.closeTipWindow();
    return column(QStringLiteral("Tip balloon"), rows);
}

} // namespace

QList<Sheet> toolBarSheets()
{
    return {{QStringLiteral("toolbar"), toolBarSheet}, {QStringLiteral("tipballoon"), tipBalloonSheet}};
}

} // namespace Gallery
