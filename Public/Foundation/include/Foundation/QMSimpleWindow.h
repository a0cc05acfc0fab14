#pragma once

// A plain window whose top is covered by a 24-point drawn header bar that
// shows the window title centred, in its own background, title and
// split-line colours. With a title bar the header takes the window's header
// strip (NSWindowAccessoryView); without one it is made but not placed.
// GUI thread only.

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QMSimpleHeaderView : public QWidget
{
    Q_OBJECT

public:
    explicit QMSimpleHeaderView(QWidget* parent = nullptr);

    // Invalid colours are "empty": white ground, title grey 49, split line
    // grey 0.904.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor& color) { m_titleColor = color; }
    QColor splitLineColor() const { return m_splitLineColor; }
    void setSplitLineColor(const QColor& color) { m_splitLineColor = color; }

    // The window whose title shows; not owned.
    void setTitleWindow(QWidget* window) { m_titleWindow = window; }
    QString title() const;

    // Where a title of a size is drawn in bounds: centred, never closer than
    // 30 points to either side (a longer title is cut at its tail).
    static QRectF titleRect(const QRectF& bounds, const QSizeF& titleSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backgroundColor;
    QColor m_titleColor;
    QColor m_splitLineColor;
    QPointer<QWidget> m_titleWindow;
};

class QMSimpleWindow : public QWidget
{
    Q_OBJECT

public:
    enum StyleMask : unsigned {
        NSBorderlessWindowMask = 0,
        NSTitledWindowMask = 1u << 0,
        NSClosableWindowMask = 1u << 1,
        NSMiniaturizableWindowMask = 1u << 2,
        NSResizableWindowMask = 1u << 3,
    };

    static constexpr int headerHeight = 24;

    // A top-level window of the content rectangle's size (and place, when
    // it is valid and not at the origin).
    explicit QMSimpleWindow(const QRect& contentRect = QRect(), unsigned styleMask = NSTitledWindowMask,
                            QWidget* parent = nullptr);

    QMSimpleHeaderView* headerView() const { return m_headerView; }

    void setTitle(const QString& title);
    QString title() const { return windowTitle(); }
    // Redraws the window and its header.
    void display();
    void setTitleBarColor(const QColor& color);
    void setTitleColor(const QColor& color);
    void setSplitLineColor(const QColor& color);

private:
    QMSimpleHeaderView* m_headerView = nullptr; // a child, placed or hidden
};
