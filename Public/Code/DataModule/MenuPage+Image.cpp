/*
 * Works out which picture or video belongs in a menu frame and behind a page, and cuts a picture
 * to the frame's mask. The choices are read from the frame's dictionary or the page's background
 * option, where a custom file and a still path compete with a thumbnail, cover or template.
 * Pictures that the image getters load themselves go through Lumivane::loadMenuPicture, while the
 * path functions hand back an empty string when nothing applies. Cutting is a separate step on a
 * picture the caller already has.
 */
#include "BrennowCode/MenuPage+Image.h"

#include "BrennowCode/MediaNode.h"

#include "Trennic/MenuPageKeys.h"
#include "Trennic/ShellServices.h"

#include "Lumivane/PictureHelpers.h"
#include "Pelliform/OY_MediaItem.h"

#include <QFileInfo>

#include <cmath>

namespace MenuPageImage {

namespace {

bool isFrameFileThere(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// An empty areaSize falls back to the frame's hot rectangle. A size that is empty or not finite
// comes back as a default QSizeF, which also counts as empty, so cutToFrameMask needs only one
// test.
QSizeF frameAreaSize(const Host::Dictionary& frame, const QSizeF& areaSize)
{
    const QSizeF size = areaSize.isEmpty() ? frame.rect(Trennic::menu_frameHotRect).size() : areaSize;
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.isEmpty())
        return {};
    return size;
}

QImage cutToFrameMask(const QImage& picture, const Host::Dictionary& frame, const QSizeF& areaSize,
                      qint64 maskFunction, bool keepUncutWithoutMask)
{
    const QSizeF area = frameAreaSize(frame, areaSize);
    if (picture.isNull() || area.isEmpty())
        return {};
    const QImage mask = Trennic::MenuFrameMask::videoAreaMask(frame, area, maskFunction);
    // Without a mask, the old frame style keeps the whole picture and the new style gives a null
    // image.
    if (mask.isNull())
        return keepUncutWithoutMask ? picture : QImage();
    return Lumivane::maskedPicture(picture, mask);
}

} // namespace

QImage getFrameCoreImage(const Host::Dictionary& frame)
{
    using namespace Trennic;
    Pelliform::OY_MediaItemRef video = frame.object<Pelliform::OY_MediaItem>(menu_itemVideo);
    QImage cover;
    const MediaNodeRef node = mediaNodeFromValue(frame.value(menu_itemUserObject));
    // A slideshow offers its own cover. A group offers its first child: a video child replaces the
    // frame's video item, so its thumbnail is used below, and another kind gives its cover.
    if (node && node->iFlag_() == MediaNode::KindSlideshow) {
        cover = node->imgCover_();
    } else if (node && node->iFlag_() == MediaNode::KindGroup) {
        if (const MediaNodeRef first = node->childAtIndex(0)) {
            if (first->iFlag_() != MediaNode::KindVideo)
                cover = first->imgCover_();
            else
                video = first->mediaItem();
        }
    }

    // The thumbnail is the weakest path: an existing custom file, or a still with no custom file
    // set, replaces it. If the custom path is set but the file is gone, the thumbnail stays.
    QString candidate = video ? video->thumbnailPath() : QString();
    const QString custom = frame.string(menu_cusMediaFile);
    const QString still = frame.string(menu_cusMediaSnipFramePath);
    if (!custom.isEmpty()) {
        // A gone medium is dropped with its still, as the authoring engine
        // drops it: the frame shows its title on the disc and here alike.
        if (isFrameFileThere(custom)) {
            // Only type 1 without the snip flag is loaded as a picture itself. Otherwise the still
            // is taken, and if that is empty the cover is returned at the end.
            if (!frame.boolValue(menu_cusMediaSnipFrame) && frame.integer(menu_cusMediaType, 0) == 1)
                candidate = custom;
            else
                candidate = still;
        }
    } else if (!still.isEmpty()) {
        candidate = still;
    }
    if (!candidate.isEmpty())
        return Lumivane::loadMenuPicture(candidate);
    return cover;
}

QImage getFrameCoreMaskImage(const QImage& picture, const Host::Dictionary& frame, const QSizeF& areaSize)
{
    if (frame.integer(Trennic::menu_frameMaskFunction, 0) == 0)
        return createFrameImageOldFrame(picture, frame, areaSize);
    return createFrameImageNewFrame(picture, frame, areaSize);
}

QImage createFrameImageOldFrame(const QImage& picture, const Host::Dictionary& frame, const QSizeF& areaSize)
{
    return cutToFrameMask(picture, frame, areaSize, 0, true);
}

QImage createFrameImageNewFrame(const QImage& picture, const Host::Dictionary& frame, const QSizeF& areaSize)
{
    return cutToFrameMask(picture, frame, areaSize, 1, false);
}

QString getFramecusVideoPath(const Host::Dictionary& frame)
{
    using namespace Trennic;
    const QString custom = frame.string(menu_cusMediaFile);
    // These conditions exclude those of getFrameCusImagePath, so a frame that yields a video path
    // here yields no image path there.
    if (isFrameFileThere(custom) && !frame.boolValue(menu_cusMediaSnipFrame) &&
        frame.integer(menu_cusMediaType, 0) == 0)
        return custom;
    return {};
}

QString getFrameCusImagePath(const Host::Dictionary& frame)
{
    using namespace Trennic;
    const QString custom = frame.string(menu_cusMediaFile);
    const bool isStill = frame.boolValue(menu_cusMediaSnipFrame);
    if (!custom.isEmpty()) {
        if (!isFrameFileThere(custom))
            return {};
        if (isStill)
            return frame.string(menu_cusMediaSnipFramePath);
        return frame.integer(menu_cusMediaType, 0) == 1 ? custom : QString();
    }
    // With no custom file the still counts only when the snip flag is set, whereas
    // getFrameCoreImage takes it without asking for the flag.
    return isStill ? frame.string(menu_cusMediaSnipFramePath) : QString();
}

QString getPageBackgroundImagePath(const Trennic::MenuPageRef& page, const QString& templateBackground)
{
    using namespace Trennic;
    const Host::Dictionary option = page ? page->customerBGMediaOption() : Host::Dictionary();
    if (!option)
        return templateBackground;
    const QString still = option.string(menu_cusMediaSnipFramePath);
    const QString custom = option.string(menu_cusMediaFile);
    // Unlike in a frame, a missing custom file does not discard the still here; the template is
    // used only when the still is empty too.
    if (!isFrameFileThere(custom))
        return still.isEmpty() ? templateBackground : still;
    if (option.boolValue(menu_cusMediaSnipFrame) || option.integer(menu_cusMediaType, 0) == 0)
        return still.isEmpty() ? templateBackground : still;
    return custom;
}

QImage getPageBackgroundImage(const Trennic::MenuPageRef& page, const QString& templateBackground)
{
    const QString path = getPageBackgroundImagePath(page, templateBackground);
    return path.isEmpty() ? QImage() : Lumivane::loadMenuPicture(path);
}

} // namespace MenuPageImage
