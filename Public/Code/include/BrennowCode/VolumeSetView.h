#pragma once

// The vertical volume control of the music editors: a track filled from the
// bottom to the level, a knob at the level. The level is a rate 0..1.
//
// Keyboard: Up/Down step 5 %, Page Up/Down 25 %, Home/End the ends; each
// key reports as a drag step followed by a release.
//
// Main thread only.

#include <QWidget>

class VolumeSetView;

// Both calls optional; main thread.
class VolumeSetViewDelegate
{
public:
    virtual ~VolumeSetViewDelegate() = default;
    // While the knob is pressed or dragged, with the new rate 0..1.
    virtual void setAudioVolume(float /*rate*/) {}
    // The press ended.
    virtual void volumeSetMouseUp() {}
};

class VolumeSetView : public QWidget
{
    Q_OBJECT

public:
    // initWithFrame: rate 0.5.
    explicit VolumeSetView(const QRect& frame = QRect(0, 0, 24, 100), QWidget* parent = nullptr);

    // Not owned; its owner clears it before it goes.
    void setDelegate(VolumeSetViewDelegate* delegate) { m_delegate = delegate; }
    // Clamped to 0..1; redraws. Reports nothing.
    void setVolumeRate(float rate);
    float volumeRate() const { return m_rate; }

    // The rate a point at height y (widget coordinates, y down) stands for.
    float rateAtY(double y) const;
    // The track, in widget coordinates.
    QRectF trackRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void dragTo(float rate);

    float m_rate = 0.5f;
    bool m_pressed = false;
    VolumeSetViewDelegate* m_delegate = nullptr;
};
