#pragma once

// A text element of a menu movie (type 2): one text drawn with its attributes
// into the element's rectangle.
//
// Layout (setTitle, by Lumivane::menuTextPicture): the text is laid out, left aligned and centred
// vertically, in a box of the frame's size divided by the ratios (its natural
// size when no frame is set), and that picture is stretched by the ratios
// into the text picture, which is then the frame's size. Drawing puts the text
// picture unscaled at the frame's bottom-left corner, clipped to the frame.
//
// Text needs a QGuiApplication (see TextAttributes::canRenderText); without
// one, or for a text picture larger than kMaxTextPictureSide, the element has
// no text picture and draws nothing.
//
// Threads: made and configured on the caller's thread, then used by the
// render thread only; not thread-safe.

#include "HXMenuElementBase.h"
#include "Host/Result.h"
#include "Lumivane/MenuTextPicture.h"
#include "Lumivane/TextAttributes.h"

#include <QImage>
#include <QString>

namespace Lumivane {

class HXTextMenuElement : public HXMenuElementBase
{
public:
    static constexpr int kMaxTextPictureSide = kMaxMenuTextPictureSide;

    // initWithTitle:withAttribute: type Text, opacity 1, laid out with both
    // ratios 1 (and no frame yet: the text's natural size).
    HXTextMenuElement(const QString& title, const TextAttributes& attributes);

    QString title() const { return m_title; }
    TextAttributes attributes() const { return m_attributes; }

    // Lays the text out again for the current frame() with the horizontal and
    // vertical ratios (a ratio that is not finite or not above 0 counts as 1).
    void setTitle(const QString& title, const TextAttributes& attributes, float xRatio, float yRatio);

    // The rendered text picture (Format_ARGB32_Premultiplied); null when none.
    QImage textImage() const { return m_imgText; }

    // Draws the part of the text picture that fits the frame, from its
    // bottom-left corner, unscaled at the frame's origin, with source-over at
    // `fraction`.
    void drawInBackgroundImage(QImage* frame, float fraction) override;
    void stepForward() override {}

    // Writes a picture as a PNG file, atomically (a debugging aid).
    static Host::Result<void> saveImage(const QImage& image, const QString& pngPath);

private:
    QString m_title;
    TextAttributes m_attributes;
    QImage m_imgText;
};

} // namespace Lumivane
