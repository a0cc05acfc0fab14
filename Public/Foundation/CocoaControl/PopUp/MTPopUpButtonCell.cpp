/*
 * Draws a combo box through a cell that takes the title's font and colour from the current item's
 * data. Those same item roles style the open list, so the entries are switched to black before the
 * list opens and to white after it closes. As a result the closed button shows a white title, and
 * showPopup and hidePopup must keep the two switches paired.
 */
#include "Foundation/MTPopUpButtonCell.h"

#include "Foundation/CellDrawing.h"
#include "TitleText.h"

#include <QIcon>
#include <QPainter>

namespace {

TextAttributes menuEntryAttributes(const QColor& color)
{
    TextAttributes attributes;
    attributes.font = TitleText::defaultFont();
    attributes.foregroundColor = color;
    return attributes;
}

} // namespace

// Keeps a reference to the combo box, which must outlive the cell; MTPopUpButton ensures this by
// holding the cell as a member.
MTPopUpButtonCell::MTPopUpButtonCell(QComboBox& controlView)
    : PopUpPictureCell({QStringLiteral("select_l"), QStringLiteral("select_m"), QStringLiteral("select_r")}),
      m_controlView(controlView)
{}

void MTPopUpButtonCell::setTitleAttribute(const TextAttributes& attributes)
{
    for (int i = 0; i < m_controlView.count(); ++i) {
        // An attribute that is not set writes an empty QVariant, which clears the role and lets
        // the default apply.
        m_controlView.setItemData(i, attributes.font ? QVariant(*attributes.font) : QVariant(), Qt::FontRole);
        m_controlView.setItemData(
            i, attributes.foregroundColor ? QVariant(QBrush(*attributes.foregroundColor)) : QVariant(),
            Qt::ForegroundRole);
    }
    m_controlView.update();
}

void MTPopUpButtonCell::attachPopUp()
{
    setTitleAttribute(menuEntryAttributes(Qt::black));
}

void MTPopUpButtonCell::dismissPopUp()
{
    setTitleAttribute(menuEntryAttributes(Qt::white));
}

QRectF MTPopUpButtonCell::titleRectForBounds(const QRectF& bounds) const
{
    const QRectF system = systemTitleRect(bounds);
    if (m_titleImage.isNull())
        return system;
    // With a title image, text starts 7 after it and the rect is 10 narrower: a 16 wide image at x
    // 0 moves it to 23, and a width of 100 becomes 90.
    return QRectF(bounds.x() + m_titleImage.deviceIndependentSize().width() + 7, system.y(),
                  system.width() - 10, system.height());
}

NSAttributedString MTPopUpButtonCell::attributedTitle(int index) const
{
    TextAttributes attributes;
    const QVariant font = m_controlView.itemData(index, Qt::FontRole);
    // An empty role cannot convert, so the attribute stays unset. With no current item, index -1
    // gives an empty title.
    if (font.canConvert<QFont>())
        attributes.font = font.value<QFont>();
    const QVariant brush = m_controlView.itemData(index, Qt::ForegroundRole);
    if (brush.canConvert<QBrush>())
        attributes.foregroundColor = brush.value<QBrush>().color();
    return NSAttributedString(m_controlView.itemText(index), attributes);
}

void MTPopUpButtonCell::drawWithFrame(QPainter& painter, const QRectF& frame) const
{
    drawBezelWithFrame(painter, frame);
    const int index = m_controlView.currentIndex();
    const QIcon icon = m_controlView.itemIcon(index);
    // Asks for the icon at the screen's pixel ratio so that it stays sharp on dense displays.
    const QPixmap entryImage =
        icon.isNull() ? QPixmap() : icon.pixmap(m_controlView.iconSize(), m_controlView.devicePixelRatioF());
    drawInteriorWithFrame(painter, frame, titleRectForBounds(frame), attributedTitle(index), entryImage,
                          m_controlView.font());
}

MTPopUpButton::MTPopUpButton(QWidget* parent) : QComboBox(parent), m_cell(*this)
{}

void MTPopUpButton::showPopup()
{
    // Recolours before the list is shown, so it opens with black entries.
    m_cell.attachPopUp();
    QComboBox::showPopup();
}

void MTPopUpButton::hidePopup()
{
    QComboBox::hidePopup();
    // Comes after the list is hidden; earlier, its entries would turn white while still visible.
    m_cell.dismissPopUp();
}

void MTPopUpButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Set before any drawing, so bezel, image and title dim together when disabled.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    m_cell.drawWithFrame(painter, QRectF(rect()));
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
}
