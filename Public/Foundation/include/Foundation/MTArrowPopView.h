#pragma once

// A list of text rows over a three-part picture (head, body, tail) that
// highlights the row under the pointer and reports the clicked row to its
// delegate. Not flipped: geometry is y-up from the view's bottom, rows
// 20 points high from y = 15, the newest row lowest. Up and Down move the
// highlight from the keyboard; Return, Enter or Space report it. Main thread.

#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <optional>

class MTArrowPopView;

class MTArrowPopViewDelegate
{
public:
    virtual ~MTArrowPopViewDelegate() = default;
    // Optional. A row was clicked: its position in the order of adding
    // (the first row added is 0) and the view's type.
    virtual void popView(MTArrowPopView* view, qint64 row, qint64 type)
    {
        Q_UNUSED(view);
        Q_UNUSED(row);
        Q_UNUSED(type);
    }
};

class MTArrowPopView : public QWidget
{
    Q_OBJECT

public:
    // Each non-empty name is looked up among the application's pictures.
    MTArrowPopView(const QString& headPath, const QString& bodyPath, const QString& tailPath, bool isVertical,
                   QWidget* parent = nullptr);

    QPixmap headImg() const { return m_headImg; }
    void setHeadImg(const QPixmap& image);
    QPixmap bodyImg() const { return m_bodyImg; }
    void setBodyImg(const QPixmap& image);
    QPixmap tailImg() const { return m_tailImg; }
    void setTailImg(const QPixmap& image);
    // Not owned; clear it before the delegate dies.
    MTArrowPopViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(MTArrowPopViewDelegate* delegate) { m_delegate = delegate; }
    qint64 type() const { return m_type; }
    void setType(qint64 type) { m_type = type; }

    // Inserts a non-empty text at the start of the list; empty text is not added.
    void addOneRowString(const QString& text);
    // Newest first, in the order the rows are drawn from the bottom.
    const QStringList& rowStrings() const { return m_rowStringArray; }

    // The band of the row (list index) in y-up view coordinates.
    QRectF bandRect(qint64 row) const;
    // The list index of the row drawn under the y-up point; none outside
    // every row.
    std::optional<qint64> rowAtPoint(const QPointF& upPoint) const;
    // The highlighted list index; none while nothing is highlighted.
    std::optional<qint64> highlightedRow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void highlight(std::optional<qint64> row);
    void report(qint64 row);

    QPixmap m_headImg;
    QPixmap m_bodyImg;
    QPixmap m_tailImg;
    bool m_bVertical = false;
    QStringList m_rowStringArray;
    bool m_bMouseDown = false;
    qint64 m_nDownRow = 0;
    MTArrowPopViewDelegate* m_delegate = nullptr;
    qint64 m_type = 0;
};
