#pragma once

// The trim bar: a left and a right trim handle under a track with a play
// knob, everything kept as rates 0..1 of a length the bar's owner knows. The
// handles stay at least one second apart and, when the owner set a longest
// trim, at most that far apart; the rates are the owner's to multiply.
//
// Geometry is the model's (y up, handles in the lower band 0..Lh, the track
// and knob in the upper band Lh..Lh+Ph, L/P/B the slices' sizes); the widget
// flips once when it paints and when it reads the mouse.
//
// Keyboard: Tab walks the play knob, then (while editing is enabled) the
// left and the right handle; Left and Right move the focused element by one
// second (by 1 % without a length), Page Up/Down by ten, Home and End to the
// ends. A key step reports as a press, a drag step and a release would.
//
// Main thread only.

#include <QRectF>
#include <QWidget>

class SlideAudioEditProcessView;

// Every call optional (an empty default is "not answered"); main thread. The
// delegate reads the bar's rates and dragType() in the calls.
class SlideAudioEditProcessViewDelegate
{
public:
    virtual ~SlideAudioEditProcessViewDelegate() = default;
    // The knob was pressed, the track clicked, or the knob dragged.
    virtual void processDidChange(SlideAudioEditProcessView*) {}
    // A handle was pressed or dragged.
    virtual void trimDidChange(SlideAudioEditProcessView*) {}
    // A press that hit an element ends; dragType() still names the element.
    virtual void dragWillRelease(SlideAudioEditProcessView*) {}
    // Forwarded from the bar's methods of the same names.
    virtual void setAudioTrimRate(double /*leftRate*/, double /*rightRate*/) {}
    virtual void setPlayTime(double /*rate*/) {}
};

class SlideAudioEditProcessView : public QWidget
{
    Q_OBJECT

public:
    enum DragType { DragNone = -1, DragPlay = 0, DragTrimLeft = 1, DragTrimRight = 2 };

    // initWithFrame: the frame's origin and width (parent coordinates); the
    // height is the slices' (barHeight()). Trim 0.2 to 0.7, play rate 0,
    // editing off, time texts on, no gap limits.
    explicit SlideAudioEditProcessView(const QRect& frame = QRect(0, 0, 300, 0), QWidget* parent = nullptr);
    ~SlideAudioEditProcessView() override;

    // Class-wide track look: 1 the light track, any other value the default.
    // Every bar uses it at its next paint.
    static void setStyle(quint64 style);
    static quint64 style();
    // Lh + Ph.
    static int barHeight();

    // The longest trim becomes trimMaxSeconds / length (none when not above
    // 0), the shortest one second; the rates stay. A length that is not
    // above 0 (no audio) sets no gap limits at all; one under a second makes
    // the shortest trim the whole bar.
    void setAudioLong(float lengthSeconds, double trimMaxSeconds);
    double length() const { return m_audioLong; }
    // Both rates clamped to 0..1; the right one pulled back to left + longest
    // when farther, and pushed on to left + shortest (backing the left one
    // off from the end when needed) when nearer, so that a trim read back
    // never ends at or before its start. A value that is not a number keeps
    // the current rate.
    void setRateForAudioTrim(double leftRate, double rightRate);
    // One handle, kept the shortest trim from the other; the other follows
    // within 0..1 when the gap passes the longest trim. An unchanged value
    // (within the double epsilon) does nothing.
    void setTrimBeginRate(double rate);
    void setTrimEndRate(double rate);
    // Stored as given (read back clamped); an unchanged value does nothing.
    void setPlayRate(double rate);
    // min(rate, 1), unconditionally.
    void setRateForAudioPlay(double rate);

    // The stored rates, clamped to 0..1 (and stored so) first.
    double trimBeginRate() const;
    double trimEndRate() const;
    double playRate() const;

    // Trim editing: handles and line drawn, handle presses taken. The knob
    // and the track work either way. (Named so as not to hide QWidget's
    // setEnabled, which a caller through a QWidget pointer would reach.)
    void setEditEnabled(bool enabled);
    bool editEnabled() const { return m_isEnableEdit; }
    // Time texts beside a dragged handle; no repaint.
    void setShowText(bool show) { m_showText = show; }
    bool showText() const { return m_showText; }
    qint64 dragType() const { return m_type; }
    void setDragType(qint64 type) { m_type = type; }
    bool isDragTrimLeft() const { return m_type == DragTrimLeft; }

    // Not owned; its owner clears it before it goes.
    void setDelegate(SlideAudioEditProcessViewDelegate* delegate) { m_delegate = delegate; }
    SlideAudioEditProcessViewDelegate* delegate() const { return m_delegate; }
    // Forwarded to the delegate; the bar itself never calls them.
    void setAudioTrimRate(double leftRate, double rightRate);
    void setPlayTime(double rate);

    // ---- geometry, model coordinates (y up), for painting and tests -------------

    double trackWidth() const; // T = W - Lw - Rw
    QRectF knobRect() const;
    QRectF trackRect() const; // the track's hit rectangle (Lw, Lh, T, Ph)
    QRectF leftHandleRect() const;
    QRectF rightHandleRect() const;
    // The element a press at p (model coordinates) takes; DragNone when it
    // misses, or hits a handle while editing is off.
    DragType hitTest(const QPointF& p) const;
    // Where a time text of that size is drawn while a handle is dragged: the
    // first is the begin or end time, the second the trimmed length.
    QRectF timeTextRect(bool trimmedLength, const QSizeF& textSize) const;
    // The texts drawn while the handle is dragged (empty when none).
    QStringList timeTexts() const;
    // The keyboard's element (DragType) and the tool tip naming it.
    int keyElement() const { return m_keyElement; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QPointF modelPoint(const QPointF& widgetPoint) const;
    double rateAtX(double x) const;
    void dragTo(double rate);
    void release();
    void setKeyElement(int element);
    void stepKeyElement(double rate);

    double m_audioLong = 0;
    mutable double m_playRate = 0;
    mutable double m_leftTrim = 0.2;
    mutable double m_rightTrim = 0.7;
    double m_minGap = 0;
    double m_maxGap = -1;
    qint64 m_type = DragNone;
    bool m_isEnableEdit = false;
    bool m_showText = true;
    int m_keyElement = DragPlay;
    SlideAudioEditProcessViewDelegate* m_delegate = nullptr;
};
