/*
 * Lays out and paints the balloon. Changes to the border, the view or the point go through
 * relayout, which derives the window's size from the content, moves the content below the arrow
 * and gets the frame from frameBelowPoint. paintEvent draws the outline from the same fields, so
 * both must reserve the same height for the arrow. Resizing the content from outside has no effect
 * on the window until relayout runs again.
 */
#include "ShowTipMessageWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace ShowTipMessageGeometry {

QSizeF fieldSizeForTextSize(const QSizeF& measured)
{
    return {measured.width() + 12, measured.height() + 6};
}

// A window 100 wide for x = 1900 would start at 1850; on a screen whose last column is 1919 it is
// moved left to start at 1820.
QRect frameBelowPoint(const QSize& windowSize, const QPoint& point, int distance, const QRect& screen)
{
    QRect frame(QPoint(point.x() - windowSize.width() / 2, point.y() + distance), windowSize);
    if (!screen.isValid())
        return frame;
    // Sideways only: the arrow must stay below the point it shows.
    if (frame.right() > screen.right())
        frame.moveRight(screen.right());
    // Tested after the right edge, so a window wider than the screen keeps its left edge visible.
    if (frame.left() < screen.left())
        frame.moveLeft(screen.left());
    return frame;
}

} // namespace ShowTipMessageGeometry

ShowTipMessageWindow::ShowTipMessageWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("ShowTipMessageWindow"));
}

void ShowTipMessageWindow::setBorderWidth(int width)
{
    m_borderWidth = width;
    relayout();
}

void ShowTipMessageWindow::setCornerRadius(int radius)
{
    m_cornerRadius = radius;
    update();
}

void ShowTipMessageWindow::setView(QWidget* view)
{
    if (m_view == view) {
        relayout();
        return;
    }
    if (m_view) {
        m_view->hide();
        m_view->setParent(nullptr);
    }
    m_view = view;
    if (m_view) {
        m_view->setParent(this);
        // setParent hides a widget, so it has to be shown again.
        m_view->show();
    }
    relayout();
}

void ShowTipMessageWindow::placeBelow(const QPoint& screenPoint)
{
    m_point = screenPoint;
    relayout();
}

void ShowTipMessageWindow::relayout()
{
    const QSize content = m_view ? m_view->size() : QSize(0, 0);
    const int arrow = m_hasArrow ? m_arrowHeight : 0;
    // Content of 92 by 21 with a border of 8 and an arrow of 6 gives a window of 108 by 43, with
    // the content at (8, 14).
    const QSize size(content.width() + 2 * m_borderWidth, content.height() + 2 * m_borderWidth + arrow);
    if (m_view)
        m_view->move(m_borderWidth, arrow + m_borderWidth);
    // A point on no screen gives a null screen, and the empty rectangle passed on then leaves the
    // frame unshifted.
    const QScreen* screen = QGuiApplication::screenAt(m_point);
    setGeometry(ShowTipMessageGeometry::frameBelowPoint(size, m_point, m_distance,
                                                        screen ? screen->availableGeometry() : QRect()));
    update();
}

void ShowTipMessageWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int arrow = m_hasArrow ? m_arrowHeight : 0;
    // The half-pixel inset keeps the outline, one unit wide, inside the window.
    const QRectF body = QRectF(rect()).adjusted(0.5, arrow + 0.5, -0.5, -0.5);
    const qreal radius = std::min<qreal>(m_cornerRadius, std::min(body.width(), body.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    if (m_hasArrow) {
        // The tip stays over the point even when the window was pushed sideways.
        const qreal half = m_arrowBaseWidth / 2.0;
        const qreal tipX =
            std::clamp<qreal>(m_point.x() - x(), body.left() + radius + half, body.right() - radius - half);
        QPainterPath tip;
        // The arrow's base reaches into the body so that united() yields one outline with no line
        // between the two.
        tip.moveTo(tipX - half, body.top() + 1);
        tip.lineTo(tipX, 0.5);
        tip.lineTo(tipX + half, body.top() + 1);
        tip.closeSubpath();
        path = path.united(tip);
    }
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(path);
}
