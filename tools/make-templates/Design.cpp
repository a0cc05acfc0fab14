/*
 * Holds the four looks and the table of templates built on them, and computes where the elements
 * of a page go. Each table row points at a look; a layout function takes a row and a ratio and
 * returns rectangles in canvas pixels. titlePageLayout() fills either texts or frames, depending
 * on the menu type, while mainPageLayout() places one larger frame. Both size their frames through
 * frameInCell(), and maskSheetSize() reuses the title layout, so sheet and slots agree.
 */
#include "Design.h"

#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace MakeTemplates {

namespace {

// In each of the four looks the glow repeats the accent's RGB at a low alpha, 46 to 70, so a new
// accent needs its glow changed too. groundTop is also the ink of the button symbols and has to
// contrast with the accent.
const Look premium{QStringLiteral("Premium"),
                   QColor(24, 16, 28),
                   QColor(48, 30, 52),
                   QColor(217, 180, 106, 70),
                   QColor(217, 180, 106),
                   QColor(246, 236, 216),
                   QStringLiteral("Cantarell"),
                   QStringLiteral("Cantarell-ExtraBold"),
                   QStringLiteral("Cantarell-Regular"),
                   Motif::Velvet};
const Look studio{QStringLiteral("Studio"),
                  QColor(30, 30, 33),
                  QColor(50, 50, 55),
                  QColor(51, 213, 87, 46),
                  QColor(51, 213, 87),
                  QColor(218, 218, 218),
                  QStringLiteral("DejaVu Sans"),
                  QStringLiteral("DejaVuSans-Bold"),
                  QStringLiteral("DejaVuSans"),
                  Motif::Studio};
const Look celebration{QStringLiteral("Celebration"),
                       QColor(58, 22, 44),
                       QColor(104, 38, 58),
                       QColor(249, 116, 95, 64),
                       QColor(249, 116, 95),
                       QColor(255, 244, 236),
                       QStringLiteral("Comfortaa"),
                       QStringLiteral("Comfortaa-Bold"),
                       QStringLiteral("Comfortaa-Regular"),
                       Motif::Confetti};
const Look journey{QStringLiteral("Journey"),
                   QColor(10, 30, 48),
                   QColor(30, 66, 88),
                   QColor(79, 195, 200, 56),
                   QColor(79, 195, 200),
                   QColor(232, 243, 246),
                   QStringLiteral("Cantarell"),
                   QStringLiteral("Cantarell-Bold"),
                   QStringLiteral("Cantarell-Regular"),
                   Motif::Horizon};

constexpr double kTop = 52;     // title-safe edge above
constexpr double kBottom = 528; // bottom of the button row
// Content stops 20 pixels above the button row, whose top is 528 - 52 = 476.
constexpr double kContentEnd = 456;
constexpr double kShadow = 10; // overlay margin that carries the frame's shadow

// drawMotif() in Paint.cpp repeats these two numbers, so a change here must be made there too.
double marginX(Ratio ratio)
{
    return ratio == Ratio::Standard ? 72 : 96;
}

// Border widths of a frame shape around its thumbnail: left, top, right, bottom.
QMarginsF border(Shape shape, double scale)
{
    switch (shape) {
    case Shape::Rounded:
        return QMarginsF(7, 7, 7, 7) * scale;
    case Shape::Oval:
        return QMarginsF(9, 9, 9, 9) * scale;
    case Shape::Polaroid:
        return QMarginsF(9, 9, 9, 30) * scale;
    case Shape::Film:
        return QMarginsF(8, 20, 8, 20) * scale;
    case Shape::Postcard:
        return QMarginsF(12, 12, 12, 12) * scale;
    }
    return {};
}

double aspect(Ratio ratio)
{
    return ratio == Ratio::Standard ? 4.0 / 3.0 : 16.0 / 9.0;
}

// The largest frame of the shape whose thumbnail keeps the page's aspect,
// centred in the cell; whole pixels, so masks and overlays stay crisp.
FrameSlot frameInCell(const QRectF& cell, Shape shape, Ratio ratio, double scale)
{
    const QMarginsF scaled = border(shape, scale);
    // Borders are rounded before the size is derived, as they enter both the thumbnail's offset
    // and the outer size: 7 at scale 1.4 is 9.8, then 10.
    const QMarginsF b(std::round(scaled.left()), std::round(scaled.top()), std::round(scaled.right()),
                      std::round(scaled.bottom()));
    const double a = aspect(ratio);
    double w = cell.width() - 2 * kShadow - b.left() - b.right();
    const double hMax = cell.height() - 2 * kShadow - b.top() - b.bottom();
    // The tighter of width and height decides, then the width drops to a multiple of 4 so that 4:3
    // gives a whole height. A 302x184 cell with border 7 leaves 268 by 150; 150 * 4/3 = 200 wins,
    // so the thumbnail is 200x150 and the area 234x184.
    w = std::floor(std::min(w, hMax * a) / 4) * 4;
    const double h = std::round(w / a);
    const double fw = w + b.left() + b.right() + 2 * kShadow;
    const double fh = h + b.top() + b.bottom() + 2 * kShadow;
    FrameSlot slot;
    slot.area =
        QRectF(std::round(cell.center().x() - fw / 2), std::round(cell.center().y() - fh / 2), fw, fh);
    slot.hot = QRectF(kShadow + b.left(), kShadow + b.top(), w, h);
    return slot;
}

TextSlot text(double x, double y, double w, int px)
{
    return {QRectF(x, y, w, std::round(px * 1.5)), px};
}

} // namespace

// The list is built on the first call and lives until the program ends, so references to its rows
// stay valid. The name also seeds drawMotif(), so renaming a template rearranges its confetti or
// stars.
const QList<Template>& templates()
{
    // clang-format off
    static const QList<Template> list{
        // name                         look          type slots shape            main   motion intro  home   texts  sheet
        {QStringLiteral("Velvet"),    &premium,     1,   4,    Shape::Rounded,  true,  false, true,  true,  false, false},
        {QStringLiteral("Aurora"),    &premium,     7,   3,    Shape::Oval,     true,  true,  false, false, true,  false},
        {QStringLiteral("Marquee"),   &premium,     2,   6,    Shape::Rounded,  false, false, false, true,  true,  false},
        {QStringLiteral("Slate"),     &studio,      1,   6,    Shape::Rounded,  false, false, false, false, true,  false},
        {QStringLiteral("Reel"),      &studio,      8,   4,    Shape::Film,     true,  true,  false, true,  false, true},
        {QStringLiteral("Index"),     &studio,      2,   8,    Shape::Rounded,  true,  false, false, true,  false, false},
        {QStringLiteral("Confetti"),  &celebration, 3,   4,    Shape::Polaroid, true,  false, true,  false, true,  true},
        {QStringLiteral("Balloons"),  &celebration, 7,   3,    Shape::Oval,     false, true,  false, true,  true,  false},
        {QStringLiteral("Cards"),     &celebration, 2,   5,    Shape::Polaroid, true,  false, false, false, false, false},
        {QStringLiteral("Horizon"),   &journey,     1,   2,    Shape::Rounded,  true,  false, false, true,  false, false},
        {QStringLiteral("Postcards"), &journey,     9,   4,    Shape::Postcard, false, false, false, false, true,  true},
        {QStringLiteral("Route"),     &journey,     2,   6,    Shape::Rounded,  false, true,  true,  true,  true,  false},
    };
    // clang-format on
    return list;
}

QString ratioKey(Ratio ratio)
{
    return ratio == Ratio::Standard ? QStringLiteral("4:3") : QStringLiteral("16:9");
}
QString ratioTag(Ratio ratio)
{
    return ratio == Ratio::Standard ? QStringLiteral("4x3") : QStringLiteral("16x9");
}
// Both canvases are 576 high, so vertical positions serve both ratios and only horizontal ones
// differ.
QSizeF canvasSize(Ratio ratio)
{
    return ratio == Ratio::Standard ? QSizeF(768, 576) : QSizeF(1024, 576);
}
// Both spaces are 640 wide, so the canvas is 1.2 times as large on Standard and 1.6 times on Wide:
// 48 canvas pixels are 40 and 30 here.
QSizeF editorSize(Ratio ratio)
{
    return ratio == Ratio::Standard ? QSizeF(640, 480) : QSizeF(640, 360);
}

PageLayout titlePageLayout(const Template& t, Ratio ratio)
{
    PageLayout page;
    const double W = canvasSize(ratio).width();
    const double mx = marginX(ratio);
    page.hasTitleTexts = t.titleTexts;
    // Without title texts the three slots keep empty rectangles, which drawMotif() tests before it
    // draws its accent bar.
    if (t.titleTexts) {
        page.disc = text(mx, kTop, W * 0.5, 38);
        page.play = text(W - mx - 230, kTop + 6, 110, 26);
        page.scenes = text(W - mx - 115, kTop + 6, 115, 26);
    }
    const double y0 = t.titleTexts ? kTop + 84 : kTop + 28;
    const double y1 = kContentEnd;

    const double by = kBottom - kButtonSize;
    page.next = QRectF(W - mx - kButtonSize, by, kButtonSize, kButtonSize);
    // The row is built leftwards from the right margin with 14 pixel gaps: on 4:3 next is at x
    // 644, play at 578 and prev at 512.
    page.playButton = page.next.translated(-(kButtonSize + 14), 0);
    page.prev = page.playButton.translated(-(kButtonSize + 14), 0);
    if (t.homeButton)
        page.home = QRectF(mx, by, kButtonSize, kButtonSize);

    if (t.menutype == 2) {
        const int px = t.slotCount > 6 ? 24 : 28;
        // A row is the text height plus 10, or less if the rows would not fit. Six rows at 28
        // pixels with title texts: 42 + 10 = 52, below floor(320 / 6) = 53, so the block is 312
        // high and starts at 136 + 4 = 140.
        const double rowH = std::min(std::round(px * 1.5) + 10, std::floor((y1 - y0) / t.slotCount));
        const double start = std::round(y0 + ((y1 - y0) - rowH * t.slotCount) / 2);
        for (int k = 0; k < t.slotCount; ++k) {
            const double y = start + k * rowH + (rowH - std::round(px * 1.5)) / 2;
            page.texts.append(text(mx + 48, std::round(y), std::round(W * 0.56), px));
        }
        return page;
    }

    // Four slots make a 2x2 grid instead of three and one. Rows round up: five slots give 3
    // columns and 2 rows, the last filled from the left. slotCount must be at least 1, because
    // cols is a divisor.
    const int cols = t.slotCount == 4 ? 2 : std::min(t.slotCount, 3);
    const int rows = (t.slotCount + cols - 1) / cols;
    constexpr double gx = 20, gy = 8;
    const double cw = (W - 2 * mx - (cols - 1) * gx) / cols;
    const double ch = (y1 - y0 - (rows - 1) * gy) / rows;
    for (int k = 0; k < t.slotCount; ++k) {
        const QRectF cell(mx + (k % cols) * (cw + gx), y0 + (k / cols) * (ch + gy), cw, ch);
        FrameSlot slot = frameInCell(cell, t.shape, ratio, 1.0);
        if (t.maskSheet) {
            // The cells are equal, so the thumbnails are too, and variant v starts v thumbnail
            // widths into the sheet, where maskSheet() draws it.
            const int v = k % kMaskVariants;
            slot.maskArea = QRectF(v * slot.hot.width(), 0, slot.hot.width(), slot.hot.height());
        }
        page.frames.append(slot);
    }
    return page;
}

PageLayout mainPageLayout(const Template& t, Ratio ratio)
{
    PageLayout page;
    const double W = canvasSize(ratio).width();
    const double mx = marginX(ratio);
    page.hasTitleTexts = true;
    const double cellW = W * 0.5;
    const QRectF cell(W - mx - cellW, 150, cellW, 330);
    page.disc = text(mx, kTop + 40, W * 0.5, 48);
    // Play and Scenes end short of the frame: a disc's buttons must not overlap.
    const double textW = cell.left() - mx - 16;
    page.play = text(mx, 300, textW, 34);
    page.scenes = text(mx, 362, textW, 34);
    // frameOverlay() makes the same switch from Film to Rounded for the main page; the two must
    // agree, or the border widths would not fit the frame drawn.
    page.frames.append(frameInCell(cell, t.shape == Shape::Film ? Shape::Rounded : t.shape, ratio, 1.4));
    return page;
}

QSizeF maskSheetSize(const Template& t, Ratio ratio)
{
    // A text list has no frames, so value(0) returns a default slot and the size is zero.
    const FrameSlot first = titlePageLayout(t, ratio).frames.value(0);
    return QSizeF(first.hot.width() * kMaskVariants, first.hot.height());
}

} // namespace MakeTemplates
