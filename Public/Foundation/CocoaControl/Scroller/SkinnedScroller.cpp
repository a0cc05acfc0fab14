/*
 * Gives scroll bars that draw themselves their part rectangles, pressed part, hit tests and
 * picture helpers. During a paint the style lends an option through m_drawingOption, and geometry
 * and pressed state are read from it; at other times an option is built afresh and the pressed
 * part comes from the last left press. drawSystemParts() paints chosen parts with the base style.
 */
#include "Foundation/SkinnedScroller.h"

#include "Scroller/ScrollerStyle.h"

#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QStyleOptionSlider>

namespace {

// The parts the system draws take the toolkit's dark surfaces.
QPalette darkPalette(QPalette palette)
{
    const QColor text(218, 218, 218);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, QColor(46, 46, 50));
        palette.setColor(group, QPalette::Base, QColor(36, 36, 39));
        palette.setColor(group, QPalette::Button, QColor(58, 58, 63));
        palette.setColor(group, QPalette::Light, QColor(72, 72, 78));
        palette.setColor(group, QPalette::Dark, QColor(30, 30, 33));
        palette.setColor(group, QPalette::Shadow, QColor(20, 20, 22));
        palette.setColor(group, QPalette::WindowText,
                         group == QPalette::Disabled ? QColor(169, 169, 169) : text);
        palette.setColor(group, QPalette::ButtonText,
                         group == QPalette::Disabled ? QColor(169, 169, 169) : text);
    }
    return palette;
}

} // namespace

SkinnedScroller::SkinnedScroller(QWidget* parent) : QScrollBar(Qt::Vertical, parent)
{
    // setStyle() does not take ownership, so one style object can serve all the scrollers.
    setStyle(ScrollerStyle::shared());
    setPalette(darkPalette(palette()));
}

SkinnedScroller::~SkinnedScroller() = default;

QStyleOptionSlider SkinnedScroller::currentOption() const
{
    if (m_drawingOption)
        return *m_drawingOption;
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    return option;
}

QRectF SkinnedScroller::rectForPart(QStyle::SubControl part) const
{
    const QStyleOptionSlider option = currentOption();
    // With nothing to scroll the knob has no rectangle, which drawing code sees as an empty
    // target.
    if (part == QStyle::SC_ScrollBarSlider && option.minimum == option.maximum)
        return {};
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
}

QStyle::SubControl SkinnedScroller::hitPart() const
{
    // The paint event's option knows whether the pointer left the part.
    if (!m_drawingOption)
        return m_pressedPart;
    // activeSubControls can also name a part the pointer only hovers over; without this test such
    // a part would be drawn as pressed.
    if (!(m_drawingOption->state & QStyle::State_Sunken))
        return QStyle::SC_None;
    return QStyle::SubControl(int(m_drawingOption->activeSubControls));
}

void SkinnedScroller::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedPart = testPart(event->position());
    QScrollBar::mousePressEvent(event);
}

void SkinnedScroller::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedPart = QStyle::SC_None;
    QScrollBar::mouseReleaseEvent(event);
}

QStyle::SubControl SkinnedScroller::testPart(const QPointF& point) const
{
    const QStyleOptionSlider option = currentOption();
    return style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, point.toPoint(), this);
}

void SkinnedScroller::drawSystemParts(QPainter& painter, QStyle::SubControls parts) const
{
    QStyleOptionSlider option = currentOption();
    option.subControls = parts;
    // This calls the base style because style() would lead back into ScrollerStyle, which calls
    // drawRect() again and would recurse.
    ScrollerStyle::shared()->baseStyle()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
}

int SkinnedScroller::pictureScale(const QPainter& painter)
{
    return painter.device() && painter.device()->devicePixelRatioF() >= 1.5 ? 2 : 1;
}

void SkinnedScroller::drawPicture(QPainter& painter, const QRectF& target, const QPixmap& picture)
{
    // Callers pass computed sizes unchecked; a zero or negative width or height ends here.
    if (picture.isNull() || target.isEmpty())
        return;
    // The source rectangle is in the picture's own pixels, not in points.
    painter.drawPixmap(target, picture, QRectF(picture.rect()));
}

QSizeF SkinnedScroller::pointSize(const QPixmap& picture)
{
    // A picture 30 pixels wide at ratio 2 measures 15 points.
    return picture.isNull() ? QSizeF(0, 0) : picture.deviceIndependentSize();
}
