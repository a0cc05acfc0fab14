/*
 * Builds text fields and edit menus in chosen states and pictures them without user input. The
 * fields are described as samples whose functions make a new widget per call; sampleColumn() puts
 * each on a coloured panel and renders it. The menus are rendered directly and passed to column(),
 * so their transparent parts show the sheet's ground. States such as hover and selection are set
 * by calls on the cells and items.
 */
#include "TextSheets.h"

#include "WidgetPictures.h"

#include "Foundation/CustomTextFieldCell.h"
#include "Foundation/EditMenu.h"
#include "Foundation/MGSearchFieldCell.h"
#include "Foundation/MGTextFieldCell.h"
#include "Foundation/MiddleTextFieldCell.h"
#include "Foundation/VerticalCenteredTextFieldCell.h"

#include <QLinearGradient>
#include <QPainter>

#include <functional>
#include <memory>

namespace Gallery {

namespace {

QFont bodyFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the text the same whatever the screen's resolution in dots per inch.
    font.setPixelSize(12);
    return font;
}

// Takes over the cell, which the caller has already configured, and returns an unparented widget.
// In this file the result goes to sampleColumn(), whose panel becomes its parent and deletes it.
CellTextField* field(std::unique_ptr<TextFieldCell> cell, const QString& text,
                     const std::function<void(CellTextField&)>& tweak = {})
{
    auto* made = new CellTextField(std::move(cell));
    made->setFont(bodyFont());
    made->setText(text);
    if (tweak)
        tweak(*made);
    // Comes last so that the refresh sees the text, the font and whatever tweak changed.
    made->updateFromCell();
    return made;
}

std::unique_ptr<TextFieldCell> skinned()
{
    auto cell = std::make_unique<MGTextFieldCell>();
    // The "skinned, no slice" sample uses the same cell class without this call, so the two rows
    // show what the style adds.
    cell->setPJTextFieldCellStyle(1);
    cell->setTextColor(QColor(47, 43, 44)); // the path field is light
    return cell;
}

QPixmap pictureGround()
{
    QPixmap picture(64, 16);
    QPainter painter(&picture);
    // The gradient spans exactly the picture's 64 pixels, so both end colours are reached at the
    // edges.
    QLinearGradient gradient(0, 0, 64, 0);
    gradient.setColorAt(0, QColor(58, 58, 63));
    gradient.setColorAt(1, QColor(84, 84, 92));
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

QImage fieldsSheet()
{
    const QSize size(220, 28);
    const QString text = QStringLiteral("Summer holiday 2026");
    // sampleColumn() calls each function once per scale, so it has to build a new cell and widget
    // each time. The cells are moved into their fields and could not be shared between calls. The
    // [=] copies keep the text available to each lambda.
    const QList<WidgetSample> samples = {
        {QStringLiteral("centred text"), [=] { return field(std::make_unique<MiddleTextFieldCell>(), text); },
         size},
        {QStringLiteral("centred text, placeholder"),
         [=] {
             auto cell = std::make_unique<MiddleTextFieldCell>();
             cell->setPlaceholderString(QStringLiteral("Title"));
             // The empty text leaves the placeholder as the field's only content.
             return field(std::move(cell), {});
         },
         size},
        {QStringLiteral("category row"),
         [=] { return field(std::make_unique<MiddleCateTextFieldCell>(), QStringLiteral("Videos")); }, size},
        {QStringLiteral("category row, highlighted"),
         [=] {
             auto cell = std::make_unique<MiddleCateTextFieldCell>();
             cell->setHighlighted(true);
             return field(std::move(cell), QStringLiteral("Videos"));
         },
         size},
        {QStringLiteral("skinned path field"), [=] { return field(skinned(), text); }, size},
        {QStringLiteral("skinned path field, disabled"),
         [=] { return field(skinned(), text, [](CellTextField& f) { f.setEnabled(false); }); }, size},
        {QStringLiteral("skinned, no slice"),
         [=] { return field(std::make_unique<MGTextFieldCell>(), text); }, size},
        {QStringLiteral("picture background"),
         [=] {
             auto cell = std::make_unique<CustomTextFieldCell>();
             cell->setBackgroundImg(pictureGround());
             return field(std::move(cell), text);
         },
         size},
        {QStringLiteral("search field, empty"), [] { return new MGSearchField; }, QSize(220, 24),
         QColor(232, 232, 234)},
        {QStringLiteral("search field, with text"),
         [] {
             auto* search = new MGSearchField;
             search->setFont(bodyFont());
             search->setText(QStringLiteral("menu"));
             return search;
         },
         QSize(220, 24), QColor(232, 232, 234)},
    };
    return sampleColumn(QStringLiteral("Text fields"), samples);
}

std::unique_ptr<EditMenu> pictureMenu()
{
    auto menu = std::make_unique<EditMenu>(QPixmap(), QSizeF(180, 160));
    menu->setKnobWidth(4);
    menu->addItemWithTitle(QStringLiteral("Copy"), nullptr, {});
    // Calling the handler directly puts the row in its hover state, with no pointer involved. The
    // returned item lets a row's state be set as it is added.
    menu->addItemWithTitle(QStringLiteral("Paste"), nullptr, {})->mouseEntered();
    menu->addSeparator();
    menu->addItemWithTitle(QStringLiteral("Chapter 1"), nullptr, {})->setIsSelected(true);
    menu->addItemWithTitle(QStringLiteral("Delete"), nullptr, {})->setIsEnable(false);
    return menu;
}

std::unique_ptr<EditMenu> boxMenu()
{
    auto menu = std::make_unique<EditMenu>(QSizeF(160, 98), false);
    for (const char* title : {"4:3", "16:9", "Fit"})
        menu->addItem(QString::fromLatin1(title), nullptr, {});
    // Index 1 is "16:9", which gets selection and highlight together to show how they combine.
    menu->itemAtIndex(1)->setIsSelected(true);
    menu->itemAtIndex(1)->mouseEntered();
    // Called once the three items are in, so the arrangement covers the full list.
    menu->arrangeFrame();
    return menu;
}

QImage menuSheet()
{
    QList<std::pair<QString, QImage>> rows;
    for (int scale : {1, 2}) {
        // Each scale gets its own menu, freed at the end of the pass; the row keeps just the
        // image.
        auto menu = pictureMenu();
        rows.append(
            {QStringLiteral("rows: plain, highlighted, separator, selected, disabled (%1x)").arg(scale),
             rendered(*menu, scale)});
    }
    for (int scale : {1, 2}) {
        auto menu = boxMenu();
        rows.append({QStringLiteral("size-based, arranged, selected and highlighted (%1x)").arg(scale),
                     rendered(*menu, scale)});
    }
    return column(QStringLiteral("Edit menu"), rows);
}

} // namespace

QList<Sheet> textSheets()
{
    return {{QStringLiteral("textfields"), fieldsSheet}, {QStringLiteral("editmenu"), menuSheet}};
}

} // namespace Gallery
