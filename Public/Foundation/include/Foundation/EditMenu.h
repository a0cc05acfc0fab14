#pragma once

// A flat, self-drawn drop-down list: a pop-up window of EditMenuItem rows
// (title, target and action, optional selection mark) shown at a point and
// closed by a click outside it, by Escape or by a release on a row.
//
// Row frames are in their container's coordinates: the menu's own content
// is y-up (origin at its bottom left, as the rows' numbers are given); the
// BoxView of the size-based menu is flipped (y-down). The menu converts once
// when it places a row. GUI thread only.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QWidget>

#include <limits>

class EditMenu;
class QScrollArea;

namespace EditMenuColor {

// Six hexadecimal digits, optionally after "#" or "0X" (any case) and
// between blanks, as an opaque colour; any other text gives the clear colour.
QColor colorWithHexString(const QString& text);

} // namespace EditMenuColor

class EditMenuDelegate
{
public:
    virtual ~EditMenuDelegate() = default;
    // Optional; the defaults do nothing.
    virtual void editMenuWillOpen(EditMenu* menu) { (void)menu; }
    virtual void editMenuWillClose(EditMenu* menu) { (void)menu; }
};

// One row: 30 points high with a title, or a 1-point separator. The menu
// drives its highlight from the pointer (the row itself lets mouse events
// through to the menu).
class EditMenuItem : public QWidget
{
    Q_OBJECT
public:
    // A titled row: frame (0, 0, title width + 17, 30), enabled. The action
    // is an invokable member of target taking the row (QObject*) or nothing.
    EditMenuItem(const QString& title, QObject* target, const QByteArray& action, QWidget* parent = nullptr);
    // A separator: frame (0, 0, 57, 1), no title, not enabled.
    static EditMenuItem* initSeparator(QWidget* parent = nullptr);
    ~EditMenuItem() override;

    static constexpr double titledHeight = 30;
    static constexpr double separatorHeight = 1;

    // The frame in the container's coordinates (see above).
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF& frame);
    // A wider row widens its title to the new width less 17.
    void setFrameSize(const QSizeF& size);
    QRectF titleRect() const { return m_titleRect; }

    void setTitleFont(const QFont& font, const QColor& color);
    QFont titleFont() const { return m_titleFont; }
    QColor titleColor() const { return m_titleColor; }
    // Sets the highlight without redrawing.
    void highlight() { m_bMouseIn = true; }
    bool isHighlighted() const { return m_bMouseIn; }
    void mouseEntered();
    void mouseExited();
    // Sends the action to the target with the row as sender, only when the
    // row is enabled; false when nothing was sent.
    bool sendTargetAction();

    qint64 tag() const { return m_tag; }
    void setTag(qint64 value) { m_tag = value; }
    QString title() const { return m_title; }
    void setTitle(const QString& title)
    {
        m_title = title;
        update();
    }
    bool isSeparator() const { return m_bSeparator; }
    bool isEnable() const { return m_isEnable; }
    void setIsEnable(bool value)
    {
        m_isEnable = value;
        update();
    }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool value)
    {
        m_isSelected = value;
        update();
    }
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant& value) { m_representedObject = value; }
    // The selection marks; without one the slices "Guidancemap-125" and
    // "Guidancemap-127" of "MainSlice".
    QPixmap selectImage() const { return m_selectImage; }
    void setSelectImage(const QPixmap& image) { m_selectImage = image; }
    QPixmap hightlightSelectImage() const { return m_hightlightSelectImage; }
    void setHightlightSelectImage(const QPixmap& image) { m_hightlightSelectImage = image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit EditMenuItem(QWidget* parent);

    bool m_bMouseIn = false;
    qint64 m_tag = 0;
    QFont m_titleFont;
    QColor m_titleColor{87, 87, 87};
    QRectF m_titleRect;
    QString m_title;
    QPointer<QObject> m_target;
    QByteArray m_selector;
    bool m_bSeparator = false;
    bool m_isEnable = true;
    bool m_isSelected = false;
    QPixmap m_selectImage;
    QPixmap m_hightlightSelectImage;
    QVariant m_representedObject;
    QRectF m_frame;
};

// White, clipped to a rectangle with corners of radius 4.
class EditMenuBgView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The flipped container of the size-based menu's rows.
class BoxView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class EditMenu : public QWidget, public EditMenuDelegate
{
    Q_OBJECT
public:
    // Over a view of the caller's (the menu takes the view's size and owns
    // it); knob width 20; background "#f5f8fa"; the menu is its own
    // delegate, which answers neither notice. A null view gives an empty
    // menu of zero size.
    explicit EditMenu(QWidget* view);
    // Over a white rounded background of the picture's size, or of size
    // without a picture; the picture, when given, is the window's pattern.
    EditMenu(const QPixmap& image, const QSizeF& size);
    // Rows in a flipped box of the size, in a scroll area (vertical scroll
    // bar as needed) with isScroll; the window is otherwise transparent.
    EditMenu(const QSizeF& size, bool isScroll);
    ~EditMenu() override;

    static constexpr qint64 NSNotFound = std::numeric_limits<qint64>::max();

    // Not owned; clear it before the delegate dies.
    EditMenuDelegate* delegate() const { return m_delegate; }
    void setDelegate(EditMenuDelegate* delegate) { m_delegate = delegate; }

    // A new row under the earlier ones, in the content; null for a null title.
    EditMenuItem* addItemWithTitle(const QString& title, QObject* target, const QByteArray& action);
    // A new row appended to the list only (see arrangeFrame).
    EditMenuItem* addItem(const QString& title, QObject* target, const QByteArray& action);
    // The caller's row (the menu takes it) under the earlier ones; null does nothing.
    void addItem(EditMenuItem* item);
    EditMenuItem* addSeparator();
    // Replaces the rows and fits the window's height to the new ones.
    void resetItems(const QList<EditMenuItem*>& items);
    // Lays the rows out in the box of the size-based menu and scrolls it to the top.
    void arrangeFrame();

    EditMenuItem* menuItemAtIndex(qint64 index) const; // null out of range
    EditMenuItem* itemAtIndex(qint64 index) const { return menuItemAtIndex(index); }
    qint64 indexOfItemWithObjectValue(const EditMenuItem* item) const; // NSNotFound when absent
    qint64 numberOfItems() const { return m_aItems.size(); }
    // Empties the list; the rows stay where they are shown.
    void removeAllItems();
    // Takes every row out of the menu (they are deleted) and empties the list.
    void removeAllItemsView();
    void selectItemWithValue(const QString& title);
    void cancelAllSelected();

    QPointF anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(const QPointF& point) { m_anchorPoint = point; }
    float knobWidth() const { return m_dKnobWidth; }
    void setKnobWidth(float value) { m_dKnobWidth = value; }
    bool isScroll() const { return m_isScroll; }
    QWidget* view() const { return m_view; }
    EditMenuBgView* bgView() const { return m_bgView; }
    BoxView* boxView() const { return m_boxView; }

    // Screen points are y-up from the bottom of the primary screen: the
    // window's left edge goes to point.x - anchor.x, its top edge to
    // point.y + anchor.y. Tells the delegate first; shows and activates.
    void popUpAtPoint(const QPointF& screenPoint);
    // Hides the window; the delegate hears of every hiding, however caused.
    void hideMenu();
    // Hides a shown menu; nothing otherwise.
    void dropDown();
    // Escape.
    void cancelOperation() { dropDown(); }

    // The window's frame in y-up screen points.
    QRectF screenFrame() const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setUpWindow();
    EditMenuItem* adopt(EditMenuItem* item);
    void placeInContent(EditMenuItem* item) const;
    void placeBackground();
    void appendToContent(EditMenuItem* item, double offset);
    double heightOfItemsBefore(qsizetype count) const;
    void trackPointer(const QPointF& globalPos);

    EditMenuDelegate* m_delegate = nullptr;
    QWidget* m_view = nullptr;
    QPointF m_anchorPoint;
    float m_dKnobWidth = 0;
    QList<EditMenuItem*> m_aItems;
    EditMenuBgView* m_bgView = nullptr;
    QRectF m_bgFrame; // y-up, in the content
    bool m_isScroll = false;
    QScrollArea* m_scrollView = nullptr;
    BoxView* m_boxView = nullptr;
    QColor m_background{Qt::transparent};
    QPixmap m_pattern;
};
