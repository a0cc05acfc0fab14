#pragma once

// A custom-drawn bar of HXToolBarItems laid out top to bottom or left to
// right. Hover, press and selection change the items' looks; a click selects
// the item (unless the delegate refuses) and sends its action; the label can
// show in the tip balloon while the mouse rests on an item. The bar takes
// keyboard focus: arrows move among the enabled items, Return and Space click
// the focused one. Rectangles are in the bar's coordinates with y growing
// upwards, as the layout is defined. GUI thread only.

#include "Foundation/HXToolBarItem.h"
#include "Foundation/NSAttributedString.h"

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <memory>

class HXToolBar;
namespace HXToolBarLayout {
struct Bar;
}

// Optional: asked before a click selects an item. Not owned by the bar; clear
// it (setDelegate(nullptr)) before the delegate dies. Called on the GUI thread.
class HXToolBarDelegate
{
public:
    virtual ~HXToolBarDelegate() = default;
    // toolBar:shouldSelectItem: false stops the click before it selects
    // anything or sends the action.
    virtual bool toolBar(HXToolBar* toolBar, HXToolBarItem* item);
};

class HXToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit HXToolBar(QWidget* parent = nullptr);
    ~HXToolBar() override;

    // Appends an item (a null one is ignored); it is laid out at the next drawing.
    void addItem(std::shared_ptr<HXToolBarItem> item);
    QList<std::shared_ptr<HXToolBarItem>> allBarItem() const { return m_items; }
    // Forgets the selection, the items and their frames, and shows up to 100 again.
    void removeAllBarItem();
    // The first item with the identifier or tag; null when there is none.
    HXToolBarItem* toolBarItemWithIdentifier(const QString& identifier) const;
    HXToolBarItem* toolBarItemWithTag(int64_t tag) const;

    // Selection without the delegate or the action; nothing in a bar of type 1.
    void selectItemWithItemIdentifier(const QString& identifier);
    void selectItemWithTag(int64_t tag);
    // The first item marked selected; null when none is.
    HXToolBarItem* selectedItem() const;
    void resetUnselect();
    void resetUnMouseOver();

    // The item's rectangle from the last drawing; the zero rectangle when it
    // is not in the bar or was not drawn.
    QRectF getItemFrame(const HXToolBarItem* item) const;
    // The item's natural size after the natural sizes of those before it.
    QRectF itemFrameAtIndex(qsizetype index) const;
    void setShowCount(int count) { m_showItemCount = count; }
    // Recomputes maxWitdh and maxHeight and redraws.
    void layoutToolBar();

    // The index of the shown item under a point of the widget (Qt's
    // coordinates); -1 for none. Remembers the point, in bar coordinates.
    int getIndexForEvent(const QPointF& widgetPoint);

    QSizeF itemSizeForToolBarItem(const HXToolBarItem& item) const;
    QSizeF labelSizeForItem(const HXToolBarItem& item) const;
    TextAttributes labelAttributesForItem(const HXToolBarItem& item) const;

    // 0 top to bottom, 1 left to right; other values stack like 0 from itemMoveUpPix.
    int64_t directionMode() const { return m_directionMode; }
    void setDirectionMode(int64_t mode) { m_directionMode = mode; }
    QSizeF itemSize() const { return m_itemSize; }
    void setItemSize(const QSizeF& size) { m_itemSize = size; }
    int itemSpace() const { return m_itemSpace; }
    void setItemSpace(int space) { m_itemSpace = space; }
    int itemMoveUpPix() const { return m_itemMoveUpPix; }
    void setItemMoveUpPix(int pixels) { m_itemMoveUpPix = pixels; }
    // 1: a bar without selection, whose clicks always send the action.
    int64_t barType() const { return m_barType; }
    void setBarType(int64_t type) { m_barType = type; }
    // Invalid colours stand for none.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    // The theme's colour once the bar has drawn a selected item without one.
    QColor selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor& color) { m_selectedColor = color; }
    bool isShowTip() const { return m_isShowTip; }
    void setIsShowTip(bool show) { m_isShowTip = show; }
    bool isDisableMouseMove() const { return m_isDisableMouseMove; }
    void setIsDisableMouseMove(bool disable) { m_isDisableMouseMove = disable; }
    // Kept for callers; the bar draws neither separators nor the gradient.
    bool shouldDrawSeparate() const { return m_drawSeparateLine; }
    void setDrawSeparateLine(bool draw) { m_drawSeparateLine = draw; }
    QLinearGradient backgroundGradient() const { return m_backgroundGradient; }
    void setBackgroundGradient(const QLinearGradient& gradient) { m_backgroundGradient = gradient; }
    int64_t itemSizeMode() const { return m_itemSizeMode; }
    void setItemSizeMode(int64_t mode) { m_itemSizeMode = mode; }
    int maxWitdh() const { return m_maxWitdh; }
    void setMaxWitdh(int width) { m_maxWitdh = width; }
    int maxHeight() const { return m_maxHeight; }
    void setMaxHeight(int height) { m_maxHeight = height; }
    HXToolBarDelegate* delegate() const { return m_delegate; }
    void setDelegate(HXToolBarDelegate* delegate) { m_delegate = delegate; }

    // The item that keyboard focus rests on; -1 for none.
    int focusedIndex() const { return m_focusIndex; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class HXToolBarAccessible;
    friend class HXToolBarItemAccessible;
    HXToolBarLayout::Bar barGeometry() const;
    void drawItem(QPainter& painter, HXToolBarItem& item, const QRectF& rect);
    void click(int index);
    void moveFocus(int step);
    void closeTip();
    int shownCount() const;

    QList<std::shared_ptr<HXToolBarItem>> m_items;
    QList<QRectF> m_toolBarFrame;
    HXToolBarItem* m_selectedItem = nullptr; // one of m_items, or null
    int m_showItemCount = 100;
    int64_t m_directionMode = 0;
    QSizeF m_itemSize{0, 0};
    int m_itemSpace = 2;
    int m_itemMoveUpPix = 0;
    int64_t m_barType = 0;
    QColor m_backgroundColor;
    QColor m_selectedColor;
    bool m_isShowTip = false;
    bool m_isDisableMouseMove = false;
    bool m_drawSeparateLine = true;
    QLinearGradient m_backgroundGradient;
    int64_t m_itemSizeMode = 0;
    int m_maxWitdh = 0;
    int m_maxHeight = 0;
    HXToolBarDelegate* m_delegate = nullptr;
    int m_hoverIndex = -1;
    int m_mouseDownIndex = -1;
    QPointF m_mouseDownPoint;
    int m_focusIndex = -1;
};
