#pragma once

// The skinned text field cell: a slice background under the centred line,
// a grey caret and, in style 1, no focus ring. GUI thread.

#include "Foundation/VerticalCenteredTextFieldCell.h"

class MGTextFieldCell : public InsertionTextFieldCell
{
public:
    // Draw mode 2 (nine-part), style 1, no slice names.
    MGTextFieldCell();

    // The background, then nothing else: the field draws the line.
    void drawWithFrame(QPainter& painter, const TextFieldCellFrame& frame) const override;
    // normalBGImageSliceName of imageName in the draw mode; nothing when
    // either name is missing.
    void drawBackgroundWithFrame(QPainter& painter, const QRectF& frame) const;
    // The slice of the image in the draw mode: 1 three-part, any other
    // non-zero nine-part, 0 the whole slice scaled into the frame.
    void drawBackgroundWithSliceName(QPainter& painter, const QString& sliceName, const QString& imageName,
                                     const QRectF& frame) const;
    // A slice in a draw mode of these cells: 1 three-part, any other
    // non-zero value nine-part, 0 the whole slice scaled.
    static void drawSliceInMode(QPainter& painter, const QRectF& frame, const QString& sliceName,
                                const QString& imageName, qint64 drawMode);
    bool showsFocusRing() const override { return m_style != 1; }
    bool drawsBackground() const { return false; }
    // The system red.
    QColor highlightColorWithFrame() const { return QColor(Qt::red); }

    // Style 0 or 1 of the house table: the path-field background of
    // "MainSlice"; other values change nothing.
    void setPJTextFieldCellStyle(qint64 style);

    quint64 style() const { return m_style; }
    void setStyle(quint64 value) { m_style = value; }
    quint64 styleLink() const { return m_style; }
    void setStyleLink(quint64 value) { m_style = value; }
    qint64 drawMode() const { return m_drawMode; }
    void setDrawMode(qint64 value) { m_drawMode = value; }
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& name) { m_imageName = name; }
    QString normalBGImageSliceName() const { return m_normalBGImageSliceName; }
    void setNormalBGImageSliceName(const QString& name) { m_normalBGImageSliceName = name; }

private:
    quint64 m_style = 1;
    QString m_normalBGImageSliceName;
    QString m_imageName;
    qint64 m_drawMode = 2;
};
