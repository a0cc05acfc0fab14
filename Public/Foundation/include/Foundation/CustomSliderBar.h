#pragma once

// A horizontal position bar for playback: a thin track, a filled part up to
// the position and a point the user clicks or drags. Positions are whole
// numbers from 0 to the length, in the owner's unit. The bar reports clicks
// and drags to its delegate and does not move itself: the delegate sets the
// position. Geometry is in the bar's y-up coordinates; the track keeps 14
// points free at each end. From the keyboard the arrows step a hundredth of
// the length, Page Up and Page Down a tenth (at least 1 each), Home and End go
// to the ends; each key reports its position as a click does. The accessible
// name is the tool tip. GUI thread only.

#include <QPixmap>
#include <QRectF>
#include <QWidget>

class CustomSliderBar;

// Not owned by the bar; clear it (setDelegate(nullptr)) before it dies.
class CustomSliderBarDelegate
{
public:
    virtual ~CustomSliderBarDelegate() = default;
    // CustomSliderBar:changePosValue: a click or a drag step chose the position.
    virtual void CustomSliderBar(class CustomSliderBar* bar, qint64 pos);
    // CustomSliderBar:dragStateChanged:withPosValue: a drag starts or ends.
    virtual void CustomSliderBar(class CustomSliderBar* bar, bool dragging, qint64 pos);
    virtual void CustomSliderBarTrimChanged(class CustomSliderBar* bar);
};

class CustomSliderBar : public QWidget
{
    Q_OBJECT
public:
    explicit CustomSliderBar(QWidget* parent = nullptr);
    ~CustomSliderBar() override;

    qint64 length() const { return m_length; }
    // A length below the position brings the position down to it.
    void setLength(qint64 length);
    qint64 pos() const { return m_pos; }
    // At most the length.
    void setPos(qint64 pos);
    // Disabled, the bar leaves mouse input to QWidget.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_isEnabled; }
    CustomSliderBarDelegate* delegate() const { return m_delegate; }
    void setDelegate(CustomSliderBarDelegate* delegate) { m_delegate = delegate; }

    // Null pictures stand for the default slices of "MainSlice".
    QPixmap progressImage() const { return m_progressImage; }
    void setProgressImage(const QPixmap& image);
    QPixmap progressBackImage() const { return m_progressBackImage; }
    void setProgressBackImage(const QPixmap& image);
    QPixmap progressPointImage() const { return m_progressPointImage; }
    void setProgressPointImage(const QPixmap& image);

    // x of a position and the position at an x (truncated). With no length or
    // no track they give the track's start: x 14, position 0.
    float pointXFromTime(qint64 time) const;
    qint64 timeFromPointX(float x) const;
    // The track: x 14, y (H - 3) / 2, width W - 28, height 3.
    QRectF getSliderBarRect() const;
    // The point's centre x as it is drawn.
    float curPointX() const { return m_dCurPointX; }
    bool isDraged() const { return m_isDraged; }

    // The pictures in use and where they go, for drawing and tests.
    QPixmap trackPicture() const;
    QPixmap filledPicture() const;
    QPixmap pointPicture() const;
    // drawThreePartImage:inRect:: the three target rectangles and their source
    // parts (in points of the picture), left end first.
    static QList<std::pair<QRectF, QRectF>> threePartLayout(const QSizeF& imageSize, const QRectF& rect);

protected:
    // The filled picture over the track between two positions.
    void drawHighlightFrom(QPainter& painter, qint64 from, qint64 to) const;
    void drawHighlightSelectedFrom(QPainter& painter, qint64 from, qint64 to) const
    {
        drawHighlightFrom(painter, from, to);
    }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What observing "length" and "pos" does: position at most the length,
    // point moved to it, redrawn.
    void positionChanged();
    float clampedPointX(float x) const;
    qint64 timeAt(const QPointF& widgetPoint) const;
    void drawThreePartImage(QPainter& painter, const QPixmap& image, const QRectF& rect) const;
    void reportPos(qint64 pos);
    void reportDrag(bool dragging, qint64 pos);

    qint64 m_length = 0;
    qint64 m_pos = 0;
    float m_dCurPointX = 14;
    CustomSliderBarDelegate* m_delegate = nullptr;
    QPixmap m_progressImage;
    QPixmap m_progressBackImage;
    QPixmap m_progressPointImage;
    bool m_isDraged = false;
    bool m_isEnabled = true;
    bool m_tracking = false;
    qint64 m_trackTime = 0;
};
