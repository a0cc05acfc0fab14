/*
 * Puts together the gallery's list of sheets and draws two kinds itself: one sheet for each slice
 * image, and one for the pictures kept as separate files. sheets() first registers the slice
 * descriptions with the shared SlicesManager, which sliceSheet() later reads by image name. Both
 * kinds fill a list of cells that layoutSheet() flows into rows and paints. The list holds
 * functions, so these pictures are drawn only when a sheet's function is called, after the
 * registration is done.
 */
#include "Sheets.h"

#include "BurnSheets.h"
#include "BurnJobSheets.h"
#include "ButtonSheets.h"
#include "CheckBoxSheets.h"
#include "DriveSheets.h"
#include "ImportSheets.h"
#include "MenuEditorSheets.h"
#include "MenuTabSheets.h"
#include "NetSheets.h"
#include "ProgressSheets.h"
#include "PullDownSheets.h"
#include "SubtitleSheets.h"
#include "BackgroundSheets.h"
#include "PopCellSheets.h"
#include "PrefsSheets.h"
#include "ScrollerSheets.h"
#include "ShellSheets.h"
#include "SliderSheets.h"
#include "SourceListSheets.h"
#include "SourcePageSheets.h"
#include "TableSheets.h"
#include "TemplateNewsSheets.h"
#include "TemplateSheets.h"
#include "TextSheets.h"
#include "ToolBarSheets.h"
#include "TrimBarSheets.h"
#include "MenuVideoEditSheets.h"
#include "MusicSheets.h"
#include "WindowSheets.h"

#include "Catalogue.h"

#include "Brindle/Brindle.h"
#include "Host/Bundle.h"

#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>

namespace Gallery {

namespace {

const QColor sheetGround(36, 36, 39);
const QColor lightStage(232, 232, 234);
const QColor labelColour(218, 218, 218);
// The width at which rows wrap. A sheet grows beyond it when a single cell is wider.
constexpr int sheetWidth = 1400;
constexpr int gap = 12;
constexpr int labelHeight = 16;

// One sample: the 1x picture on the dark ground, the 2x picture on a light
// stage (so that dark-on-light art shows too), and for three- and nine-part
// slices the picture stretched the way the controls draw it.
struct Cell
{
    QString label;
    QImage one;
    QImage two;
    std::function<void(QPainter&, const QRectF&)> stretched; // may be empty
    QSize stretchedSize;

    // A 40 pixel picture with its 80 pixel double takes 40 + 6 + 80 = 126, and a stretched copy of
    // 80 brings that to 212. The minimum of 120 leaves tiny slices room for a readable label.
    int width() const
    {
        int w = one.width() + gap / 2 + two.width();
        if (stretched)
            w += gap / 2 + stretchedSize.width();
        return std::max(w, 120);
    }
    // An unset stretchedSize is (-1, -1), so it does not raise the maximum. The rest is a gap of 4
    // and the line for the label.
    int height() const
    {
        return std::max({one.height(), two.height(), stretchedSize.height()}) + 4 + labelHeight;
    }
};

QFont labelFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

QImage layoutSheet(const QString& title, const QList<Cell>& cells)
{
    // Flow the cells into rows.
    struct Placed
    {
        // Points into the caller's list, which stays unchanged while the sheet is laid out.
        const Cell* cell;
        QPoint at;
    };
    QList<Placed> placed;
    // The first row starts at 40, below the title, which takes up 8 to 32. The cells are placed
    // before anything is painted because the size of the image follows from where they end up.
    int x = gap, y = 40, rowHeight = 0, width = sheetWidth;
    for (const Cell& c : cells) {
        // The test for x > gap keeps a cell that is too wide for any row from leaving an empty row
        // above it. Such a cell is placed at the left edge and widens the sheet: 1500 pixels give
        // 12 + 1500 + 12 = 1524.
        if (x > gap && x + c.width() + gap > sheetWidth) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        placed.append({&c, QPoint(x, y)});
        x += c.width() + gap;
        rowHeight = std::max(rowHeight, c.height());
        width = std::max(width, x);
    }
    // With no cells this is 40 + 0 + 12 = 52 pixels high, enough for the title and its count of 0.
    QImage sheet(width, y + rowHeight + gap, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(sheetGround);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    QFont titleFont(QStringLiteral("DejaVu Sans"));
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.setPen(labelColour);
    p.drawText(QRect(gap, 8, width - 2 * gap, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1 (%2)").arg(title).arg(cells.size()));
    p.setFont(labelFont());
    const QFontMetrics metrics(labelFont());
    for (const Placed& pl : placed) {
        const Cell& c = *pl.cell;
        int cx = pl.at.x();
        p.drawImage(QPoint(cx, pl.at.y()), c.one);
        cx += c.one.width() + gap / 2;
        p.fillRect(QRect(QPoint(cx, pl.at.y()), c.two.size()), lightStage);
        p.drawImage(QPoint(cx, pl.at.y()), c.two);
        cx += c.two.width() + gap / 2;
        if (c.stretched)
            c.stretched(p, QRectF(QPointF(cx, pl.at.y()), c.stretchedSize));
        // Measured from the cell's own height, so a label stays right below its pictures even when
        // the row is taller.
        const int labelTop = pl.at.y() + c.height() - labelHeight;
        // Set again for each cell, because a stretched drawing may have left another pen, as the
        // "Title" text of sliceSheet() does.
        p.setPen(labelColour);
        // Cut in the middle, so that both the beginning and the end of a long name stay readable.
        p.drawText(QRect(pl.at.x(), labelTop, c.width(), labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(c.label, Qt::ElideMiddle, c.width()));
    }
    p.end();
    return sheet;
}

// With a ratio of 2 the painter would draw the picture at half its pixel size, while Cell counts
// its full width.
QImage pixels(const QPixmap& pixmap)
{
    QImage image = pixmap.toImage();
    image.setDevicePixelRatio(1); // shown pixel for pixel
    return image;
}

// Whether the middle of a face is light (it then carries dark titles).
bool faceIsLight(const QImage& face)
{
    if (face.isNull())
        return false;
    // One pixel stands for the whole face. It has to be more than half opaque as well as light, so
    // a mostly transparent middle counts as dark and gets a white title. A face of (232, 232, 234)
    // has a lightness of 233 and gets a black one.
    const QColor c = face.pixelColor(face.width() / 2, face.height() / 2);
    return c.alpha() > 128 && c.lightness() > 128;
}

QImage sliceSheet(const QString& imageName)
{
    SlicesManager& manager = SlicesManager::defaultManager();
    QList<Cell> cells;
    for (const QString& name : manager.sliceNames(imageName)) {
        Cell cell;
        cell.label = name;
        cell.one = pixels(manager.sliceNamed(name, imageName, 1.0));
        cell.two = pixels(manager.sliceNamed(name, imageName, 2.0));
        const auto caps = manager.capsOf(name, imageName);
        // Top and bottom caps are tested first because a nine-part slice can have left and right
        // caps as well and would otherwise be drawn as three parts. A slice without caps gets no
        // stretched picture.
        if (caps && (caps->top > 0 || caps->bottom > 0)) {
            // Stretched in both directions: 40 by 20 becomes 80 by 30.
            cell.stretchedSize = QSize(cell.one.width() * 2, cell.one.height() * 3 / 2);
            // Name and image are captured by value, since the drawing happens in layoutSheet(),
            // after this loop has moved on.
            cell.stretched = [name, imageName](QPainter& p, const QRectF& r) {
                SliceAssistant::draw9PartImage(&p, r, name, imageName);
            };
        } else if (caps && (caps->left > 0 || caps->right > 0)) {
            // Three parts stretch only in width, so the height is kept. The minimum of 60 leaves
            // room for the title: a slice 20 wide is drawn at 60, not 40.
            cell.stretchedSize = QSize(std::max(cell.one.width() * 2, 60), cell.one.height());
            // A title in the colour the face calls for shows whether the two contrast.
            const QColor title = faceIsLight(cell.one) ? QColor(Qt::black) : QColor(Qt::white);
            cell.stretched = [name, imageName, title](QPainter& p, const QRectF& r) {
                SliceAssistant::draw3PartImage(&p, r, name, imageName);
                // Lower slices are drawn without the title.
                if (r.height() >= 20) {
                    p.setPen(title);
                    p.drawText(r, Qt::AlignCenter, QStringLiteral("Title"));
                }
            };
        }
        cells.append(cell);
    }
    return layoutSheet(imageName, cells);
}

QImage filesSheet()
{
    QString error;
    const QList<Artwork::Entry> entries =
        Artwork::readCatalogue(Artwork::sourceCataloguePath(), &error);
    const QString root = Host::Bundle::mainBundle().resourcePath() + QLatin1Char('/');
    QList<Cell> cells;
    for (const Artwork::Entry& e : entries) {
        if (!e.isFile())
            continue;
        Cell cell;
        cell.label = e.name;
        // A file that cannot be read gives a null image of size 0. With neither picture the cell
        // is still 120 by 20 and shows the name, so the gap is visible on the sheet.
        cell.one = QImageReader(root + e.name).read();
        cell.two = QImageReader(root + Artwork::twiceName(e.name)).read();
        // Readers mark "@2x" files as 2x; the sheet shows every pixel.
        cell.one.setDevicePixelRatio(1);
        cell.two.setDevicePixelRatio(1);
        if (e.name.startsWith(QLatin1String("Big_PopUp")) || e.name.startsWith(QLatin1String("select_"))) {
            // The three pieces joined the way the pop-up cells draw them.
            const QString stem = e.name.startsWith(QLatin1String("Big")) ? QStringLiteral("Big_PopUp")
                                                                          : QStringLiteral("select_");
            const bool big = stem == QLatin1String("Big_PopUp");
            // Only the cell of the left piece shows the joined picture; otherwise the same drawing
            // would appear once for each piece.
            if (e.name.contains(big ? QLatin1String("Left") : QLatin1String("_l"))) {
                const QImage l(root + stem + (big ? "Left.png" : "l.png"));
                const QImage m(root + stem + (big ? "Middle.png" : "m.png"));
                const QImage r(root + stem + (big ? "Right.png" : "r.png"));
                cell.stretchedSize = QSize(160, l.height());
                cell.stretched = [l, m, r](QPainter& p, const QRectF& rect) {
                    p.drawImage(rect.topLeft(), l);
                    // The middle piece is stretched over what the two ends leave: with ends of 10
                    // and 12 pixels, 160 - 10 - 12 = 138.
                    p.drawImage(QRectF(rect.left() + l.width(), rect.top(), rect.width() - l.width() - r.width(),
                                       m.height()),
                                m);
                    p.drawImage(QPointF(rect.right() - r.width(), rect.top()), r);
                };
            }
        }
        cells.append(cell);
    }
    return layoutSheet(QStringLiteral("Named pictures"), cells);
}

} // namespace

QList<Sheet> sheets()
{
    QStringList images = Artwork::sliceImageNames();
    images << Artwork::emptyImageName();
    const QString root = Host::Bundle::mainBundle().resourcePath() + QLatin1Char('/');
    // Has to come before imageNames() is read below, which is where the slice sheets get their
    // names.
    for (const QString& image : images)
        SlicesManager::defaultManager().addConfigFile(root + image + QLatin1String(".xml"));
    QList<Sheet> list;
    // The image name is copied into the function, because the loop variable is gone by the time
    // the sheet is drawn.
    for (const QString& image : SlicesManager::defaultManager().imageNames())
        list.append({image, [image] { return sliceSheet(image); }});
    list.append({QStringLiteral("files"), filesSheet});
    // Appending a list adds each of its sheets, so a group can bring several: prefsSheets() adds
    // six entries, progressSheets() one. A new group needs its header above and a line here.
    list.append(toolBarSheets());
    list.append(checkBoxSheets());
    list.append(backgroundSheets());
    list.append(sliderSheets());
    list.append(buttonSheets());
    list.append(progressSheets());
    list.append(tableSheets());
    list.append(popCellSheets());
    list.append(textSheets());
    list.append(windowSheets());
    list.append(scrollerSheets());
    list.append(pullDownSheets());
    list.append(sourceListSheets());
    list.append(sourcePageSheets());
    list.append(driveSheets());
    list.append(burnSheets());
    list.append(shellSheets());
    list.append(importSheets());
    list.append(netSheets());
    list.append(templateSheets());
    list.append(templateNewsSheets());
    list.append(prefsSheets());
    list.append(burnJobSheets());
    list.append(subtitleSheets());
    list.append(trimBarSheets());
    list.append(menuEditorSheets());
    list.append(menuTabSheets());
    list.append(menuVideoEditSheets());
    list.append(musicSheets());
    return list;
}

} // namespace Gallery
