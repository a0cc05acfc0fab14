#pragma once

// A thumbnail: the picture rounded to 126 x 70 at the bottom-left corner, a
// badge for child entries, and mouse reports to a delegate. GUI thread only.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

// Both reports are optional; the defaults do nothing. Not owned by the view:
// clear it (setDelegate(nullptr)) before the delegate dies.
class MTImageViewDelegate
{
public:
    virtual ~MTImageViewDelegate() = default;
    virtual void mtImageViewMouseEntered();
    virtual void mtImageViewMouseExited();
};

class MTImageView : public QWidget
{
    Q_OBJECT
public:
    explicit MTImageView(QWidget* parent = nullptr);

    // The rounded picture (null for none).
    QImage image() const { return m_image; }
    // Rounds the picture to 126 x 70 and redraws.
    void setImage(const QImage& picture);
    bool isChildrenNode() const { return m_isChildrenNode; }
    void setIsChildrenNode(bool isChild) { m_isChildrenNode = isChild; }
    // Kept for the owner; drawing does not use it.
    bool isTurboMode() const { return m_isTurboMode; }
    void setIsTurboMode(bool turbo) { m_isTurboMode = turbo; }
    MTImageViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(MTImageViewDelegate* delegate) { m_delegate = delegate; }

    // Reports entering, leaving and moves over the bounds (on from creation).
    void addTrackingArea();
    // The colour in RGB form.
    static QColor CGColorWithNSColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage m_image;
    bool m_isChildrenNode = false;
    bool m_isTurboMode = false;
    MTImageViewDelegate* m_delegate = nullptr;
};

// Adds a rectangle whose corners are arcs ovalWidth wide and ovalHeight high;
// the plain rectangle when either is 0.
void addRoundedRectToPath(QPainterPath& path, const QRectF& rect, double ovalWidth, double ovalHeight);
