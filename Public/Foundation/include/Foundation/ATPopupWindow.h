#pragma once

// A window that opens with a pop: a snapshot of its content grows from almost
// nothing past full size (1.25, 0.2 s), springs back below it (0.8, 0.1 s)
// and settles (1.0, 0.1 s), shrinking and growing towards its top edge; then
// the real window shows in its place. The snapshot is drawn by a transparent
// stand-in window twice the size, which needs a compositor: where none runs
// the window simply opens. GUI thread only.

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTransform>
#include <QWidget>

class QVariantAnimation;

class ATPopupWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ATPopupWindow(QWidget* parent = nullptr);
    ~ATPopupWindow() override;

    // Starts the pop (or opens plainly without a compositor). A pop still
    // running is cut short first, its content restored.
    void popup();

    // NO while the content is drawn in its key look for the snapshot.
    bool canBecomeKeyWindow() const { return !m_pretendKeyForDrawing; }
    bool isKeyWindow() const { return m_pretendKeyForDrawing || isActiveWindow(); }

    // One stage of the pop ended: growing goes on to shrinking, shrinking to
    // settling, settling to the real window. An interrupted stage restores
    // the real window at once.
    void animationDidStop(bool finished);

    // The snapshot's transform at a scale, about its centre, in y-up numbers:
    // scaled, then moved so that its top edge stays where it was.
    QTransform transformForScale(double scale) const;

    bool isGrowing() const { return m_growing; }
    bool isShrinking() const { return m_shrinking; }
    bool isAnimating() const { return m_animationView; }
    // The frame before the pop and the snapshot's frame in the stand-in window.
    QRect originalWindowFrame() const { return m_originalWidowFrame; }
    QRectF originalLayerFrame() const { return m_originalLayerFrame; }
    // The stand-in window while a pop runs.
    QWidget* animationView() const { return m_animationView; }

protected:
    // Whether a compositor draws transparent windows (X11: a compositing
    // manager owns the screen's selection; Wayland always).
    virtual bool hasCompositor() const;

private:
    void addAnimationToScale(double scale, int durationMs);
    void cleanupAndRestoreViews();
    void paintSnapshot(QPainter& painter) const;

    friend class ATPopupSnapshotView;

    QRect m_originalWidowFrame;
    QRectF m_originalLayerFrame;
    QPointer<QWidget> m_oldFirstResponder;
    QPointer<QWidget> m_animationView; // owned; deleted at the clean-up
    QPointer<QVariantAnimation> m_animation;
    QPixmap m_snapshot;
    double m_scale = 1;
    bool m_growing = false;
    bool m_shrinking = false;
    bool m_pretendKeyForDrawing = false;
};
