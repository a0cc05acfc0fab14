#pragma once

// A text field cell over a picture: the picture scaled into the frame, or
// the system's field background without one. GUI thread.

#include "Foundation/TextFieldCell.h"

#include <QPixmap>

class CustomTextFieldCell : public TextFieldCell
{
public:
    void drawWithFrame(QPainter& painter, const TextFieldCellFrame& frame) const override;

    QPixmap backgroundImg() const { return m_backgroundImg; }
    void setBackgroundImg(const QPixmap& image) { m_backgroundImg = image; }

private:
    QPixmap m_backgroundImg;
};
