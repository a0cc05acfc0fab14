/*
 * Turns slideshow slides into a plain form that can be archived with a menu, and back into the
 * form the slide renderer reads. On the way in, a caption's font and colour become one text
 * attributes dictionary and the loaded picture is dropped. On the way out, font and colour are
 * rebuilt and the picture is loaded again from its path. Conversion fills new dictionaries and
 * leaves the given ones unchanged, and a null input gives a null result.
 */
#include "BrennowCode/MenuSlides.h"

#include "BrennowCode/MediaNode.h"
#include "BrennowCode/SlideRecord.h"
#include "BrennowCode/ToolFunction.h"

#include "Lumivane/TextAttributes.h"
#include "Trennic/MenuPageKeys.h"

#include <QColor>
#include <QFont>

#include <algorithm>
#include <iterator>

namespace MenuSlides {

namespace {

using Lumivane::TextAttributes;

const QString kMenuSlideFont = QLatin1String(SlideKey::kFont);
const QString kMenuSlideFontColor = QLatin1String(SlideKey::kFontColor);
// Must stay above kMenuSlideLeftOut, whose first entry copies it: objects of one source file are
// initialised in the order they are written.
const QString kMenuSlideImage = QLatin1String(SlideKey::kImage);
const QString kMenuSlideImgPath = QLatin1String(SlideKey::kImgPath);
// Left out of the plain form: the picture stays with the title node, the
// caches are the renderer's.
const QString kMenuSlideLeftOut[] = {kMenuSlideImage, QLatin1String(SlideKey::kThumbnail),
                                     QLatin1String(SlideKey::kFilter)};

// The caption's size as the slide renderer reads a font: its point size, else
// its pixel size, else 20.
double menuCaptionSize(const QFont& font)
{
    // A QFont sized in pixels reports a point size of -1 and one sized in points a pixel size of
    // -1, so the sign tells which was set.
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    return font.pixelSize() > 0 ? font.pixelSize() : 20;
}

Host::Dictionary menuCaptionAttributes(const QVariant& font, const QVariant& color)
{
    // The type is compared exactly because value<QFont>() would also convert, for instance, a
    // string. Anything but a real font falls back to the default one.
    const QFont qfont = font.typeId() == QMetaType::QFont ? font.value<QFont>() : QFont();
    const QColor qcolor = color.typeId() == QMetaType::QColor ? color.value<QColor>() : QColor();
    TextAttributes attributes(qfont.family(), menuCaptionSize(qfont),
                              qcolor.isValid() ? qcolor : QColor(Qt::white));
    attributes.setBold(qfont.bold());
    attributes.setItalic(qfont.italic());
    attributes.setUnderlineStyle(qfont.underline() ? 1 : 0);
    return attributes.toDictionary();
}

} // namespace

Host::Dictionary menuSlide(const Host::Dictionary& slide)
{
    if (slide.isNull())
        return {};
    Host::Dictionary plain = Host::Dictionary::make();
    slide.forEach([&](const QString& key, const QVariant& value) {
        if (key == kMenuSlideFont || key == kMenuSlideFontColor ||
            std::find(std::begin(kMenuSlideLeftOut), std::end(kMenuSlideLeftOut), key) !=
                std::end(kMenuSlideLeftOut))
            return;
        // Whatever else a slide may hold that an archive cannot is no part
        // of the menu.
        if (!Host::archiveProblem(value))
            plain.setValue(key, Host::deepCopy(value));
    });
    // Font and colour were skipped in the loop because they are joined here under the font key;
    // the plain slide has no colour key of its own.
    const QVariant font = slide.value(kMenuSlideFont);
    const QVariant color = slide.value(kMenuSlideFontColor);
    if (font.typeId() == qMetaTypeId<Host::Dictionary>())
        plain.setValue(kMenuSlideFont, Host::deepCopy(font)); // already the plain form
    else if (font.isValid() || color.isValid())
        plain.setValue(kMenuSlideFont, QVariant::fromValue(menuCaptionAttributes(font, color)));
    return plain;
}

Host::Array menuSlides(const Host::Array& slides)
{
    if (slides.isNull())
        return {};
    Host::Array plain = Host::Array::make();
    for (int i = 0; i < slides.count(); ++i) {
        // Null entries are dropped, so a slide's index in the result can be lower than in the
        // input.
        const Host::Dictionary slide = slides.dictionaryAt(i);
        if (!slide.isNull())
            plain.append(QVariant::fromValue(menuSlide(slide)));
    }
    return plain;
}

Host::Dictionary renderSlide(const Host::Dictionary& menuSlide)
{
    if (menuSlide.isNull())
        return {};
    // Works on a copy because the caption dictionary under the font key is overwritten with a
    // QFont below; the menu's own slide must keep its plain form.
    Host::Dictionary slide = Host::deepCopy(QVariant::fromValue(menuSlide)).value<Host::Dictionary>();
    const Host::Dictionary caption = menuSlide.dictionary(kMenuSlideFont);
    if (!caption.isNull()) {
        const TextAttributes attributes = TextAttributes::fromDictionary(caption);
        QFont font(attributes.fontName());
        font.setPointSizeF(attributes.pointSize());
        font.setBold(attributes.isBold());
        font.setItalic(attributes.isItalic());
        font.setUnderline(attributes.underlineStyle() != 0);
        slide.setValue(kMenuSlideFont, font);
        slide.setValue(kMenuSlideFontColor, attributes.foregroundColor());
    }
    // A picture that cannot be loaded leaves the image key unset, and the slide is still returned.
    const QImage picture = ToolFunction::loadLimitedImage(menuSlide.string(kMenuSlideImgPath));
    if (!picture.isNull())
        slide.setValue(kMenuSlideImage, picture);
    return slide;
}

Host::Array slidesToRender(const Host::Dictionary& element)
{
    const MediaNodeRef node = mediaNodeFromValue(element.value(Trennic::menu_itemUserObject));
    // A title node that has slides of its own wins, and they are returned without conversion.
    // Otherwise, and for a video node, the slides are rebuilt from the plain ones stored in the
    // element.
    if (node && node->iFlag_() != MediaNode::KindVideo && !node->arrSlide().isNull())
        return node->arrSlide();
    const Host::Array plain = element.array(Trennic::menu_itemSlideshow);
    if (plain.isNull())
        return {};
    Host::Array slides = Host::Array::make();
    for (int i = 0; i < plain.count(); ++i) {
        const Host::Dictionary slide = plain.dictionaryAt(i);
        if (!slide.isNull())
            slides.append(QVariant::fromValue(renderSlide(slide)));
    }
    return slides;
}

} // namespace MenuSlides
