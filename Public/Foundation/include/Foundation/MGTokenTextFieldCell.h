#pragma once

// The skinned token field: the background of a skinned text field (a slice
// of a registered image in a draw mode) under the platform's text, a grey
// (49, 49, 49) caret and text, and no focus ring in style 1. The cell
// paints; MGTokenTextField is the line edit that draws with it (entries stay
// plain text). Flipped (y down). Main thread.

#include "Foundation/CellDrawing.h"

#include <QLineEdit>
#include <QString>

class MGTokenTextFieldCell
{
public:
    // 0 the slice stretched, 1 three-part, 2 nine-part; 2 when created.
    qint64 drawMode() const { return m_drawMode; }
    void setDrawMode(qint64 value) { m_drawMode = value; }
    // 1 when created; styleLink is the same value.
    quint64 style() const { return m_style; }
    void setStyle(quint64 value) { m_style = value; }
    quint64 styleLink() const { return m_style; }
    void setStyleLink(quint64 value) { m_style = value; }
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& value) { m_imageName = value; }
    QString normalBGImageSliceName() const { return m_normalBGImageSliceName; }
    void setNormalBGImageSliceName(const QString& value) { m_normalBGImageSliceName = value; }

    // The background slice over the frame; nothing when a name is unset.
    void drawWithFrame(QPainter& painter, const QRectF& frame) const;
    // No ring for style 1, the controls' ring otherwise.
    bool drawsFocusRing() const { return m_style != 1; }
    bool drawsBackground() const { return false; }
    // The caret's (and text's) colour in the field editor.
    static QColor insertionPointColor() { return QColor(49, 49, 49); }

private:
    qint64 m_drawMode = 2;
    quint64 m_style = 1;
    QString m_imageName;
    QString m_normalBGImageSliceName;
};

class MGTokenTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit MGTokenTextField(QWidget* parent = nullptr);

    MGTokenTextFieldCell& cell() { return m_cell; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MGTokenTextFieldCell m_cell;
};
