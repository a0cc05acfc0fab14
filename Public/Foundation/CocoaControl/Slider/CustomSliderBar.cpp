/*
 * Shows a position within a length as a point on a track and reports mouse and key input to a
 * delegate. setLength() and setPos() turn the position into m_dCurPointX, from which paintEvent()
 * places the point and the filled part. Input moves only m_dCurPointX and tells the delegate;
 * m_pos changes only through the setters, so a choice lasts only once setPos() is called with it.
 * A drag is reported as a start, then positions, then an end, while a click gives one position on
 * release.
 */
#include "Foundation/CustomSliderBar.h"

#include "Foundation/UIManager.h"

#include "Foundation/CellDrawing.h"
#include "ControlSupport.h"

#include "Host/Geometry.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr float margin = 14;
}

// The word class is needed in these signatures: inside the delegate the plain name CustomSliderBar
// finds its methods.
void CustomSliderBarDelegate::CustomSliderBar(class CustomSliderBar*, qint64) {}
void CustomSliderBarDelegate::CustomSliderBar(class CustomSliderBar*, bool, qint64) {}
void CustomSliderBarDelegate::CustomSliderBarTrimChanged(class CustomSliderBar*) {}

CustomSliderBar::CustomSliderBar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::StrongFocus);
    ControlSupport::installAccessibility();
}

CustomSliderBar::~CustomSliderBar() = default;

// Set the length before the position. setPos(150) while the length is 100 stores 100, and a longer
// length set later does not bring 150 back.
void CustomSliderBar::setLength(qint64 length)
{
    m_length = length;
    positionChanged();
}

void CustomSliderBar::setPos(qint64 pos)
{
    m_pos = pos;
    positionChanged();
}

void CustomSliderBar::positionChanged()
{
    if (m_length < m_pos)
        m_pos = m_length;
    m_dCurPointX = pointXFromTime(m_pos);
    update();
}

// Sets only the flag that mouse presses and keys check; a drag already under way goes on, since
// moves look at m_tracking alone.
void CustomSliderBar::setEnabled(bool enabled)
{
    m_isEnabled = enabled;
}

void CustomSliderBar::setProgressImage(const QPixmap& image)
{
    m_progressImage = image;
    update();
}

void CustomSliderBar::setProgressBackImage(const QPixmap& image)
{
    m_progressBackImage = image;
    update();
}

void CustomSliderBar::setProgressPointImage(const QPixmap& image)
{
    m_progressPointImage = image;
    update();
}

QPixmap CustomSliderBar::trackPicture() const
{
    return m_progressBackImage.isNull() ? UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-313_"))
                                        : m_progressBackImage;
}

QPixmap CustomSliderBar::filledPicture() const
{
    return m_progressImage.isNull() ? UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-310_"))
                                    : m_progressImage;
}

QPixmap CustomSliderBar::pointPicture() const
{
    return m_progressPointImage.isNull() ? UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-308_"))
                                         : m_progressPointImage;
}

// Scales the time to the width between the margins. At width 228 the span is 200, so time 250 of
// 1000 lands at 250 * 200 / 1000 + 14 = 64.
float CustomSliderBar::pointXFromTime(qint64 time) const
{
    const float span = float(width()) - 2 * margin;
    if (m_length == 0 || !(span > 0))
        return margin; // no scale: the track's start
    return float(time) * span / float(m_length) + margin;
}

// The reverse of pointXFromTime(): x 64 gives 250 again. Fractions are dropped towards zero, and x
// may lie off the track, so timeAt() clamps the result.
qint64 CustomSliderBar::timeFromPointX(float x) const
{
    const float span = float(width()) - 2 * margin;
    if (!(span > 0))
        return 0;
    return qint64(std::trunc(float(m_length) * (x - margin) / span));
}

QRectF CustomSliderBar::getSliderBarRect() const
{
    return {margin, (height() - 3) / 2.0, width() - 2 * margin, 3};
}

float CustomSliderBar::clampedPointX(float x) const
{
    // The left margin is applied last, so a widget narrower than both margins puts the point at 14
    // and not at a smaller x.
    return std::max(margin, std::min(x, float(width()) - margin));
}

// Pairs target and source rectangles for the left end, middle and right end. A source end is a
// third of the picture, cut to whole points and at most 4: a picture 9 wide gives 3, one 30 wide
// gives 4. A target end is at most 4 and at most half the rectangle. The middle overlaps both ends
// by half a point so that no gap shows: for a width of 100 it runs from 3.5 to 96.5.
QList<std::pair<QRectF, QRectF>> CustomSliderBar::threePartLayout(const QSizeF& imageSize, const QRectF& rect)
{
    const double iw = imageSize.width(), ih = imageSize.height();
    const double c = iw / 3 < 4 ? std::trunc(iw / 3) : 4;
    const double e = std::trunc(std::min(rect.width() / 2, 4.0));
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    return {{QRectF(x, y, e, h), QRectF(0, 0, c, ih)},
            {QRectF(x + e - 0.5, y, w - 2 * e + 1, h), QRectF(c, 0, c, ih)},
            {QRectF(x + w - e, y, e, h), QRectF(iw - c, 0, c, ih)}};
}

void CustomSliderBar::drawThreePartImage(QPainter& painter, const QPixmap& image, const QRectF& rect) const
{
    if (image.isNull() || !(rect.width() > 0) || !(rect.height() > 0))
        return;
    const double ratio = image.devicePixelRatio();
    const QRectF flipped = Host::flipRect(rect, height());
    for (const auto& [target, source] : threePartLayout(image.deviceIndependentSize(), flipped)) {
        if (target.width() > 0 && source.width() > 0)
            painter.drawPixmap(target, image,
                               QRectF(source.x() * ratio, source.y() * ratio, source.width() * ratio,
                                      source.height() * ratio));
    }
}

void CustomSliderBar::drawHighlightFrom(QPainter& painter, qint64 from, qint64 to) const
{
    QRectF rect = getSliderBarRect();
    const float start = pointXFromTime(from);
    rect.setX(start);
    rect.setWidth(pointXFromTime(to) - start);
    drawThreePartImage(painter, filledPicture(), rect);
}

void CustomSliderBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_dCurPointX = clampedPointX(m_dCurPointX);
    const QRectF track = getSliderBarRect();
    drawThreePartImage(painter, trackPicture(), track);
    QRectF filled = track;
    filled.setWidth(m_dCurPointX - pointXFromTime(0));
    drawThreePartImage(painter, filledPicture(), filled);
    const QPixmap point = pointPicture();
    if (!point.isNull()) {
        const QSizeF size = point.deviceIndependentSize();
        const QRectF place(m_dCurPointX - size.width() / 2, (height() - size.height()) / 2, size.width(),
                           size.height());
        painter.drawPixmap(Host::flipRect(place, height()).topLeft(), point);
    }
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, rect());
}

qint64 CustomSliderBar::timeAt(const QPointF& widgetPoint) const
{
    // std::clamp() needs an upper bound that is not below the lower one, which a negative length
    // would break without the max().
    return std::clamp<qint64>(timeFromPointX(float(widgetPoint.x())), 0, std::max<qint64>(m_length, 0));
}

void CustomSliderBar::mousePressEvent(QMouseEvent* event)
{
    if (!m_isEnabled || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    m_trackTime = timeAt(event->position());
    // The point is placed from the time, not from the mouse, so it rests on whole units: with
    // length 4 and span 200, x 100 gives time 1 and the point goes to 64.
    m_dCurPointX = clampedPointX(pointXFromTime(m_trackTime));
    m_isDraged = false;
    m_tracking = true;
    update();
}

void CustomSliderBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    if (!m_isDraged) {
        reportDrag(true, m_trackTime);
        m_isDraged = true;
    }
    m_trackTime = timeAt(event->position());
    m_dCurPointX = clampedPointX(pointXFromTime(m_trackTime));
    update();
    reportPos(m_trackTime);
}

void CustomSliderBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracking) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_tracking = false;
    if (!m_isDraged) {
        reportPos(m_trackTime);
        return;
    }
    reportDrag(false, m_trackTime);
    m_isDraged = false;
}

void CustomSliderBar::keyPressEvent(QKeyEvent* event)
{
    const qint64 length = std::max<qint64>(m_length, 0);
    // The floor of 1 keeps the keys working on short lengths: for 50 the hundredth is 0, so a step
    // is 1 and a page is 5.
    const qint64 step = std::max<qint64>(1, length / 100);
    const qint64 page = std::max<qint64>(1, length / 10);
    qint64 target = 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        target = m_pos - step;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        target = m_pos + step;
        break;
    case Qt::Key_PageDown:
        target = m_pos - page;
        break;
    case Qt::Key_PageUp:
        target = m_pos + page;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = length;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (!m_isEnabled || m_tracking) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    target = std::clamp<qint64>(target, 0, length);
    // m_pos is left alone, so the next key counts from the old position unless setPos() has been
    // called.
    m_dCurPointX = clampedPointX(pointXFromTime(target));
    update();
    reportPos(target);
}

void CustomSliderBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_dCurPointX = pointXFromTime(m_pos);
}

void CustomSliderBar::reportPos(qint64 pos)
{
    if (m_delegate)
        m_delegate->CustomSliderBar(this, pos);
}

void CustomSliderBar::reportDrag(bool dragging, qint64 pos)
{
    if (m_delegate)
        m_delegate->CustomSliderBar(this, dragging, pos);
}
