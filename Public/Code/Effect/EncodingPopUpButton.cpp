/*
 * Paints and runs a push button that shows the chosen item of a QMenu: the cell draws, the button
 * holds the menu and the selection. A click or a key opens the menu, whose triggered signal leads
 * to selectItem; updateTitle then copies the item's text into the button's own text, which
 * paintEvent hands to the cell. A selection is valid only for the menu it came from, so setting
 * another menu or emptying the current one drops it, and callers select again afterwards.
 */
#include "BrennowCode/EncodingPopUpButton.h"

#include "Host/LocalizedString.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

// ---- cells ----------------------------------------------------------------------

bool EncodingPopUpButtonCell::acceptsSelectionOfIndex(int index, int itemCount)
{
    // The last item is refused: of 5 items, indexes 0 to 3 pass and 4 fails, since 4 + 2 is more
    // than 5. A menu of one item or none accepts no index.
    return index >= 0 && index + 2 <= itemCount;
}

void EncodingPopUpButtonCell::drawWithFrame(QPainter& painter, const QRect& frame, const QString& title,
                                            bool enabled, bool hovered, bool focused) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter.setOpacity(0.5);
    // The inset leaves room for the focus ring, whose pen of width 2 runs 1 inside the frame and
    // so just reaches the edge without being clipped.
    const QRectF face = QRectF(frame).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(hovered ? QColor(0x5a, 0x5a, 0x60) : QColor(0x4a, 0x4a, 0x50), 1));
    painter.setBrush(hovered ? QColor(0x44, 0x44, 0x4a) : QColor(0x3a, 0x3a, 0x3f));
    painter.drawRoundedRect(face, 4, 4);
    if (focused) {
        painter.setPen(QPen(QColor(51, 213, 87), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(frame).adjusted(1, 1, -1, -1), 4, 4);
    }

    constexpr int arrowZone = 20;
    painter.setPen(QColor(218, 218, 218));
    // In a frame 100 wide starting at 0, the text gets x 8 to 79 and the arrows centre on 89, so a
    // long title is elided before it meets them.
    const QRect text = frame.adjusted(8, 0, -arrowZone, 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(title, Qt::ElideMiddle, text.width()));

    // Two strokes, an up and a down chevron: a pop-up, not a pull-down.
    const QPointF c(frame.right() - arrowZone / 2.0, frame.center().y() + 0.5);
    QPainterPath arrows;
    arrows.moveTo(c + QPointF(-3, -2));
    arrows.lineTo(c + QPointF(0, -5));
    arrows.lineTo(c + QPointF(3, -2));
    arrows.moveTo(c + QPointF(-3, 2));
    arrows.lineTo(c + QPointF(0, 5));
    arrows.lineTo(c + QPointF(3, 2));
    painter.setPen(QPen(QColor(218, 218, 218), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arrows);
    painter.restore();
}

// ---- button ----------------------------------------------------------------------

EncodingPopUpButton::EncodingPopUpButton(QWidget* parent)
    : EncodingPopUpButton(parent, std::make_unique<EncodingPopUpButtonCell>())
{}

EncodingPopUpButton::EncodingPopUpButton(QWidget* parent, std::unique_ptr<EncodingPopUpButtonCell> cell)
    : QPushButton(parent), m_cell(std::move(cell))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Named by its job until its owner names it otherwise.
    const bool subtitles = dynamic_cast<LoadSubtitlePopUpButtonCell*>(m_cell.get()) != nullptr;
    setAccessibleName(
        Host::localizedString(subtitles ? QStringLiteral("Subtitle") : QStringLiteral("Encoding")));
    setToolTip(accessibleName());
    connect(this, &QPushButton::clicked, this, &EncodingPopUpButton::showPopUp);
}

EncodingPopUpButton* EncodingPopUpButton::subtitlePopUpButton(QWidget* parent)
{
    return new EncodingPopUpButton(parent, std::make_unique<LoadSubtitlePopUpButtonCell>());
}

void EncodingPopUpButton::setPopUpMenu(QMenu* menu, bool takeOwnership)
{
    if (m_menu == menu)
        return;
    if (m_menu) {
        // A menu that is not owned lives on, so its signals must be cut here. An owned one is
        // deleted later, which keeps it valid if this call came from one of its own signals.
        disconnect(m_menu, nullptr, this, nullptr);
        if (m_ownsMenu)
            m_menu->deleteLater();
    }
    m_menu = menu;
    m_ownsMenu = menu && takeOwnership;
    m_selected = nullptr;
    if (menu) {
        // Passing the window flags keeps the menu a popup; setParent without them would make it a
        // plain child widget.
        if (takeOwnership)
            menu->setParent(this, menu->windowFlags());
        // The selection is stored before itemChosen goes out, so receivers already read the new
        // index and tag.
        connect(menu, &QMenu::triggered, this, [this](QAction* item) {
            selectItem(item);
            emit itemChosen(item);
        });
    }
    updateTitle();
}

void EncodingPopUpButton::removeAllItems()
{
    if (m_menu)
        m_menu->clear();
    m_selected = nullptr;
    updateTitle();
}

QList<QAction*> EncodingPopUpButton::itemArray() const
{
    return m_menu ? m_menu->actions() : QList<QAction*>{};
}

void EncodingPopUpButton::selectItemAtIndex(int index)
{
    const QList<QAction*> items = itemArray();
    if (!m_cell->acceptsSelectionOfIndex(index, int(items.size())))
        return;
    selectItem(items.at(index));
}

// An item outside the current menu clears the selection, as null does. Unlike selectItemAtIndex
// this accepts the last item too.
void EncodingPopUpButton::selectItem(QAction* item)
{
    m_selected = item && itemArray().contains(item) ? item : nullptr;
    updateTitle();
}

int EncodingPopUpButton::indexOfSelectedItem() const
{
    return m_selected ? int(itemArray().indexOf(m_selected.data())) : -1;
}

int EncodingPopUpButton::selectedTag() const
{
    // No selection also gives -1, so the result alone cannot tell it from an item tagged -1.
    return m_selected ? m_selected->data().toInt() : -1;
}

void EncodingPopUpButton::updateTitle()
{
    const QString title = m_selected ? m_selected->text() : QString();
    setText(title);
    // Its name tells the choice as well as the control's job.
    setAccessibleDescription(title);
    update();
}

void EncodingPopUpButton::showPopUp()
{
    if (!m_menu || m_menu->isEmpty())
        return;
    if (m_selected)
        m_menu->setActiveAction(m_selected);
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}

void EncodingPopUpButton::keyPressEvent(QKeyEvent* event)
{
    // Space, Return and the down arrow open the menu, as a pop-up button does.
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        showPopUp();
        return;
    }
    // Space goes this way: QPushButton turns it into a click, which is connected to showPopUp.
    QPushButton::keyPressEvent(event);
}

void EncodingPopUpButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_cell->drawWithFrame(painter, rect(), text(), isEnabled(), underMouse(), hasFocus());
}
