/*
 * Draws named line symbols into a box of any size. drawGlyph looks the name up in a table of small
 * functions, maps a 24 by 24 grid onto the largest centred square of the box, sets a pen suited to
 * that size and calls the function with a Grid. The functions describe their shapes in grid units
 * through Grid's helpers, which share the painter and its pen. Those that move, turn or mirror the
 * painter save and restore it around that step, and drawGlyph does the same around the whole
 * glyph.
 */
#include "Glyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace Artwork {

namespace {

// Drawing on the 24-unit grid of one glyph.
struct Grid
{
    // A reference to the caller's painter, so a Grid must not outlive the drawing call it was made
    // for. Its pen and transform are expected to be set up already.
    QPainter& p;
    QColor colour;

    // Draws the outline with the current pen. The brush is cleared so that open shapes, such as a
    // chevron, aren't filled.
    void stroke(const QPainterPath& path) const
    {
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    // Fills and also outlines, since the pen stays set. Solid shapes thereby get rounded corners
    // and grow by half the pen width. The brush is put back afterwards.
    void fill(const QPainterPath& path) const
    {
        p.save();
        p.setBrush(colour);
        p.drawPath(path);
        p.restore();
    }
    void line(qreal x1, qreal y1, qreal x2, qreal y2) const { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
    // Joins the points in order and, if closed, returns to the first with a proper join instead of
    // two loose caps. At least one point is required, because the first is read without a check.
    void poly(std::initializer_list<QPointF> pts, bool closed = false) const
    {
        QPainterPath path;
        auto it = pts.begin();
        path.moveTo(*it);
        for (++it; it != pts.end(); ++it)
            path.lineTo(*it);
        if (closed)
            path.closeSubpath();
        stroke(path);
    }
    // Like a closed poly, but filled. It has the same need for at least one point.
    void solid(std::initializer_list<QPointF> pts) const
    {
        QPainterPath path;
        auto it = pts.begin();
        path.moveTo(*it);
        for (++it; it != pts.end(); ++it)
            path.lineTo(*it);
        path.closeSubpath();
        fill(path);
    }
    void circle(qreal cx, qreal cy, qreal r) const
    {
        QPainterPath path;
        path.addEllipse(QPointF(cx, cy), r, r);
        stroke(path);
    }
    // A filled circle without an outline, so its radius is exact and doesn't change with the pen
    // width, unlike the shapes made by fill.
    void dot(qreal cx, qreal cy, qreal r) const
    {
        QPainterPath path;
        path.addEllipse(QPointF(cx, cy), r, r);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(path);
        p.restore();
    }
    void rect(qreal x, qreal y, qreal w, qreal h, qreal r = 2) const
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, w, h), r, r);
        stroke(path);
    }
    // Arc on a circle around (cx, cy); angles in degrees, counter-clockwise from 3 o'clock.
    void arc(qreal cx, qreal cy, qreal r, qreal start, qreal span) const
    {
        QPainterPath path;
        const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
        // Moves to the start of the arc first; otherwise arcTo would add a straight line from the
        // path's origin. A negative span runs clockwise.
        path.arcMoveTo(box, start);
        path.arcTo(box, start, span);
        stroke(path);
    }
    // The point at an angle measured as in arc. The sine is subtracted because y grows downwards:
    // radius 7 at 90 degrees around (12, 12) gives (12, 5), the top of the circle.
    QPointF onCircle(qreal cx, qreal cy, qreal r, qreal degrees) const
    {
        const qreal a = qDegreesToRadians(degrees);
        return {cx + r * std::cos(a), cy - r * std::sin(a)};
    }
    // Arrow head at tip pointing along the direction in degrees.
    void head(QPointF tip, qreal degrees, qreal size = 3.5) const
    {
        const QPointF a = tip + QPointF(size * std::cos(qDegreesToRadians(degrees + 145)),
                                        -size * std::sin(qDegreesToRadians(degrees + 145)));
        const QPointF b = tip + QPointF(size * std::cos(qDegreesToRadians(degrees - 145)),
                                        -size * std::sin(qDegreesToRadians(degrees - 145)));
        poly({a, tip, b});
    }
    void disc(qreal cx, qreal cy, qreal r) const
    {
        circle(cx, cy, r);
        circle(cx, cy, r * 0.28);
    }
};

using GlyphFn = std::function<void(const Grid&)>;

void play(const Grid& g) { g.solid({{8, 5.5}, {19, 12}, {8, 18.5}}); }
void pause(const Grid& g)
{
    g.line(9, 6, 9, 18);
    g.line(15, 6, 15, 18);
}
void stop(const Grid& g) { g.solid({{7, 7}, {17, 7}, {17, 17}, {7, 17}}); }
// One shape serves four directions: it points right at 0 degrees and is turned around the grid's
// centre. The angle is negated because QPainter turns clockwise, so 90 points up and 270 down, in
// line with the angles of arc and head.
void chevron(const Grid& g, qreal degrees)
{
    g.p.save();
    g.p.translate(12, 12);
    g.p.rotate(-degrees);
    g.poly({{-2.5, -6}, {3.5, 0}, {-2.5, 6}});
    g.p.restore();
}
// The offsets move the whole note, which makes room for a plus sign beside it. The note heads lie
// 2 units left of the stems with a radius of 2.6, so they touch them.
void music(const Grid& g, qreal dx = 0, qreal dy = 0)
{
    g.poly({{9 + dx, 17 + dy}, {9 + dx, 5 + dy}, {18 + dx, 3.5 + dy}, {18 + dx, 15 + dy}});
    g.dot(7 + dx, 17.5 + dy, 2.6);
    g.dot(16 + dx, 15.5 + dy, 2.6);
}
void folder(const Grid& g)
{
    g.poly({{3, 18}, {3, 6}, {9, 6}, {11, 8}, {21, 8}, {21, 18}}, true);
}
void film(const Grid& g)
{
    g.rect(3, 5, 18, 14);
    g.line(7, 5, 7, 19);
    g.line(17, 5, 17, 19);
    g.line(3, 12, 7, 12);
    g.line(17, 12, 21, 12);
}
void picture(const Grid& g)
{
    g.rect(3, 5, 18, 14);
    g.poly({{5, 17}, {10, 11}, {14, 15}, {16, 13}, {19, 17}});
    g.dot(15.5, 9, 1.5);
}
void trash(const Grid& g)
{
    g.line(4, 7, 20, 7);
    g.poly({{9, 7}, {9, 4.5}, {15, 4.5}, {15, 7}});
    g.poly({{6, 7}, {7, 20}, {17, 20}, {18, 7}});
    g.line(10.5, 10.5, 10.5, 16.5);
    g.line(13.5, 10.5, 13.5, 16.5);
}
// Scales the letter from its baseline at y = 19, so smaller letters still stand on the same line.
// With s = 0.8 and dx = -3 the feet are at 4.2 and 13.8 and the tip at (9, 7.8), leaving the upper
// right free for a plus or minus.
void letterA(const Grid& g, qreal s = 1, qreal dx = 0)
{
    g.poly({{dx + 12 - 6 * s, 19}, {dx + 12, 19 - 14 * s}, {dx + 12 + 6 * s, 19}});
    g.line(dx + 12 - 3.6 * s, 19 - 5 * s, dx + 12 + 3.6 * s, 19 - 5 * s);
}
void refresh(const Grid& g)
{
    // Three quarters of a circle, from 60 degrees counter-clockwise to 330, with the gap on the
    // right-hand side.
    g.arc(12, 12, 7, 60, 270);
    g.head(g.onCircle(12, 12, 7, 60), 150);
}
// A page with a curved arrow over one corner. The page is drawn before the mirroring, so it stays
// in the same place for both directions.
void rotateArrow(const Grid& g, bool clockwise)
{
    g.rect(8, 10, 10, 10, 1.5);
    if (clockwise) {
        // From 9 o'clock clockwise to 12 o'clock; the arrow head sits at that end and points
        // right.
        g.arc(10, 11, 6, 180, -90);
        g.head(g.onCircle(10, 11, 6, 90), 0, 3);
    } else {
        g.p.save();
        // Mirrors the grid at its vertical middle: x becomes 24 - x. The same arc and head then
        // run counter-clockwise, with the arc's centre at 14 instead of 10.
        g.p.translate(24, 0);
        g.p.scale(-1, 1);
        g.arc(10, 11, 6, 180, -90);
        g.head(g.onCircle(10, 11, 6, 90), 0, 3);
        g.p.restore();
    }
}
void check(const Grid& g) { g.poly({{5, 12.5}, {10, 17.5}, {19, 7}}); }
// Here r is half the width of the cross, measured along the axes, so the strokes run from 12 - r
// to 12 + r.
void cross(const Grid& g, qreal r = 6)
{
    g.line(12 - r, 12 - r, 12 + r, 12 + r);
    g.line(12 + r, 12 - r, 12 - r, 12 + r);
}
void warning(const Grid& g)
{
    g.poly({{12, 3.5}, {21.5, 20}, {2.5, 20}}, true);
    g.line(12, 9.5, 12, 14);
    g.dot(12, 17, 1.3);
}
void eye(const Grid& g)
{
    QPainterPath path;
    path.moveTo(2.5, 12);
    // The control points lie off the curve, which reaches just halfway to them: the lids peak at y
    // = 7 and y = 17, not at 2 and 22. That leaves 2 units between them and the iris of radius 3.
    path.quadTo(12, 2, 21.5, 12);
    path.quadTo(12, 22, 2.5, 12);
    g.stroke(path);
    g.circle(12, 12, 3);
}
void speaker(const Grid& g)
{
    g.poly({{3, 9.5}, {7, 9.5}, {12, 5}, {12, 19}, {7, 14.5}, {3, 14.5}}, true);
}
void fullscreen(const Grid& g, bool leave)
{
    const qreal in = leave ? 1 : 0;
    // Four corner marks, pointing out (enter) or in (leave).
    for (int q = 0; q < 4; ++q) {
        g.p.save();
        g.p.translate(12, 12);
        g.p.rotate(90 * q);
        if (leave) {
            g.poly({{-8, -3.5}, {-3.5, -3.5}, {-3.5, -8}});
        } else {
            g.poly({{-8, -3.5 + in}, {-8, -8}, {-3.5, -8}});
        }
        g.p.restore();
    }
}
void search(const Grid& g)
{
    g.circle(10.5, 10.5, 6);
    g.line(15, 15, 20, 20);
}
void drive(const Grid& g)
{
    g.rect(3, 8, 18, 9);
    g.line(6, 14, 13, 14);
    g.dot(17.5, 12.5, 1.2);
}
void star(const Grid& g)
{
    QPainterPath path;
    for (int k = 0; k < 10; ++k) {
        // Outer and inner points alternate every 36 degrees, starting with a tip at the top.
        const qreal r = (k % 2) ? 3.8 : 9;
        // The centre is lowered to 12.8 because a five-pointed star reaches 9 units up but only
        // about 7.3 down. It then spans roughly 3.8 to 20.1, which looks centred on the grid.
        const QPointF pt = g.onCircle(12, 12.8, r, 90 + 36 * k);
        if (k == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    g.stroke(path);
}
void toolbox(const Grid& g)
{
    g.rect(3, 9, 18, 11);
    g.poly({{9, 9}, {9, 6}, {15, 6}, {15, 9}});
    g.line(3, 13.5, 21, 13.5);
    g.line(12, 12, 12, 15);
}
// Stands for the spinner, converting and burning names in the table. The moving frames are drawn
// by drawAnimation in Draw.cpp, which doesn't use this table.
void spiral(const Grid& g) // the centre of a burning or spinning disc
{
    g.circle(12, 12, 2.2);
}

const QHash<QString, GlyphFn>& glyphs()
{
    // Built once, on the first call, and then shared. Names are compared exactly, including case,
    // and should be unique, as a later entry with the same name would replace the earlier one.
    static const QHash<QString, GlyphFn> table = {
        {"play", play},
        {"pause", pause},
        {"stop", stop},
        {"previous", [](const Grid& g) { g.line(7, 6, 7, 18); g.solid({{18, 6}, {9, 12}, {18, 18}}); }},
        {"next", [](const Grid& g) { g.line(17, 6, 17, 18); g.solid({{6, 6}, {15, 12}, {6, 18}}); }},
        {"frame-back", [](const Grid& g) { chevron(g, 180); g.line(7, 6, 7, 18); }},
        {"frame-forward", [](const Grid& g) { chevron(g, 0); g.line(17, 6, 17, 18); }},
        {"up", [](const Grid& g) { chevron(g, 90); }},
        {"down", [](const Grid& g) { chevron(g, 270); }},
        {"left", [](const Grid& g) { chevron(g, 180); }},
        {"right", [](const Grid& g) { chevron(g, 0); }},
        {"add", [](const Grid& g) { g.line(12, 5, 12, 19); g.line(5, 12, 19, 12); }},
        {"delete", trash},
        {"close", [](const Grid& g) { cross(g, 5); }},
        {"clear", [](const Grid& g) { g.circle(12, 12, 8.5); cross(g, 3.5); }},
        {"check", check},
        {"ok", [](const Grid& g) { g.circle(12, 12, 8.5); check(g); }},
        {"home", [](const Grid& g) { g.poly({{3.5, 11.5}, {12, 4}, {20.5, 11.5}}); g.poly({{6, 10}, {6, 20}, {18, 20}, {18, 10}}); g.poly({{10, 20}, {10, 14}, {14, 14}, {14, 20}}); }},
        {"menu", [](const Grid& g) { g.line(5, 7, 19, 7); g.line(5, 12, 19, 12); g.line(5, 17, 19, 17); }},
        {"list", [](const Grid& g) { for (qreal y : {7.0, 12.0, 17.0}) { g.dot(5.5, y, 1.3); g.line(9, y, 19, y); } }},
        {"preview", eye},
        {"volume-mute", [](const Grid& g) { speaker(g); g.line(15.5, 9.5, 20.5, 14.5); g.line(20.5, 9.5, 15.5, 14.5); }},
        {"volume-low", [](const Grid& g) { speaker(g); g.arc(12, 12, 3.5, -45, 90); }},
        {"volume-mid", [](const Grid& g) { speaker(g); g.arc(12, 12, 3.5, -45, 90); g.arc(12, 12, 6.5, -45, 90); }},
        {"volume-high", [](const Grid& g) { speaker(g); g.arc(12, 12, 3.5, -45, 90); g.arc(12, 12, 6.5, -45, 90); g.arc(12, 12, 9.5, -45, 90); }},
        {"rotate-left", [](const Grid& g) { rotateArrow(g, false); }},
        {"rotate-right", [](const Grid& g) { rotateArrow(g, true); }},
        {"flip-h", [](const Grid& g) { g.line(12, 3, 12, 21); g.poly({{9, 6}, {3, 18}, {9, 18}}, true); g.solid({{15, 6}, {21, 18}, {15, 18}}); }},
        {"flip-v", [](const Grid& g) { g.line(3, 12, 21, 12); g.poly({{6, 9}, {18, 3}, {18, 9}}, true); g.solid({{6, 15}, {18, 21}, {18, 15}}); }},
        {"fullscreen", [](const Grid& g) { fullscreen(g, false); }},
        {"leave-fullscreen", [](const Grid& g) { fullscreen(g, true); }},
        {"folder", folder},
        {"music-folder", [](const Grid& g) { folder(g); g.p.save(); g.p.translate(12.5, 12.5); g.p.scale(0.42, 0.42); g.p.translate(-12, -12); music(g); g.p.restore(); }},
        {"font", [](const Grid& g) { letterA(g); }},
        {"text-bigger", [](const Grid& g) { letterA(g, 0.8, -3); g.line(18, 4, 18, 10); g.line(15, 7, 21, 7); }},
        {"text-smaller", [](const Grid& g) { letterA(g, 0.8, -3); g.line(15, 7, 21, 7); }},
        {"refresh", refresh},
        {"busy", [](const Grid& g) { g.arc(12, 12, 7.5, 90, -270); }},
        {"edit", [](const Grid& g) { g.poly({{5, 19}, {5.5, 15}, {15.5, 5}, {19, 8.5}, {9, 18.5}}, true); g.line(13.5, 7, 17, 10.5); }},
        {"search", search},
        {"cloud", [](const Grid& g) { QPainterPath p; p.moveTo(7, 18); p.arcTo(QRectF(3, 11, 7, 7), 270, -180); p.arcTo(QRectF(7, 5, 10, 10), 160, -150); p.arcTo(QRectF(14, 10, 8, 8), 90, -180); p.closeSubpath(); g.stroke(p); }},
        {"drive", drive},
        {"disc-image", [](const Grid& g) { g.disc(12, 12, 8.5); g.line(12, 3.5, 12, 6); }},
        {"disc", [](const Grid& g) { g.disc(12, 12, 8.5); }},
        {"disc-copy", [](const Grid& g) { g.disc(9.5, 9.5, 6.5); g.arc(14.5, 14.5, 6.5, -150, 210); }},
        {"film", film},
        {"picture", picture},
        {"music", [](const Grid& g) { music(g); }},
        {"text", [](const Grid& g) { g.line(5, 5, 19, 5); g.line(12, 5, 12, 19); g.line(9.5, 19, 14.5, 19); }},
        {"frame", [](const Grid& g) { g.rect(4, 4, 16, 16); g.rect(8, 8, 8, 8, 1); }},
        {"toolbox", toolbox},
        {"premium", star},
        {"bold", [](const Grid& g) { QPainterPath p; p.moveTo(7, 5); p.lineTo(13, 5); p.cubicTo(17, 5, 17, 11.5, 13, 11.5); p.lineTo(7, 11.5); p.moveTo(13, 11.5); p.cubicTo(18, 11.5, 18, 19, 13, 19); p.lineTo(7, 19); p.lineTo(7, 5); g.stroke(p); }},
        {"italic", [](const Grid& g) { g.line(14, 5, 10, 19); g.line(11, 5, 17, 5); g.line(7, 19, 13, 19); }},
        {"underline", [](const Grid& g) { QPainterPath p; p.moveTo(7, 4.5); p.lineTo(7, 12); p.cubicTo(7, 18, 17, 18, 17, 12); p.lineTo(17, 4.5); g.stroke(p); g.line(6, 20.5, 18, 20.5); }},
        {"new-project", [](const Grid& g) { g.disc(10.5, 12.5, 7.5); g.line(19, 3, 19, 9); g.line(16, 6, 22, 6); }},
        {"one-click", [](const Grid& g) { g.disc(10.5, 13.5, 7.5); g.poly({{17.5, 2.5}, {15, 7.5}, {19, 7.5}, {16.5, 12}}); }},
        {"audio-cd", [](const Grid& g) { g.disc(9.5, 12, 7); g.p.save(); g.p.translate(15, 11); g.p.scale(0.5, 0.5); music(g); g.p.restore(); }},
        {"iso", [](const Grid& g) { g.poly({{4, 3}, {14, 3}, {19, 8}, {19, 21}, {4, 21}}, true); g.poly({{14, 3}, {14, 8}, {19, 8}}); g.disc(11.5, 14, 4.5); }},
        {"data-disc", [](const Grid& g) { g.disc(9.5, 12, 7); g.poly({{15, 20}, {15, 11}, {19.5, 11}, {21.5, 13}, {21.5, 20}}, true); }},
        {"video-editor", [](const Grid& g) { film(g); g.poly({{9.5, 9}, {15, 12}, {9.5, 15}}, true); }},
        {"slideshow", [](const Grid& g) { g.rect(6, 3.5, 15, 11); g.poly({{3, 7.5}, {3, 19.5}, {17, 19.5}}); g.poly({{8, 12.5}, {11.5, 8.5}, {14, 11}, {15.5, 9.5}, {19, 12.5}}); }},
        {"add-music", [](const Grid& g) { music(g, -2, 1); g.line(19.5, 15, 19.5, 21); g.line(16.5, 18, 22.5, 18); }},
        {"info", [](const Grid& g) { g.circle(12, 12, 9.5); g.line(12, 11, 12, 17); g.dot(12, 7.5, 1.3); }},
        {"question", [](const Grid& g) { g.circle(12, 12, 9.5); QPainterPath p; p.moveTo(9, 9.5); p.cubicTo(9, 5.5, 15, 5.5, 15, 9.5); p.cubicTo(15, 12, 12, 12, 12, 14.5); g.stroke(p); g.dot(12, 17.5, 1.3); }},
        {"warning", warning},
        {"success", [](const Grid& g) { g.circle(12, 12, 9.5); check(g); }},
        {"failure", [](const Grid& g) { g.circle(12, 12, 9.5); cross(g, 4); }},
        {"globe", [](const Grid& g) { g.circle(12, 12, 8.5); g.line(3.5, 12, 20.5, 12); QPainterPath p; p.addEllipse(QPointF(12, 12), 4, 8.5); g.stroke(p); }},
        {"stack", [](const Grid& g) { g.rect(4, 8, 12, 12); g.poly({{8, 8}, {8, 4}, {20, 4}, {20, 16}, {16, 16}}); }},
        {"download", [](const Grid& g) { g.line(12, 4, 12, 15); g.head({12, 15}, 270, 5); g.poly({{4, 16}, {4, 20}, {20, 20}, {20, 16}}); }},
        {"drop-media", [](const Grid& g) { g.rect(2.5, 6, 19, 13); g.line(12, 9, 12, 16); g.line(8.5, 12.5, 15.5, 12.5); }},
        {"drop-photos", [](const Grid& g) { picture(g); }},
        {"video-guide", [](const Grid& g) { film(g); }},
        {"no-menu", [](const Grid& g) { g.rect(3, 5, 18, 14); g.line(6, 9, 14, 9); g.line(6, 12.5, 12, 12.5); g.line(6, 16, 16, 16); }},
        {"burn-guide", [](const Grid& g) { g.disc(12, 12, 8.5); }},
        {"empty-list", [](const Grid& g) { film(g); }},
        {"no-thumbnail", [](const Grid& g) { film(g); }},
        {"remote", [](const Grid& g) { g.rect(7, 2.5, 10, 19); g.circle(12, 8, 2.2); }},
        {"none", [](const Grid& g) { g.circle(12, 12, 8); g.line(6.3, 17.7, 17.7, 6.3); }},
        {"spinner", spiral},
        {"converting", spiral},
        {"burning", spiral},
        {"playhead", [](const Grid& g) { g.line(12, 3, 12, 21); }},
    };
    return table;
}

} // namespace

// Draws the named glyph centred in the box and leaves the painter's state as it was. An unknown
// name returns false before anything is painted or changed. The box needs a width and height above
// zero, because the pen width is divided by the scale; widen is extra pen width in the units of
// the box.
bool drawGlyph(QPainter& painter, const QString& glyph, const QRectF& box, const QColor& colour, qreal widen)
{
    const auto it = glyphs().constFind(glyph);
    if (it == glyphs().constEnd())
        return false;
    const qreal side = std::min(box.width(), box.height());
    const qreal scale = side / 24.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The glyph keeps its proportions in an oblong box. A box of 40 by 24 gives a side of 24, and
    // the grid starts 8 units from the left edge.
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(scale, scale);
    // 2 units at 1x for the 24-px grid; never thinner than 1.5 px on small
    // glyphs, and lighter than proportional on large pictures.
    qreal width = 2.0;
    // Widths are in grid units, so dividing by the scale fixes them in box units. A side of 16
    // gives max(2, 2.25), which is 1.5 on the picture; at 20 the plain 2 units are already wide
    // enough.
    if (side < 24)
        width = std::max(2.0, 1.5 / scale);
    else if (side > 32)
        width = (2.0 + side / 40.0) / scale;
    // Divided by the scale so that an outline grows by the same amount at any glyph size. It acts
    // on the pen alone, so dots keep their radius.
    width += widen / scale;
    // Round caps and joins let strokes that merely share an end point look connected.
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    (*it)(Grid{painter, colour});
    painter.restore();
    return true;
}

} // namespace Artwork
