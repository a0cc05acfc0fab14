/*
 * Turns a job specification into the menu model that the burn job works from. Each title is loaded
 * and checked first, and the first problem found ends the build with an error naming that title.
 * The model then comes from the templates, from a single page that only lists the titles, or from
 * a drawn main page with title pages of up to four titles each. The last two share the page size,
 * which must be set before any picture or page is made, and both finish by having the burn job's
 * code process the group titles.
 */
#include "DiscModel.h"

#include "BrennowCode/BurnJobModel.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/SlideRecord.h"
#include "BrennowCode/ToolFunction.h"

#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "Lumivane/TextAttributes.h"
#include "Pelliform/HXDecoderMgr.h"
#include "Pelliform/OY_MediaItem.h"
#include "Pelliform/VideoFrameReader.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace AuthorJob {

using Pelliform::OY_MediaItemRef;
using Trennic::MenuPage;
using Trennic::MenuPageRef;

namespace {

// The page space of every menu page: the background picture's size, in the
// disc's shape (the menu movie shows the page whole, so a page of another
// shape would get black bars). Set once per run from the job's ratio.
QSize kPageSize(854, 480);
// Titles per page of the basic menu; the single page made for a disc without a menu ignores it.
constexpr int kFramesPerPage = 4;
// The arrow points in buttonPicture() are fixed numbers laid out for this 50-pixel square, so the
// two must change together.
constexpr int kButtonSide = 50;
// Larger sources fail in conversion (the output is at most this size too).
constexpr int kMaxSourceSide = 8192;
// Used when a stream reports no positive rate, so that the shortest allowed trim still has a
// value: 1 / 25 = 0.04 s.
constexpr double kFallbackFrameRate = 25;
// Both the slides' stored duration and slideshowSeconds() use it, which keeps the computed length
// in step with the slides.
constexpr int kSlideSeconds = 4;

// One title of the disc: a single item, the members of a group, or a
// slideshow's frame as the application's menu model holds it (the slides'
// plain form, each picture named by its file; the burn job renders it).
struct Title
{
    // loadTitle() fills one of the three forms and leaves the others unset; later code picks its
    // path by testing which one is there.
    OY_MediaItemRef item;
    Host::Array group;
    Host::Dictionary slideshow;
    // For a group, the first member stands for the whole title when a menu frame is made.
    OY_MediaItemRef firstItem() const { return item ? item : group.objectAt<Pelliform::OY_MediaItem>(0); }
};

// Goes from cheap to costly: the file system is asked before the file is probed, and the stream
// details are looked at last. The where text, such as titles[2], opens each message so that the
// user can find the entry in the job.
Host::Result<OY_MediaItemRef> loadItem(const QString& path, const QString& where)
{
    const QFileInfo info(path);
    if (!info.exists())
        return jobError(QStringLiteral("%1: %2 does not exist").arg(where, path));
    if (!info.isFile() || !info.isReadable())
        return jobError(QStringLiteral("%1: %2 is not a readable file").arg(where, path));
    QString probeError;
    const Pelliform::HXFileInfoRef file = Pelliform::HXDecoderMgr::defaultHXDecoderMgr().getMediaInfo(
        path, Pelliform::HXDecoderMgr::currentDecodeMode(), &probeError);
    if (!file || file->programInfos.isEmpty())
        return jobError(
            QStringLiteral("%1: %2 is not a media file that can be read (%3)")
                .arg(where, path, probeError.isEmpty() ? QStringLiteral("no streams") : probeError));
    // Only the first program is taken; a file with several contributes nothing from the others.
    const OY_MediaItemRef item =
        Pelliform::OY_MediaItem::initMediaItemWithProgramInfo(file->programInfos.first(), file);
    if (!item)
        return jobError(QStringLiteral("%1: %2 has no program to author").arg(where, path));
    if (!item->hasVideo())
        return jobError(QStringLiteral("%1: %2 has no picture (no video stream)").arg(where, path));
    // 64-bit sides keep the width * height product below from overflowing.
    const qint64 width = item->width();
    const qint64 height = item->height();
    // FFmpeg gives no size for a picture beyond its own pixel bound.
    if (width <= 0 || height <= 0)
        return jobError(QStringLiteral("%1: the picture size of %2 cannot be read: larger than the decoder "
                                       "allows (at most %3 pixels), or damaged")
                            .arg(where, path)
                            .arg(Pelliform::VideoFrameReader::kMaxFramePixels));
    // Two bounds apply, one per side and one on the total, because a picture can keep both sides
    // within 8192 and still have more pixels than the frame reader accepts.
    if (width > kMaxSourceSide || height > kMaxSourceSide ||
        width * height > Pelliform::VideoFrameReader::kMaxFramePixels)
        return jobError(QStringLiteral("%1: %2 is %3 x %4 pixels; a title may be at most %5 pixels on a side")
                            .arg(where, path)
                            .arg(width)
                            .arg(height)
                            .arg(kMaxSourceSide));
    // A picture becomes a title through a slideshow, which a job does not make.
    if (item->isPicture())
        return jobError(QStringLiteral("%1: %2 is a still picture, not a video").arg(where, path));
    return item;
}

// The same file tests as in loadItem() without probing the contents, for slideshow pictures and
// songs.
Host::Result<void> checkFile(const QString& path, const QString& where)
{
    const QFileInfo info(path);
    if (!info.exists())
        return jobError(QStringLiteral("%1: %2 does not exist").arg(where, path));
    if (!info.isFile() || !info.isReadable())
        return jobError(QStringLiteral("%1: %2 is not a readable file").arg(where, path));
    return {};
}

// Checks that each picture really decodes, so a bad one is reported here with its title rather
// than while the slideshow is rendered. The song is only checked as a readable file.
Host::Result<Title> loadSlideshow(const TitleSpec& spec, const QString& where)
{
    Host::Array slides = Host::Array::make();
    for (const QString& path : spec.paths) {
        if (auto file = checkFile(path, where); !file)
            return file.error();
        // The renderer reads it the same way.
        if (ToolFunction::loadLimitedImage(path).isNull())
            return jobError(QStringLiteral("%1: %2 is not a picture that can be read").arg(where, path));
        slides.append(QVariant::fromValue(Host::Dictionary::fromVariantMap({
            {QLatin1String(SlideKey::kImgPath), path},
            {QLatin1String(SlideKey::kDuration), kSlideSeconds},
            {QLatin1String(SlideKey::kTransitions), 0},
            {QLatin1String(SlideKey::kTransitionsDuration), 0},
            {QLatin1String(SlideKey::kText), QString()},
        })));
    }
    // Stays empty when there is no song, but is stored all the same, so the slideshow always has
    // its music entry.
    Host::Dictionary music = Host::Dictionary::make();
    if (!spec.song.isEmpty()) {
        if (auto file = checkFile(spec.song, where); !file)
            return file.error();
        music.setValue(QLatin1String(SlideMusicKey::kMusicPath), spec.song);
        music.setValue(QLatin1String(SlideMusicKey::kMusicVolume), 100);
    }
    Title title;
    title.slideshow = Host::Dictionary::make();
    title.slideshow.setValue(Trennic::menu_itemSlideshow, QVariant::fromValue(slides));
    title.slideshow.setValue(Trennic::menu_itemSlideMusic, QVariant::fromValue(music));
    return title;
}

// A title that is not a group needs at least one path, since first() is called without a test.
// Trims are applied to single videos only, not to group members or slideshows.
Host::Result<Title> loadTitle(const TitleSpec& spec, int index)
{
    const QString where = QStringLiteral("titles[%1]").arg(index);
    if (spec.isSlideshow)
        return loadSlideshow(spec, where);
    Title title;
    if (spec.isGroup) {
        title.group = Host::Array::make();
        for (const QString& path : spec.paths) {
            auto item = loadItem(path, where);
            if (!item)
                return item.error();
            title.group.append(Host::fromObject(*item));
        }
        return title;
    }
    auto item = loadItem(spec.paths.first(), where);
    if (!item)
        return item.error();
    title.item = *item;
    const double length = title.item->length();
    const double frameRate = title.item->videoInfo()->dFrameRate;
    // At 25 frames per second this is 0.04 s, so a trim of 0.03 s is refused: it would not hold a
    // single frame.
    const double frameSeconds = 1.0 / (frameRate > 0 ? frameRate : kFallbackFrameRate);
    for (const auto& [start, seconds] : spec.trims) {
        if (seconds < frameSeconds)
            return jobError(QStringLiteral("%1: a trim of %2 s of %3 is shorter than one frame (%4 s)")
                                .arg(where)
                                .arg(seconds)
                                .arg(spec.paths.first())
                                .arg(frameSeconds));
        // A length of zero means it is not known, and the test is skipped. With a length of 60 s,
        // a start at exactly 60 is already past the end.
        if (length > 0 && start >= length)
            return jobError(QStringLiteral("%1: a trim starts at %2 s, past the end of %3 (%4 s)")
                                .arg(where)
                                .arg(start)
                                .arg(spec.paths.first())
                                .arg(length));
        title.item->addTrimSectionStart(start, seconds);
    }
    return title;
}

// A group title as the application holds it: a group node whose children
// are the videos; the merge list is made from it by the burn job's code.
MediaNodeRef groupNode(const Title& title)
{
    // Children keep the order of the job's paths, and each is marked as a video node.
    MediaNodeRef group = MediaNode::init();
    Host::Array children = Host::Array::make();
    for (int i = 0; i < title.group.count(); ++i) {
        MediaNodeRef child = MediaNode::initWithMediaItem(title.group.objectAt<Pelliform::OY_MediaItem>(i));
        child->setIFlag_(MediaNode::KindVideo);
        children.append(mediaNodeValue(child));
    }
    group->setArrChildren_(children);
    return group;
}

// A frame standing for the title: the model's own frame, turned into a
// group frame for a group.
void linkFrame(Host::Dictionary frame, const Title& title)
{
    // Swaps the single video for the group node; other titles pass through unchanged. The frame
    // comes by value and nothing is returned, so this relies on copies of a Host::Dictionary
    // sharing their contents.
    if (title.group) {
        frame.remove(Trennic::menu_itemVideo);
        frame.setValue(Trennic::menu_itemUserObject, mediaNodeValue(groupNode(title)));
    }
}

// ---- pictures ------------------------------------------------------------------------------

Host::Result<QString> savePicture(const QImage& picture, const QString& folder, const QString& name)
{
    // The full path goes back to the caller because the pages refer to their pictures by path.
    const QString path = QDir(folder).filePath(name);
    if (!picture.save(path, "PNG"))
        return jobError(QStringLiteral("cannot write the menu picture %1").arg(path));
    return path;
}

// Reads kPageSize when called, so the size must be set beforehand.
QImage backgroundPicture(bool mainPage)
{
    QImage picture(kPageSize, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, kPageSize.height());
    gradient.setColorAt(0, mainPage ? QColor(24, 40, 72) : QColor(30, 30, 36));
    gradient.setColorAt(1, mainPage ? QColor(8, 12, 24) : QColor(12, 12, 16));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 2));
    // For integer rectangles drawRect() puts the right line at left + width. On an 854-wide page
    // the width is 854 - 33 = 821, giving lines at 16 and 837, which is equally far from both
    // edges; hence 17 and not 16.
    painter.drawRect(picture.rect().adjusted(16, 16, -17, -17));
    return picture;
}

enum class Glyph { Play, Next, Previous };

QImage buttonPicture(Glyph glyph)
{
    QImage picture(kButtonSide, kButtonSide, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(QRectF(2, 2, kButtonSide - 4, kButtonSide - 4));
    QPolygonF arrow;
    switch (glyph) {
    case Glyph::Play:
    case Glyph::Next:
        arrow << QPointF(19, 14) << QPointF(36, 25) << QPointF(19, 36);
        break;
    case Glyph::Previous:
        // Mirror image of the other arrow about the centre at 25: 19 becomes 31, and the tip moves
        // from 36 to 14.
        arrow << QPointF(31, 14) << QPointF(14, 25) << QPointF(31, 36);
        break;
    }
    painter.setBrush(glyph == Glyph::Play ? QColor(200, 40, 40) : QColor(40, 40, 48));
    painter.drawPolygon(arrow);
    // The skip buttons get a 3-pixel bar touching the arrow's tip: 36 to 39 for Next, mirrored to
    // 11 to 14 for Previous.
    if (glyph != Glyph::Play)
        painter.drawRect(QRectF(glyph == Glyph::Next ? 36 : 11, 14, 3, 22));
    return picture;
}

struct Pictures
{
    QString mainBackground;
    QString titleBackground;
    QString play;
    QString next;
    QString previous;
};

// Pairs each result field with its picture and file name, so a new picture needs one field and one
// row. Stops at the first failed write; pictures written before it stay in the folder.
Host::Result<Pictures> drawPictures(const QString& folder)
{
    Pictures pictures;
    const std::pair<QString*, std::pair<QImage, QString>> files[] = {
        {&pictures.mainBackground, {backgroundPicture(true), QStringLiteral("main-background.png")}},
        {&pictures.titleBackground, {backgroundPicture(false), QStringLiteral("title-background.png")}},
        {&pictures.play, {buttonPicture(Glyph::Play), QStringLiteral("button-play.png")}},
        {&pictures.next, {buttonPicture(Glyph::Next), QStringLiteral("button-next.png")}},
        {&pictures.previous, {buttonPicture(Glyph::Previous), QStringLiteral("button-previous.png")}},
    };
    for (const auto& [target, picture] : files) {
        auto path = savePicture(picture.first, folder, picture.second);
        if (!path)
            return path.error();
        *target = *path;
    }
    return pictures;
}

// ---- pages ---------------------------------------------------------------------------------

void setPictureBackground(MenuPage& page, const QString& picture)
{
    // The interface size equals the picture size, so button rectangles are measured in background
    // pixels.
    page.setBgMediaPath(picture);
    page.setBgMediaType(1);
    page.setBgMediaSize(QSizeF(kPageSize));
    page.setUiSize(QSizeF(kPageSize));
}

// One rectangle serves as both the text's place and its hot area, so the clickable part matches
// the label's box.
Host::Dictionary textButton(const QString& text, const QRectF& rect)
{
    Host::Dictionary dictionary = Host::Dictionary::make();
    dictionary.setValue(Trennic::menu_text, text);
    dictionary.setValue(Trennic::menu_textRect, rect);
    dictionary.setValue(Trennic::menu_textHotRect, rect);
    const Lumivane::TextAttributes attributes(Lumivane::TextAttributes::kFallbackFamily, 36, Qt::white);
    dictionary.setValue(Trennic::menu_textAttribute, QVariant::fromValue(attributes.toDictionary()));
    dictionary.setValue(Trennic::menu_textfontname, Lumivane::TextAttributes::kFallbackFamily);
    return dictionary;
}

MenuPageRef mainPage(const Pictures& pictures)
{
    MenuPageRef page = MenuPage::make();
    setPictureBackground(*page, pictures.mainBackground);
    // Rectangles have their origin at the lower left of the page.
    page->setTxtPlay(textButton(QStringLiteral("Play"), QRectF(260, 230, 200, 56)));
    // With y counted upwards, Scenes spans 150 to 206 and sits 24 units below Play, which spans
    // 230 to 286. Both end at x = 460, so they fit the 640-wide page as well as the 854-wide one.
    page->setTxtScenes(textButton(QStringLiteral("Scenes"), QRectF(260, 150, 200, 56)));
    return page;
}

// An unset button is skipped, so a page may lack any of them. The local copy only gets round the
// const reference; the change reaches the page because the copy is expected to share its contents.
void setButtonPicture(const Host::Dictionary& button, const QString& picture)
{
    if (button) {
        Host::Dictionary mutableButton = button;
        mutableButton.setValue(Trennic::menu_buttonImage, picture);
    }
}

// Takes only this page's titles, while pageIndex and pageCount describe its place among all title
// pages.
MenuPageRef titlePage(const QList<Title>& titles, int pageIndex, int pageCount, const Pictures& pictures)
{
    MenuPageRef page = MenuPage::make();
    setPictureBackground(*page, pictures.titleBackground);
    for (const Title& title : titles)
        linkFrame(page->addFrameWithItem(title.firstItem()), title);
    // The single-page test must come first, as page 0 of 1 would otherwise count as the first of
    // several. With three pages the types are FirstOfSeveral, Middle and Last.
    int type = MenuPage::Middle;
    if (pageCount == 1)
        type = MenuPage::Only;
    else if (pageIndex == 0)
        type = MenuPage::FirstOfSeveral;
    else if (pageIndex == pageCount - 1)
        type = MenuPage::Last;
    page->setMenuPageType(type);
    setButtonPicture(page->btnPlay(), pictures.play);
    setButtonPicture(page->btnNext(), pictures.next);
    setButtonPicture(page->btnPre(), pictures.previous);
    return page;
}

} // namespace

// Gives code outside this file the same checks that a title's video goes through.
Host::Result<Pelliform::OY_MediaItemRef> loadVideoItem(const QString& path, const QString& where)
{
    return loadItem(path, where);
}

// Returns an error or a complete model. The picture folder is written to only for the basic menu.
Host::Result<Trennic::DVDMenuInfoRef> buildMenuModel(const JobSpec& spec, const QString& pictureFolder,
                                                     TemplateMenus* templates)
{
    QList<Title> titles;
    for (int i = 0; i < spec.titles.size(); ++i) {
        // The menus draw a frame from a title's video, which a slideshow has only once rendered.
        if (spec.titles[i].isSlideshow && (spec.basicMenu || !spec.templateName.isEmpty()))
            return jobError(QStringLiteral("titles[%1]: a slideshow title needs \"menu\": \"none\"").arg(i));
        // Loading everything before any page is built means a bad title stops the job before menu
        // pictures are drawn.
        auto title = loadTitle(spec.titles[i], i);
        if (!title)
            return title.error();
        titles.append(*title);
    }
    if (templates && !spec.templateName.isEmpty()) {
        // Built in job order, so entry i here belongs to spec.titles[i].
        QList<TitleMedia> media;
        for (const Title& title : titles)
            media.append({title.item, title.group});
        auto menu = templates->build(spec, media);
        // Three outcomes: an error or a finished menu is returned as it is, while a success
        // holding a null menu falls through to the code below.
        if (!menu || *menu)
            return menu;
        // A template without menus: the disc plays its titles alone.
    }

    // Must precede drawPictures() and the page builders, which read it. Assigning it on each call
    // also clears the value left by an earlier job.
    kPageSize = spec.ratioType == 1 ? QSize(640, 480) : QSize(854, 480);
    Trennic::DVDMenuInfoRef menu = Trennic::DVDMenuInfo::make();
    menu->setRatioType(spec.ratioType);
    Host::Array pages = Host::Array::make();

    if (!spec.basicMenu) {
        // One page whose frames carry only the titles, in order.
        MenuPageRef page = MenuPage::make();
        Host::Array frames = Host::Array::make();
        for (const Title& title : titles) {
            // A slideshow's own dictionary becomes its frame. It has neither item nor group, so
            // linkFrame() below leaves it alone.
            Host::Dictionary frame = title.slideshow ? title.slideshow : Host::Dictionary::make();
            if (title.item)
                frame.setValue(Trennic::menu_itemVideo, Host::fromObject(title.item));
            else
                linkFrame(frame, title);
            frames.append(QVariant::fromValue(frame));
        }
        page->setFrames(frames);
        pages.append(Host::fromObject(page));
        menu->setTitlePages(pages);
        menu->setBNoMenu(true);
        // Runs once the pages are in the menu, because the merge lists are made from the group
        // nodes that their frames carry.
        BurnJobModel::processMergeItems(*menu);
        return menu;
    }

    auto pictures = drawPictures(pictureFolder);
    if (!pictures)
        return pictures.error();
    // Rounds up: 4 titles give (4 + 3) / 4 = 1 page, 9 give 12 / 4 = 3.
    const int pageCount = int((titles.size() + kFramesPerPage - 1) / kFramesPerPage);
    // mid() stops at the end of the list, so with 9 titles the third page asks for four from index
    // 8 and gets one.
    for (int p = 0; p < pageCount; ++p)
        pages.append(Host::fromObject(
            titlePage(titles.mid(p * kFramesPerPage, kFramesPerPage), p, pageCount, *pictures)));
    menu->setTitlePages(pages);
    menu->setMainPage(mainPage(*pictures));
    menu->setBMainPageValid(true);
    BurnJobModel::processMergeItems(*menu);
    return menu;
}

// Needs only the specification and opens no file. Slides have no transitions, so their times
// simply add up: slideshows of 3 and 5 pictures give 12 + 20 = 32 s. Other titles add nothing.
double slideshowSeconds(const JobSpec& spec)
{
    double seconds = 0;
    for (const TitleSpec& title : spec.titles)
        if (title.isSlideshow)
            seconds += double(kSlideSeconds) * title.paths.size();
    return seconds;
}

} // namespace AuthorJob
