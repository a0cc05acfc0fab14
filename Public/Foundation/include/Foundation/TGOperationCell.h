#pragma once

// A small slice-drawn button inside a table row (a row's remove button, for
// instance): normal, hover, pressed and disabled slices of one image, drawn
// 5 points from the cell's left edge and centred upright. Hidden until shown.
// Not a QObject: OperationCellDelegate paints and tracks through it. Frames
// are in the table's coordinates (y down). Main thread only.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

class TGOperationCell
{
public:
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& name) { m_imageName = name; }
    QString normalSliceName() const { return m_normalSliceName; }
    void setNormalSliceName(const QString& name) { m_normalSliceName = name; }
    QString hoverSliceName() const { return m_hoverSliceName; }
    void setHoverSliceName(const QString& name) { m_hoverSliceName = name; }
    QString downSliceName() const { return m_downSliceName; }
    void setDownSliceName(const QString& name) { m_downSliceName = name; }
    QString disableSliceName() const { return m_disableSliceName; }
    void setDisableSliceName(const QString& name) { m_disableSliceName = name; }

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    bool mouseOver() const { return m_mouseOver; }
    void setMouseOver(bool over) { m_mouseOver = over; }
    bool mouseDown() const { return m_mouseDown; }
    void setMouseDown(bool down) { m_mouseDown = down; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // Disabled: the disabled slice, else the normal one; enabled: hover over
    // pressed over normal.
    QString currentSliceName() const;
    // The current slice's place in the frame (empty when it does not resolve).
    QRectF imageRectForFrame(const QRectF& frame) const;
    static QRectF imageRectForFrame(const QRectF& frame, const QSizeF& sliceSize);

    void drawWithFrame(const QRectF& frame, QPainter& painter) const;
    // Content and trackable on the picture; elsewhere a text cell's answer
    // without the editable-text flag.
    int hitTest(const QPointF& point, const QRectF& frame) const;

    // Tracking from a press to the release: the picture once under the
    // pointer presses the cell for good, so leaving it again before the
    // release still acts. endTracking answers whether to send the action.
    void continueTracking(const QPointF& point, const QRectF& frame);
    bool endTracking();

private:
    QString m_imageName = QStringLiteral("MainSlice");
    QString m_normalSliceName = QStringLiteral("slice-775_");
    QString m_hoverSliceName = QStringLiteral("slice-776_");
    QString m_downSliceName = QStringLiteral("slice-777_");
    QString m_disableSliceName;
    bool m_hidden = true;
    bool m_mouseOver = false;
    bool m_mouseDown = false;
    bool m_enabled = true;
};
