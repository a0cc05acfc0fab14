/*
 * Draws a text field's background from a named slice of a named image. The drawing methods pass
 * down to drawSliceInMode(), which other cells can call with their own names, while a style change
 * replaces the image and slice names together.
 */
#include "Foundation/MGTextFieldCell.h"

#include "Foundation/CellDrawing.h"
#include "Foundation/PJStyles.h"

#include <QPainter>

MGTextFieldCell::MGTextFieldCell() = default;

void MGTextFieldCell::drawWithFrame(QPainter& painter, const TextFieldCellFrame& frame) const
{
    drawBackgroundWithFrame(painter, frame.bounds);
}

void MGTextFieldCell::drawBackgroundWithFrame(QPainter& painter, const QRectF& frame) const
{
    drawBackgroundWithSliceName(painter, m_normalBGImageSliceName, m_imageName, frame);
}

void MGTextFieldCell::drawBackgroundWithSliceName(QPainter& painter, const QString& sliceName,
                                                  const QString& imageName, const QRectF& frame) const
{
    drawSliceInMode(painter, frame, sliceName, imageName, m_drawMode);
}

void MGTextFieldCell::drawSliceInMode(QPainter& painter, const QRectF& frame, const QString& sliceName,
                                      const QString& imageName, qint64 drawMode)
{
    // The shared drawing knows 0, 1 and 2 only.
    CellDrawing::drawSlice(painter, frame, sliceName, imageName,
                           drawMode == 0 || drawMode == 1 ? drawMode : 2);
}

void MGTextFieldCell::setPJTextFieldCellStyle(qint64 style)
{
    const std::optional<PJTextFieldCellStyle> pj = pjTextFieldCellStyle(style);
    // An unknown style leaves the current image and slice names in place.
    if (!pj)
        return;
    m_imageName = pj->imageName;
    m_normalBGImageSliceName = pj->backgroundSlice;
}
