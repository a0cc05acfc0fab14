#pragma once

// A list that stacks category items from its top edge down, 42 points each,
// keeps exactly one of them selected when the user clicks (or presses Up and
// Down), and tells its delegate when the selection changed. Removing an item
// leaves its place empty; a new item goes where the new count puts it.
// Geometry in the list's y-up numbers. GUI thread only.

#include "Foundation/NSCategoryItemView.h"

#include <QList>
#include <QWidget>

#include <cstdint>

// Not owned by the list; clear it (setDelegate(nullptr)) before it dies.
class NSCategoryViewDelegate
{
public:
    virtual ~NSCategoryViewDelegate() = default;
    // After the selection changed. Optional.
    virtual void selectedItemDidChanged() {}
};

class NSCategoryView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int itemHeight = 42;
    static constexpr qint64 NSNotFound = INT64_MAX;

    explicit NSCategoryView(QWidget* parent = nullptr);

    // A new item at (0, height - 42 * (count + 1), width, 42), keeping its
    // distance to the top when the list is resized.
    NSCategoryItemView* addCategoryItemWithName(const QString& name, const QPixmap& normalIcon,
                                                const QPixmap& selectedIcon);
    qint64 itemCount() const { return m_categorys.size(); }
    QList<NSCategoryItemView*> items() const { return m_categorys; }

    // Nothing for an item not in the list or already selected; otherwise it
    // becomes the one selected item and the delegate is told.
    void selectCategoryViewWithItem(NSCategoryItemView* item);
    // Nothing for an index outside the list.
    void selectCategoryViewWithIndex(qint64 index);
    NSCategoryItemView* selectedCategoryItem() const;
    // NSNotFound with no selected item.
    qint64 selectedCategoryIndex() const;
    // NO for an item or index not in the list; the others keep their places.
    bool removeCategoryItem(NSCategoryItemView* item);
    bool removeCategoryItemWithIndex(qint64 index);

    NSCategoryViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(NSCategoryViewDelegate* delegate) { m_delegate = delegate; }

    // An item's frame in the list's y-up numbers.
    QRectF frameOf(const QWidget* item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QList<NSCategoryItemView*> m_categorys; // children, in the order added
    NSCategoryViewDelegate* m_delegate = nullptr;
};
