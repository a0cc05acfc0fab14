/*
 * Draws a menu page as a background widget with button, text and frame items as its children, and
 * turns mouse and key input into delegate calls. Items keep their frames in the background's y-up
 * coordinates and flip them whenever Qt needs top-down ones. A press on an item goes to the item's
 * delegate first and then to reportMouseDown of the background, so both sides hear of it. The
 * highlight is a flag of its own, apart from Qt's keyboard focus, and changeFourceView moves it
 * from one item to the next.
 */
#include "BrennowCode/MenuItemViews.h"

#include "BrennowCode/MenuEditorLayout.h"

#include "Host/Geometry.h"

#include "Lumivane/MenuTextPicture.h"
#include "Lumivane/PictureHelpers.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

const QColor kItemFocusWash(255, 255, 77); // calibrated (1, 1, 0.3)

// A rectangle of a view's own y-up coordinates in its top-down widget ones.
QRectF itemLocalTopDown(const QRectF& rect, double height)
{
    return Host::flipRect(rect, height);
}

} // namespace

// ---- MenuItemViewBase ----------------------------------------------------------------------

MenuItemViewBase::MenuItemViewBase(const QRectF& frame, QWidget* parent) : QWidget(parent)
{
    setFrame(frame);
}

// The exact frame is kept and only the widget geometry is rounded. In a parent 480 high, a frame
// at y 20 and 100 high gets its top at 480 - 20 - 100 = 360. The parent's height is read now, so
// if it changes the frame must be set again.
void MenuItemViewBase::setFrame(const QRectF& frame)
{
    m_frame = frame;
    // Without a parent the frame's own upper edge serves as the height, which puts the widget at y
    // 0.
    const double parentHeight = parentWidget() ? parentWidget()->height() : frame.y() + frame.height();
    setGeometry(Host::flipRect(frame, parentHeight).toRect());
}

// Sets the highlight only. It hides QWidget's own setFocus, so keyboard focus has to be asked for
// by the qualified name.
void MenuItemViewBase::setFocus(bool focus)
{
    if (m_focus == focus)
        return;
    m_focus = focus;
    update();
}

void MenuItemViewBase::setTextScale(const QSizeF& scale)
{
    m_textScale = scale;
    update();
}

void MenuItemViewBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

// Null when the parent is missing or of another type; passPressOn then reports nothing.
DVDMenuBackgroundView* MenuItemViewBase::background() const
{
    return qobject_cast<DVDMenuBackgroundView*>(parentWidget());
}

// Goes through the parent's coordinates before flipping. For an item whose top is at 360 in a
// background 480 high, a press 10 below that top is 370 down and so y 110.
QPointF MenuItemViewBase::backgroundPoint(const QMouseEvent* event) const
{
    QWidget* parent = parentWidget();
    if (!parent)
        return Host::flipPoint(event->position(), height());
    const QPointF inParent = mapToParent(event->position());
    return Host::flipPoint(inParent, parent->height());
}

void MenuItemViewBase::passPressOn(QMouseEvent* event, int clickCount)
{
    // Handed on by call rather than ignore(): an ignored press would move the
    // mouse grab to the background and the item would see no drag.
    if (DVDMenuBackgroundView* view = background())
        view->reportMouseDown(backgroundPoint(event), clickCount);
}

// ---- BtnItemView ---------------------------------------------------------------------------

BtnItemView::BtnItemView(const QRectF& frame, QWidget* parent) : MenuItemViewBase(frame, parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void BtnItemView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

// A null text clears the label but keeps the attributes. A text without attributes is drawn in the
// last look that was set.
void BtnItemView::setText(const QString& text, const Host::Dictionary& attributes)
{
    m_text = text.isNull() ? QString() : text;
    if (!text.isNull() && attributes)
        m_fontAttributes = Lumivane::TextAttributes::fromDictionary(attributes);
    update();
}

// The image is stretched over the whole widget, the text goes on top of it, and the highlight wash
// tints both.
void BtnItemView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_image.isNull())
        painter.drawImage(QRectF(rect()), m_image);
    Lumivane::drawMenuText(painter, QRectF(rect()), m_text, m_fontAttributes, textScale().width(),
                           textScale().height());
    if (focus()) {
        QColor wash = kItemFocusWash;
        wash.setAlphaF(0.6f);
        painter.fillRect(rect(), wash);
    }
}

// clickCount isn't tested for the item's delegate, so a double click calls btnItemClick twice. The
// delegate must leave the item alive, because passPressOn still uses it.
void BtnItemView::press(QMouseEvent* event, int clickCount)
{
    event->accept();
    if (selectable() && delegate())
        delegate()->btnItemClick(this);
    passPressOn(event, clickCount);
}

void BtnItemView::mousePressEvent(QMouseEvent* event)
{
    press(event, 1);
}

void BtnItemView::mouseDoubleClickEvent(QMouseEvent* event)
{
    press(event, 2);
}

// ---- TextItemView --------------------------------------------------------------------------

TextItemView::TextItemView(const QRectF& frame, QWidget* parent) : MenuItemViewBase(frame, parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicked texts take the keyboard so that Delete reaches them; Tab passes
    // over them to the controls.
    setFocusPolicy(Qt::ClickFocus);
    m_fontAttributes.setPointSize(18);
}

// A null text is ignored here, where BtnItemView would clear its label. Without attributes the
// current ones stay.
void TextItemView::setText(const QString& text, const Host::Dictionary& attributes)
{
    if (text.isNull())
        return;
    setText(text, attributes ? Lumivane::TextAttributes::fromDictionary(attributes) : m_fontAttributes);
}

void TextItemView::setText(const QString& text, const Lumivane::TextAttributes& attributes)
{
    if (text.isNull())
        return;
    m_text = text;
    m_fontAttributes = attributes;
    setAccessibleName(text);
    update();
}

// With a frame 30.4 high in a widget 30 high, the text box starts at -0.4, so its lower edge still
// meets the widget's.
void TextItemView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The unrounded frame's size, from the widget's bottom-left corner: the
    // renderer lays the text into that box.
    const QRectF box(0, height() - frame().height(), frame().width(), frame().height());
    Lumivane::drawMenuText(painter, box, m_text, m_fontAttributes, textScale().width(), textScale().height());
    if (!resizable() || !focus())
        return;
    const double r = width();
    const double t = height();
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()));
    const double side = 5;
    // Corners of the handles in y-up coordinates, flipped one by one below. With a height of 45
    // the middle ones span 20 to 25.
    const QPointF corners[] = {
        {0, 0},
        {0, t - side},
        {0, (t - side) / 2},
        {(r - side) / 2, 0},
        {(r - side) / 2, t - side},
        {r - side, t - side},
        {r - side, 0},
        {r - side, (t - side) / 2},
    };
    for (const QPointF& corner : corners)
        painter.fillRect(itemLocalTopDown(QRectF(corner, QSizeF(side, side)), t), Qt::white);
}

// A single click is reported for selectable or resizable texts, a double click only for resizable
// ones.
void TextItemView::press(QMouseEvent* event, int clickCount)
{
    event->accept();
    if (clickCount == 1 && (selectable() || resizable()) && delegate())
        delegate()->textItemClick(this);
    if (clickCount == 2 && resizable() && delegate())
        delegate()->textItemDoubleClick(this);
    // Start values for mouseMoveEvent: the drag's first point and the handle that was hit. In y-up
    // coordinates the frame's topLeft(), its smallest y, is the lower left corner, so the
    // difference is measured from there.
    m_lastPoint = backgroundPoint(event);
    m_mousePos = MenuEditorLayout::handleAt(m_lastPoint - frame().topLeft(), frame().size());
    passPressOn(event, clickCount);
}

void TextItemView::mousePressEvent(QMouseEvent* event)
{
    // Qualified on purpose: a plain setFocus would pick the highlight's bool version and leave the
    // keyboard where it is.
    QWidget::setFocus(Qt::MouseFocusReason);
    press(event, 1);
}

void TextItemView::mouseDoubleClickEvent(QMouseEvent* event)
{
    press(event, 2);
}

void TextItemView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!(event->buttons() & Qt::LeftButton) || !resizable())
        return;
    // Set before the handle test, so a left drag that began off the handles also ends in
    // textItemResized.
    m_resizing = true;
    if (m_mousePos == MenuEditorLayout::kNoHandle)
        return;
    const QPointF now = backgroundPoint(event);
    QWidget* parent = parentWidget();
    const QSizeF backgroundSize = parent ? QSizeF(parent->size()) : QSizeF(size());
    // Applies just the step since the last event, which is why m_lastPoint advances afterwards.
    // The points are in background coordinates, as the item's own ones shift while its frame
    // changes.
    setFrame(MenuEditorLayout::dragFrame(m_mousePos, frame(), now - m_lastPoint, backgroundSize));
    m_lastPoint = now;
}

void TextItemView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_resizing)
        return;
    m_resizing = false;
    if (delegate())
        delegate()->textItemResized(this);
}

// Every key is accepted, so none reaches the parent. Deleting needs the highlight as well as
// keyboard focus.
void TextItemView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (focus() && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && delegate())
        delegate()->textItemDelete(this);
}

// ---- FrameItemView -------------------------------------------------------------------------

FrameItemView::FrameItemView(const QRectF& frame, QWidget* parent) : MenuItemViewBase(frame, parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void FrameItemView::setImgFrame(const QImage& image)
{
    if (image == m_imgFrame)
        return;
    m_imgFrame = image;
    update();
}

void FrameItemView::setImgCore(const QImage& image)
{
    if (image == m_imgCore)
        return;
    m_imgCore = image;
    update();
}

// The core picture is painted first and the frame picture over it, so the core shows through where
// the frame is transparent. The wash covers the core's area, or the whole item when no such area
// is set.
void FrameItemView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF core = itemLocalTopDown(m_imgCoreRect, height());
    if (!m_imgCore.isNull() && !m_imgCoreRect.isEmpty())
        painter.drawImage(core, m_imgCore);
    if (!m_imgFrame.isNull())
        painter.drawImage(QRectF(rect()), m_imgFrame);
    if (selectable() && focus()) {
        QColor wash = kItemFocusWash;
        wash.setAlphaF(0.4f);
        painter.fillRect(m_imgCoreRect.isEmpty() ? QRectF(rect()) : core, wash);
    }
}

void FrameItemView::press(QMouseEvent* event, int clickCount)
{
    event->accept();
    if (selectable() && delegate())
        delegate()->frameItemClick(this);
    passPressOn(event, clickCount);
}

void FrameItemView::mousePressEvent(QMouseEvent* event)
{
    press(event, 1);
}

void FrameItemView::mouseDoubleClickEvent(QMouseEvent* event)
{
    press(event, 2);
}

// ---- DVDMenuBackgroundView -----------------------------------------------------------------

DVDMenuBackgroundView::DVDMenuBackgroundView(QWidget* parent) : QWidget(parent)
{
    // Promises Qt that every pixel gets painted; the black fill in paintEvent keeps that promise
    // beside an image that doesn't fill the view.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void DVDMenuBackgroundView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

// Null, a view with another parent and the view already highlighted are ignored. The old view
// loses its highlight before the new one gains it.
void DVDMenuBackgroundView::changeFourceView(MenuItemViewBase* view)
{
    if (!view || view->parentWidget() != this || view == m_focusView)
        return;
    if (m_focusView)
        m_focusView->setFocus(false);
    view->setFocus(true);
    m_focusView = view;
}

// Takes presses on the background itself and those passed on by items, both in y-up coordinates.
// Counts other than 1 and 2 are dropped.
void DVDMenuBackgroundView::reportMouseDown(const QPointF& point, int clickCount)
{
    if (!m_delegate)
        return;
    if (clickCount == 1)
        m_delegate->mouseClick(this, point);
    else if (clickCount == 2)
        m_delegate->mouseDoubleClick(this, point);
}

void DVDMenuBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centred, so the fitted rectangle is the same y up and top down.
    painter.drawImage(Lumivane::aspectFitRect(m_image.size(), size()), m_image);
}

void DVDMenuBackgroundView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    reportMouseDown(Host::flipPoint(event->position(), height()), 1);
}

void DVDMenuBackgroundView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    reportMouseDown(Host::flipPoint(event->position(), height()), 2);
}
