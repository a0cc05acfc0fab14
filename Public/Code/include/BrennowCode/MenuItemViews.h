#pragma once

// The views that make up a menu page on screen: BtnItemView (a page button),
// TextItemView (a menu text the user moves, resizes, edits and deletes),
// FrameItemView (a title picture inside its frame picture) and
// DVDMenuBackgroundView (the page picture, parent of the other three).
//
// Geometry keeps the menu model's convention: an item's frame() is in its
// background's coordinates with the origin at the bottom left, y up. The
// views flip once, when they place themselves (Host::flipRect), and report
// points y up as well.
//
// A press on an item is reported to the item's delegate and then handed on
// explicitly to the background's click report (reportMouseDown), so the
// editor selects from one place; the item keeps the mouse grab for a drag.
//
// GUI thread only. Delegates are not owned and must outlive the views or be
// cleared; each view carries its page dictionary as userObj.

#include "Host/Value.h"

#include "Lumivane/TextAttributes.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class BtnItemView;
class DVDMenuBackgroundView;
class FrameItemView;
class TextItemView;

// What the item views report. Every call is optional: the defaults do
// nothing, which is what "the delegate does not answer it" means for these
// reports. GUI thread.
class MenuItemViewDelegate
{
public:
    virtual ~MenuItemViewDelegate() = default;
    // A press while selectable.
    virtual void btnItemClick(BtnItemView* view) { Q_UNUSED(view); }
    virtual void frameItemClick(FrameItemView* view) { Q_UNUSED(view); }
    // A single press while selectable or resizable.
    virtual void textItemClick(TextItemView* view) { Q_UNUSED(view); }
    // A double click while resizable.
    virtual void textItemDoubleClick(TextItemView* view) { Q_UNUSED(view); }
    // The mouse went up after a drag moved or resized the text.
    virtual void textItemResized(TextItemView* view) { Q_UNUSED(view); }
    // Delete or Backspace while the text has focus.
    virtual void textItemDelete(TextItemView* view) { Q_UNUSED(view); }
    // Presses on the background or handed on by an item; point y up.
    virtual void mouseClick(DVDMenuBackgroundView* view, const QPointF& point)
    {
        Q_UNUSED(view);
        Q_UNUSED(point);
    }
    virtual void mouseDoubleClick(DVDMenuBackgroundView* view, const QPointF& point)
    {
        Q_UNUSED(view);
        Q_UNUSED(point);
    }
};

// What every item view shares: the y-up frame, focus, the two flags, the
// delegate and the user object.
class MenuItemViewBase : public QWidget
{
    Q_OBJECT

public:
    // frame in the parent's coordinates, y up.
    explicit MenuItemViewBase(const QRectF& frame, QWidget* parent = nullptr);

    QRectF frame() const { return m_frame; }
    // Keeps the unrounded rectangle and places the widget (flipped, rounded)
    // inside the parent.
    void setFrame(const QRectF& frame);

    using QWidget::setFocus;
    bool focus() const { return m_focus; }
    // Redraws only when the value changes.
    void setFocus(bool focus);
    bool selectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    bool resizable() const { return m_resizable; }
    void setResizable(bool resizable) { m_resizable = resizable; }
    MenuItemViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(MenuItemViewDelegate* delegate) { m_delegate = delegate; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    Host::Dictionary userObj() const { return m_userObj; }
    void setUserObj(const Host::Dictionary& dictionary) { m_userObj = dictionary; }

    // Output pixels per unit of the page's uiSize (texts are sized in those
    // units, one point each): the view's size over uiSize. 1 x 1 by default.
    QSizeF textScale() const { return m_textScale; }
    void setTextScale(const QSizeF& scale);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Hands the press on to the background's click report.
    void passPressOn(QMouseEvent* event, int clickCount);
    DVDMenuBackgroundView* background() const;
    // The event's position in the background's coordinates, y up.
    QPointF backgroundPoint(const QMouseEvent* event) const;

private:
    QRectF m_frame;
    bool m_focus = false;
    bool m_selectable = false;
    bool m_resizable = false;
    MenuItemViewDelegate* m_delegate = nullptr;
    int m_tag = 0;
    Host::Dictionary m_userObj;
    QSizeF m_textScale{1, 1};
};

// A page button: its picture stretched over the bounds (as the disc draws
// it), an optional text over it, and a yellow wash while focused.
class BtnItemView : public MenuItemViewBase
{
    Q_OBJECT

public:
    explicit BtnItemView(const QRectF& frame, QWidget* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    QString text() const { return m_text; }
    Lumivane::TextAttributes fontAttributes() const { return m_fontAttributes; }
    // A null text clears the text and keeps the attributes; null attributes
    // keep the old ones.
    void setText(const QString& text, const Host::Dictionary& attributes = {});

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void press(QMouseEvent* event, int clickCount);

    QImage m_image;
    QString m_text;
    Lumivane::TextAttributes m_fontAttributes;
};

// A menu text: drawn by the renderer's own code (Lumivane::drawMenuText);
// while resizable and focused, a white border with eight handles. It moves
// and resizes by MenuEditorLayout's handle table, takes keyboard focus when
// clicked and reports Delete and Backspace.
class TextItemView : public MenuItemViewBase
{
    Q_OBJECT

public:
    explicit TextItemView(const QRectF& frame, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    Lumivane::TextAttributes fontAttributes() const { return m_fontAttributes; }
    // A null text is ignored altogether; null attributes keep the old ones.
    void setText(const QString& text, const Host::Dictionary& attributes = {});
    void setText(const QString& text, const Lumivane::TextAttributes& attributes);

    // The handle hit by the last press (MenuEditorLayout::kNoHandle before any).
    int mousePos() const { return m_mousePos; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void press(QMouseEvent* event, int clickCount);

    QString m_text;
    Lumivane::TextAttributes m_fontAttributes;
    QPointF m_lastPoint; // background coordinates, y up: each drag step measures from it
    int m_mousePos = 0;
    bool m_resizing = false;
};

// A title frame: the title picture in imgCoreRect (the view's own y-up
// coordinates), the frame picture over the bounds, and while selectable and
// focused a yellow wash over the core (the bounds when it is empty).
class FrameItemView : public MenuItemViewBase
{
    Q_OBJECT

public:
    explicit FrameItemView(const QRectF& frame, QWidget* parent = nullptr);

    QImage imgFrame() const { return m_imgFrame; }
    void setImgFrame(const QImage& image);
    QImage imgCore() const { return m_imgCore; }
    void setImgCore(const QImage& image);
    QRectF imgCoreRect() const { return m_imgCoreRect; }
    // Does not redraw.
    void setImgCoreRect(const QRectF& rect) { m_imgCoreRect = rect; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void press(QMouseEvent* event, int clickCount);

    QImage m_imgFrame;
    QImage m_imgCore;
    QRectF m_imgCoreRect;
};

// The page picture, aspect-fitted on black, under the items. Reports its own
// presses and those its items hand on.
class DVDMenuBackgroundView : public QWidget
{
    Q_OBJECT

public:
    explicit DVDMenuBackgroundView(QWidget* parent = nullptr);

    MenuItemViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(MenuItemViewDelegate* delegate) { m_delegate = delegate; }
    QImage image() const { return m_image; }
    void setImage(const QImage& image);

    // The focus moves to view when it is one of the background's children
    // and not already focused.
    void changeFourceView(MenuItemViewBase* view);
    MenuItemViewBase* focusView() const { return m_focusView; }

    // A press at point (y up): click count 1 reports mouseClick, 2
    // mouseDoubleClick.
    void reportMouseDown(const QPointF& point, int clickCount);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    MenuItemViewDelegate* m_delegate = nullptr;
    QImage m_image;
    QPointer<MenuItemViewBase> m_focusView;
};
