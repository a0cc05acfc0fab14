/*
 * Draws a button from its enabled, over and down flags. drawWithFrame first picks the slice for
 * the state, which also recolours the title, then paints background colour, slice, optional red
 * dot, icon and title in that order. Positions are worked out in the view's coordinates and turned
 * into painter coordinates by CellView. Slice and icon names are chosen separately, with different
 * precedence between over and down.
 */
#include "Foundation/MGHoverButtonCell.h"

#include "TitleText.h"

#include "Foundation/UIManager.h"

#include <QPainter>
#include <QPixmap>

MGHoverButtonCell::MGHoverButtonCell()
    : m_font(TitleText::defaultFont())
{
}

MGHoverButtonCell::~MGHoverButtonCell() = default;

void MGHoverButtonCell::setTitle(const QString& title)
{
    // The new title has only font and centring; a colour returns when changeTextColor next runs.
    TextAttributes attributes;
    attributes.font = m_font;
    attributes.alignment = Qt::AlignHCenter;
    m_attributedTitle = NSAttributedString(title, attributes);
}

// Precedence is disabled, over, down, normal. Beyond returning a name, each of the first three
// colours the title, falling back to the normal colour when the state has none.
QString MGHoverButtonCell::currentSliceNameWithSetTextColor()
{
    if (!m_enabled) {
        changeTextColor(m_disableColor.value_or(normalColor()));
        return m_disableSliceName.isEmpty() ? m_normalSliceName : m_disableSliceName;
    }
    if (m_mouseOver) {
        changeTextColor(m_overTextColor.value_or(normalColor()));
        return m_hoverSliceName;
    }
    if (m_mouseDown) {
        changeTextColor(m_downTextColor.value_or(normalColor()));
        return m_downSliceName;
    }
    // Without an explicit normal colour the title keeps the colours it already has, for instance
    // from an attributed title.
    if (m_normalColor)
        changeTextColor(*m_normalColor);
    return m_normalSliceName;
}

QString MGHoverButtonCell::curIconImageName() const
{
    QString name = m_iconSliceName;
    if (m_enabled) {
        if (m_mouseOver && !m_hoverIconSliceName.isEmpty())
            name = m_hoverIconSliceName;
        // Tested after over, so down wins here, the reverse of the slice order. An empty state
        // name leaves the earlier choice in place.
        if (m_mouseDown && !m_downIconSliceName.isEmpty())
            name = m_downIconSliceName;
    }
    return name;
}

void MGHoverButtonCell::changeTextColor(const QColor& color)
{
    TextAttributes attributes;
    attributes.foregroundColor = color;
    m_attributedTitle.addAttributes(attributes);
}

void MGHoverButtonCell::drawWithFrame(QPainter& painter, const QRectF& frame, const CellView& view)
{
    UIManager::initialize(); // the application's slice files
    // Must run before drawTitle, which uses the colour set here.
    const QString sliceName = currentSliceNameWithSetTextColor();
    painter.save();
    if (!m_enabled)
        painter.setOpacity(0.5); // slice, icon, dot and title alike
    const QRectF target = view.toPainter(frame);
    if (m_bgColor)
        painter.fillRect(target, *m_bgColor);
    CellDrawing::drawSlice(painter, target, sliceName, m_imageName, m_drawMode);
    if (m_drawRedOval) {
        // Keeps the 7 unit dot 5 units from the top and right edges, as 12 = 7 + 5. For a 100 by
        // 24 frame at the origin, x is 88 and y is 5 when flipped, or 12 with y up, where the top
        // is 24.
        const double y = view.flipped ? frame.y() + 5 : frame.height() - 12;
        const QRectF dot = view.toPainter(QRectF(frame.width() - 12, y, 7, 7));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::red);
        painter.drawRoundedRect(dot, 3.5, 3.5);
    }
    drawTitle(painter, m_attributedTitle, frame, view);
    painter.restore();
}

QRectF MGHoverButtonCell::drawTitle(QPainter& painter, const NSAttributedString& title, const QRectF& frame,
                                    const CellView& view)
{
    // A text rect of its own moves the title only; the icon is placed by m_iconOffset.
    const QRectF layoutRect = m_textDrawRect.value_or(frame);
    const QString iconName = curIconImageName();
    if (!iconName.isEmpty()) {
        const QPixmap icon = CellDrawing::sliceNamed(painter, iconName, m_iconImageName);
        if (!icon.isNull()) {
            const QSizeF size = icon.deviceIndependentSize();
            painter.drawPixmap(view.toPainter(QRectF(m_iconOffset, size)), icon, QRectF(icon.rect()));
        }
    }
    const QSizeF size = TitleText::size(title, m_font);
    const QColor fallback = CellDrawing::controlTextColor();
    // Centring a title wider than its rect would start it left of the edge, so it gets the whole
    // rect instead.
    if (size.width() > layoutRect.width()) {
        TitleText::draw(painter, title, view.toPainter(layoutRect), m_font, fallback, true);
        return layoutRect;
    }
    // A 60 by 16 title in a 100 by 24 rect at the origin starts at (20, 4).
    const QPointF origin = layoutRect.topLeft()
        + QPointF((layoutRect.width() - size.width()) / 2, (layoutRect.height() - size.height()) / 2);
    TitleText::draw(painter, title, view.toPainter(QRectF(origin, size)), m_font, fallback, false);
    return QRectF(origin, layoutRect.size());
}

QString MGHoverButtonCellEx::curIconImageName() const
{
    // The disabled icon is settled here, with the plain icon as fallback; over and down are left
    // to the base.
    if (!isEnabled())
        return disabledIconSliceName().isEmpty() ? iconSliceName() : disabledIconSliceName();
    return MGHoverButtonCell::curIconImageName();
}
