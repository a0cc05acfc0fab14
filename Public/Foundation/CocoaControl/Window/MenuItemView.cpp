#include "Foundation/MenuItemView.h"

#include "Foundation/CellDrawing.h"
#include "ControlSupport.h"

#include "Host/Geometry.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace {

QFont titleFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Word-wrapped lines, as many as the rectangle holds; the last of them
// carries the rest of the text, cut with an ellipsis.
void drawTruncatingLastLine(QPainter& painter, const QString& text, const QRectF& rect, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<std::pair<int, int>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const QFontMetricsF metrics(font);
    const int fitting = std::max(1, int((rect.height() + 0.5) / metrics.lineSpacing()));
    const int shown = std::min<int>(fitting, int(lines.size()));
    painter.setFont(font);
    for (int i = 0; i < shown; ++i) {
        const auto [start, length] = lines[i];
        const bool cut = i == shown - 1 && lines.size() > shown;
        const QString part = cut ? metrics.elidedText(text.mid(start).simplified(), Qt::ElideRight, rect.width())
                                 : text.mid(start, length).trimmed();
        painter.drawText(QPointF(rect.x(), rect.y() + i * metrics.lineSpacing() + metrics.ascent()), part);
    }
}

} // namespace

MenuItemView::MenuItemView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
}

void MenuItemView::setTitle(const QString& title)
{
    m_title = title;
    setAccessibleName(title);
}

void MenuItemView::sendTargetAction()
{
    if (m_isEnable)
        ControlSupport::sendAction(m_target, m_selector, this);
}

void MenuItemView::setHover(bool hover)
{
    if (!m_isEnable)
        return;
    m_isHover = hover;
    repaint();
}

void MenuItemView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHover(true);
}

void MenuItemView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHover(false);
}

void MenuItemView::mouseDown()
{
    m_isSelected = true;
    sendTargetAction();
    update();
}

void MenuItemView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    mouseDown();
}

void MenuItemView::keyPressEvent(QKeyEvent* event)
{
    if (!ControlSupport::isPressKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    mouseDown();
}

QRectF MenuItemView::titleRect(const QSizeF& textSize) const
{
    const double x = m_icon.isNull() ? 16 : m_icon.deviceIndependentSize().width() + 6 + 10;
    return {x, (height() - textSize.height()) / 2, textSize.width(), textSize.height()};
}

void MenuItemView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool lit = m_isSelected || m_isHover;
    m_bgColor = (!m_isEnable || lit) ? QColor(Qt::white) : QColor(68, 66, 67);
    painter.fillRect(rect(), m_bgColor);

    const QPixmap& icon = lit ? m_alterIcon : m_icon;
    if (!icon.isNull()) {
        const QSizeF size = icon.deviceIndependentSize();
        painter.drawPixmap(QPointF(10, (height() - size.height()) / 2), icon);
    }

    if (!m_title.isEmpty()) {
        const QFont font = titleFont();
        const QFontMetricsF metrics(font);
        const QRectF measured = metrics.boundingRect(QRectF(0, 0, 200, 26), textFlags, m_title);
        const QRectF place = Host::flipRect(titleRect(measured.size()), height());
        // Dark grey on the dark normal ground could not be read: light there;
        // a disabled item, on white like a lit one, is told apart by a paler title.
        const bool darkGround = m_isEnable && !lit;
        painter.setPen(darkGround ? QColor(230, 230, 230) : m_isEnable ? QColor(49, 49, 49) : QColor(160, 160, 160));
        drawTruncatingLastLine(painter, m_title, place, font);
    }
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, rect());
}
