// Rendering of one slide: the single place where a slide becomes pixels, for
// the editor preview, the frame engine, the transitions and the exporter.

#include "BrennowCode/SlideRecord.h"
#include "BrennowCode/ToolFunction.h"

#include "Host/PropertyList.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace SlideKey;

namespace {

// The editor's preview canvas, where a caption stays where the user put it.
const QSizeF kPreviewCanvas(455, 320);

// content fitted into box, touching two sides and centred on the other axis;
// the same numbers serve y-up and y-down coordinates.
QRectF fitRect(const QSizeF& content, const QSizeF& box)
{
    if (content.isEmpty() || box.isEmpty())
        return {};
    if (content.width() / content.height() > box.width() / box.height()) {
        const qreal height = box.width() * content.height() / content.width();
        return {0, (box.height() - height) / 2, box.width(), height};
    }
    const qreal width = box.height() * content.width() / content.height();
    return {(box.width() - width) / 2, 0, width, box.height()};
}

int quarterTurns(const Host::Dictionary& slide)
{
    const qint64 rotation = slide.integer(kRotation);
    return rotation >= 0 && rotation <= 3 ? int(rotation) : 0; // other values draw unturned
}

// Captions are sized in canvas pixels, as the font's point size says.
QFont fontAtSize(QFont font, qreal size)
{
    font.setPixelSize(std::max(1, int(size)));
    return font;
}

QFont captionFont(const Host::Dictionary& slide)
{
    const QVariant stored = slide.value(kFont);
    QFont font = stored.canConvert<QFont>() ? stored.value<QFont>() : QFont();
    const qreal size = font.pointSizeF() > 0  ? font.pointSizeF()
                       : font.pixelSize() > 0 ? font.pixelSize()
                                              : 20;
    font = fontAtSize(font, size);
    if (slide.boolValue(kBold))
        font.setBold(true);
    if (slide.boolValue(kItalic))
        font.setItalic(true);
    font.setUnderline(slide.boolValue(kUnderline));
    return font;
}

QSizeF textSize(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).size(0, text);
}

// The largest whole size at which text fits box, at least 1.
QFont fittedFont(const QFont& font, const QString& text, const QSizeF& box)
{
    int low = 1;
    int high = std::max(1, int(std::ceil(box.height())) + 1);
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        const QSizeF size = textSize(fontAtSize(font, mid), text);
        if (size.width() <= box.width() && size.height() <= box.height())
            low = mid;
        else
            high = mid - 1;
    }
    return fontAtSize(font, low);
}

// Places and draws the caption. picture is the picture rectangle of the
// turned frame (empty without a picture); all geometry is y-up.
void drawCaption(QPainter& painter, const QSizeF& canvas, const QRectF& picture, Host::Dictionary slide)
{
    const bool hasPicture = !picture.isEmpty();
    const QString text = slide.string(kText);
    if (text.isEmpty()) {
        if (hasPicture && slide.contains(kTextLocationRect)) {
            const QPointF origin = Host::rectFromString(slide.string(kTextLocationRect)).topLeft();
            slide.setValue(kTextLocationRect, Host::stringFromRect(QRectF(origin, QSizeF(0, 0))));
        }
        return;
    }

    QFont font = captionFont(slide);
    QSizeF size = textSize(font, text);
    QPointF origin;
    bool isRatePlaced = false;
    const qint64 location = slide.integer(kLocation);
    if (location >= 0 && location <= 8) {
        const int column = int(location % 3);
        const int row = int(location / 3);
        origin = {canvas.width() / 6 + column * canvas.width() / 3 - size.width() / 2,
                  canvas.height() / 6 + row * canvas.height() / 3 - size.height() / 2};
    } else if (location == -1) {
        const bool hasRates = slide.contains(kXRate) && slide.contains(kYRate) && slide.contains(kWRate) &&
                              slide.contains(kHRate);
        if (!hasPicture || canvas == kPreviewCanvas || !hasRates) {
            if (slide.contains(kTextLocationRect))
                origin = Host::rectFromString(slide.string(kTextLocationRect)).topLeft();
        } else {
            isRatePlaced = true;
            origin = {slide.floatValue(kXRate) * picture.width() + picture.x(),
                      slide.floatValue(kYRate) * picture.height() + picture.y()};
            size = {slide.floatValue(kWRate) * picture.width(), slide.floatValue(kHRate) * picture.height()};
            font = fittedFont(font, text, size);
        }
    }

    // Without a picture the rates would divide by an empty rectangle: the
    // caption is drawn but nothing is recorded.
    if (hasPicture) {
        slide.setValue(kLocation, qint32(-1));
        if (!isRatePlaced) {
            slide.setValue(kXRate, float((origin.x() - picture.x()) / picture.width()));
            slide.setValue(kYRate, float((origin.y() - picture.y()) / picture.height()));
            slide.setValue(kWRate, float(size.width() / picture.width()));
            slide.setValue(kHRate, float(size.height() / picture.height()));
            slide.setValue(kTextLocationRect, Host::stringFromRect(QRectF(origin, size)));
        }
    }

    const QVariant storedColor = slide.value(kFontColor);
    const QColor color = storedColor.canConvert<QColor>() && storedColor.value<QColor>().isValid()
                             ? storedColor.value<QColor>()
                             : QColor(Qt::white);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setFont(font);
    painter.setPen(color);
    const QRectF deviceRect(origin.x(), canvas.height() - origin.y() - size.height(), size.width(),
                            size.height());
    painter.drawText(deviceRect, Qt::AlignLeft | Qt::AlignTop, text);
}

} // namespace

QImage ToolFunction::drawImage(const QSize& size, const Host::Dictionary& slide, bool drawBackground)
{
    if (size.isEmpty())
        return {};
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(drawBackground ? Qt::black : Qt::transparent);

    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing |
                           QPainter::TextAntialiasing);
    const QSizeF canvasSize(size);
    const int turns = quarterTurns(slide);
    const QImage picture = slide.value(kImage).value<QImage>();
    QRectF pictureRect;
    if (!picture.isNull()) {
        const QSizeF box = turns % 2 ? canvasSize.transposed() : canvasSize;
        pictureRect = fitRect(QSizeF(picture.size()), box);
        // The turned picture fills the canvas rectangle it is fitted into;
        // drawn about that rectangle's centre, counter-clockwise on screen.
        const QSizeF shown = turns % 2 ? pictureRect.size().transposed() : pictureRect.size();
        const QRectF target = fitRect(shown, canvasSize);
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.translate(target.center());
        painter.rotate(-90.0 * turns);
        const QSizeF drawn = pictureRect.size();
        painter.drawImage(QRectF(-drawn.width() / 2, -drawn.height() / 2, drawn.width(), drawn.height()),
                          picture);
        painter.restore();
    }
    drawCaption(painter, canvasSize, pictureRect, slide);
    return canvas;
}

QImage ToolFunction::drawImageWithSize(const QSize& size, const Host::Dictionary& slide, bool drawBackground)
{
    const QImage rendered = drawImage(size, slide, drawBackground);
    if (rendered.isNull() || rendered.size() == size)
        return rendered;
    QImage fitted(size, QImage::Format_ARGB32_Premultiplied);
    fitted.fill(Qt::transparent);
    QPainter painter(&fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(fitRect(QSizeF(rendered.size()), QSizeF(size)), rendered);
    return fitted;
}
