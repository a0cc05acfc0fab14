/*
 * Draws the pop-up buttons for encodings and subtitles and, below them, the full encoding menu.
 * The controls go through sampleColumn with fixed sizes, whereas the menu is sized by its own hint
 * and rendered directly at both scales. The two resulting pictures are then painted one above the
 * other into a single sheet.
 */
#include "SubtitleSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/EncodingPopUpButton.h"
#include "BrennowCode/LoadSubtitleManager.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include <memory>

namespace Gallery {

namespace {

// The menu must be in place before an index can be selected. The loader is needed just to build
// the menu and ends with this call.
EncodingPopUpButton* encodingButton(int preselect, bool enabled = true)
{
    auto* button = new EncodingPopUpButton;
    LoadSubtitleManager loader;
    button->setPopUpMenu(loader.subTitleEncodeMenuWithArray(LoadSubtitleManager::encodingList()), true);
    button->selectItemAtIndex(preselect);
    button->setEnabled(enabled);
    return button;
}

EncodingPopUpButton* subtitleButton(const QString& title)
{
    auto* button = EncodingPopUpButton::subtitlePopUpButton();
    auto* menu = new QMenu;
    menu->addAction(QStringLiteral("No Subtitle"));
    menu->addAction(title);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Add Subtitles"));
    button->setPopUpMenu(menu, true);
    // Index 0 is "No Subtitle", so 1 selects the given title.
    button->selectItemAtIndex(1);
    return button;
}

QImage subtitlesSheet()
{
    const QSize size(250, 25);
    QList<WidgetSample> samples = {
        {QStringLiteral("encoding pop-up, Automatic"), [] { return encodingButton(0); }, size},
        {QStringLiteral("encoding pop-up, UTF-8"), [] { return encodingButton(1); }, size},
        {QStringLiteral("encoding pop-up, disabled"), [] { return encodingButton(39, false); }, size},
        {QStringLiteral("subtitle pop-up, a file"), [] { return subtitleButton(QStringLiteral("Film.srt")); },
         size},
        {QStringLiteral("subtitle pop-up, long name cut in the middle"),
         [] {
             return subtitleButton(QStringLiteral("A Very Long Film Title With Many Words.en.forced.srt"));
         },
         size},
        {QStringLiteral("file panel accessory"),
         [] {
             auto* accessory = new QWidget;
             auto* label = new QLabel(QStringLiteral("Encoding:"), accessory);
             label->setGeometry(0, 0, 100, 22);
             label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
             // The last entry: selected as the entry, not by index.
             EncodingPopUpButton* b = encodingButton(0);
             // Asking the button for its last entry keeps the sample right when the encoding list
             // grows or shrinks.
             b->selectItem(b->itemArray().last());
             b->setParent(accessory);
             b->setGeometry(100, 0, 250, 25);
             return accessory;
         },
         QSize(400, 25)},
    };
    QImage controls = sampleColumn(QStringLiteral("Subtitle loader controls"), samples);

    QList<std::pair<QString, QImage>> rows;
    for (int scale : {1, 2}) {
        LoadSubtitleManager loader;
        // A new menu is built for each scale and deleted at the end of the round.
        std::unique_ptr<QMenu> menu(loader.subTitleEncodeMenuWithArray(LoadSubtitleManager::encodingList()));
        // The menu is never popped up, so it is polished and sized by hand. Polishing comes first
        // because the style affects the size hint.
        menu->ensurePolished();
        menu->resize(menu->sizeHint());
        rows.append({QStringLiteral("the encoding menu (%1x)").arg(scale), rendered(*menu, scale)});
    }
    QImage menus = column(QStringLiteral("Encoding menu"), rows);

    // As wide as the wider picture and as high as both together. The fill is needed because a new
    // image has undefined pixels, and the narrower picture leaves a strip uncovered at its right.
    QImage sheet(qMax(controls.width(), menus.width()), controls.height() + menus.height(),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, controls);
    painter.drawImage(0, controls.height(), menus);
    return sheet;
}

} // namespace

QList<Sheet> subtitleSheets()
{
    return {{QStringLiteral("subtitles"), subtitlesSheet}};
}

} // namespace Gallery
