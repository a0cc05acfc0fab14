/*
 * Draws a check box from twelve pixmaps, four looks by three states, with a title beside the
 * picture. drawWithFrame picks the pixmap through currentImage, splits the frame through
 * layoutForFrame, and lets drawTitle measure and centre the text. When the pixmap is null,
 * drawSystemCell has the Qt style draw the box instead. Layout works in flipped coordinates and
 * rects pass through Host::flipRect just before painting, so the caller must give the height of
 * the view it draws in.
 */
#include "Foundation/MGCheckBoxCell.h"

#include "CheckBoxSlices.h"
#include "Foundation/NSAttributedString+CenteredDrawing.h"

#include "Host/Geometry.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>

MGCheckBoxCell::MGCheckBoxCell()
{
    m_font = QFont(QStringLiteral("DejaVu Sans"));
    m_font.setPixelSize(12);
    initDefaultImages();
    m_mouseOver = false;
    m_mouseDown = false;
}

void MGCheckBoxCell::initDefaultImages()
{
    CheckBoxSlices::loadImageSet(*this, CheckBoxSlices::checkBoxImages);
    m_normalImageMixState = CheckBoxSlices::mainSlice(QStringLiteral("mainform-287"));
    m_hoverImageMixState = CheckBoxSlices::mainSlice(QStringLiteral("mainform-288"));
    m_alterImageMixState = CheckBoxSlices::mainSlice(QStringLiteral("mainform-289"));
    m_disableImageMixState = CheckBoxSlices::mainSlice(QStringLiteral("mainform-290"));
}

// The order of the tests is the priority: disabled beats hover, and hover beats pressed. The
// pressed look therefore shows only while mouseOver is false.
int MGCheckBoxCell::imageRow(bool enabled, bool mouseOver, bool mouseDown)
{
    if (!enabled)
        return 3;
    if (mouseOver)
        return 1;
    if (mouseDown)
        return 2;
    return 0;
}

QPixmap MGCheckBoxCell::currentImage() const
{
    // Rows follow the numbers from imageRow and columns the switch below: enabled, hovered and
    // mixed is row 1, column 2, m_hoverImageMixState. Pointers avoid copying twelve pixmaps for
    // one pick.
    const QPixmap* rows[4][3] = {
        {&m_normalImageOnState, &m_normalImageOffState, &m_normalImageMixState},
        {&m_hoverImageOnState, &m_hoverImageOffState, &m_hoverImageMixState},
        {&m_alterImageOnState, &m_alterImageOffState, &m_alterImageMixState},
        {&m_disableImageOnState, &m_disableImageOffState, &m_disableImageMixState},
    };
    int column = 0;
    switch (m_state) {
    case NSOnState:
        column = 0;
        break;
    case NSOffState:
        column = 1;
        break;
    case NSMixedState:
        column = 2;
        break;
    default:
        // An unknown state gives a null pixmap, which sends drawWithFrame to the system drawing.
        return {};
    }
    return *rows[imageRow(m_enabled, m_mouseOver, m_mouseDown)][column];
}

// Splits the frame into picture and title. A frame of 100 by 20 at the origin with a 15 by 15
// picture gives, by default, the picture at (0, 2) and a title at x 16, 84 wide. The frame is
// expected to start at x 0, as MGCheckButton passes it, because the widths for the right and
// default positions are counted from there.
MGCheckBoxCell::Layout MGCheckBoxCell::layoutForFrame(const QRectF& frame, const QSizeF& imageSize,
                                                      int imagePosition)
{
    const qreal x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    const qreal wi = imageSize.width(), hi = imageSize.height();
    // Truncating keeps the picture on whole pixels when the frame is on them: (20 - 15) / 2 = 2.5
    // becomes 2.
    const qreal centredX = x + std::trunc((w - wi) / 2);
    const qreal centredY = y + std::trunc((h - hi) / 2);
    switch (imagePosition) {
    case NSNoImage:
        return {QRectF(), frame};
    case NSImageOnly:
        return {QRectF(centredX, centredY, wi, hi), QRectF()};
    case NSImageRight:
        return {QRectF(w - wi, centredY, wi, hi), QRectF(x, y, w - wi - 1, h)};
    case NSImageBelow:
        return {QRectF(centredX, centredY, wi, hi), frame};
    default:
        return {QRectF(x, centredY, wi, hi), QRectF(x + wi + 1, y, w - (x + wi + 1), h)};
    }
}

QRectF MGCheckBoxCell::titleMeasureFrame(const QRectF& frame)
{
    // A frame 4 wide or less would have no width left after the insets, so it stays whole.
    if (frame.width() > 4)
        return frame.adjusted(2, 0, -2, 0);
    return frame;
}

QRectF MGCheckBoxCell::titleRectForFrame(const QRectF& frame, const QSizeF& boundingSize)
{
    // In the example above the title frame at x 16 is inset to 18 and the text starts at 21. A
    // height of 20 and text 14 high put it 3 from the frame's y.
    return QRectF(frame.x() + 3, frame.y() + frame.height() / 2 - boundingSize.height() / 2,
                  boundingSize.width(), boundingSize.height());
}

void MGCheckBoxCell::setTitle(const QString& title)
{
    m_title = title;
    // Dropped so that attributedTitle builds from the new text and does not return the old styled
    // title.
    m_attributedTitle.reset();
}

NSAttributedString MGCheckBoxCell::attributedTitle() const
{
    if (m_attributedTitle)
        return *m_attributedTitle;
    TextAttributes attributes;
    attributes.font = m_font;
    return NSAttributedString(m_title, attributes);
}

void MGCheckBoxCell::setAttributedTitle(const NSAttributedString& title)
{
    // The plain text is kept in step because drawSystemCell draws m_title.
    m_title = title.string();
    m_attributedTitle = title;
}

void MGCheckBoxCell::drawWithFrame(const QRectF& frame, QPainter& painter, qreal viewHeight) const
{
    const QPixmap image = currentImage();
    if (image.isNull()) {
        drawSystemCell(frame, painter, viewHeight);
        return;
    }
    if (m_backgroundColor)
        painter.fillRect(Host::flipRect(frame, viewHeight), *m_backgroundColor);
    const Layout layout = layoutForFrame(frame, image.deviceIndependentSize(), m_imagePosition);
    if (!layout.imageRect.isEmpty())
        painter.drawPixmap(Host::flipRect(layout.imageRect, viewHeight), image, QRectF(image.rect()));
    NSAttributedString title = attributedTitle();
    // NSImageOnly leaves the title rect empty and ends here.
    if (layout.titleRect.isEmpty() || title.isEmpty())
        return;
    TextAttributes cut;
    cut.truncateTail = true;
    if (m_textColor)
        cut.foregroundColor = *m_textColor;
    // Works on a local copy, so truncation and colour are not stored in the cell's title.
    title.addAttributes(cut);
    drawTitle(title, layout.titleRect, painter, viewHeight);
}

QRectF MGCheckBoxCell::drawTitle(const NSAttributedString& title, const QRectF& frame, QPainter& painter,
                                 qreal viewHeight) const
{
    const QRectF measure = titleMeasureFrame(frame);
    const QSizeF bounding = NSAttributedStringCenteredDrawing::sizeForWidth(title, float(measure.width()),
                                                                            float(measure.height()));
    const QRectF rect = titleRectForFrame(measure, bounding);
    NSAttributedStringCenteredDrawing::drawCenteredVerticallyInRect(
        title, painter, Host::flipRect(Host::integralRect(rect), viewHeight));
    // The result is the rect before rounding and flipping, not the one painted.
    return rect;
}

// Without a picture for the look, the platform's own check box stands in.
void MGCheckBoxCell::drawSystemCell(const QRectF& frame, QPainter& painter, qreal viewHeight) const
{
    // Widget styles need a QApplication; under another application type, or none, nothing is
    // drawn.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QStyleOptionButton option;
    option.rect = Host::flipRect(frame, viewHeight).toAlignedRect();
    option.text = m_title;
    option.fontMetrics = QFontMetrics(m_font);
    option.state = m_enabled ? QStyle::State_Enabled : QStyle::State_None;
    // States other than on and mixed, unknown ones included, are drawn as off.
    if (m_state == NSOnState)
        option.state |= QStyle::State_On;
    else if (m_state == NSMixedState)
        option.state |= QStyle::State_NoChange;
    else
        option.state |= QStyle::State_Off;
    if (m_mouseOver)
        option.state |= QStyle::State_MouseOver;
    if (m_mouseDown)
        option.state |= QStyle::State_Sunken;
    painter.save();
    painter.setFont(m_font);
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &option, &painter, nullptr);
    painter.restore();
}
