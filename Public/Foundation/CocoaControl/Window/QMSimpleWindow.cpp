#include "Foundation/QMSimpleWindow.h"

#include "Foundation/NSWindow+AccessoryView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

QFont windowTitleFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    return font;
}

} // namespace

QMSimpleHeaderView::QMSimpleHeaderView(QWidget* parent) : QWidget(parent) {}

QString QMSimpleHeaderView::title() const
{
    return m_titleWindow ? m_titleWindow->windowTitle() : QString();
}

QRectF QMSimpleHeaderView::titleRect(const QRectF& bounds, const QSizeF& titleSize)
{
    const double dx = std::max(30.0, bounds.x() + bounds.width() / 2 - titleSize.width() / 2);
    const double dy = bounds.y() + bounds.height() / 2 - titleSize.height() / 2;
    return bounds.adjusted(dx, dy, -dx, -dy);
}

void QMSimpleHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, width(), height());

    // Rounded top corners (radius 4), square bottom.
    constexpr double radius = 4;
    QPainterPath ground;
    ground.moveTo(bounds.bottomLeft());
    ground.lineTo(bounds.left(), bounds.top() + radius);
    ground.arcTo(QRectF(bounds.left(), bounds.top(), 2 * radius, 2 * radius), 180, -90);
    ground.lineTo(bounds.right() - radius, bounds.top());
    ground.arcTo(QRectF(bounds.right() - 2 * radius, bounds.top(), 2 * radius, 2 * radius), 90, -90);
    ground.lineTo(bounds.bottomRight());
    ground.closeSubpath();
    painter.fillPath(ground, m_backgroundColor.isValid() ? m_backgroundColor : QColor(Qt::white));

    const QString text = title();
    if (!text.isEmpty()) {
        const QFont font = windowTitleFont();
        const QFontMetricsF metrics(font);
        const QRectF place = titleRect(bounds, QSizeF(metrics.horizontalAdvance(text), metrics.height()));
        painter.setFont(font);
        painter.setPen(m_titleColor.isValid() ? m_titleColor : QColor(49, 49, 49));
        painter.drawText(place, Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, std::max(0.0, place.width())));
    }

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(m_splitLineColor.isValid() ? m_splitLineColor : QColor::fromRgbF(0.904f, 0.904f, 0.904f));
    painter.drawLine(QPointF(0, bounds.height() - 1), QPointF(bounds.width(), bounds.height() - 1));
}

QMSimpleWindow::QMSimpleWindow(const QRect& contentRect, unsigned styleMask, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    if (contentRect.isValid()) {
        resize(contentRect.size());
        if (!contentRect.topLeft().isNull())
            move(contentRect.topLeft());
    }
    m_headerView = new QMSimpleHeaderView(this);
    m_headerView->setObjectName(QStringLiteral("QMSimpleHeaderView"));
    m_headerView->setTitleWindow(this);
    m_headerView->setGeometry(0, 0, width(), headerHeight);
    if (styleMask & NSTitledWindowMask)
        NSWindowAccessoryView::addViewToTitleBarEX(this, m_headerView, 0, headerHeight);
    else
        m_headerView->hide();
}

void QMSimpleWindow::setTitle(const QString& title)
{
    setWindowTitle(title);
    m_headerView->update();
}

void QMSimpleWindow::display()
{
    repaint();
    m_headerView->update();
}

void QMSimpleWindow::setTitleBarColor(const QColor& color)
{
    m_headerView->setBackgroundColor(color);
    m_headerView->update();
}

void QMSimpleWindow::setTitleColor(const QColor& color)
{
    m_headerView->setTitleColor(color);
    m_headerView->update();
}

void QMSimpleWindow::setSplitLineColor(const QColor& color)
{
    m_headerView->setSplitLineColor(color);
    m_headerView->update();
}
