/*
 * Paints the bitmaps of a menu template: backgrounds, thumbnail masks, frame overlays, round
 * buttons and a preview that puts them together. Positions come from the layout functions in
 * Design.cpp and colours from the template's look, so separately painted pieces line up.
 * shapePath() gives a mask and the hole in its overlay one outline, provided both get the same
 * shape and variant. preview() stacks in a fixed order: background, then for each slot the masked
 * picture under its overlay, then texts and buttons. Text goes through QFont, so a QGuiApplication
 * has to exist first.
 */
#include "Paint.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>

namespace MakeTemplates {

namespace {

QImage transparentImage(const QSizeF& size)
{
    // The size is rounded to whole pixels. The fill is needed because a new QImage holds
    // uninitialised pixels.
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QColor mixed(const QColor& a, const QColor& b, double t)
{
    // Blends linearly from a at t = 0 to b at t = 1. Alpha is not carried over, so the result is
    // opaque.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

double cornerRadius(Shape shape, int variant, const QSizeF& size)
{
    // Variant 0 gets a small fixed radius, any other variant a soft one of 16% of the shorter
    // side: 24 for a 200x150 thumbnail, or 16.8 as a Polaroid.
    const double soft = std::min(size.width(), size.height()) * 0.16;
    switch (shape) {
    case Shape::Rounded:
        return variant ? soft : 8;
    case Shape::Film:
        return variant ? soft : 4;
    case Shape::Polaroid:
        return variant ? soft * 0.7 : 2;
    case Shape::Postcard:
        return variant ? soft : 3;
    case Shape::Oval:
        return 0;
    }
    return 0;
}

QPainterPath shapePath(Shape shape, const QRectF& rect, int variant)
{
    QPainterPath path;
    if (shape == Shape::Oval)
        path.addEllipse(rect);
    else {
        const double r = cornerRadius(shape, variant, rect.size());
        path.addRoundedRect(rect, r, r);
    }
    return path;
}

// Two box blurs on the alpha channel: a soft shadow without a filter library.
void blurAlpha(QImage& image, int radius)
{
    // Only alpha is read from the image; its colours are replaced by black at the end. The pixels
    // are accessed as 32-bit ARGB, so the image must have such a format.
    const int w = image.width(), h = image.height();
    QList<int> alpha(w * h), out(w * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[y * w + x] = qAlpha(line[x]);
    }
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass runs along rows, the second along columns. Step is the distance between
        // neighbours in the flat array, 1 or w, so one loop serves both directions.
        const int step = pass == 0 ? 1 : w, length = pass == 0 ? w : h, lines = pass == 0 ? h : w;
        for (int l = 0; l < lines; ++l) {
            const int base = pass == 0 ? l * w : l;
            int sum = 0;
            // Primes the running sum with the window of the first pixel, which has nothing to its
            // left. Each later pixel then costs one addition and one subtraction, whatever the
            // radius.
            for (int i = 0; i <= std::min(radius, length - 1); ++i)
                sum += alpha[base + i * step];
            for (int i = 0; i < length; ++i) {
                const int lo = std::max(0, i - radius), hi = std::min(length - 1, i + radius);
                out[base + i * step] = sum / (hi - lo + 1);
                if (i + radius + 1 < length)
                    sum += alpha[base + (i + radius + 1) * step];
                if (i - radius >= 0)
                    sum -= alpha[base + (i - radius) * step];
            }
        }
        // The second pass must read what the first one wrote; after both swaps the final values
        // are in alpha.
        std::swap(alpha, out);
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Black has zero colour channels at any alpha, so these values are valid premultiplied
        // pixels as they stand.
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(0, 0, 0, alpha[y * w + x]);
    }
}

void drawMotif(QPainter& p, const Template& t, Ratio ratio, Page page)
{
    const QSizeF size = canvasSize(ratio);
    const double W = size.width(), H = size.height();
    const Look& look = *t.look;
    const double mx = ratio == Ratio::Standard ? 72 : 96;
    // Seeding from name and ratio instead of the global generator makes repeated calls draw the
    // same pattern, so a preview shows the same background as a separate background() call for
    // that page. Adding, removing or reordering random calls changes each later piece.
    QRandomGenerator random(quint32(qHash(t.name)) ^ (ratio == Ratio::Standard ? 43u : 169u));
    p.setPen(Qt::NoPen);
    switch (look.motif) {
    case Motif::Velvet: {
        // Diagonal sheen and a pair of fine rules above and below the content.
        for (int i = 0; i < 5; ++i) {
            QColor sheen(255, 255, 255, 5 + i);
            p.setBrush(sheen);
            // Each band is a parallelogram 70 + 20 * i wide that leans left by 250 + 20 * i from
            // top to bottom; later bands are wider and slightly brighter.
            const double x = W * (0.15 + 0.18 * i);
            p.drawPolygon(QPolygonF({QPointF(x, 0), QPointF(x + 70 + 20 * i, 0), QPointF(x - 180, H),
                                     QPointF(x - 250 - 20 * i, H)}));
        }
        QColor rule = look.accent;
        rule.setAlpha(170);
        p.setBrush(rule);
        // The exact comparison below is sound because y is copied from these same expressions. It
        // makes the upper line of each pair twice as thick as the lower one.
        for (double y : {22.0, 27.0, H - 28.0, H - 23.0})
            p.drawRect(QRectF(mx, y, W - 2 * mx, y == 22.0 || y == H - 28.0 ? 1.5 : 0.75));
        break;
    }
    case Motif::Studio: {
        p.setBrush(QColor(255, 255, 255, 12));
        for (double y = 12; y < H; y += 24)
            for (double x = 12; x < W; x += 24)
                p.drawEllipse(QPointF(x, y), 1.1, 1.1);
        // An accent bar beside the disc title.
        const TextSlot disc =
            (page == Page::Main ? mainPageLayout(t, ratio) : titlePageLayout(t, ratio)).disc;
        // Title pages without title texts have an empty disc slot and get no bar.
        if (!disc.area.isEmpty()) {
            p.setBrush(look.accent);
            p.drawRoundedRect(QRectF(mx - 20, disc.area.y() + 8, 5, disc.area.height() - 16), 2.5, 2.5);
        }
        p.setBrush(QColor(255, 255, 255, 28));
        p.drawRect(QRectF(mx, H - 64, W - 2 * mx, 1));
        break;
    }
    case Motif::Confetti: {
        const QColor colours[] = {look.accent, QColor(255, 204, 92), QColor(255, 255, 255),
                                  QColor(120, 210, 220)};
        for (int i = 0; i < 90; ++i) {
            // Most pieces keep to the edges, clear of the titles.
            double x = random.bounded(W), y = random.bounded(H);
            // Pieces centred in the content area are dropped, so far fewer than 90 remain: on 4:3
            // a piece stays only with x below 56 or above 712, or y below 36 or above 540, roughly
            // a quarter of the canvas.
            const bool edge = x < mx - 16 || x > W - mx + 16 || y < 36 || y > H - 36;
            if (!edge)
                continue;
            QColor c = colours[random.bounded(4)];
            c.setAlpha(110 + random.bounded(120));
            // Save and restore keep one piece's shift and rotation from adding to the next. Half a
            // turn covers every angle, since the strips look the same after 180 degrees.
            p.save();
            p.translate(x, y);
            p.rotate(random.bounded(180));
            p.setBrush(c);
            if (i % 3 == 0)
                p.drawEllipse(QPointF(0, 0), 3.5, 3.5);
            else
                p.drawRoundedRect(QRectF(-7, -2.5, 14, 5), 1.5, 1.5);
            p.restore();
        }
        break;
    }
    case Motif::Horizon: {
        for (int i = 0; i < 70; ++i) {
            // Stars stay in the upper 55% of the canvas, above the hills.
            const double x = random.bounded(W), y = random.bounded(H * 0.55);
            p.setBrush(QColor(255, 255, 255, 40 + random.bounded(120)));
            const double r = 0.6 + random.bounded(1.2);
            p.drawEllipse(QPointF(x, y), r, r);
        }
        if (page == Page::Main) { // the title pages keep their header's sky clear
            // The gradient's centre and radius match the circle filled with it, so the halo
            // reaches zero alpha exactly at its rim.
            QRadialGradient moon(QPointF(W - mx - 40, 110), 90);
            moon.setColorAt(0, QColor(255, 255, 255, 60));
            moon.setColorAt(1, QColor(255, 255, 255, 0));
            p.setBrush(moon);
            p.drawEllipse(QPointF(W - mx - 40, 110), 90, 90);
            p.setBrush(QColor(240, 248, 250, 200));
            p.drawEllipse(QPointF(W - mx - 40, 110), 18, 18);
        }
        // The far range is drawn first and the near one over it, 30 pixels lower, with less accent
        // mixed in (0.08 against 0.18) and darker.
        for (int layer = 0; layer < 2; ++layer) {
            QPainterPath hills;
            const double base = H - 70 + layer * 30;
            hills.moveTo(0, H);
            hills.lineTo(0, base);
            for (int k = 0; k < 4; ++k) {
                const double x0 = W * k / 4, x1 = W * (k + 1) / 4;
                // Each quarter of the width is one curve that starts where the last ended. Odd
                // quarters crest 18 pixels higher in their first control point, which keeps the
                // ridge from looking repeated.
                hills.cubicTo(x0 + (x1 - x0) * 0.3, base - 40 + layer * 12 - (k % 2) * 18,
                              x0 + (x1 - x0) * 0.7, base + 12, x1, base - (k % 2 ? 0 : 10));
            }
            hills.lineTo(W, H);
            hills.closeSubpath();
            p.setBrush(mixed(look.groundBottom, look.accent, 0.18 - layer * 0.1).darker(130 + 40 * layer));
            p.drawPath(hills);
        }
        break;
    }
    }
}

// Plates and bullets behind the titles of a text list.
void drawListPlates(QPainter& p, const Template& t, Ratio ratio)
{
    const PageLayout layout = titlePageLayout(t, ratio);
    p.setPen(Qt::NoPen);
    for (const TextSlot& s : layout.texts) {
        // The plate reaches 40 pixels left of the text to take in the bullet, and 12 past its
        // right end. At 28 pixels the text box is 42 high and the plate 48, which leaves 4 pixels
        // between plates in rows of 52.
        const QRectF plate(s.area.x() - 40, s.area.y() - 3, s.area.width() + 52, s.area.height() + 6);
        p.setBrush(QColor(255, 255, 255, 16));
        p.drawRoundedRect(plate, plate.height() / 2, plate.height() / 2);
        p.setBrush(t.look->accent);
        p.drawEllipse(QPointF(s.area.x() - 20, s.area.center().y()), 6, 6);
    }
}

} // namespace

QFont fontFor(const QString& fontName, int pixelSize)
{
    // Splits "Family-Style" at the first dash; a name without one is all family.
    const qsizetype dash = fontName.indexOf(QLatin1Char('-'));
    QString family = dash < 0 ? fontName : fontName.left(dash);
    // This family's real name has a space, which the "Family-Style" form leaves out; without the
    // mapping Qt could fall back to another font.
    if (family == QLatin1String("DejaVuSans"))
        family = QStringLiteral("DejaVu Sans");
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    // Any style containing "Bold" turns on plain bold, so "ExtraBold" gets the same weight setting
    // as "Bold".
    font.setBold(fontName.contains(QLatin1String("Bold")));
    return font;
}

QImage background(const Template& t, Ratio ratio, Page page, bool layerOnly)
{
    const QSizeF size = canvasSize(ratio);
    QImage image = transparentImage(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = *t.look;
    // With layerOnly the ground and glow are left out, so the motif, plates and accent rule stay
    // on a transparent image that can lie over another background.
    if (!layerOnly) {
        QLinearGradient ground(QPointF(0, 0), QPointF(size.width() * 0.3, size.height()));
        ground.setColorAt(0, look.groundTop);
        ground.setColorAt(1, look.groundBottom);
        p.fillRect(QRectF(QPointF(), size), ground);
        QRadialGradient glow(QPointF(size.width() * 0.62, size.height() * 0.48), size.width() * 0.55);
        glow.setColorAt(0, look.glow);
        // The last stop also applies beyond the radius, so the far corners keep the plain ground.
        glow.setColorAt(1, QColor(look.glow.red(), look.glow.green(), look.glow.blue(), 0));
        p.fillRect(QRectF(QPointF(), size), glow);
    }
    drawMotif(p, t, ratio, page);
    if (page == Page::Title && t.menutype == 2)
        drawListPlates(p, t, ratio);
    if (page == Page::Main) {
        const PageLayout layout = mainPageLayout(t, ratio);
        p.setPen(Qt::NoPen);
        p.setBrush(look.accent);
        p.drawRoundedRect(QRectF(layout.disc.area.x(), layout.disc.area.bottom() + 6, 72, 5), 2.5, 2.5);
    }
    return image;
}

QImage mask(const Template& t, const QSizeF& size, int variant, bool alpha)
{
    // With alpha the shape is white on transparent; without it, white on opaque black, so that
    // brightness carries the mask. Compositing by alpha, as preview() does, works only with the
    // first form.
    QImage image = transparentImage(size);
    if (!alpha)
        image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.fillPath(shapePath(t.shape, QRectF(QPointF(), size), variant), Qt::white);
    return image;
}

QImage maskSheet(const Template& t, Ratio ratio, bool alpha)
{
    const QSizeF sheet = maskSheetSize(t, ratio);
    QImage image = transparentImage(sheet);
    QPainter p(&image);
    // The variants sit side by side, each one thumbnail wide; titlePageLayout() computes maskArea
    // with the same offsets.
    const double w = sheet.width() / kMaskVariants;
    for (int v = 0; v < kMaskVariants; ++v)
        p.drawImage(QPointF(v * w, 0), mask(t, QSizeF(w, sheet.height()), v, alpha));
    return image;
}

QImage frameOverlay(const Template& t, const FrameSlot& slot, int variant, bool mainPage)
{
    const Shape shape = mainPage && t.shape == Shape::Film ? Shape::Rounded : t.shape;
    QImage image = transparentImage(slot.area.size());
    // The 10 pixels are the shadow margin, kShadow in Design.cpp, and must change with it.
    const QRectF outer = QRectF(QPointF(), slot.area.size()).adjusted(10, 10, -10, -10);
    const QRectF hole = slot.hot;
    const Look& look = *t.look;
    {
        QImage shadow = transparentImage(slot.area.size());
        QPainter sp(&shadow);
        sp.setRenderHint(QPainter::Antialiasing);
        // The shadow is moved down 3 pixels and the blur spreads it by 4, so it reaches 7 pixels
        // below the frame and stays within the margin of 10.
        sp.fillPath(shapePath(shape == Shape::Oval ? Shape::Oval : Shape::Rounded, outer.translated(0, 3), 0),
                    QColor(0, 0, 0, 150));
        // Painting has to be finished before blurAlpha() edits the pixels directly.
        sp.end();
        blurAlpha(shadow, 4);
        // This painter ends with the block, because a second one is opened on the same image below
        // and a device takes only one at a time.
        QPainter p(&image);
        p.drawImage(0, 0, shadow);
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QPainterPath face;
    switch (shape) {
    case Shape::Oval:
        face.addEllipse(outer);
        break;
    case Shape::Rounded:
        // The outer corner is 5 pixels rounder than the hole's, so the border keeps a fairly even
        // width round the bend: 13 against 8 for variant 0.
        face.addRoundedRect(outer, cornerRadius(shape, variant, hole.size()) + 5,
                            cornerRadius(shape, variant, hole.size()) + 5);
        break;
    default:
        face.addRoundedRect(outer, 3, 3);
    }
    QLinearGradient faceColour(outer.topLeft(), outer.bottomRight());
    switch (look.motif) {
    case Motif::Velvet:
        faceColour.setColorAt(0, QColor(240, 214, 150));
        faceColour.setColorAt(0.5, look.accent.darker(115));
        faceColour.setColorAt(1, QColor(150, 112, 52));
        break;
    case Motif::Studio:
        faceColour.setColorAt(0, shape == Shape::Film ? QColor(22, 22, 24) : QColor(70, 70, 76));
        faceColour.setColorAt(1, shape == Shape::Film ? QColor(14, 14, 16) : QColor(52, 52, 57));
        break;
    case Motif::Confetti:
        faceColour.setColorAt(0, shape == Shape::Oval ? look.accent.lighter(115) : QColor(253, 250, 246));
        faceColour.setColorAt(1, shape == Shape::Oval ? look.accent.darker(110) : QColor(238, 232, 226));
        break;
    case Motif::Horizon:
        faceColour.setColorAt(0, shape == Shape::Postcard ? QColor(246, 241, 230) : QColor(200, 232, 236));
        faceColour.setColorAt(1, shape == Shape::Postcard ? QColor(230, 222, 206) : look.accent.darker(120));
        break;
    }
    p.fillPath(face, faceColour);
    // In Clear mode whatever is drawn erases the pixels it covers, face and shadow alike; the
    // brush colour does not matter.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    if (shape == Shape::Postcard) {
        // A stamp's perforated edge.
        for (double x = outer.left() + 6; x < outer.right() - 2; x += 9) {
            p.drawEllipse(QPointF(x, outer.top()), 2.6, 2.6);
            p.drawEllipse(QPointF(x, outer.bottom()), 2.6, 2.6);
        }
        for (double y = outer.top() + 6; y < outer.bottom() - 2; y += 9) {
            p.drawEllipse(QPointF(outer.left(), y), 2.6, 2.6);
            p.drawEllipse(QPointF(outer.right(), y), 2.6, 2.6);
        }
    }
    if (shape == Shape::Film) {
        // Sprocket holes along both edges.
        for (double x = outer.left() + 7; x + 8 < outer.right(); x += 14) {
            p.drawRoundedRect(QRectF(x, outer.top() + 5, 8, 8), 1.5, 1.5);
            p.drawRoundedRect(QRectF(x, outer.bottom() - 13, 8, 8), 1.5, 1.5);
        }
    }
    // Opens the window through which the thumbnail beneath shows. The variant must be the one used
    // for the mask, or the corners would not match.
    p.fillPath(shapePath(shape, hole, variant), Qt::black);
    // Without this reset the inner line would erase instead of darken.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A fine inner line lifts the picture off the border.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 70), 1.2));
    // The half pixel inset puts the 1.2 pixel stroke almost wholly inside the hole, over the
    // picture.
    p.drawPath(shapePath(shape, hole.adjusted(0.5, 0.5, -0.5, -0.5), variant));
    return image;
}

QImage button(const Look& look, Button kind)
{
    constexpr int s = kButtonSize;
    QImage image = transparentImage(QSizeF(s, s));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The 46 pixel disc leaves room in the 52 pixel image for its shadow, which is shifted 2 down
    // and ends at 50.
    const QRectF disc(3, 2, s - 6, s - 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(disc.translated(0, 2));
    QLinearGradient face(disc.topLeft(), disc.bottomLeft());
    face.setColorAt(0, look.accent.lighter(112));
    face.setColorAt(1, look.accent.darker(108));
    p.setBrush(face);
    p.drawEllipse(disc);
    const QColor ink = look.groundTop;
    QPen pen(ink, 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPointF c = disc.center();
    switch (kind) {
    case Button::Play:
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(ink);
        // The points run from -6 to 11 around the centre, which puts the triangle's centre of mass
        // within half a pixel of the disc's.
        p.drawPolygon(QPolygonF({c + QPointF(-6, -10), c + QPointF(11, 0), c + QPointF(-6, 10)}));
        break;
    case Button::Previous:
    case Button::Next: {
        // The sign mirrors one arrow for both directions. Polylines are not filled, so the face
        // brush still set does no harm.
        const double d = kind == Button::Next ? 1 : -1;
        p.setPen(pen);
        p.drawPolyline(QPolygonF({c + QPointF(-4 * d, -9), c + QPointF(5 * d, 0), c + QPointF(-4 * d, 9)}));
        break;
    }
    case Button::Home:
        p.setPen(pen);
        p.drawPolyline(QPolygonF({c + QPointF(-11, 1), c + QPointF(0, -10), c + QPointF(11, 1)}));
        p.drawPolyline(
            QPolygonF({c + QPointF(-7, -2), c + QPointF(-7, 10), c + QPointF(7, 10), c + QPointF(7, -2)}));
        break;
    }
    return image;
}

namespace {

// A sample picture for a slot: a landscape in one of a few colour moods.
QImage samplePicture(const QSize& size, int index)
{
    static const QColor skies[][2] = {{QColor(255, 176, 120), QColor(120, 90, 170)},
                                      {QColor(140, 200, 240), QColor(230, 240, 250)},
                                      {QColor(250, 210, 140), QColor(240, 120, 90)},
                                      {QColor(60, 90, 160), QColor(150, 190, 220)}};
    // Four skies and three sun positions repeat together only after 12 slots. The index must not
    // be negative.
    const auto& sky = skies[index % 4];
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, sky[1]);
    g.setColorAt(1, sky[0]);
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 250, 230, 220));
    p.drawEllipse(QPointF(size.width() * (0.3 + 0.1 * (index % 3)), size.height() * 0.4), size.height() * 0.1,
                  size.height() * 0.1);
    QPainterPath hill;
    hill.moveTo(0, size.height());
    hill.lineTo(0, size.height() * 0.7);
    hill.cubicTo(size.width() * 0.3, size.height() * 0.5, size.width() * 0.6, size.height() * 0.85,
                 size.width(), size.height() * 0.62);
    hill.lineTo(size.width(), size.height());
    p.setBrush(QColor(40, 70, 60));
    p.drawPath(hill);
    return image;
}

void drawText(QPainter& p, const Template& t, const TextSlot& slot, const QString& text,
              const QString& fontName = {})
{
    // An empty font name selects the look's title font; preview() relies on this for title pages.
    p.setFont(fontFor(fontName.isEmpty() ? t.look->fontName : fontName, slot.pixelSize));
    p.setPen(t.look->text);
    p.drawText(slot.area, Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace

QImage preview(const Template& t, Ratio ratio)
{
    // Text lists show their list: their main pages look like the frame templates' ones.
    const Page page = t.mainPage && t.menutype != 2 ? Page::Main : Page::Title;
    QImage image = background(t, ratio, page);
    const PageLayout layout = page == Page::Main ? mainPageLayout(t, ratio) : titlePageLayout(t, ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int k = 0; k < layout.frames.size(); ++k) {
        const FrameSlot& slot = layout.frames.at(k);
        // Only title pages with a mask sheet alternate variants; elsewhere the mask and overlay
        // both use 0.
        const int variant = t.maskSheet && page == Page::Title ? k % kMaskVariants : 0;
        // hot is relative to the frame's area, so it is moved to canvas coordinates: 17,17 in an
        // area at 106,80 becomes 123,97.
        const QRectF hot = slot.hot.translated(slot.area.topLeft());
        QImage content = samplePicture(hot.size().toSize(), k);
        QImage shape = mask(t, hot.size(), variant, true);
        QPainter cp(&shape);
        // SourceIn keeps the picture only where the mask has alpha, which cuts it to the frame's
        // shape.
        cp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        cp.drawImage(0, 0, content);
        cp.end();
        p.drawImage(hot.topLeft(), shape);
        // The overlay goes on after the picture, so that its border covers the picture's edge and
        // its inner line stays visible.
        p.drawImage(slot.area.topLeft(), frameOverlay(t, slot, variant, page == Page::Main));
    }
    for (int k = 0; k < layout.texts.size(); ++k)
        drawText(p, t, layout.texts.at(k), QStringLiteral("Title %1").arg(k + 1));
    if (layout.hasTitleTexts) {
        drawText(p, t, layout.disc, QStringLiteral("My Disc"));
        // The main page's Play names a family alone: its regular face.
        const QString face = page == Page::Main ? t.look->fontRegular : QString();
        drawText(p, t, layout.play, QStringLiteral("Play"), face);
        drawText(p, t, layout.scenes, QStringLiteral("Scenes"), face);
    }
    // mainPageLayout() sets no button rectangles, so buttons belong to title pages only, and Home
    // appears only if the template gave it a place.
    if (page == Page::Title) {
        p.drawImage(layout.playButton, button(*t.look, Button::Play));
        p.drawImage(layout.next, button(*t.look, Button::Next));
        if (!layout.home.isEmpty())
            p.drawImage(layout.home, button(*t.look, Button::Home));
    }
    return image;
}

} // namespace MakeTemplates
