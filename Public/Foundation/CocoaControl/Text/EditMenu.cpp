/*
 * Shows a popup menu whose rows are child widgets that ignore the mouse: the menu itself finds the
 * row under the pointer, highlights it and sends its action on release. A menu can wrap a given
 * view, have a patterned or rounded background, or hold its rows in a box that may scroll. Rows
 * placed directly in the window keep frames with y measured up from the bottom and are flipped
 * when moved; rows in the box run from the top down. A delegate hears of opening and closing, and
 * is the menu itself at first in a menu that wraps a view.
 */
#include "Foundation/EditMenu.h"

#include "ControlSupport.h"
#include "Foundation/CellDrawing.h"
#include "Host/Geometry.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace EditMenuColor {

QColor colorWithHexString(const QString& text)
{
    // "#f5f8fa" becomes "F5F8FA" and then 245, 248, 250. Anything that does not leave exactly six
    // characters, such as "#FFF", gives a fully transparent colour.
    QString hex = text.trimmed().toUpper();
    if (hex.size() >= 6) {
        if (hex.startsWith(QLatin1String("0X")))
            hex = hex.mid(2);
        if (hex.startsWith(QLatin1Char('#')))
            hex = hex.mid(1);
    }
    if (hex.size() != 6)
        return QColor(0, 0, 0, 0);
    // A pair that is not hexadecimal reads as 0, as a scanner that stops would.
    const auto channel = [&hex](int at) { return hex.mid(at, 2).toInt(nullptr, 16); };
    return QColor(channel(0), channel(2), channel(4));
}

} // namespace EditMenuColor

namespace {

QFont systemFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

double rowHeight(const EditMenuItem* item)
{
    return item->isSeparator() ? EditMenuItem::separatorHeight : EditMenuItem::titledHeight;
}

// Qt's top edge of a y-up screen point's line (the primary screen's bottom is 0).
double screenBottom()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the bottom counts as 0.
    return screen ? screen->geometry().y() + screen->geometry().height() : 0;
}

} // namespace

// ---- EditMenuItem ---------------------------------------------------------

EditMenuItem::EditMenuItem(QWidget* parent) : QWidget(parent), m_titleFont(systemFont(13))
{
    // The menu follows the pointer for its rows.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

EditMenuItem::EditMenuItem(const QString& title, QObject* target, const QByteArray& action, QWidget* parent)
    : EditMenuItem(parent)
{
    m_title = title;
    m_target = target;
    m_selector = action;
    const QFontMetricsF metrics(systemFont(11));
    const double width = std::min(200.0, std::ceil(metrics.horizontalAdvance(title)));
    // The row is 17 points wider than its title, 8.5 on each side: a title 80 wide makes a row of
    // 97.
    m_titleRect = QRectF(8.5, -1, width, 25);
    setFrameSize(QSizeF(width + 17, titledHeight));
    setAccessibleName(title);
}

EditMenuItem* EditMenuItem::initSeparator(QWidget* parent)
{
    auto* item = new EditMenuItem(parent);
    item->m_bSeparator = true;
    // Being disabled keeps a separator from sending an action or taking the hover colours.
    item->m_isEnable = false;
    item->setFrameSize(QSizeF(57, separatorHeight));
    return item;
}

EditMenuItem::~EditMenuItem() = default;

void EditMenuItem::setFrameSize(const QSizeF& size)
{
    // Has to compare with the old width, so it comes before m_frame changes. A 97-point row
    // widened to 160 gives its title 143; a narrower size leaves the title width alone.
    if (size.width() > m_frame.width())
        m_titleRect.setWidth(size.width() - 17);
    m_frame.setSize(size);
    resize(qRound(size.width()), qRound(size.height()));
}

void EditMenuItem::setFrame(const QRectF& frame)
{
    // Records the position without moving the widget, because the frame may be y-up. The caller
    // moves the widget afterwards, through placeInContent or directly.
    setFrameSize(frame.size());
    m_frame.moveTopLeft(frame.topLeft());
}

void EditMenuItem::setTitleFont(const QFont& font, const QColor& color)
{
    m_titleFont = font;
    m_titleColor = color;
    update();
}

void EditMenuItem::mouseEntered()
{
    // The menu calls this on every pointer move, so the row repaints just when the state changes.
    if (!m_bMouseIn) {
        m_bMouseIn = true;
        update();
    }
}

void EditMenuItem::mouseExited()
{
    if (m_bMouseIn) {
        m_bMouseIn = false;
        update();
    }
}

bool EditMenuItem::sendTargetAction()
{
    if (!m_isEnable)
        return false;
    return ControlSupport::sendAction(m_target, m_selector, this);
}

void EditMenuItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds(0, 0, m_frame.width(), m_frame.height());
    QColor fill(Qt::white);
    QColor text = m_titleColor;
    if (m_isEnable && m_bMouseIn && !m_bSeparator) {
        fill = CellDrawing::accentColor();
        text = Qt::white;
    } else if (!m_isEnable) {
        // Separators land here because they are disabled, and get their own fill; other disabled
        // rows stay white with pale text.
        if (m_bSeparator)
            fill = EditMenuColor::colorWithHexString(QStringLiteral("#e6ecf2"));
        text = EditMenuColor::colorWithHexString(QStringLiteral("#ccd5de"));
    }
    painter.fillRect(bounds, fill);

    const bool highlightedMark = m_bMouseIn && m_isSelected;
    // A mark set on the row wins; the named slice is a fallback for when that image is null.
    QPixmap mark = highlightedMark ? m_hightlightSelectImage : m_selectImage;
    if (mark.isNull())
        mark = CellDrawing::sliceNamed(
            painter, highlightedMark ? QStringLiteral("Guidancemap-127") : QStringLiteral("Guidancemap-125"),
            QStringLiteral("MainSlice"));
    // The mark is looked up even for an unselected row because its width positions the title: a
    // mark 12 wide puts the title at 25.5. With the same mark width, titles line up whether or not
    // their rows are selected.
    const QSizeF markSize = mark.deviceIndependentSize();
    if (m_isSelected && !mark.isNull())
        painter.drawPixmap(QRectF(QPointF(8.5, (bounds.height() - markSize.height()) / 2), markSize), mark,
                           QRectF(mark.rect()));
    m_titleRect.moveLeft(markSize.width() + 13.5);
    if (m_title.isEmpty())
        return;
    // The title rectangle is y-up inside the row.
    const QRectF rect = Host::flipRect(m_titleRect, bounds.height());
    painter.setFont(m_titleFont);
    painter.setPen(text);
    const QFontMetricsF metrics(m_titleFont);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop,
                     metrics.elidedText(m_title, Qt::ElideRight, rect.width()));
}

// ---- EditMenuBgView -------------------------------------------------------

void EditMenuBgView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    painter.setClipPath(path);
    painter.fillRect(event->rect(), Qt::white);
}

// ---- EditMenu -------------------------------------------------------------

void EditMenu::setUpWindow()
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // The click that closes the menu ends there; the window below never sees it.
    setAttribute(Qt::WA_NoMouseReplay);
    // Without tracking, move events arrive just while a button is held, and rows would not
    // highlight under a free pointer.
    setMouseTracking(true);
    setObjectName(QStringLiteral("EditMenu"));
}

EditMenu::EditMenu(QWidget* view) : QWidget(nullptr), m_view(view), m_dKnobWidth(20)
{
    setUpWindow();
    m_delegate = this;
    m_background = EditMenuColor::colorWithHexString(QStringLiteral("#f5f8fa"));
    if (!view) {
        resize(0, 0);
        return;
    }
    resize(view->size());
    // The menu becomes the view's parent and so its owner. Reparenting hides a widget, hence the
    // show below.
    view->setParent(this);
    view->move(0, 0);
    view->show();
}

EditMenu::EditMenu(const QPixmap& image, const QSizeF& size) : QWidget(nullptr), m_pattern(image)
{
    setUpWindow();
    setAttribute(Qt::WA_TranslucentBackground);
    // The image's own size takes precedence; the size argument counts just when the image is null.
    const QSizeF windowSize = image.isNull() ? size : image.deviceIndependentSize();
    resize(windowSize.toSize());
    m_bgView = new EditMenuBgView(this);
    m_bgView->setMouseTracking(true);
    // Kept y-up like the row frames; placeBackground flips it whenever it or the window's height
    // changes.
    m_bgFrame = QRectF(QPointF(0, 0), QSizeF(width(), height()));
    placeBackground();
}

EditMenu::EditMenu(const QSizeF& size, bool isScroll) : QWidget(nullptr), m_isScroll(isScroll)
{
    setUpWindow();
    setAttribute(Qt::WA_TranslucentBackground);
    resize(size.toSize());
    // Created without a parent; either setWidget or setParent below gives it an owner.
    m_boxView = new BoxView;
    m_boxView->resize(size.toSize());
    m_boxView->setMouseTracking(true);
    if (isScroll) {
        m_scrollView = new QScrollArea(this);
        m_scrollView->setFrameShape(QFrame::NoFrame);
        m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The box keeps the size arrangeFrame gives it, so it can grow taller than the scroll area
        // and be scrolled.
        m_scrollView->setWidgetResizable(false);
        m_scrollView->setAttribute(Qt::WA_TranslucentBackground);
        m_scrollView->viewport()->setAutoFillBackground(false);
        m_scrollView->viewport()->setMouseTracking(true);
        m_scrollView->setGeometry(rect());
        m_scrollView->setWidget(m_boxView);
    } else {
        m_boxView->setParent(this);
        m_boxView->move(0, 0);
    }
}

EditMenu::~EditMenu() = default;

double EditMenu::heightOfItemsBefore(qsizetype count) const
{
    double sum = 0;
    for (qsizetype i = 0; i < count && i < m_aItems.size(); ++i)
        sum += rowHeight(m_aItems.at(i));
    return sum;
}

void EditMenu::placeInContent(EditMenuItem* item) const
{
    item->move(Host::flipRect(item->frame(), height()).topLeft().toPoint());
}

void EditMenu::placeBackground()
{
    if (m_bgView)
        m_bgView->setGeometry(Host::flipRect(m_bgFrame, height()).toRect());
}

// Appends a row of the menu's content at S points below the top.
void EditMenu::appendToContent(EditMenuItem* item, double offset)
{
    const double h = rowHeight(item);
    const double k = m_dKnobWidth;
    item->setParent(this);
    // Placed by distance from the top but stored from the bottom, so the window needs its height
    // before rows are added. With a knob width of 20 and a window 200 wide, the row starts at 21
    // and is 178 wide, ending one point short of the right edge.
    item->setFrame(QRectF(k + 1, height() - offset - h, width() - k - 2, h));
    m_aItems.append(item);
    placeInContent(item);
    item->show();
    item->raise();
}

EditMenuItem* EditMenu::addItemWithTitle(const QString& title, QObject* target, const QByteArray& action)
{
    // Just a null string is refused; an empty title still makes a row.
    if (title.isNull())
        return nullptr;
    // Measured before the new row joins the list, so it is the row's own top, with 4 points of
    // space above the first one.
    const double offset = 4 + heightOfItemsBefore(m_aItems.size());
    auto* item = new EditMenuItem(title, target, action, this);
    appendToContent(item, offset);
    if (m_bgView) {
        // The background hangs from the top of the window and reaches 34 points past the new row's
        // top: 38 points for the first row at offset 4.
        m_bgFrame = QRectF(m_bgFrame.x(), height() - offset - 34, m_bgFrame.width(), offset + 34);
        placeBackground();
    }
    return item;
}

EditMenuItem* EditMenu::addSeparator()
{
    const double offset = 4 + heightOfItemsBefore(m_aItems.size());
    EditMenuItem* item = EditMenuItem::initSeparator(this);
    // The background is not extended here; the next titled row counts the separator's height in
    // its offset and extends it then.
    appendToContent(item, offset);
    return item;
}

EditMenuItem* EditMenu::addItem(const QString& title, QObject* target, const QByteArray& action)
{
    auto* item = new EditMenuItem(title, target, action, this);
    // The row joins the list without a place and stays hidden until arrangeFrame puts it in the
    // box.
    item->hide();
    m_aItems.append(item);
    return item;
}

void EditMenu::addItem(EditMenuItem* item)
{
    if (!item)
        return;
    // Unlike addItemWithTitle, the rows start at the very top, and the 4 spare points go below the
    // last one.
    const double offset = heightOfItemsBefore(m_aItems.size());
    const double h = rowHeight(item);
    appendToContent(item, offset);
    if (m_bgView) {
        m_bgFrame = QRectF(m_bgFrame.x(), height() - offset - h - 4, m_bgFrame.width(), offset + h + 4);
        placeBackground();
    }
}

void EditMenu::resetItems(const QList<EditMenuItem*>& items)
{
    // Schedules the present rows for deletion, so the new list must not contain any of them. An
    // empty list leaves the menu without rows at its old size.
    removeAllItemsView();
    if (items.isEmpty())
        return;
    double total = 0;
    for (const EditMenuItem* item : items)
        total += item ? rowHeight(item) : 0;
    // The window keeps its bottom edge (its y-up origin) and its width.
    const int bottom = y() + height();
    // A menu at y 100 and 200 tall that gets 150 points of rows moves to y 150, keeping its bottom
    // at 300. The resize comes before the rows are added, as each is placed from the window's
    // height.
    setGeometry(x(), bottom - qRound(total), width(), qRound(total));
    // The background covers the content (not the window's place on the screen).
    m_bgFrame = QRectF(0, 0, width(), height());
    placeBackground();
    for (EditMenuItem* item : items)
        addItem(item);
    update();
}

void EditMenu::arrangeFrame()
{
    if (!m_boxView)
        return;
    // Three rows give 94 points, and an empty box keeps the height of 30.
    const double boxHeight = m_aItems.isEmpty() ? 30 : 30.0 * m_aItems.size() + 4;
    m_boxView->resize(m_boxView->width(), qRound(boxHeight));
    const double k = m_dKnobWidth;
    double y = 2;
    for (EditMenuItem* item : m_aItems) {
        item->setParent(m_boxView);
        // Each row, a separator included, gets the full titled height here.
        item->setFrame(QRectF(k + 1, y, m_boxView->width() - k - 2, EditMenuItem::titledHeight));
        item->move(item->frame().topLeft().toPoint()); // the box is flipped
        item->show();
        y = std::floor(y + item->frame().height());
    }
    if (m_scrollView)
        m_scrollView->verticalScrollBar()->setValue(0);
}

EditMenuItem* EditMenu::menuItemAtIndex(qint64 index) const
{
    return index >= 0 && index < m_aItems.size() ? m_aItems.at(index) : nullptr;
}

qint64 EditMenu::indexOfItemWithObjectValue(const EditMenuItem* item) const
{
    // A row that is not in the list gives NSNotFound rather than -1.
    const qsizetype index = m_aItems.indexOf(item);
    return index < 0 ? NSNotFound : index;
}

void EditMenu::removeAllItems()
{
    // Empties just the list: the row widgets keep their parent and visibility. Use
    // removeAllItemsView to take them off and delete them.
    m_aItems.clear();
}

void EditMenu::removeAllItemsView()
{
    // Later: a row may be the one whose action is running.
    for (EditMenuItem* item : std::as_const(m_aItems)) {
        item->hide();
        item->setParent(nullptr);
        item->deleteLater();
    }
    m_aItems.clear();
}

void EditMenu::selectItemWithValue(const QString& title)
{
    for (EditMenuItem* item : std::as_const(m_aItems)) {
        // Stops at the first match, so later rows with the same title are left alone.
        if (item->title() == title) {
            item->highlight();
            item->update();
            return;
        }
    }
}

void EditMenu::cancelAllSelected()
{
    for (EditMenuItem* item : std::as_const(m_aItems))
        item->setIsSelected(false);
}

QRectF EditMenu::screenFrame() const
{
    // On a screen whose bottom is 1080, a menu at y 100 and 200 tall has its y-up origin at 780.
    return QRectF(x(), screenBottom() - (y() + height()), width(), height());
}

void EditMenu::popUpAtPoint(const QPointF& screenPoint)
{
    // The delegate is told before the position is worked out and the window appears.
    if (m_delegate)
        m_delegate->editMenuWillOpen(this);
    if (m_bgView)
        m_bgView->update();
    // Puts the menu's anchor on the given point. For the point (400, 600), an anchor of (10, 5)
    // and a screen bottom of 1080, left is 390, top is 605, and the window moves to (390, 475).
    const double left = screenPoint.x() - m_anchorPoint.x();
    const double top = screenPoint.y() + m_anchorPoint.y(); // y-up
    move(qRound(left), qRound(screenBottom() - top));
    show();
    raise();
    activateWindow();
}

void EditMenu::hideMenu()
{
    // A visible menu reports its closing from hideEvent, so telling the delegate here as well
    // would report it twice. A menu already hidden gets no such event and reports directly.
    if (isVisible())
        hide(); // hideEvent tells the delegate
    else if (m_delegate)
        m_delegate->editMenuWillClose(this);
}

void EditMenu::dropDown()
{
    // Does nothing once the menu is hidden, so a release that has already closed it causes no
    // second closing notice.
    if (isVisible())
        hideMenu();
}

void EditMenu::trackPointer(const QPointF& globalPos)
{
    for (EditMenuItem* item : std::as_const(m_aItems)) {
        // Each row hears either entered or exited on every move, which clears the highlight on the
        // row the pointer has left. Rows off show count as left.
        if (item->isVisible() && item->rect().contains(item->mapFromGlobal(globalPos).toPoint()))
            item->mouseEntered();
        else
            item->mouseExited();
    }
}

void EditMenu::mouseMoveEvent(QMouseEvent* event)
{
    trackPointer(event->globalPosition());
}

void EditMenu::mouseReleaseEvent(QMouseEvent* event)
{
    // Only rows on show are hit: a row kept in the list alone has no place.
    const QPointF global = event->globalPosition();
    for (EditMenuItem* item : std::as_const(m_aItems)) {
        if (!item->isVisible() || !item->rect().contains(item->mapFromGlobal(global).toPoint()))
            continue;
        // The menu closes before the action runs, so the action starts with the popup gone and the
        // delegate already told. A disabled row sends nothing, and dropDown below closes the menu
        // instead.
        if (item->isEnable())
            hideMenu();
        item->sendTargetAction();
        // The action may have replaced the rows, so the loop must not go on to another one.
        break;
    }
    dropDown();
}

void EditMenu::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cancelOperation();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditMenu::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system and are not reported as closing. Other ways of
    // hiding a visible menu, hideMenu among them, reach the delegate through here.
    if (!event->spontaneous() && m_delegate)
        m_delegate->editMenuWillClose(this);
}

void EditMenu::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Content is y-up: its rows keep their distance from the bottom.
    for (EditMenuItem* item : std::as_const(m_aItems)) {
        // Rows inside the box are skipped: their frames run from the top down and do not depend on
        // the window's height.
        if (item->parentWidget() == this)
            placeInContent(item);
    }
    placeBackground();
    if (m_scrollView)
        m_scrollView->setGeometry(rect());
}

void EditMenu::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // A pattern takes precedence over the background colour, and with neither the window paints
    // nothing of its own.
    if (!m_pattern.isNull())
        painter.drawTiledPixmap(rect(), m_pattern);
    else if (m_background.alpha() > 0)
        painter.fillRect(event->rect(), m_background);
}
