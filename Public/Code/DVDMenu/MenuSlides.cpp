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

const QString kFont = QLatin1String(SlideKey::kFont);
const QString kFontColor = QLatin1String(SlideKey::kFontColor);
const QString kImage = QLatin1String(SlideKey::kImage);
const QString kImgPath = QLatin1String(SlideKey::kImgPath);
// Left out of the plain form: the picture stays with the title node, the
// caches are the renderer's.
const QString kLeftOut[] = {kImage, QLatin1String(SlideKey::kThumbnail), QLatin1String(SlideKey::kFilter)};

// The caption's size as the slide renderer reads a font: its point size, else
// its pixel size, else 20.
double captionSize(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    return font.pixelSize() > 0 ? font.pixelSize() : 20;
}

Host::Dictionary captionAttributes(const QVariant& font, const QVariant& color)
{
    const QFont qfont = font.typeId() == QMetaType::QFont ? font.value<QFont>() : QFont();
    const QColor qcolor = color.typeId() == QMetaType::QColor ? color.value<QColor>() : QColor();
    TextAttributes attributes(qfont.family(), captionSize(qfont), qcolor.isValid() ? qcolor : QColor(Qt::white));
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
        if (key == kFont || key == kFontColor || std::find(std::begin(kLeftOut), std::end(kLeftOut), key) !=
                                                     std::end(kLeftOut))
            return;
        // Whatever else a slide may hold that an archive cannot is no part
        // of the menu.
        if (!Host::archiveProblem(value))
            plain.setValue(key, Host::deepCopy(value));
    });
    const QVariant font = slide.value(kFont);
    const QVariant color = slide.value(kFontColor);
    if (font.typeId() == qMetaTypeId<Host::Dictionary>())
        plain.setValue(kFont, Host::deepCopy(font)); // already the plain form
    else if (font.isValid() || color.isValid())
        plain.setValue(kFont, QVariant::fromValue(captionAttributes(font, color)));
    return plain;
}

Host::Array menuSlides(const Host::Array& slides)
{
    if (slides.isNull())
        return {};
    Host::Array plain = Host::Array::make();
    for (int i = 0; i < slides.count(); ++i) {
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
    Host::Dictionary slide = Host::deepCopy(QVariant::fromValue(menuSlide)).value<Host::Dictionary>();
    const Host::Dictionary caption = menuSlide.dictionary(kFont);
    if (!caption.isNull()) {
        const TextAttributes attributes = TextAttributes::fromDictionary(caption);
        QFont font(attributes.fontName());
        font.setPointSizeF(attributes.pointSize());
        font.setBold(attributes.isBold());
        font.setItalic(attributes.isItalic());
        font.setUnderline(attributes.underlineStyle() != 0);
        slide.setValue(kFont, font);
        slide.setValue(kFontColor, attributes.foregroundColor());
    }
    const QImage picture = ToolFunction::loadLimitedImage(menuSlide.string(kImgPath));
    if (!picture.isNull())
        slide.setValue(kImage, picture);
    return slide;
}

Host::Array slidesToRender(const Host::Dictionary& element)
{
    const MediaNodeRef node = mediaNodeFromValue(element.value(Trennic::menu_itemUserObject));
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
