/*
 * Paints one catalogue entry into a new transparent image, working from the entry's role, glyph,
 * state and size. renderEntry makes the image, scales the painter so that the code below it works
 * in nominal units, and hands over to drawEntry, which picks a drawing function by role and falls
 * back to drawPicture. The state text is turned into a Look, whose flags then choose shades, inks
 * and marks. Surfaces are painted with plain QPainter calls, while the symbols on them come from
 * drawGlyph. The rectangle passed down starts at (0, 0), and some functions count on that origin.
 * Pens, brushes and clips are left set, which works because a painter serves a single entry.
 */
#include "Draw.h"

#include "Glyphs.h"
#include "Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace Artwork {

namespace P = Palette;

namespace {

// Steps of the state part of "on-hover", "off-down", "hover", ...
struct Look
{
    // The flags are independent and several may be set at once, so each drawing function decides
    // which one wins.
    bool on = false;
    bool mixed = false;
    bool hover = false;
    bool down = false;
    bool disabled = false;
    bool selected = false;
};

// Splits the state at its hyphens and sets a flag for each word it knows. "on-hover" gives on and
// hover; "off-down" gives just down, because "off" has no flag and simply leaves on false. Unknown
// words and an empty state are ignored, and the order of the words doesn't matter.
Look lookOf(const QString& state)
{
    Look l;
    const QStringList parts = state.split(QLatin1Char('-'));
    for (const QString& s : parts) {
        // Or-ing keeps a flag that an earlier word has set; a plain assignment would let the last
        // word clear it.
        l.on |= s == QLatin1String("on");
        l.mixed |= s == QLatin1String("mixed");
        l.hover |= s == QLatin1String("hover");
        l.down |= s == QLatin1String("down");
        l.disabled |= s == QLatin1String("disabled");
        l.selected |= s == QLatin1String("selected");
    }
    return l;
}

// The shade offset passed to Palette::stepped: 1 for hover, -1 for down or selected, 0 otherwise.
// Hover is tested first, so a state with both hover and down gets the hover shade.
int stepOf(const Look& l) { return l.hover ? 1 : (l.down || l.selected) ? -1 : 0; }

// Frame k of n from a state such as "frame-3-of-30"; k counts from 1.
std::pair<int, int> frameOf(const QString& state)
{
    // "frame-3-of-30" splits into four parts, of which the second and fourth are the numbers,
    // giving {3, 30}. A count that is zero or not a number becomes 1, because drawAnimation
    // divides by it; k is passed on unchecked.
    const QStringList parts = state.split(QLatin1Char('-'));
    if (parts.size() == 4)
        return {parts.at(1).toInt(), std::max(1, parts.at(3).toInt())};
    // A state of another shape counts as the single frame of a one-frame loop, so it shows the
    // start position.
    return {1, 1};
}

// The common surface of buttons, fields and panels: a filled rounded rectangle with a border one
// unit wide and, unless topLight is off, a light line just under the top edge. Pressed and sunken
// surfaces pass false so that they don't look raised.
void roundedFace(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, const QColor& border,
                 bool topLight = true)
{
    // Half a unit inwards puts the middle of the pen on pixel centres at scale 1. With a width of
    // 30 the outline runs from 0.5 to 29.5 and covers exactly the first and last pixel column;
    // without it half the line would fall outside the image and the rest would blur.
    const QRectF face = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(face, radius, radius);
    if (topLight) {
        // The faint top light of raised controls.
        QColor light(255, 255, 255, fill.lightness() > 128 ? 90 : 22);
        // The line stops one radius short of either side, where the corners begin to curve, and
        // lies one unit below the border so that it doesn't paint over it.
        p.setPen(QPen(light, 1));
        p.drawLine(QPointF(face.left() + radius, face.top() + 1), QPointF(face.right() - radius, face.top() + 1));
    }
}

// Maps the glyph field of a three-part button or pop-up to its base colour. A name not listed
// here, including an empty one, gets the neutral raised face.
QColor faceColour(const QString& family)
{
    if (family == QLatin1String("light"))
        return P::lightFace;
    if (family == QLatin1String("accent"))
        return P::accentFace;
    if (family == QLatin1String("coral"))
        return P::coralFace;
    return P::raisedLight;
}

// Light faces share one fixed border. For darker ones the border is derived from the face passed
// in, which callers have already stepped, so it follows the hover and pressed shades.
QColor borderFor(const QColor& face)
{
    return face.lightness() > 128 ? P::lightBorder : P::stepped(face, 2);
}

// A button face of any width: three-part buttons, pop-ups, fields.
void drawFace(QPainter& p, const QRectF& r, const QString& family, const Look& l, qreal radius = 4)
{
    const QColor face = P::stepped(faceColour(family), stepOf(l));
    roundedFace(p, r, radius, face, borderFor(face), !l.down);
}

// Tries three layouts in order: the premium offer, the large drop area, then the ordinary square
// or wide button. Premium has to come first, since an offer 100 units or wider would otherwise be
// drawn as a drop area.
void drawIconButton(QPainter& p, const QRectF& r, const Entry& e, const Look& l)
{
    QString glyph = e.glyph;
    if (e.glyph == QLatin1String("premium")) {
        const QColor face = P::stepped(P::coralFace, stepOf(l));
        roundedFace(p, r, 4, face, borderFor(face));
        // The glyph takes a square at the left end, 4 units in from the edges, so its size depends
        // on the height alone. The rules start 2 units past a square of the full height: for a
        // height of 28 the glyph spans 4 to 24 and the rules begin at 30.
        drawGlyph(p, glyph, QRectF(r.left() + 4, r.top() + 4, r.height() - 8, r.height() - 8), Qt::white);
        // Three short rules stand for the offer's text.
        p.setPen(QPen(QColor(255, 255, 255, 200), 2, Qt::SolidLine, Qt::RoundCap));
        const qreal x0 = r.left() + r.height() + 2;
        p.drawLine(QPointF(x0, r.center().y() - 3), QPointF(r.right() - 10, r.center().y() - 3));
        p.drawLine(QPointF(x0, r.center().y() + 3), QPointF(r.right() - 26, r.center().y() + 3));
        return;
    }
    if (r.width() >= 100) {
        // A large drop-and-import area: dashed outline, glyph in the middle.
        const QColor face = P::stepped(P::panel, stepOf(l));
        // The dashed pen is 2 units wide, hence the inset of 1 below, which keeps its outer half
        // inside the image. Hover shows in the outline and down in the glyph, while both also
        // shift the face.
        p.setPen(QPen(l.hover ? P::accent : P::hairline, 2, Qt::DashLine, Qt::RoundCap));
        p.setBrush(face);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 8, 8);
        const qreal side = std::min(r.width(), r.height()) * 0.5;
        drawGlyph(p, glyph, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                  l.down ? P::accent : P::text);
        return;
    }
    // Later assignments override earlier ones: down beats hover for the ink, and on replaces both
    // face and ink. A button that is on therefore keeps the same colours when hovered, and when
    // pressed it differs just by losing its top light.
    QColor face = P::stepped(P::raised, stepOf(l));
    QColor ink = l.hover ? QColor(Qt::white) : P::text;
    if (l.down)
        ink = P::accent;
    if (l.on) {
        face = P::accentFace;
        ink = Qt::white;
    }
    // The radius shrinks on flat buttons so that the corners never take more than a quarter of the
    // height: 12 high gives 3, 16 and more gives 4.
    roundedFace(p, r, std::min<qreal>(4, r.height() / 4), face, borderFor(face), !l.down);
    const qreal side = std::min(r.width(), r.height());
    // Small buttons get a thinner margin so that the glyph stays legible. A 30 by 24 button has a
    // side of 24 and an inset of 4, which leaves a centred glyph of 16 by 16; a side of 16 leaves
    // 12.
    const qreal inset = side <= 16 ? 2 : side <= 24 ? 4 : 6;
    drawGlyph(p, glyph, QRectF(r.center().x() - side / 2 + inset, r.center().y() - side / 2 + inset,
                               side - 2 * inset, side - 2 * inset),
              ink);
}

// Draws the box or ring first and the mark on top. A mixed state is coloured like a checked one
// and differs in the mark alone.
void drawCheck(QPainter& p, const QRectF& r, const Look& l, bool radio)
{
    const QRectF box = r.adjusted(1.5, 1.5, -1.5, -1.5);
    const bool marked = l.on || l.mixed;
    QColor fill = marked ? P::accent : P::panel;
    QColor border = marked ? QColor(36, 160, 64) : QColor(138, 138, 144);
    // Hover changes just the border and down just the fill, so the two can show together. An
    // unmarked box takes the accent border on hover; a marked one already has a green border, so
    // that one is stepped instead.
    if (l.hover)
        border = marked ? P::stepped(border, 1) : P::accent;
    if (l.down)
        fill = P::stepped(fill, -2);
    p.setPen(QPen(border, 1.2));
    p.setBrush(fill);
    if (radio)
        p.drawEllipse(box);
    else
        p.drawRoundedRect(box, 3, 3);
    const QColor mark = P::ground;
    // The order of the tests decides the mark. A radio button that is on gets the dot even if
    // mixed is set as well; in the other cases mixed wins over on and gives a dash.
    if (radio && l.on) {
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        p.drawEllipse(r.center(), r.width() * 0.18, r.width() * 0.18);
    } else if (l.mixed) {
        p.setPen(QPen(mark, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + 4.5, r.center().y()), QPointF(r.right() - 4.5, r.center().y()));
    } else if (l.on) {
        QPainterPath path;
        // The tick uses fixed distances from the edges, not fractions. In an 18 by 18 entry it
        // runs from (4, 9.2) down to (7, 13.5) and up to (14.2, 4.8). Much larger entries would
        // get a lopsided tick, because the lowest point stays 7 units from the left.
        path.moveTo(r.left() + 4, r.center().y() + 0.2);
        path.lineTo(r.left() + 7, r.bottom() - 4.5);
        path.lineTo(r.right() - 3.8, r.top() + 4.8);
        p.setPen(QPen(mark, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

// A bar with fully round ends, used for tracks, fills and the count badge.
void drawPill(QPainter& p, const QRectF& r, const QColor& fill, const QColor& border)
{
    const qreal radius = r.height() / 2;
    // A border with zero alpha means no outline at all, which is how the fills and the badge ask
    // for a plain shape. The fill still keeps the half-unit inset.
    p.setPen(border.alpha() ? QPen(border, 1) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// Draws either the playhead or a round slider knob. Hover has no effect on either; just down
// changes the colours.
void drawKnob(QPainter& p, const QRectF& r, const Look& l, const QString& glyph)
{
    if (glyph == QLatin1String("playhead")) {
        // A playhead: a rounded cap above a line.
        const QColor c = l.down ? P::accent : P::text;
        p.setPen(QPen(P::ground, 1));
        p.setBrush(c);
        QPainterPath path;
        path.addRoundedRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 2, r.width() - 2), 3, 3);
        path.addRect(QRectF(r.center().x() - 1, r.top() + r.width() - 2, 2, r.height() - r.width() + 1));
        // Simplifying merges the overlapping shapes into one outline; otherwise the dark pen would
        // draw a seam across the join and the overlap would be left unfilled.
        p.drawPath(path.simplified());
        return;
    }
    // Leaves room for the thicker pressed outline. For an entry of 20 the side is 19, the ellipse
    // below is 18 across, and a pen of 2 brings it to exactly 20.
    const qreal side = std::min(r.width(), r.height()) - 1;
    const QRectF knob(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    p.setPen(QPen(l.down ? P::accent : QColor(120, 120, 126), l.down ? 2 : 1));
    p.setBrush(l.down ? QColor(Qt::white) : P::text);
    p.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
}

// Colours of the five trims of the trim view.
QColor trimColour(int k)
{
    // Counting starts at 1 and wraps after five: trim 6 has the colour of trim 1. Zero and
    // negative numbers are raised to 1, which also covers text that toInt can't read.
    static const QColor colours[] = {P::accent, P::coral, QColor(94, 160, 255), QColor(240, 196, 70),
                                     QColor(190, 120, 250)};
    return colours[(std::max(1, k) - 1) % 5];
}

// The glyph names the side and, optionally, the trim: "left-2" is the left handle in the second
// trim colour. Without a number the handle takes the accent colour.
void drawHandle(QPainter& p, const QRectF& r, const Entry& e, const Look& l)
{
    const QStringList parts = e.glyph.split(QLatin1Char('-'));
    const bool left = parts.value(0) == QLatin1String("left");
    QColor c = parts.size() > 1 ? trimColour(parts.at(1).toInt()) : P::accent;
    if (l.down)
        c = c.lighter(125);
    QPainterPath path;
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    // The outline is derived after the pressed lightening, so it brightens along with the fill.
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    p.drawPath(path);
    // Grip lines, and the inner edge that meets the range.
    p.setPen(QPen(QColor(0, 0, 0, 110), 1));
    const qreal cx = r.center().x();
    p.drawLine(QPointF(cx, r.top() + 7), QPointF(cx, r.bottom() - 7));
    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    // The bright edge sits on the side that faces the range: the right side of a left handle, and
    // the left side of the other one.
    const qreal edge = left ? r.right() - 1.5 : r.left() + 1.5;
    p.drawLine(QPointF(edge, r.top() + 3), QPointF(edge, r.bottom() - 3));
}

// A frame k/n of a looping animation.
void drawAnimation(QPainter& p, const QRectF& r, const Entry& e)
{
    const auto [k, n] = frameOf(e.state);
    // The phase of the loop, from 0 up to but not including 1 for k from 1 to n. Frame 30 of 30
    // gives 29/30, so the step from the last frame back to the first is as large as the others and
    // no position is shown twice.
    const qreal t = qreal(k - 1) / n;
    const QPointF c = r.center();
    const qreal R = std::min(r.width(), r.height()) / 2;
    if (e.glyph == QLatin1String("spinner")) {
        // Eight dots, the brightest one turning round.
        for (int d = 0; d < 8; ++d) {
            const qreal a = 2 * M_PI * (d / 8.0 - t) - M_PI / 2;
            // Adding 16 keeps the left side of the remainder positive, since d minus the rounded
            // phase can go down to -8. Ages run from 0 to 7, and the opacity below from 1 down to
            // 2/9, so the oldest dot stays faintly visible.
            const int age = (d - int(std::lround(t * 8)) + 16) % 8;
            QColor dot = P::accent;
            dot.setAlphaF(1.0 - age / 9.0);
            p.setPen(Qt::NoPen);
            p.setBrush(dot);
            p.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * R * 0.7, R * 0.14, R * 0.14);
        }
    } else if (e.glyph == QLatin1String("download")) {
        // An arrow sliding down into a tray.
        const qreal y = r.top() + 3 + t * (r.height() * 0.35);
        p.setPen(QPen(P::accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(c.x(), y), QPointF(c.x(), y + r.height() * 0.4));
        p.drawPolyline(QPolygonF({QPointF(c.x() - 4, y + r.height() * 0.4 - 4), QPointF(c.x(), y + r.height() * 0.4),
                                  QPointF(c.x() + 4, y + r.height() * 0.4 - 4)}));
        p.setPen(QPen(P::text, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(r.left() + 4, r.bottom() - 7), QPointF(r.left() + 4, r.bottom() - 3),
                                  QPointF(r.right() - 4, r.bottom() - 3), QPointF(r.right() - 4, r.bottom() - 7)}));
    } else {
        // A disc turning: burning draws a growing written area and a laser
        // spot; converting draws a turning reel with a chasing arc.
        const bool burning = e.glyph == QLatin1String("burning");
        const qreal discR = R * 0.82;
        QRadialGradient g(c, discR);
        g.setColorAt(0, QColor(120, 120, 128));
        g.setColorAt(1, QColor(78, 78, 86));
        p.setPen(QPen(P::hairline, 1));
        p.setBrush(g);
        p.drawEllipse(c, discR, discR);
        // One turn per loop, counter-clockwise, since QPainter turns clockwise for positive
        // angles. Whole multiples of it bring the picture back to its start, which keeps the loop
        // free of a jump.
        const qreal spin = -360.0 * t;
        if (burning) {
            // Sheen that turns with the disc.
            p.save();
            p.translate(c);
            p.rotate(spin * 2);
            // Two bright wedges half a turn apart on a clear ground. The gradient is centred on
            // (0, 0) because the painter has been moved to the disc's centre; restore brings the
            // normal coordinates back for the shapes that follow.
            QConicalGradient sheen(QPointF(0, 0), 0);
            sheen.setColorAt(0, QColor(255, 255, 255, 0));
            sheen.setColorAt(0.1, QColor(255, 255, 255, 70));
            sheen.setColorAt(0.2, QColor(255, 255, 255, 0));
            sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
            sheen.setColorAt(0.6, QColor(255, 255, 255, 70));
            sheen.setColorAt(0.7, QColor(255, 255, 255, 0));
            sheen.setColorAt(1, QColor(255, 255, 255, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(sheen);
            p.drawEllipse(QPointF(0, 0), discR - 1, discR - 1);
            p.restore();
            // Written area grows outwards through the loop.
            const qreal written = discR * (0.36 + 0.58 * (k / qreal(n)));
            QPainterPath area;
            area.addEllipse(c, written, written);
            // The second ellipse cuts a hole: the path's default odd-even rule leaves the area
            // inside both ellipses unfilled, so the tint forms a ring around the hub.
            area.addEllipse(c, discR * 0.3, discR * 0.3);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(P::accent.red(), P::accent.green(), P::accent.blue(), 70));
            p.drawPath(area);
            p.setPen(QPen(P::accent, std::max<qreal>(1, discR * 0.03)));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, written, written);
            // The spot makes three whole turns per loop on the rim of the written area. The sine
            // is negated because y grows downwards, which makes it run counter-clockwise like the
            // sheen.
            const qreal a = qDegreesToRadians(360.0 * t * 3);
            p.setPen(Qt::NoPen);
            p.setBrush(P::coral);
            p.drawEllipse(c + QPointF(std::cos(a), -std::sin(a)) * written, discR * 0.07, discR * 0.07);
        } else {
            p.save();
            p.translate(c);
            // The minus cancels the one in spin, so the five holes turn clockwise, the same way as
            // the chasing arc below.
            p.rotate(-spin);
            p.setPen(Qt::NoPen);
            p.setBrush(P::ground);
            for (int h = 0; h < 5; ++h) {
                const qreal a = qDegreesToRadians(72.0 * h);
                p.drawEllipse(QPointF(std::cos(a), std::sin(a)) * discR * 0.55, discR * 0.18, discR * 0.18);
            }
            p.restore();
            p.setPen(QPen(P::accent, std::max<qreal>(2, R * 0.08), Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            const QRectF ring(c.x() - R + 2, c.y() - R + 2, 2 * R - 4, 2 * R - 4);
            // drawArc counts in sixteenths of a degree, from 3 o'clock and counter-clockwise. The
            // arc starts at 12 o'clock, its start angle falls by a full turn per loop, and its
            // length stays at 110 degrees.
            p.drawArc(ring, int((90 - 360.0 * t) * 16), 110 * 16);
        }
        // The hub is drawn last in both variants so that it covers the middle of whatever was
        // painted before.
        p.setPen(QPen(P::hairline, 1));
        p.setBrush(P::ground);
        p.drawEllipse(c, discR * 0.2, discR * 0.2);
    }
}

// Deterministic noise for textures.
struct Noise
{
    // The seed goes in here. The same seed gives the same sequence, so a texture comes out
    // identical on every run.
    quint32 state;
    int next(int range)
    {
        // The unsigned multiplication wraps at 32 bits on purpose. The low 8 bits are dropped
        // before the remainder is taken, because the low bits of such a generator repeat after
        // short periods. Results lie in 0 to range - 1, and range must be greater than zero.
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % quint32(range));
    }
};

// Chooses among brushed metal, a round shading, a noise mask and, for other glyphs, a grid of
// light spots. The last two place their shapes from zero rather than from the corner of r, so they
// need a rectangle that starts at the origin.
void drawTexture(QPainter& p, const QRectF& r, const Entry& e, int scale)
{
    if (e.glyph == QLatin1String("metal")) {
        p.fillRect(r, P::panel);
        Noise noise{7};
        // Brushed lines, drawn per device row so that 1x and 2x both look fine.
        const qreal step = 1.0 / scale;
        for (qreal y = r.top(); y < r.bottom(); y += step) {
            // Shifts 0..12 to -6..6, so the lines vary evenly around the base grey.
            const int v = noise.next(13) - 6;
            p.fillRect(QRectF(r.left(), y, r.width(), step), QColor(46 + v, 46 + v, 50 + v));
        }
    } else if (e.glyph == QLatin1String("shading")) {
        QRadialGradient g(r.center(), r.width() / 2);
        g.setColorAt(0, QColor(255, 255, 255, 255));
        g.setColorAt(0.6, QColor(128, 128, 128, 160));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(r, g);
    } else if (e.glyph == QLatin1String("mask")) {
        Noise noise{11};
        const qreal cell = 16;
        // Row by row, one random grey per cell; changing the order of the loops would give a
        // different pattern. Cells that overhang the right or bottom edge are cut off by the
        // image.
        for (qreal y = 0; y < r.height(); y += cell)
            for (qreal x = 0; x < r.width(); x += cell) {
                const int v = noise.next(256);
                p.fillRect(QRectF(x, y, cell, cell), QColor(v, v, v));
            }
    } else {
        p.fillRect(r, Qt::black);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                // The centres lie in the middle of a 4 by 4 grid. At 128 by 128 they are at 16,
                // 48, 80 and 112 with a radius of 16, so neighbouring spots just touch.
                const QPointF c(r.width() * (i + 0.5) / 4, r.height() * (j + 0.5) / 4);
                QRadialGradient g(c, r.width() / 8);
                g.setColorAt(0, Qt::white);
                g.setColorAt(1, QColor(0, 0, 0, 0));
                p.setPen(Qt::NoPen);
                p.setBrush(g);
                p.drawEllipse(c, r.width() / 8, r.width() / 8);
            }
    }
}

QColor glyphColourFor(const QString& glyph)
{
    if (glyph == QLatin1String("warning") || glyph == QLatin1String("failure"))
        return P::coral;
    if (glyph == QLatin1String("success"))
        return P::accent;
    return P::text;
}

// Pictures: a surface fitting the use and a centred glyph.
void drawPicture(QPainter& p, const QRectF& r, const Entry& e, const Look& l)
{
    const QString& g = e.glyph;
    const qreal side = std::min(r.width(), r.height());
    // Places the entry's own glyph in a centred square whose side is the given fraction of the
    // shorter side.
    auto centred = [&](qreal fraction, const QColor& colour) {
        const qreal s = side * fraction;
        drawGlyph(p, g, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s), colour);
    };
    if (g == QLatin1String("info") || g == QLatin1String("question") || g == QLatin1String("warning")
        || g == QLatin1String("success") || g == QLatin1String("failure")) {
        // Signs stand on their own: a tinted disc under the line glyph.
        QColor tint = glyphColourFor(g);
        if (g == QLatin1String("info") || g == QLatin1String("question"))
            tint = QColor(94, 160, 255);
        // The warning sign has no disc, since its glyph is a triangle and a round ground would
        // show beside it.
        if (g != QLatin1String("warning")) {
            p.setPen(Qt::NoPen);
            QColor back = tint;
            back.setAlpha(48);
            p.setBrush(back);
            p.drawEllipse(r.center(), side * 0.46, side * 0.46);
        }
        centred(0.96, tint);
        return;
    }
    if (g.startsWith(QLatin1String("frame-"))) {
        // The frame around a row's thumbnail (the thumbnail sits inside).
        const QRectF thumb(r.left() + 14, r.top() + 5, r.width() - 28, r.height() - 10);
        if (g == QLatin1String("frame-group") || g == QLatin1String("frame-slideshow")) {
            p.setPen(QPen(P::hairline, 1));
            p.setBrush(P::raised);
            // A second card, moved right and up, suggests a stack. It has to be painted before the
            // main frame, which then hides most of it.
            p.drawRoundedRect(thumb.translated(4, -3).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        }
        p.setPen(QPen(g == QLatin1String("frame-slideshow") ? P::coral : P::accent, 1));
        p.setBrush(P::ground);
        p.drawRoundedRect(thumb.adjusted(-2.5, -2.5, 2.5, 2.5), 3, 3);
        if (g != QLatin1String("frame-slideshow")) {
            // Sprocket holes of a film strip on both sides.
            p.setPen(Qt::NoPen);
            p.setBrush(P::secondary);
            // Holes of 3 units every 6 units. For a thumbnail from 5 to 45 they start at 5, 11 and
            // so on to 41; the limit of bottom - 2 stops a hole from starting so low that it hangs
            // well out of the strip.
            for (qreal y = thumb.top(); y < thumb.bottom() - 2; y += 6) {
                p.drawRoundedRect(QRectF(thumb.left() - 10, y, 4, 3), 1, 1);
                p.drawRoundedRect(QRectF(thumb.right() + 6, y, 4, 3), 1, 1);
            }
        }
        return;
    }
    if (e.role == QLatin1String("tile")) {
        // Guide choices: light when idle (dark titles), accent when hovered
        // or pressed (white titles).
        QColor face = l.hover ? P::accentFace : l.down ? P::stepped(P::accentFace, -1) : P::lightFace;
        roundedFace(p, r, 8, face, borderFor(face));
        return;
    }
    if (e.image == QLatin1String("CDBurn") || e.image == QLatin1String("GuideSlice")
        || e.image == QLatin1String("MainSlice")) {
        // The same image names serve two uses, told apart by size: from 90 units up the bare glyph
        // on a clear ground, below that a tile of its own.
        if (side >= 90) {
            // Icons that sit on the guide's tiles: dark on the light idle
            // tile, white on the accent hovered one.
            centred(0.86, l.hover ? QColor(Qt::white) : P::ink);
            return;
        }
        // Tool box items: a raised tile with the glyph.
        roundedFace(p, r, 8, P::raised, P::hairline);
        centred(0.62, P::text);
        return;
    }
    if (g == QLatin1String("music") || g == QLatin1String("delete")) {
        roundedFace(p, r, std::min<qreal>(8, side / 4), P::raised, P::hairline);
        centred(0.6, g == QLatin1String("delete") ? P::coral : P::text);
        return;
    }
    if (g == QLatin1String("burn-guide")) {
        // A mounted image, the pointer on it and the menu with its burn entry.
        p.fillRect(r, P::ground);
        drawGlyph(p, QStringLiteral("disc-image"), QRectF(r.left() + 40, r.top() + 50, 96, 96), P::text);
        drawGlyph(p, QStringLiteral("right"), QRectF(r.left() + 150, r.top() + 80, 40, 40), P::secondary);
        // This picture uses fixed positions: the menu ends at 360 across and 160 down, so a
        // smaller entry would cut it off.
        const QRectF menu(r.left() + 210, r.top() + 40, 150, 120);
        roundedFace(p, menu, 8, P::panel, P::hairline, false);
        for (int i = 0; i < 4; ++i) {
            const QRectF row(menu.left() + 8, menu.top() + 10 + i * 26, menu.width() - 16, 22);
            if (i == 2) {
                p.setPen(Qt::NoPen);
                p.setBrush(P::accentFace);
                p.drawRoundedRect(row, 4, 4);
                drawGlyph(p, QStringLiteral("disc"), QRectF(row.left() + 4, row.top() + 3, 16, 16), Qt::white);
            }
            p.setPen(QPen(i == 2 ? QColor(Qt::white) : P::secondary, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(row.left() + 26, row.center().y()), QPointF(row.right() - 20 - 10 * (i % 2), row.center().y()));
        }
        return;
    }
    // Placeholders and guides: a dark ground with the glyph.
    const bool black = g == QLatin1String("film");
    const bool dashed = g.startsWith(QLatin1String("drop-")) || g == QLatin1String("empty-list")
                        || g == QLatin1String("video-guide");
    if (dashed) {
        p.setPen(QPen(P::hairline, 2, Qt::DashLine, Qt::RoundCap));
        p.setBrush(P::panel);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 8, 8);
        centred(0.5, P::secondary);
        const qreal s = side * 0.5;
        if (g == QLatin1String("video-guide") || g == QLatin1String("empty-list")) {
            // An add mark beside the glyph says what to do.
            const QRectF plus(r.center().x() + s / 2, r.center().y() + s / 6, s / 2.5, s / 2.5);
            p.setPen(Qt::NoPen);
            p.setBrush(P::accentFace);
            p.drawEllipse(plus);
            drawGlyph(p, QStringLiteral("add"), plus.adjusted(2, 2, -2, -2), Qt::white);
        }
        return;
    }
    if (g == QLatin1String("no-menu")) {
        // A screen without a menu: a faint light in the middle of the ground.
        QRadialGradient light(r.center(), std::max(r.width(), r.height()) * 0.6);
        light.setColorAt(0, P::raised);
        light.setColorAt(1, P::ground);
        p.fillRect(r, light);
    } else {
        p.fillRect(r, black ? QColor(Qt::black) : P::ground);
    }
    if (g == QLatin1String("music") || e.name.startsWith(QLatin1String("AudioCover"))) {
        centred(0.5, P::secondary);
        return;
    }
    centred(g == QLatin1String("none") ? 0.7 : 0.4, g == QLatin1String("no-menu") ? P::secondary : P::hairline);
}

void drawScrollerPart(QPainter& p, const QRectF& r, const Entry& e, const Look& l)
{
    // The shape decides the direction, and the glyph can overrule it: a tall or square piece
    // counts as vertical unless it says "horizontal", a wide one as horizontal unless it says
    // "vertical". Square pieces of a horizontal bar need the glyph for that reason.
    const bool vertical = r.height() >= r.width() ? e.glyph != QLatin1String("horizontal")
                                                  : e.glyph == QLatin1String("vertical");
    const QString& role = e.role;
    if (role == QLatin1String("scroller-arrow")) {
        p.fillRect(r, l.down ? P::raised : P::well);
        const qreal s = std::min(r.width(), r.height());
        drawGlyph(p, e.glyph, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s),
                  l.down ? QColor(Qt::white) : P::secondary);
        return;
    }
    if (role == QLatin1String("scroller-slot") || role == QLatin1String("scroller-end")
        || role == QLatin1String("scroller-track")) {
        p.fillRect(r, P::well);
        p.setPen(QPen(P::panel, 1));
        if (vertical)
            p.drawLine(QPointF(r.left() + 0.5, r.top()), QPointF(r.left() + 0.5, r.bottom()));
        else
            p.drawLine(QPointF(r.left(), r.top() + 0.5), QPointF(r.right(), r.top() + 0.5));
        return;
    }
    // Knob pieces: a rounded bar, 3 px margin across, on a clear ground so
    // that the slot's own edge shows beside it.
    const QColor knob = l.hover ? QColor(150, 150, 156) : QColor(110, 110, 116);
    p.setPen(Qt::NoPen);
    p.setBrush(knob);
    const qreal m = 3;
    QRectF bar = vertical ? r.adjusted(m, 0, -m, 0) : r.adjusted(0, m, 0, -m);
    // Half of the bar's thickness, taken before the length is adjusted below, so that the separate
    // knob pieces share the same curve.
    const qreal radius = (vertical ? bar.width() : bar.height()) / 2;
    // An end piece keeps its margin on the outside and is lengthened by one radius past the joint,
    // where the clip cuts it straight. A vertical start of 15 by 12 has a radius of 4.5 and a bar
    // from 3 to 16.5; its lower curve would begin at 12, exactly at the cut, so it meets the
    // middle piece at full width.
    if (role == QLatin1String("scroller-knob-start"))
        bar = vertical ? bar.adjusted(0, m, 0, radius) : bar.adjusted(m, 0, radius, 0);
    else if (role == QLatin1String("scroller-knob-end"))
        bar = vertical ? bar.adjusted(0, -radius, 0, -m) : bar.adjusted(-radius, 0, -m, 0);
    else if (role == QLatin1String("scroller-knob"))
        bar = bar.adjusted(vertical ? 0 : m, vertical ? m : 0, vertical ? 0 : -m, vertical ? -m : 0);
    p.setClipRect(r);
    if (role == QLatin1String("scroller-knob-middle"))
        p.drawRect(bar);
    else
        p.drawRoundedRect(bar, radius, radius);
}

void drawPopupPart(QPainter& p, const QRectF& r, const Entry& e)
{
    // The three pieces of one pop-up bezel: the face is drawn wider than the
    // piece and clipped so that the pieces join without seams.
    const qreal extra = 16;
    QRectF face = r;
    if (e.glyph == QLatin1String("left"))
        face.setRight(r.right() + extra);
    else if (e.glyph == QLatin1String("middle"))
        face.adjust(-extra, 0, extra, 0);
    else
        face.setLeft(r.left() - extra);
    // The clip must be set before the face is drawn, as it is what turns the overhang into a clean
    // cut.
    p.setClipRect(r);
    roundedFace(p, face, 4, P::raisedLight, P::stepped(P::raisedLight, 2));
    if (e.glyph == QLatin1String("right")) {
        // At a height of 22 or more the arrow is 14 units, on lower pieces the height less 8. It
        // sits 6 units from the right end.
        const qreal s = std::min<qreal>(14, r.height() - 8);
        drawGlyph(p, QStringLiteral("down"), QRectF(r.right() - 6 - s, r.center().y() - s / 2, s, s), P::text);
    }
}

// Chooses the drawing by role. The rectangle is in nominal units, because the painter is already
// scaled; scale is passed on just for the metal texture, which works in device rows.
void drawEntry(QPainter& p, const Entry& e, int scale)
{
    const QRectF r(0, 0, e.width, e.height);
    const Look l = lookOf(e.state);
    const QString& role = e.role;
    if (role == QLatin1String("button3") || role == QLatin1String("popup3")) {
        drawFace(p, r, e.glyph, l);
    } else if (role == QLatin1String("field9")) {
        const QColor field = e.glyph == QLatin1String("light") ? QColor(236, 236, 238) : P::well;
        roundedFace(p, r, 4, field, e.glyph == QLatin1String("light") ? P::lightBorder : P::hairline, false);
    } else if (role == QLatin1String("popup-arrow")) {
        // A split pop-up end: a narrow left edge, a flat body and the arrow.
        const QColor face = P::stepped(P::raisedLight, stepOf(l));
        roundedFace(p, r, 2, face, borderFor(face), !l.down);
        const qreal s = std::min<qreal>(12, r.height() - 8);
        drawGlyph(p, QStringLiteral("down"), QRectF(r.right() - 4 - s - 1, r.center().y() - s / 2, s, s),
                  l.down ? P::accent : P::text);
    } else if (role == QLatin1String("popup-part")) {
        drawPopupPart(p, r, e);
    } else if (role == QLatin1String("button1")) {
        drawIconButton(p, r, e, l);
    } else if (role == QLatin1String("check") || role == QLatin1String("radio")) {
        drawCheck(p, r, l, role == QLatin1String("radio"));
    } else if (role == QLatin1String("slider-track") || role == QLatin1String("progress-track")) {
        drawPill(p, r, P::well, P::hairline);
    } else if (role == QLatin1String("slider-fill") || role == QLatin1String("progress-fill")) {
        drawPill(p, r, e.glyph == QLatin1String("coral") ? P::coral : P::accent, QColor(0, 0, 0, 0));
    } else if (role == QLatin1String("slider-knob")) {
        drawKnob(p, r, l, e.glyph);
    } else if (role == QLatin1String("panel3")) {
        roundedFace(p, r, 4, P::panel, P::hairline, false);
    } else if (role == QLatin1String("panel9")) {
        if (e.glyph == QLatin1String("drop-highlight")) {
            p.setPen(QPen(P::accent, 2));
            p.setBrush(QColor(P::accent.red(), P::accent.green(), P::accent.blue(), 40));
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
        } else if (l.selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(P::accent.red(), P::accent.green(), P::accent.blue(), 46));
            p.drawRect(r);
            p.setBrush(P::accent);
            p.drawRect(QRectF(r.left(), r.top(), 3, r.height()));
        } else {
            roundedFace(p, r, 8, P::panel, P::hairline, false);
        }
    } else if (role == QLatin1String("tab")) {
        // A whole tab tile: the glyph in its upper part, the bar draws the label
        // 15 points above the tile's bottom.
        const QColor ink = l.selected ? P::accent : l.hover ? P::text : P::secondary;
        // At most 32 units and 12 from the top. In a tile 72 high the glyph covers 12 to 44, which
        // leaves the label line at 57 free.
        const qreal side = std::min<qreal>(32, std::min(r.width(), r.height()));
        drawGlyph(p, e.glyph, QRectF(r.center().x() - side / 2, r.top() + 12, side, side), ink);
    } else if (role == QLatin1String("icon") || role == QLatin1String("arrow")) {
        // The glyph may carry a variant after a colon, as in "folder:dark". Without one, value(1)
        // returns an empty string and the light colours apply.
        const QStringList g = e.glyph.split(QLatin1Char(':'));
        QColor ink = glyphColourFor(g.first());
        // Dark glyphs react to down alone. For the others down beats hover and selected, and all
        // three replace the glyph's own colour, so a red warning turns white under the pointer.
        if (g.value(1) == QLatin1String("dark"))
            ink = l.down ? P::accentFace : P::ink;
        else if (l.down)
            ink = P::accent;
        else if (l.hover || l.selected)
            ink = Qt::white;
        if (role == QLatin1String("arrow")) {
            // Sort arrows: a solid triangle.
            QPolygonF t = g.first() == QLatin1String("up")
                              ? QPolygonF({QPointF(0, r.bottom()), QPointF(r.right(), r.bottom()), QPointF(r.center().x(), 0)})
                              : QPolygonF({QPointF(0, 0), QPointF(r.right(), 0), QPointF(r.center().x(), r.bottom())});
            p.setPen(Qt::NoPen);
            p.setBrush(P::secondary);
            p.drawPolygon(t);
        } else if (g.first() == QLatin1String("busy")) {
            drawGlyph(p, g.first(), r, l.selected ? QColor(Qt::white) : P::accent);
        } else {
            if (g.value(1) != QLatin1String("dark")) {
                // A soft dark outline keeps light glyphs readable on light grounds.
                drawGlyph(p, g.first(), r, QColor(0, 0, 0, 110), 1.5);
            }
            drawGlyph(p, g.first(), r, ink);
        }
    } else if (role == QLatin1String("badge")) {
        if (e.glyph == QLatin1String("count")) {
            const QColor fill = l.selected ? QColor(Qt::white) : l.disabled ? P::secondary : P::coral;
            drawPill(p, r, fill, QColor(0, 0, 0, 0));
            return; // the count itself is drawn by its view
        }
        p.setPen(Qt::NoPen);
        p.setBrush(e.glyph == QLatin1String("play") ? QColor(0, 0, 0, 150) : P::accentFace);
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        // The glyph keeps 56 percent of the width: on a badge of 20 the inset is 4.4 and the glyph
        // 11.2.
        const qreal inset = r.width() * 0.22;
        drawGlyph(p, e.glyph, r.adjusted(inset, inset, -inset, -inset), Qt::white);
    } else if (role == QLatin1String("handle")) {
        drawHandle(p, r, e, l);
    } else if (role == QLatin1String("animation-frame")) {
        drawAnimation(p, r, e);
    } else if (role == QLatin1String("texture")) {
        drawTexture(p, r, e, scale);
    } else if (role.startsWith(QLatin1String("scroller-"))) {
        drawScrollerPart(p, r, e, l);
    } else {
        drawPicture(p, r, e, l);
    }
}

} // namespace

// The size is given in nominal units and multiplied by the scale here, so strokes are drawn at the
// final resolution instead of being enlarged.
QImage renderEntry(const Entry& entry, int scale)
{
    QImage image(entry.width * scale, entry.height * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without this the parts that no shape covers would show
    // garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    const Look l = lookOf(entry.state);
    if (l.disabled)
        painter.setOpacity(0.5);
    drawEntry(painter, entry, scale);
    // Painting is finished before the image is returned, so no painter is active on the picture
    // the caller gets.
    painter.end();
    return image;
}

} // namespace Artwork
