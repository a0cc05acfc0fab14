#pragma once

// The skinned token field: the background of an inner skinned text field
// cell (a slice of a registered image in a draw mode) under the platform's
// text, a grey (49, 49, 49) caret and text, and no focus ring in style 1. The
// cell paints; MGTokenTextField is the line edit that draws with it (entries
// stay plain text). Flipped (y down). Main thread.

#include "Foundation/MGTextFieldCell.h"

#include <QLineEdit>
#include <QString>

class MGTokenTextFieldCell
{
public:
    // The skin's settings live in the inner cell.
    // 0 the slice stretched, 1 three-part, other values nine-part; 2 when created.
    qint64 drawMode() const { return m_textFieldCell.drawMode(); }
    void setDrawMode(qint64 value) { m_textFieldCell.setDrawMode(value); }
    // 1 when created; styleLink is the same value.
    quint64 style() const { return m_textFieldCell.style(); }
    void setStyle(quint64 value) { m_textFieldCell.setStyle(value); }
    quint64 styleLink() const { return m_textFieldCell.styleLink(); }
    void setStyleLink(quint64 value) { m_textFieldCell.setStyleLink(value); }
    QString imageName() const { return m_textFieldCell.imageName(); }
    void setImageName(const QString& value) { m_textFieldCell.setImageName(value); }
    QString normalBGImageSliceName() const { return m_textFieldCell.normalBGImageSliceName(); }
    void setNormalBGImageSliceName(const QString& value) { m_textFieldCell.setNormalBGImageSliceName(value); }

    // The inner cell's background over the frame; nothing when a name is unset.
    void drawWithFrame(QPainter& painter, const QRectF& frame) const
    {
        m_textFieldCell.drawBackgroundWithFrame(painter, frame);
    }
    // No ring for style 1, the controls' ring otherwise.
    bool drawsFocusRing() const { return m_textFieldCell.showsFocusRing(); }
    bool drawsBackground() const { return m_textFieldCell.drawsBackground(); }
    // The caret's (and text's) colour in the field editor.
    static QColor insertionPointColor() { return QColor(49, 49, 49); }

private:
    MGTextFieldCell m_textFieldCell;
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
