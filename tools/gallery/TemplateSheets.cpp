/*
 * Runs the real menu-building step over the template catalogue and paints what it produces, one
 * row of captioned cells per template. templateSheet() fills the default document with fixture
 * titles, then feeds a new menu description through the builder for each entry. pagePicture()
 * paints the pages that come back, with onCanvas() turning the model's rectangles over for the
 * painter. The finished rows are measured first and painted second, because the sheet's size
 * depends on the cells.
 */
#include "TemplateSheets.h"

#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MenuModelBuilder.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateManager.h"

#include "Lumivane/TextAttributes.h"
#include "Trennic/MenuPageKeys.h"

#include <QPainter>
#include <QTemporaryDir>

namespace Gallery {

namespace {

using TM = TemplateManager;
using Trennic::DVDMenuInfo;
using Trennic::MenuPageRef;

const QColor ground(36, 36, 39);
const QColor captionColour(218, 218, 218);
constexpr int kTitles = 7;
constexpr int kPageWidth = 320;
constexpr int kGap = 12;
constexpr int kCaption = 18;

// Rectangles of the model have their origin at the page's lower left.
QRectF onCanvas(const QRectF& rect, double pageHeight)
{
    // The painter's y axis runs down from the top, so the rectangle's upper edge is what remains
    // above it. On a page 576 high, y 100 and height 50 give a top of 576 - 100 - 50 = 426.
    return {rect.x(), pageHeight - rect.y() - rect.height(), rect.width(), rect.height()};
}

QColor swatch(int index)
{
    // Steps of 47 degrees keep neighbouring titles apart in hue: 0, 47, 94 and so on up to 282 for
    // the seventh. The modulo keeps the hue in range for higher indexes, such as 376 becoming 16
    // for index 8.
    return QColor::fromHsv((index * 47) % 360, 150, 200);
}

void drawPicture(QPainter& painter, const QString& path, const QRectF& area)
{
    const QImage picture(path);
    // A file that is absent or can't be read loads as a null image and is skipped, leaving what
    // was painted before. A loaded picture is stretched to the area, whatever its own proportions.
    if (!picture.isNull())
        painter.drawImage(area, picture);
}

// The page as the editor would show it: editor background, title swatches
// under their frame pictures, buttons and texts.
QImage pagePicture(const Host::Dictionary& entry, const QString& ratioKey, const MenuPageRef& page,
                   bool mainPage)
{
    // Painting happens at the background's own size, with 1024 x 576 when the page gives none, and
    // is reduced at the end. The fallback size thus comes out as 320 x 180.
    const QSizeF size = page->bgMediaSize().isEmpty() ? QSizeF(1024, 576) : page->bgMediaSize();
    QImage picture(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The section completes a dotted key, for example "16:9.mainpage.editorbgimage".
    const QString section = mainPage ? QStringLiteral(".mainpage") : QStringLiteral(".titlepage");
    drawPicture(painter,
                TM::pathInTemplate(entry, TM::stringAt(entry, ratioKey + section + ".editorbgimage")),
                picture.rect());

    const double height = size.height();
    const Host::Array frames = page->frames();
    // The array is tested in the loop condition, so a page with a null frame list runs no
    // iteration.
    for (int i = 0; frames && i < frames.count(); ++i) {
        const Host::Dictionary frame = frames.dictionaryAt(i);
        const QRectF area = frame.rect(Trennic::memn_frameRect);
        // The hot rectangle is relative to its frame and has to be moved by the frame's origin
        // before it is turned over. A frame at (100, 200) with a hot origin of (10, 10) gives
        // (110, 210). An empty hot rectangle makes the swatch fill the whole frame.
        const QRectF hot = frame.rect(Trennic::menu_frameHotRect).translated(area.topLeft());
        const QRectF shown = onCanvas(hot.isEmpty() ? area : hot, height);
        painter.fillRect(shown, swatch(i));
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), int(shown.height() / 3), QFont::Bold));
        painter.drawText(shown, Qt::AlignCenter, QString::number(i + 1));
        drawPicture(painter, frame.string(Trennic::menu_frameImageFile), onCanvas(area, height));
    }
    for (const Host::Dictionary& button :
         {page->btnPlay(), page->btnPre(), page->btnNext(), page->btnHome()}) {
        if (button)
            drawPicture(painter, button.string(Trennic::menu_buttonImage),
                        onCanvas(button.rect(Trennic::menu_buttonRect), height));
    }

    // Text sizes are in units of the page's UI size, while painting is in background pixels. A UI
    // width of 512 on a background of 1024 gives 2, so a 12 point text is set at 24 pixels. A zero
    // width keeps the factor at 1 and avoids the division.
    const double scale = page->uiSize().width() > 0 ? size.width() / page->uiSize().width() : 1;
    QList<Host::Dictionary> texts{page->txtPlay(), page->txtScenes()};
    for (const Host::Array& list : {page->texts(), page->cusTexts()}) {
        for (int i = 0; list && i < list.count(); ++i) {
            const Host::Dictionary text = list.dictionaryAt(i);
            // A text already collected, such as the play or scenes text turning up again in a
            // list, is not added twice; drawing it twice would thicken its antialiased edges.
            if (!texts.contains(text))
                texts.append(text);
        }
    }
    for (const Host::Dictionary& text : texts) {
        if (!text)
            continue;
        const Lumivane::TextAttributes look =
            Lumivane::TextAttributes::fromDictionary(text.dictionary(Trennic::menu_textAttribute));
        QFont font = look.font();
        // QFont accepts only pixel sizes above zero, so very small texts are held at 1.
        font.setPixelSize(std::max(1, int(look.pointSize() * scale)));
        painter.setFont(font);
        painter.setPen(look.foregroundColor());
        painter.drawText(onCanvas(text.rect(Trennic::menu_textRect), height),
                         Qt::AlignLeft | Qt::AlignVCenter, text.string(Trennic::menu_text));
    }
    painter.end();
    return picture.scaledToWidth(kPageWidth, Qt::SmoothTransformation);
}

QImage captioned(const QString& caption, const QImage& picture)
{
    // The minimum of 120 leaves room for the caption when the picture is narrow or null. A null
    // picture gives a cell of 120 x 18 with just its caption.
    QImage cell(std::max(picture.width(), 120), picture.height() + kCaption,
                QImage::Format_ARGB32_Premultiplied);
    cell.fill(ground);
    QPainter painter(&cell);
    painter.setPen(captionColour);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    painter.drawText(QRect(0, 0, cell.width(), kCaption), Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter.drawImage(0, kCaption, picture);
    return cell;
}

QImage templateSheet(qint32 ratioType)
{
    const QString ratioKey =
        ratioType == DVDMenuInfo::Ratio16x9 ? QStringLiteral("16:9") : QStringLiteral("4:3");
    // A catalogue of its own, so that drawing the gallery leaves the user's
    // template mirror and fonts alone.
    QTemporaryDir home;
    TemplateManager::Folders folders = TemplateManager::Folders::standard();
    // Only the product root moves into the temporary directory; the other standard folders stay as
    // they are. The directory is declared before the builder, so it is removed after the builder
    // is gone.
    folders.productRoot = home.filePath(QStringLiteral("Brennow"));
    MenuModelBuilder menuStep(std::make_unique<TemplateManager>(folders));

    Host::Array titles = Host::Array::make();
    for (int i = 1; i <= kTitles; ++i) {
        MediaNodeRef node = MediaNode::initSliderShowNode();
        node->setIFlag_(MediaNode::KindSlideshow);
        node->setStrSlideName_(QStringLiteral("Title %1").arg(i));
        titles.append(mediaNodeValue(node));
    }
    // The titles go into the default document rather than to the builder, and must be there before
    // the loop asks for menus.
    PJDocument::defaultDocument().setMediaNodes(titles);

    QList<QList<QImage>> rows;
    const Host::Array entries = menuStep.templateManager().templates();
    for (int t = 0; entries && t < entries.count(); ++t) {
        const Host::Dictionary entry = entries.dictionaryAt(t);
        const QString name = TM::stringAt(entry, QStringLiteral("name"));
        QString thumbnail = TM::stringAt(entry, ratioKey + QStringLiteral(".thumbnailpath"));
        // The ratio's own thumbnail is preferred, and the template's general one stands in when
        // that entry is empty. Either is then resolved against the template.
        thumbnail = TM::pathInTemplate(
            entry, thumbnail.isEmpty() ? TM::stringAt(entry, QStringLiteral("thumbnail")) : thumbnail);
        QList<QImage> row{captioned(name, QImage(thumbnail))};

        // Each template starts from a new description, so nothing built for the previous one
        // remains. Keeping the reference also lets the test below tell a built menu from an
        // untouched start: if the builder still holds this same object, the row gets the "No
        // menus" cell.
        const Trennic::DVDMenuInfoRef start = DVDMenuInfo::make();
        start->setRatioType(ratioType);
        menuStep.setDvdMenuInfo(start);
        menuStep.setTemplateID(name);
        menuStep.menuTemplateChanged();
        const Trennic::DVDMenuInfoRef built = menuStep.dvdMenuInfo();
        if (built && !built->bNoMenu() && built != start) {
            if (built->bMainPageValid())
                row.append(captioned(QStringLiteral("Main page"),
                                     pagePicture(entry, ratioKey, built->mainPage(), true)));
            if (const MenuPageRef first = built->titlePages().objectAt<Trennic::MenuPage>(0))
                row.append(
                    captioned(QStringLiteral("Title page 1"), pagePicture(entry, ratioKey, first, false)));
        } else {
            row.append(captioned(QStringLiteral("No menus"),
                                 QImage(menuStep.templateManager().folders().noMenuEditorBackground)
                                     .scaledToWidth(kPageWidth, Qt::SmoothTransformation)));
        }
        rows.append(row);
    }

    // This pass must add up sizes just as the painting pass below advances. Cells 120, 320 and 320
    // wide need 12 + 132 + 332 + 332 = 796. With no rows the sheet falls back to 200 x 100.
    int width = 0;
    int height = kGap;
    for (const QList<QImage>& row : rows) {
        int rowWidth = kGap;
        int rowHeight = 0;
        for (const QImage& cell : row) {
            rowWidth += cell.width() + kGap;
            rowHeight = std::max(rowHeight, cell.height());
        }
        width = std::max(width, rowWidth);
        height += rowHeight + kGap;
    }
    QImage sheet(std::max(width, 200), std::max(height, 100), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(ground);
    QPainter painter(&sheet);
    int y = kGap;
    for (const QList<QImage>& row : rows) {
        int x = kGap;
        int rowHeight = 0;
        for (const QImage& cell : row) {
            painter.drawImage(x, y, cell);
            x += cell.width() + kGap;
            rowHeight = std::max(rowHeight, cell.height());
        }
        y += rowHeight + kGap;
    }
    return sheet;
}

} // namespace

QList<Sheet> templateSheets()
{
    // The lambdas fix the ratio, so building this list draws nothing yet.
    return {{QStringLiteral("templates-16x9"), [] { return templateSheet(DVDMenuInfo::Ratio16x9); }},
            {QStringLiteral("templates-4x3"), [] { return templateSheet(DVDMenuInfo::Ratio4x3); }}};
}

} // namespace Gallery
