/*
 * Draws a trim bar for an audio track and turns mouse and keyboard input into rates, which are
 * fractions of the track length from 0 to 1. Geometry is worked out with the y axis up: the trim
 * handles take the lower row and the knob and track the upper one, with flips only for painting
 * and pointer positions. A press picks the dragged element through hitTest and stores it in
 * m_type, moves go through dragTo to the rate setters, and release ends the drag; a key press runs
 * the same path in one go. The delegate hears of each stage and reads the new rates back from the
 * bar.
 */
#include "BrennowCode/SlideAudioEditProcessView.h"

#include "BrennowCode/ToolFunction.h"

#include "Foundation/CellDrawing.h"
#include "Foundation/UIManager.h"
#include "Host/Geometry.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rates closer than this, about 2.2e-16, count as unchanged, so the setters that test against it
// skip the repaint.
constexpr double kTrimBarEpsilon = std::numeric_limits<double>::epsilon();
const QColor kTrimLineColour(216, 0, 27);

// One value shared by every bar. Setting it repaints nothing, so a bar shows a new style at its
// next paint.
quint64 g_trimBarStyle = 0;

// The slices' sizes, read once; the catalogue's sizes stand in for a slice
// the registry lacks, so that a bar without artwork still lays out.
struct TrimBarMetrics
{
    QSizeF left;            // Lw x Lh
    QSizeF right;           // Rw
    QSizeF knob;            // Pw x Ph
    double trackHeight = 6; // Bh
};

QSizeF trimBarSliceSize(const QString& name, const QSizeF& fallback)
{
    // Layout works in logical pixels: a 20 x 48 picture with a device pixel ratio of 2 counts as
    // 10 x 24.
    const QPixmap picture = UIManager::sliceNamedInMain(name);
    return picture.isNull() ? fallback : picture.deviceIndependentSize();
}

const TrimBarMetrics& trimBarMetrics()
{
    // Filled on the first call and kept for the life of the process. Pixmaps need a running
    // QGuiApplication, so nothing may ask for the metrics before that.
    static const TrimBarMetrics metrics = [] {
        TrimBarMetrics m;
        m.left = trimBarSliceSize(QStringLiteral("id2-631_"), QSizeF(10, 24));
        m.right = trimBarSliceSize(QStringLiteral("id2-639_"), QSizeF(10, 24));
        m.knob = trimBarSliceSize(QStringLiteral("id2-654_"), QSizeF(14, 14));
        m.trackHeight = trimBarSliceSize(QStringLiteral("id2-629_"), QSizeF(100, 6)).height();
        return m;
    }();
    return metrics;
}

// Lower and left edges inside, upper and right edges outside.
bool trimBarContains(const QRectF& rect, const QPointF& p)
{
    return p.x() >= rect.left() && p.x() < rect.left() + rect.width() && p.y() >= rect.top() &&
           p.y() < rect.top() + rect.height();
}

// Corrects the stored field itself, so even a const getter may change it: a play rate stored as
// -0.2 reads as 0 and stays 0. NaN would pass both comparisons unchanged, which is why the setters
// turn it away.
double clampedRate(double& stored)
{
    if (stored < 0)
        stored = 0;
    else if (stored > 1)
        stored = 1;
    return stored;
}

QFont trimBarTextFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(7); // the system font at 7 points, a point per pixel
    return font;
}

} // namespace

SlideAudioEditProcessView::SlideAudioEditProcessView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("slideAudioEditProcessView"));
    // Only the position and width of the frame count; the height follows from the slices.
    setGeometry(frame.x(), frame.y(), frame.width(), barHeight());
    setFixedHeight(barHeight());
    setFocusPolicy(Qt::StrongFocus);
    setKeyElement(DragPlay);
}

SlideAudioEditProcessView::~SlideAudioEditProcessView() = default;

void SlideAudioEditProcessView::setStyle(quint64 style)
{
    g_trimBarStyle = style;
}

quint64 SlideAudioEditProcessView::style()
{
    return g_trimBarStyle;
}

int SlideAudioEditProcessView::barHeight()
{
    const TrimBarMetrics& m = trimBarMetrics();
    // The two rows stacked, rounded up so that a fractional slice height is not cut off. With the
    // fallback sizes this is 24 + 14 = 38.
    return int(std::ceil(m.left.height() + m.knob.height()));
}

QSize SlideAudioEditProcessView::sizeHint() const
{
    return {std::max(width(), 100), barHeight()};
}

// ---- rates -------------------------------------------------------------------------------

void SlideAudioEditProcessView::setAudioLong(float lengthSeconds, double trimMaxSeconds)
{
    const double length = lengthSeconds;
    // Written as a negated comparison so that NaN also lands here. Without a usable length there
    // is no shortest trim and no longest one; -1 stands for no maximum.
    if (!(length > 0) || !std::isfinite(length)) {
        m_audioLong = 0;
        m_minGap = 0;
        m_maxGap = -1;
    } else {
        m_audioLong = length;
        // The shortest trim is one second as a rate: 0.05 for a 20 second track. A track under a
        // second long gets 1, so its trim must span all of it. The stored trim ends are not
        // adjusted here, so the length has to be set before the trim for the limits to apply to
        // it.
        m_minGap = std::min(1.0, 1.0 / length);
        m_maxGap = trimMaxSeconds > 0 ? trimMaxSeconds / length : -1;
    }
    update();
}

void SlideAudioEditProcessView::setRateForAudioTrim(double leftRate, double rightRate)
{
    // NaN keeps the stored end, which lets a caller change just one of the two.
    double left = std::isnan(leftRate) ? m_leftTrim : std::clamp(leftRate, 0.0, 1.0);
    double right = std::isnan(rightRate) ? m_rightTrim : std::clamp(rightRate, 0.0, 1.0);
    // Too long a trim loses its tail and the start stays. This runs before the shortest-trim step,
    // so the minimum wins if the two limits conflict.
    if (m_maxGap > 0 && right - left > m_maxGap)
        right = left + m_maxGap;
    // A trim the owner computed from an end not after its start would read
    // back with a length of 0 or less: the shortest trim holds here too.
    if (right - left < m_minGap) {
        // The end is pushed out first, and the start moves back only if the end runs into 1. With
        // a minimum of 0.05, a trim of 0.98 to 0.98 becomes 0.95 to 1.
        right = std::min(1.0, left + m_minGap);
        left = std::max(0.0, right - m_minGap);
    }
    m_leftTrim = left;
    m_rightTrim = right;
    update();
}

void SlideAudioEditProcessView::setTrimBeginRate(double rate)
{
    if (std::isnan(rate) || std::fabs(rate - m_leftTrim) < kTrimBarEpsilon)
        return;
    // The start stops the shortest trim before the end and never pushes it. A result below 0 is
    // brought to 0 when the getter reads it.
    m_leftTrim = std::min(rate, m_rightTrim - m_minGap);
    // Past the longest trim the other end is pulled along. With a maximum of 0.25 and an end at
    // 0.6, moving the start to 0.2 brings the end to 0.45. A maximum not above the minimum is
    // ignored.
    if (m_maxGap > m_minGap && m_rightTrim - m_leftTrim > m_maxGap)
        m_rightTrim = std::min(1.0, m_leftTrim + m_maxGap);
    update();
}

void SlideAudioEditProcessView::setTrimEndRate(double rate)
{
    if (std::isnan(rate) || std::fabs(rate - m_rightTrim) < kTrimBarEpsilon)
        return;
    m_rightTrim = std::max(rate, m_leftTrim + m_minGap);
    // The mirror of the start's rule: with a maximum of 0.25 and a start at 0.2, moving the end to
    // 0.7 drags the start to 0.45.
    if (m_maxGap > m_minGap && m_rightTrim - m_leftTrim > m_maxGap)
        m_leftTrim = std::max(0.0, m_rightTrim - m_maxGap);
    update();
}

void SlideAudioEditProcessView::setPlayRate(double rate)
{
    if (std::isnan(rate) || std::fabs(rate - m_playRate) < kTrimBarEpsilon)
        return;
    m_playRate = rate;
    update();
}

void SlideAudioEditProcessView::setRateForAudioPlay(double rate)
{
    if (std::isnan(rate))
        return;
    // Capped at the top only; a negative rate is raised to 0 by playRate().
    m_playRate = std::min(rate, 1.0);
    update();
}

double SlideAudioEditProcessView::trimBeginRate() const
{
    return clampedRate(m_leftTrim);
}

double SlideAudioEditProcessView::trimEndRate() const
{
    return clampedRate(m_rightTrim);
}

double SlideAudioEditProcessView::playRate() const
{
    return clampedRate(m_playRate);
}

void SlideAudioEditProcessView::setEditEnabled(bool enabled)
{
    m_isEnableEdit = enabled;
    // The trim handles can't be operated while editing is off, so the keyboard falls back to the
    // knob.
    if (!enabled && m_keyElement != DragPlay)
        setKeyElement(DragPlay);
    update();
}

// Passes the rates on to the delegate and leaves the bar's own trim as it is.
void SlideAudioEditProcessView::setAudioTrimRate(double leftRate, double rightRate)
{
    if (m_delegate)
        m_delegate->setAudioTrimRate(leftRate, rightRate);
}

void SlideAudioEditProcessView::setPlayTime(double rate)
{
    if (m_delegate)
        m_delegate->setPlayTime(rate);
}

// ---- geometry ----------------------------------------------------------------------------

double SlideAudioEditProcessView::trackWidth() const
{
    const TrimBarMetrics& m = trimBarMetrics();
    // The handles' widths are kept free at the two ends, so a bar 220 wide with handles of 10 has
    // a track of 200. The result is 0 or negative in a very narrow widget, which callers that
    // divide by it must check.
    return width() - m.left.width() - m.right.width();
}

QRectF SlideAudioEditProcessView::knobRect() const
{
    const TrimBarMetrics& m = trimBarMetrics();
    // The knob's centre marks the rate. With a track of 200, a left handle of 10 and a knob of 14,
    // rate 0.5 gives x = 10 - 7 + 100 = 103 and a centre at 110.
    return {m.left.width() - m.knob.width() / 2 + playRate() * trackWidth(), m.left.height(), m.knob.width(),
            m.knob.height()};
}

QRectF SlideAudioEditProcessView::trackRect() const
{
    const TrimBarMetrics& m = trimBarMetrics();
    return {m.left.width(), m.left.height(), trackWidth(), m.knob.height()};
}

QRectF SlideAudioEditProcessView::leftHandleRect() const
{
    const TrimBarMetrics& m = trimBarMetrics();
    // The handle's right edge marks the start and the right handle's left edge marks the end. The
    // handles therefore touch but do not overlap when both rates are equal.
    return {trackWidth() * trimBeginRate(), 0, m.left.width(), m.left.height()};
}

QRectF SlideAudioEditProcessView::rightHandleRect() const
{
    const TrimBarMetrics& m = trimBarMetrics();
    return {trackWidth() * trimEndRate() + m.left.width(), 0, m.right.width(), m.left.height()};
}

SlideAudioEditProcessView::DragType SlideAudioEditProcessView::hitTest(const QPointF& p) const
{
    // The knob is tested besides the track because it sticks out by half its width at rates 0 and
    // 1.
    if (trimBarContains(knobRect(), p) || trimBarContains(trackRect(), p))
        return DragPlay;
    if (!m_isEnableEdit)
        return DragNone;
    if (trimBarContains(leftHandleRect(), p))
        return DragTrimLeft;
    // Hit with the left handle's size, as the right handle's own may differ.
    const TrimBarMetrics& m = trimBarMetrics();
    if (trimBarContains(QRectF(rightHandleRect().topLeft(), m.left), p))
        return DragTrimRight;
    return DragNone;
}

QRectF SlideAudioEditProcessView::timeTextRect(bool trimmedLength, const QSizeF& textSize) const
{
    const TrimBarMetrics& m = trimBarMetrics();
    const double b = trimBeginRate();
    const double e = trimEndRate();
    const double t = trackWidth();
    const double middle = m.left.width() + (b + e) * t / 2;
    double x = 0;
    double y = 0;
    if (trimmedLength) {
        // The length text lies on the side of the trim's middle away from the dragged handle: it
        // ends at the middle while the end is dragged and starts there while the start is dragged.
        x = m_type == DragTrimRight ? middle - textSize.width() : middle;
        y = m.left.height() - textSize.height();
    } else {
        x = t * (m_type == DragTrimRight ? e : b);
        y = m.left.height() + m.trackHeight;
    }
    // Keeps the text inside the widget. The right edge is applied last, so it wins for a text
    // wider than the bar.
    x = std::max(x, 0.0);
    if (x + textSize.width() > width())
        x = width() - textSize.width();
    return {x, y, textSize.width(), textSize.height()};
}

QStringList SlideAudioEditProcessView::timeTexts() const
{
    if (!m_showText || !m_isEnableEdit || (m_type != DragTrimLeft && m_type != DragTrimRight))
        return {};
    const double b = trimBeginRate();
    const double e = trimEndRate();
    const double handle = m_type == DragTrimLeft ? b : e;
    // Cut to whole seconds, but not below a whole second that rate arithmetic
    // missed by a rounding error (a one-second trim must not read 00:00:00).
    const auto text = [](double seconds) {
        return ToolFunction::timeFormat(qint32(std::trunc(std::max(0.0, seconds) + 1e-6)));
    };
    // The order matters: paintEvent places the second entry as the trimmed length and the first as
    // the dragged handle's time.
    return {text(m_audioLong * handle), text((e - b) * m_audioLong)};
}

// ---- painting ----------------------------------------------------------------------------

void SlideAudioEditProcessView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double height = this->height();
    const auto draw = [&](const QString& slice, const QRectF& rect) {
        const QPixmap picture = CellDrawing::sliceNamed(painter, slice, QStringLiteral("MainSlice"));
        // The source rectangle is in the picture's own pixels, unlike the target, so it uses
        // size() and not the device independent size.
        if (!picture.isNull() && rect.width() > 0 && rect.height() > 0)
            painter.drawPixmap(Host::flipRect(rect, height), picture, QRectF(QPointF(0, 0), picture.size()));
    };
    const TrimBarMetrics& m = trimBarMetrics();

    const double bandY = m.left.height() + (m.knob.height() - m.trackHeight) / 2;
    draw(g_trimBarStyle == 1 ? QStringLiteral("id2-621_") : QStringLiteral("id2-629_"),
         QRectF(m.left.width(), bandY, trackWidth(), m.trackHeight));
    const QRectF knob = knobRect();
    // The played part is painted between the track and the knob so that the knob covers its end.
    // With the fallback sizes and a track of 200 at rate 0.5, it runs from 10 to 113 under a knob
    // spanning 103 to 117.
    draw(QStringLiteral("id2-619_"), QRectF(m.left.width(), bandY, knob.x(), m.trackHeight));
    draw(m_type == DragPlay ? QStringLiteral("id2-656_") : QStringLiteral("id2-654_"), knob);

    if (m_isEnableEdit) {
        const QStringList texts = timeTexts();
        const auto drawTexts = [&] {
            if (texts.isEmpty())
                return;
            painter.setFont(trimBarTextFont());
            painter.setPen(CellDrawing::controlTextColor());
            const QFontMetricsF metrics(painter.font());
            for (int i = 0; i < texts.size(); ++i) {
                const QSizeF size(metrics.horizontalAdvance(texts[i]), metrics.height());
                painter.drawText(Host::flipRect(timeTextRect(i == 1, size), height),
                                 Qt::AlignLeft | Qt::AlignTop, texts[i]);
            }
        };
        draw(m_type == DragTrimLeft ? QStringLiteral("id2-633_") : QStringLiteral("id2-631_"),
             leftHandleRect());
        if (m_type == DragTrimLeft)
            drawTexts();
        draw(m_type == DragTrimRight ? QStringLiteral("id2-641_") : QStringLiteral("id2-639_"),
             rightHandleRect());
        if (m_type == DragTrimRight)
            drawTexts();

        const QPointF from(trackWidth() * trimBeginRate() + m.left.width(), m.left.height() / 2);
        const QPointF to(trackWidth() * trimEndRate() + m.left.width(), m.left.height() / 2);
        if (from != to) {
            painter.setPen(QPen(kTrimLineColour, 1, Qt::SolidLine, Qt::SquareCap));
            painter.drawLine(Host::flipPoint(from, height), Host::flipPoint(to, height));
        }
    }

    if (hasFocus() && CellDrawing::showsFocusRing(*this)) {
        const QRectF element = m_keyElement == DragTrimLeft    ? leftHandleRect()
                               : m_keyElement == DragTrimRight ? rightHandleRect()
                                                               : knobRect();
        CellDrawing::drawFocusRing(painter, Host::flipRect(element, height));
    }
}

// ---- mouse -------------------------------------------------------------------------------

QPointF SlideAudioEditProcessView::modelPoint(const QPointF& widgetPoint) const
{
    return Host::flipPoint(widgetPoint, height());
}

double SlideAudioEditProcessView::rateAtX(double x) const
{
    const double t = trackWidth();
    // Too narrow a bar has no track to measure against; returning 0 avoids dividing by zero or a
    // negative width.
    if (!(t > 0))
        return 0;
    return (x - trimBarMetrics().left.width()) / t;
}

void SlideAudioEditProcessView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_type = DragNone;
    const QPointF p = modelPoint(event->position());
    // Taken before the rate changes, since setPlayRate moves the knob. A press on the knob leaves
    // the rate alone, while one elsewhere on the track brings the knob to the pointer.
    const bool onKnob = trimBarContains(knobRect(), p);
    const DragType hit = hitTest(p);
    if (hit == DragNone)
        return;
    if (hit == DragPlay && !onKnob)
        setPlayRate(rateAtX(p.x()));
    // Set before the delegate is called, so the drag is already under way when it reacts. A trim
    // press reports a change too, although the rates move only with the pointer.
    m_type = hit;
    setKeyElement(hit);
    update();
    if (!m_delegate)
        return;
    if (hit == DragPlay)
        m_delegate->processDidChange(this);
    else
        m_delegate->trimDidChange(this);
}

void SlideAudioEditProcessView::dragTo(double rate)
{
    // The pointer may leave the bar during a drag; the rate then rests at the nearer end.
    rate = std::clamp(rate, 0.0, 1.0);
    if (m_type == DragPlay) {
        setPlayRate(rate);
        // Sent on each move, even if the setter found the rate unchanged. If editing is switched
        // off during a trim drag, the trim stops following the pointer, but release() still ends
        // the drag.
        if (m_delegate)
            m_delegate->processDidChange(this);
    } else if ((m_type == DragTrimLeft || m_type == DragTrimRight) && m_isEnableEdit) {
        if (m_type == DragTrimLeft)
            setTrimBeginRate(rate);
        else
            setTrimEndRate(rate);
        if (m_delegate)
            m_delegate->trimDidChange(this);
    }
}

void SlideAudioEditProcessView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_type == DragNone)
        return;
    dragTo(rateAtX(modelPoint(event->position()).x()));
}

void SlideAudioEditProcessView::release()
{
    if (m_type == DragNone)
        return;
    // The delegate is told while m_type still names the dragged element; clearing it first would
    // end the drag before the call.
    if (m_delegate)
        m_delegate->dragWillRelease(this);
    m_type = DragNone;
    update();
}

void SlideAudioEditProcessView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    release();
}

// ---- keyboard ----------------------------------------------------------------------------

void SlideAudioEditProcessView::setKeyElement(int element)
{
    m_keyElement = element;
    const QString tip = element == DragTrimLeft    ? tr("Trim start")
                        : element == DragTrimRight ? tr("Trim end")
                                                   : tr("Play position");
    setToolTip(tip);
    setAccessibleName(tip);
    update();
}

void SlideAudioEditProcessView::focusInEvent(QFocusEvent* event)
{
    // Tab enters at the first element and Backtab at the last one in use. Other reasons, such as a
    // click or a window becoming active, keep the current element.
    if (event->reason() == Qt::TabFocusReason)
        setKeyElement(DragPlay);
    else if (event->reason() == Qt::BacktabFocusReason)
        setKeyElement(m_isEnableEdit ? DragTrimRight : DragPlay);
    QWidget::focusInEvent(event);
}

bool SlideAudioEditProcessView::focusNextPrevChild(bool next)
{
    // The elements first, then the next widget.
    const int last = m_isEnableEdit ? DragTrimRight : DragPlay;
    // Stepping by one relies on the enumerators running from DragPlay to DragTrimRight without a
    // gap. Returning true keeps the focus in this widget.
    if (next && m_keyElement < last) {
        setKeyElement(m_keyElement + 1);
        return true;
    }
    if (!next && m_keyElement > DragPlay) {
        setKeyElement(m_keyElement - 1);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void SlideAudioEditProcessView::stepKeyElement(double rate)
{
    // Plays a whole drag: dragTo and release both act on m_type, so it must be set first. The
    // delegate gets one change followed by one release for each key press.
    m_type = m_keyElement;
    update();
    dragTo(rate);
    release();
}

void SlideAudioEditProcessView::keyPressEvent(QKeyEvent* event)
{
    // Arrows move by one second and the page keys by ten: 0.05 and 0.5 for a 20 second track. With
    // no known length a step is a hundredth of the bar. Overshoot is left to dragTo, which turns
    // 0.98 + 0.05 into 1.
    const double second = m_audioLong > 0 ? 1.0 / m_audioLong : 0.01;
    const double current = m_keyElement == DragTrimLeft    ? trimBeginRate()
                           : m_keyElement == DragTrimRight ? trimEndRate()
                                                           : playRate();
    double rate = current;
    switch (event->key()) {
    case Qt::Key_Left:
        rate = current - second;
        break;
    case Qt::Key_Right:
        rate = current + second;
        break;
    case Qt::Key_PageDown:
        rate = current - 10 * second;
        break;
    case Qt::Key_PageUp:
        rate = current + 10 * second;
        break;
    case Qt::Key_Home:
        rate = 0;
        break;
    case Qt::Key_End:
        rate = 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // A step during a mouse drag would overwrite m_type and end that drag, so the key is refused
    // and left to the parent widget.
    if (m_type != DragNone || (m_keyElement != DragPlay && !m_isEnableEdit)) {
        event->ignore();
        return;
    }
    stepKeyElement(rate);
    event->accept();
}
