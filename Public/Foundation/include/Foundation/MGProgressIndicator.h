#pragma once

// The application's progress bar, driven like a system progress indicator
// (minimum 0, maximum 100, a value): a track and a fill drawn from slices of
// "MainSlice" between 2-point end caps, or plain grey and coral when the
// track slice is missing. Between startAnimation and stopAnimation the
// eleven waiting frames of "Slice1" loop (0.5 s a pass) in place of the bar.
// Geometry in the view's y-up points. Accessible as a progress bar whose
// value is doubleValue within minValue ... maxValue (named by the name set,
// else the tool tip). GUI thread only.

#include "Foundation/FrameSequencePlayer.h"

#include <QPixmap>
#include <QRectF>
#include <QWidget>

class MGProgressIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit MGProgressIndicator(QWidget* parent = nullptr);
    ~MGProgressIndicator() override;

    // Loads the waiting frames once (a missing slice is skipped) and takes
    // the track and fill slices again on every call.
    void initCoverAnimcationImages();

    double doubleValue() const { return m_doubleValue; }
    void setDoubleValue(double value);
    double minValue() const { return m_minValue; }
    void setMinValue(double value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    // Insets of the fill: x left, y bottom, width right, height top.
    QRectF fillMargins() const { return m_fillMargins; }
    void setFillMargins(const QRectF& margins);
    // Stored for the owner; the drawing does not read them.
    QString backgroundName() const { return m_backgroundName; }
    void setBackgroundName(const QString& name);
    QString fillName() const { return m_fillName; }
    void setFillName(const QString& name);
    bool showProgressText() const { return m_showProgressText; }
    void setShowProgressText(bool show);
    bool isIndeterminate() const { return m_isIndeterminate; }
    void setIndeterminate(bool indeterminate) { m_isIndeterminate = indeterminate; }
    // Accepted and ignored: the frames are the waiting slices.
    void setAnimationImages(const QList<QImage>& images);

    // The sender is ignored. A second start while waiting does nothing; a
    // stop without animation does nothing.
    void startAnimation(QObject* sender = nullptr);
    void stopAnimation(QObject* sender = nullptr);
    bool isAnimating() const { return m_player.hasAnimation(); }

    // The fill's width: the whole width within one unit of the maximum,
    // otherwise the width inside the margins times value / (max - min); 0
    // (the range start) for an empty range.
    float fillWidth() const;
    QList<QImage> animationFrames() const { return m_player.frames(); }
    // The player of the waiting frames, for tests and the gallery.
    FrameSequencePlayer& player() { return m_player; }

protected:
    void paintEvent(QPaintEvent* event) override;

    // The track and fill slices in use; a subclass may replace them (a null
    // track switches to the plain drawing).
    QPixmap m_bgImage;
    QPixmap m_fillImage;

private:
    void drawRectByImage(QPainter& painter) const;
    void drawPlain(QPainter& painter) const;

    QString m_backgroundName;
    QString m_fillName;
    bool m_showProgressText = false;
    bool m_isIndeterminate = false;
    QRectF m_fillMargins;
    double m_maxValue = 100;
    double m_minValue = 0;
    double m_doubleValue = 0;
    bool m_framesLoaded = false;
    FrameSequencePlayer m_player;
    float m_redianLength = 2.0f;
};
