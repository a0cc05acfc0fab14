/*
 * Prepares an overlay once and then paints it on demand. make() does the work that can be refused:
 * it places the watermark, decodes its picture and checks that text can be drawn. After that
 * canvasAt() looks up the events showing at a time and paints only if that list differs from the
 * one on the canvas, while nextChangeAfter() tells how long a canvas stays good. Both look up
 * events by binary search, so the track must be sorted by start time. The watermark is painted
 * first, the subtitles over it.
 */
#include "OverlayComposer.h"
#include "TessarineErrors.h"

#include "Pelliform/OY_MediaItem.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Tessarine {

namespace {

constexpr int kOverlayPictureError = 4;
constexpr double kPointsLines = 480; // overlay text sizes are points of a picture this many lines high

bool canDrawText()
{
    // The cast gives null for a console application and also when no application object exists.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QColor overlayColor(const Pelliform::RGBCOLOR& c)
{
    // QColor turns invalid when a channel is out of range, so each one is clamped first.
    return QColor(std::clamp(c.red, 0, 255), std::clamp(c.green, 0, 255), std::clamp(c.blue, 0, 255),
                  std::clamp(c.alpha, 0, 255));
}

// A block's style bits onto a font of `pixels` height.
QFont overlayFont(const QString& family, double pixels, int style)
{
    QFont font(family.isEmpty() ? QStringLiteral("DejaVu Sans") : family);
    // QFont takes only pixel sizes above 0, hence the floor of 1.
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setKerning(true);
    // The bits combine: style 5 is bold and underlined.
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setHintingPreference(QFont::PreferNoHinting); // the same shapes at every output size
    return font;
}

// Lines of text `pixels` high as one outline, each centred on x = 0, the
// last line's descent ending at y = 0. Laid out at one size and scaled, so
// that every output size gets the same shapes and spacing (glyph advances
// are rounded per size).
QPainterPath centredLines(const QString& family, double pixels, int style, const QString& text)
{
    constexpr double kLayoutPixels = 256;
    const QFont font = overlayFont(family, kLayoutPixels, style);
    const QFontMetricsF metrics(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QPainterPath path;
    // y grows downwards, so lines above the last have more negative baselines. With a descent of
    // 60 and a spacing of 300, two lines sit at -360 and -60, and the last descent ends at 0.
    double baseline = -metrics.descent() - (lines.size() - 1) * metrics.lineSpacing();
    for (const QString& line : lines) {
        QPainterPath one;
        one.addText(0, 0, font, line);
        const double width = metrics.horizontalAdvance(line);
        // Centred by advance width, not by ink. An empty line adds no outline but still moves the
        // baseline on, so blank lines keep their space.
        path.addPath(one.translated(-width / 2, baseline));
        baseline += metrics.lineSpacing();
    }
    // Scaling about the origin keeps the centre at x = 0 and the bottom at y = 0, which the
    // painting methods build on. A 24 pixel text is scaled by 0.09375.
    const double scale = pixels / kLayoutPixels;
    return QTransform::fromScale(scale, scale).map(path);
}

} // namespace

QTransform OverlayPlacement::shownToFrame() const
{
    // The identity avoids a division by zero.
    if (shownPicture.isEmpty())
        return {};
    // A 1920 x 1080 picture placed 720 x 360 at (0, 60) gives factors of 0.375 and 1/3, so its
    // centre (960, 540) lands on (360, 240).
    const double sx = pictureInFrame.width() / shownPicture.width();
    const double sy = pictureInFrame.height() / shownPicture.height();
    return QTransform(sx, 0, 0, sy, pictureInFrame.x(), pictureInFrame.y());
}

Host::Result<std::unique_ptr<OverlayComposer>>
OverlayComposer::make(const Pelliform::OY_MediaItem& item, const OverlayPlacement& placement,
                      std::shared_ptr<const SubtitleTrack> subtitles, bool lenient)
{
    std::unique_ptr<OverlayComposer> composer(new OverlayComposer);
    OverlayComposer& c = *composer;
    c.m_placement = placement;
    c.m_watermark = *item.watermarkEffect();
    c.m_subtitleLook = *item.externalSubtitle();
    // A track without events is dropped here, so a set m_subtitles means there is at least one
    // event.
    if (subtitles && !subtitles->events.empty())
        c.m_subtitles = std::move(subtitles);

    // Strict callers get an error to return. Lenient ones get success plus a warning, so the
    // calling code must itself take out the part that cannot be drawn.
    const auto refuse = [&](const QString& message) -> Host::Result<void> {
        if (!lenient)
            return Host::makeError(kDomain, kOverlayPictureError, message);
        c.m_warnings << message;
        return {};
    };

    // The rectangle clamped to the shown picture; nothing when it is empty.
    const Pelliform::tagFRECT& r = c.m_watermark.rcWatermark;
    const QSizeF shown = placement.shownPicture;
    // Each corner is clamped by itself: on a 1920 wide picture, 1800 to 2100 becomes 1800 to 1920.
    // A rectangle wholly outside collapses to no width or height and fails the size test below.
    // Swapped edges are put right by normalized().
    const QRectF inPicture = QRectF(QPointF(std::clamp<double>(r.left, 0, shown.width()),
                                            std::clamp<double>(r.top, 0, shown.height())),
                                    QPointF(std::clamp<double>(r.right, 0, shown.width()),
                                            std::clamp<double>(r.bottom, 0, shown.height())))
                                 .normalized();
    const bool picture = c.m_watermark.bImageWatermark;
    const QString path = picture ? item.watermarkImagePath() : QString();
    const QString text = picture ? QString() : item.watermarkText();
    if (c.m_watermark.bEnable && c.m_watermark.nOpacity > 0 && inPicture.width() >= 1 &&
        inPicture.height() >= 1 && (picture ? !path.isEmpty() : !text.trimmed().isEmpty())) {
        // Set before the picture is read because the decode size depends on it. It is cleared
        // again further down if the watermark is refused.
        c.m_watermarkInFrame = placement.shownToFrame().mapRect(inPicture);
        c.m_hasWatermark = true;
        if (picture) {
            QImageReader reader(path);
            reader.setAllocationLimit(kPictureAllocationMegabytes);
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            // Holds the first reason for refusal; the picture is decoded only while it is empty.
            // The path length is counted in code points against the field's size less its
            // terminator.
            QString why;
            // A full field may hold a path cut short, naming another file.
            if (path.toUcs4().size() >= qsizetype(std::size(c.m_watermark.szImagePath)) - 1)
                why = QStringLiteral("the path is too long");
            else if (!reader.canRead())
                why = reader.errorString();
            else if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
                why = QStringLiteral("%1 x %2 pixels is larger than %3 on a side")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(kMaxPictureSide);
            QImage image;
            if (why.isEmpty()) {
                // No more pixels than the frame shows of it.
                const QSize target = c.m_watermarkInFrame.size().toSize().expandedTo({1, 1});
                // Shrinks only when both sides exceed twice the target and the format can scale
                // while decoding. For a 200 x 100 target, a 4000 x 3000 picture is read at 266 x
                // 200, which leaves detail for smooth scaling when it is drawn.
                if (size.isValid() &&
                    (size.width() > 2 * target.width() && size.height() > 2 * target.height()) &&
                    reader.supportsOption(QImageIOHandler::ScaledSize))
                    reader.setScaledSize(size.scaled(target * 2, Qt::KeepAspectRatio));
                image = reader.read();
                if (image.isNull())
                    why = reader.errorString();
            }
            if (!why.isEmpty()) {
                // Switched off before refuse(), so that a lenient make() carries on without the
                // watermark.
                c.m_hasWatermark = false;
                auto refused =
                    refuse(QStringLiteral("cannot read the watermark picture %1: %2").arg(path, why));
                if (!refused)
                    return refused.error();
            } else {
                // Converted once here to a format QPainter draws quickly, so repaints need no
                // conversion.
                c.m_watermarkPicture = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            }
        } else if (!canDrawText()) {
            c.m_hasWatermark = false;
            auto refused = refuse(QStringLiteral("the watermark text cannot be drawn without fonts"));
            if (!refused)
                return refused.error();
        }
    }
    if (!c.m_hasWatermark)
        c.m_watermarkInFrame = {};

    if (c.m_subtitles) {
        const auto& events = c.m_subtitles->events;
        // A running maximum: ends of 10, 3 and 5 give 10, 10 and 10. activeAt() uses it to stop
        // its walk back early without missing a long event that began before shorter ones.
        c.m_latestEnd.resize(events.size());
        double latest = -std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < events.size(); ++i) {
            latest = std::max(latest, events[i].end);
            c.m_latestEnd[i] = latest;
        }
        // Bitmap events need no fonts, so a track of bitmaps alone passes without a GUI
        // application.
        if (!canDrawText() && std::any_of(events.begin(), events.end(),
                                          [](const SubtitleEvent& e) { return !e.text.isEmpty(); })) {
            auto refused = refuse(QStringLiteral("subtitle text cannot be drawn without fonts"));
            if (!refused)
                return refused.error();
            // The whole track goes, bitmap events included. `events` refers into it and must not
            // be used after this.
            c.m_subtitles.reset();
            c.m_latestEnd.clear();
        }
    }
    return composer;
}

bool OverlayComposer::isEmpty() const
{
    return !m_hasWatermark && !m_subtitles;
}

std::vector<int> OverlayComposer::activeAt(double t) const
{
    std::vector<int> active;
    if (!m_subtitles)
        return active;
    const auto& events = m_subtitles->events;
    // An event shows from its start up to, but not including, its end. With events 0-10, 2-3 and
    // 4-5 at t = 4.5, the walk starts at the third, skips the second and still finds the first. At
    // t = 12 it stops at once, since no end is later than 10.
    auto after = std::upper_bound(events.begin(), events.end(), t,
                                  [](double time, const SubtitleEvent& e) { return time < e.start; });
    // Back from the last event begun, while any earlier one may still show.
    for (int i = int(after - events.begin()) - 1; i >= 0 && m_latestEnd[size_t(i)] > t; --i)
        if (events[size_t(i)].end > t)
            active.push_back(i);
    // Back in track order, so that later events are painted over earlier ones.
    std::reverse(active.begin(), active.end());
    return active;
}

double OverlayComposer::nextChangeAfter(double t) const
{
    double next = std::numeric_limits<double>::infinity();
    if (!m_subtitles)
        return next;
    const auto& events = m_subtitles->events;
    auto after = std::upper_bound(events.begin(), events.end(), t,
                                  [](double time, const SubtitleEvent& e) { return time < e.start; });
    // The next start and the ends of the events now showing are the candidates. With events 0-10
    // and 4-5 at t = 4.5 no start is left, and the nearer end gives 5. Each candidate is later
    // than t, so a caller that steps from change to change moves forward.
    if (after != events.end())
        next = after->start;
    for (int i : activeAt(t))
        next = std::min(next, events[size_t(i)].end);
    return next;
}

QImage OverlayComposer::canvasAt(double mediaSeconds)
{
    std::vector<int> active = activeAt(mediaSeconds);
    // The initial {-1} equals no real list, so the first call paints even when no event is
    // showing.
    if (active != m_shown) {
        paint(active);
        m_shown = std::move(active);
    }
    return m_canvas;
}

void OverlayComposer::paint(const std::vector<int>& active)
{
    ++m_paints;
    QImage canvas(m_placement.frame, QImage::Format_RGBA8888_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The inner block ends the painter before the canvas is converted; an image should not be
        // read while it is still being painted.
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                               QPainter::TextAntialiasing);
        if (m_hasWatermark)
            paintWatermark(painter);
        for (int i : active) {
            // An event with both a bitmap and text draws only the bitmap.
            const SubtitleEvent& event = m_subtitles->events[size_t(i)];
            if (!event.bitmap.isNull())
                paintSubtitleBitmap(painter, event);
            else if (!event.text.isEmpty())
                paintSubtitleText(painter, event.text);
        }
    }
    // The filter graph takes straight alpha.
    m_canvas = canvas.convertToFormat(QImage::Format_RGBA8888);
}

void OverlayComposer::paintWatermark(QPainter& painter) const
{
    // Opacity, clip and transform set here must not carry over to the subtitles painted next.
    painter.save();
    painter.setOpacity(std::clamp(m_watermark.nOpacity, 0, 100) / 100.0);
    const QRectF box = m_watermarkInFrame;
    const double sar = m_placement.sampleAspect > 0 ? m_placement.sampleAspect : 1;
    if (!m_watermarkPicture.isNull()) {
        // Its shape kept as seen, centred in the rectangle.
        const double boxAspect = box.width() * sar / box.height();
        const double pictureAspect = double(m_watermarkPicture.width()) / m_watermarkPicture.height();
        QRectF target = box;
        if (pictureAspect > boxAspect)
            target.setHeight(box.width() * sar / pictureAspect);
        else
            target.setWidth(box.height() * pictureAspect / sar);
        target.moveCenter(box.center());
        painter.drawImage(target, m_watermarkPicture);
    } else {
        const Pelliform::TEXTITEM& t = m_watermark.textItem;
        // On a picture 1080 lines high the factor is 2.25, so a 20 point text is 45 pixels high.
        const double scale = m_placement.pictureInFrame.height() / kPointsLines;
        const QPainterPath path =
            centredLines(Pelliform::readText(t.szFontName), std::max(1u, t.nFontSize) * scale, t.nFontStyle,
                         Pelliform::readText(t.szText));
        // Frame pixels may be not square: glyphs are laid out as seen.
        const QRectF bounds = path.boundingRect();
        // Text is made smaller to fit but never larger: 400 x 50 in a 200 x 100 box of square
        // pixels is halved. Only the glyphs are measured, so the clip cuts any outline or shadow
        // that passes the box. The floor of 1 guards against empty bounds.
        const double shrink = std::min({1.0, box.width() * sar / std::max(1.0, bounds.width()),
                                        box.height() / std::max(1.0, bounds.height())});
        // Set before the transforms, because the box is in frame pixels.
        painter.setClipRect(box);
        // The painter applies these in reverse: the text's middle moves to the origin, is scaled
        // there and then moves to the middle of the box. Dividing x by the pixel aspect cancels
        // the widening on screen.
        painter.translate(box.center());
        painter.scale(shrink / sar, shrink);
        painter.translate(-bounds.center());
        if (t.bShadow) {
            painter.fillPath(path.translated(t.shadow.nOffsetX * scale, t.shadow.nOffsetY * scale),
                             overlayColor(t.shadow.color));
        }
        if (t.bOutline && t.nOutlineWidth > 0) {
            // A pen straddles the path, so it is twice as wide to leave the full outline width
            // outside the glyphs. The fill that follows covers the inner half, so the order of
            // shadow, outline and fill matters.
            QPen pen(overlayColor(t.outlineColor), 2 * t.nOutlineWidth * scale);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.strokePath(path, pen);
        }
        painter.fillPath(path, overlayColor(t.textColor));
    }
    painter.restore();
}

void OverlayComposer::paintSubtitleText(QPainter& painter, const QString& text) const
{
    const Pelliform::tagExternalSubtitle& look = m_subtitleLook;
    const QRectF picture = m_placement.pictureInFrame;
    const double sar = m_placement.sampleAspect > 0 ? m_placement.sampleAspect : 1;
    const double scale = picture.height() / kPointsLines;
    const QPainterPath path = centredLines(Pelliform::readText(look.szFontName),
                                           std::max(1, look.nFontSize) * scale, look.nFontStyle, text);
    const double outline = std::max(0, look.nOutlineWidth) * scale;

    // Centred on the picture, the text's bottom at the vertical fraction,
    // kept on the part of the picture the frame shows.
    const QRectF visible = picture.intersected(QRectF(QPointF(0, 0), QSizeF(m_placement.frame)));
    // NaN would pass through std::clamp unchanged, so a position that is not finite means the
    // bottom.
    const double fraction =
        std::isfinite(look.fVerticalPosPercent) ? std::clamp(look.fVerticalPosPercent, 0.f, 1.f) : 1.f;
    const double height = path.boundingRect().height();
    const double highest = visible.top() + height + outline;
    // With 480 visible lines, text 40 high and an outline of 2, the bottom may lie from 42 to 478,
    // so a fraction of 1 gives 478. If the text is too tall, raising the lower limit keeps the
    // clamp's range valid and pins the text at the top.
    const double lowest = std::max(highest, visible.bottom() - outline);
    const double bottom = std::clamp(picture.top() + fraction * picture.height(), highest, lowest);

    painter.save();
    // The field counts transparency, so 30 paints at 0.7, the reverse of the watermark's opacity.
    painter.setOpacity((100 - std::clamp(look.nTransparency, 0, 100)) / 100.0);
    painter.translate(visible.center().x(), bottom);
    // Only x is scaled, so the bottom just computed stays where it is.
    painter.scale(1 / sar, 1);
    if (look.nShadowOffset > 0)
        painter.fillPath(path.translated(look.nShadowOffset * scale, look.nShadowOffset * scale),
                         QColor(0, 0, 0, 160));
    if (outline > 0) {
        QPen pen(overlayColor(look.outlineColor), 2 * outline);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path, pen);
    }
    painter.fillPath(path, overlayColor(look.fontColor));
    painter.restore();
}

void OverlayComposer::paintSubtitleBitmap(QPainter& painter, const SubtitleEvent& event) const
{
    // A stream's pictures refer to its canvas, which covers the picture.
    const QSizeF canvas = m_subtitles->canvasSize.isEmpty() ? QSizeF(m_placement.shownPicture)
                                                            : QSizeF(m_subtitles->canvasSize);
    // Neither size is known, and the scale below would divide by zero.
    if (canvas.isEmpty())
        return;
    const QRectF picture = m_placement.pictureInFrame;
    // The frame's pixel shape is already in pictureInFrame, so no aspect correction is needed.
    // From a 720 x 576 canvas to a 1920 x 1080 picture at the origin, a 360 x 48 bitmap at (180,
    // 480) is drawn 960 x 90 at (480, 900).
    const QTransform toFrame(picture.width() / canvas.width(), 0, 0, picture.height() / canvas.height(),
                             picture.x(), picture.y());
    painter.drawImage(toFrame.mapRect(QRectF(event.bitmapRect)), event.bitmap);
}

} // namespace Tessarine
