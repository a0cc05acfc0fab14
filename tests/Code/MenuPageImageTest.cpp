// What a title frame shows: the picture standing for the title, the custom
// picture and video, and the picture cut to the frame's mask at the size of
// its video area, as the disc cuts it. Small synthetic pictures.

#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MenuPage+Image.h"

#include "Trennic/MenuPageKeys.h"

#include "Pelliform/MediaRecords.h"
#include "Pelliform/OY_MediaItem.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace Trennic;

namespace {

// One flat colour per picture lets a test tell from a single pixel which source a result came
// from. The fill is also needed because a new QImage holds uninitialised pixels.
QImage solidPicture(const QColor& color, const QSize& size = {8, 6})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// The colour a picture is filled with; invalid for a null picture.
QColor colourOf(const QImage& image)
{
    // Invalid colours compare equal, so a row that expects no picture can simply expect QColor().
    return image.isNull() ? QColor() : image.pixelColor(0, 0);
}

Pelliform::OY_MediaItemRef videoItem(const QString& thumbnail)
{
    auto info = std::make_unique<Pelliform::tagMediaInfo>();
    // The fixture creates no file at this path; the tests look at the thumbnail set below.
    Pelliform::writeText(info->szMediaPath, QStringLiteral("/media/title.mp4"));
    info->dDuration = 10;
    Pelliform::OY_MediaItemRef item = Pelliform::OY_MediaItem::initWithMediaInfo(info.get());
    item->setThumbnailPath(thumbnail);
    return item;
}

// Googletest makes a new fixture for each test, so each one gets its own temporary directory,
// filled by SetUp() and removed with the object. The frame helpers build a new dictionary on each
// call, so what one table row sets does not reach the next.
class MenuPageImageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // its pictures.
        ASSERT_TRUE(m_dir.isValid());
        // The colours differ from one another and from the red and magenta of the slideshow
        // covers, so a wrong choice shows up as a wrong colour. The names deleted.png, deleted.mp4
        // and missing.png used further down are deliberately absent here.
        const std::pair<QString, QColor> pictures[] = {
            {QStringLiteral("thumb.png"), Qt::blue},   {QStringLiteral("member.png"), Qt::cyan},
            {QStringLiteral("custom.png"), Qt::green}, {QStringLiteral("still.png"), Qt::yellow},
            {QStringLiteral("movie.mp4"), Qt::gray}, // only its being there counts
        };
        // The format is given explicitly because QImage would otherwise take it from the suffix,
        // and movie.mp4 names no picture format. PNG is lossless, so the colours read back exactly
        // and can be compared for equality.
        for (const auto& [name, colour] : pictures)
            ASSERT_TRUE(solidPicture(colour).save(path(name), "PNG"));
    }

    // Joins the name to the directory without checking that the file exists, so it serves for the
    // deleted files too.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The node goes in as the user object and its media item a second time under menu_itemVideo.
    // The slideshow and group frames set the user object alone.
    Host::Dictionary videoFrame() const
    {
        Host::Dictionary frame = Host::Dictionary::make();
        MediaNodeRef node = MediaNode::initWithMediaItem(videoItem(path(QStringLiteral("thumb.png"))));
        node->setIFlag_(MediaNode::KindVideo);
        frame.setValue(menu_itemUserObject, Host::fromObject(node));
        frame.setValue(menu_itemVideo, Host::fromObject(node->mediaItem()));
        return frame;
    }

    // The cover is a picture in memory, not a file, so this title has a picture without any path.
    Host::Dictionary slideshowFrame() const
    {
        Host::Dictionary frame = Host::Dictionary::make();
        MediaNodeRef node = MediaNode::initSliderShowNode();
        node->setIFlag_(MediaNode::KindSlideshow);
        node->setImgCover_(solidPicture(Qt::red));
        frame.setValue(menu_itemUserObject, Host::fromObject(node));
        return frame;
    }

    // The group node gets no picture of its own; the answer has to come from its child. Cyan and
    // magenta are used instead of the blue and red of single titles, so the two kinds of result
    // cannot be confused.
    Host::Dictionary groupFrame(bool firstIsVideo) const
    {
        MediaNodeRef member;
        if (firstIsVideo) {
            member = MediaNode::initWithMediaItem(videoItem(path(QStringLiteral("member.png"))));
            member->setIFlag_(MediaNode::KindVideo);
        } else {
            member = MediaNode::initSliderShowNode();
            member->setIFlag_(MediaNode::KindSlideshow);
            member->setImgCover_(solidPicture(Qt::magenta));
        }
        MediaNodeRef group = MediaNode::init();
        group->addChild(member);
        Host::Dictionary frame = Host::Dictionary::make();
        frame.setValue(menu_itemUserObject, Host::fromObject(group));
        return frame;
    }

    QTemporaryDir m_dir;
};

} // namespace

// Each row builds a title, applies its custom settings and checks by colour which picture wins. A
// custom picture that exists, or a custom video's still, goes before the title's own picture; a
// deleted custom file gives way to the thumbnail or cover.
TEST_F(MenuPageImageFixture, PictureStandingForTheTitle)
{
    using Setup = std::function<void(Host::Dictionary&)>;
    // Makes the step that puts custom media into a frame, with type 1 for a picture and 0 for a
    // video. An empty name leaves its key out altogether, which is a different case from a key
    // that names a deleted file.
    const auto custom = [this](const QString& file, int type, bool still, const QString& stillFile) {
        // The arguments are captured by copy because the returned function runs later, from the
        // loop, when the parameters of this call are gone.
        return Setup([=, this](Host::Dictionary& frame) {
            if (!file.isEmpty())
                frame.setValue(menu_cusMediaFile, path(file));
            frame.setValue(menu_cusMediaType, qint64(type));
            frame.setValue(menu_cusMediaSnipFrame, still);
            if (!stillFile.isEmpty())
                frame.setValue(menu_cusMediaSnipFramePath, path(stillFile));
        });
    };
    const QString none;
    const QString gone = QStringLiteral("deleted.png");
    const QString still = QStringLiteral("still.png");
    // Compare two rows that both have a still: with no custom file set the still is shown, yellow,
    // but with a custom file set and deleted the slideshow's cover is, red. A missing key and a
    // missing file must therefore not be treated alike.
    const struct
    {
        const char* what;
        // A function and not a finished frame, so each row's title is built when its turn comes.
        std::function<Host::Dictionary()> title;
        Setup setup;
        QColor expected;
    } cases[] = {
        {"video: its thumbnail", [this] { return videoFrame(); }, {}, Qt::blue},
        {"slideshow: its cover", [this] { return slideshowFrame(); }, {}, Qt::red},
        {"custom picture", [this] { return videoFrame(); },
         custom(QStringLiteral("custom.png"), 1, false, none), Qt::green},
        {"custom video: its still", [this] { return videoFrame(); },
         custom(QStringLiteral("movie.mp4"), 0, false, still), Qt::yellow},
        {"custom video as still", [this] { return videoFrame(); },
         custom(QStringLiteral("movie.mp4"), 0, true, still), Qt::yellow},
        {"video, custom deleted: thumbnail", [this] { return videoFrame(); }, custom(gone, 1, false, none),
         Qt::blue},
        {"slideshow, custom picture deleted: cover", [this] { return slideshowFrame(); },
         custom(gone, 1, false, none), Qt::red},
        {"slideshow, custom video deleted: cover", [this] { return slideshowFrame(); },
         custom(gone, 0, false, none), Qt::red},
        {"slideshow, custom video deleted, still kept: cover", [this] { return slideshowFrame(); },
         custom(gone, 0, false, still), Qt::red},
        {"still without custom file", [this] { return videoFrame(); }, custom(none, 0, false, still),
         Qt::yellow},
        {"group: first video's thumbnail", [this] { return groupFrame(true); }, {}, Qt::cyan},
        {"group: first slideshow's cover", [this] { return groupFrame(false); }, {}, Qt::magenta},
        {"no title", [] { return Host::Dictionary::make(); }, {}, QColor()},
    };
    for (const auto& c : cases) {
        Host::Dictionary frame = c.title();
        // Rows without custom media hold an empty std::function, and calling one would throw.
        if (c.setup)
            c.setup(frame);
        // Looking up the picture must not add or remove keys in the frame, such as a cached
        // result. The comparison covers the keys, not their values.
        const QStringList before = frame.keys();
        EXPECT_EQ(colourOf(MenuPageImage::getFrameCoreImage(frame)), c.expected) << c.what;
        EXPECT_EQ(frame.keys(), before) << c.what;
    }
}

// The two lookups exclude each other: no row expects both a video and a picture. The still flag
// moves a custom video from one to the other, so movie.mp4 is returned as the video without it,
// and still.png as the picture with it.
TEST_F(MenuPageImageFixture, CustomVideoAndCustomPicturePaths)
{
    const struct
    {
        const char* what;
        QString file;
        qint64 type;
        bool still;
        QString video;
        QString picture;
    } cases[] = {
        {"custom video", QStringLiteral("movie.mp4"), 0, false, QStringLiteral("movie.mp4"), {}},
        {"custom video shown still", QStringLiteral("movie.mp4"), 0, true, {}, QStringLiteral("still.png")},
        {"custom picture", QStringLiteral("custom.png"), 1, false, {}, QStringLiteral("custom.png")},
        {"custom file deleted", QStringLiteral("deleted.mp4"), 0, true, {}, {}},
        {"still without custom file", {}, 0, true, {}, QStringLiteral("still.png")},
        {"nothing chosen", {}, 0, false, {}, {}},
    };
    for (const auto& c : cases) {
        Host::Dictionary frame = Host::Dictionary::make();
        if (!c.file.isEmpty())
            frame.setValue(menu_cusMediaFile, path(c.file));
        frame.setValue(menu_cusMediaType, c.type);
        frame.setValue(menu_cusMediaSnipFrame, c.still);
        // Set in each row, even where no picture is expected, so an empty answer shows that the
        // still was passed over. With deleted.mp4 and the still flag on, for example, still.png
        // exists and both lookups are nevertheless empty.
        frame.setValue(menu_cusMediaSnipFramePath, path(QStringLiteral("still.png")));
        // An empty expectation is kept empty, since path() of an empty name would give the
        // directory and not an empty string.
        EXPECT_EQ(MenuPageImage::getFramecusVideoPath(frame), c.video.isEmpty() ? QString() : path(c.video))
            << c.what;
        EXPECT_EQ(MenuPageImage::getFrameCusImagePath(frame),
                  c.picture.isEmpty() ? QString() : path(c.picture))
            << c.what;
    }
}

// Cuts one red picture with several masks and reads the alpha on each side of the result.
// Functions 1 and 2 take the new layout's way and 0 the old one's, which differ both in the alpha
// they produce and in what they do without a mask file.
TEST_F(MenuPageImageFixture, CutsToTheMaskAtTheVideoAreasSize)
{
    // Left half opaque mid grey, right half transparent.
    QImage mask(4, 4, QImage::Format_ARGB32_Premultiplied);
    // The grey is opaque so that the two layouts can be told apart: the new one takes the mask's
    // alpha, 255, while the old one ends near 128. A white mask would give 255 both ways.
    mask.fill(Qt::transparent);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            mask.setPixelColor(x, y, QColor(128, 128, 128));
    ASSERT_TRUE(mask.save(path(QStringLiteral("mask.png")), "PNG"));
    // Left half opaque white, right half transparent; its left square is a
    // whole-white mask area.
    QImage wide(8, 4, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::transparent);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            wide.setPixelColor(x, y, Qt::white);
    ASSERT_TRUE(wide.save(path(QStringLiteral("wide.png")), "PNG"));

    // At 16 x 16 the picture matches neither the 8 x 8 video area nor the 4 x 4 drawn size, so a
    // result of 16 x 16 means it came back uncut.
    const QImage picture = solidPicture(Qt::red, {16, 16});
    // In the row with a mask area, the square from 0,0 to 4,4 of the 8 x 4 mask is white
    // throughout, so both sides stay at 255. Using the whole mask would make the right side
    // transparent. Without its mask file the new layout gives a null picture, the old one the
    // picture as it was.
    const struct
    {
        const char* what;
        QString maskFile;
        qint64 function;
        QRectF maskArea; // empty: none
        QSizeF areaSize; // empty: the hot rectangle's
        QSize size;      // of the result; empty: null
        int leftAlpha;
        int rightAlpha;
    } cases[] = {
        // The frame is 40 x 30, its video area 8 x 8: the mask takes the area's size.
        {"new layout: the mask as it is", QStringLiteral("mask.png"), 1, {}, {}, {8, 8}, 255, 0},
        {"old layout: blended with itself", QStringLiteral("mask.png"), 0, {}, {}, {8, 8}, 128, 0},
        {"at the size it is drawn", QStringLiteral("mask.png"), 2, {}, {4, 4}, {4, 4}, 255, 0},
        {"a part of the mask", QStringLiteral("wide.png"), 1, {0, 0, 4, 4}, {}, {8, 8}, 255, 255},
        {"new layout, mask missing", QStringLiteral("missing.png"), 1, {}, {}, {}, 0, 0},
        {"old layout, mask missing: uncut", QStringLiteral("missing.png"), 0, {}, {}, {16, 16}, 255, 255},
    };
    for (const auto& c : cases) {
        Host::Dictionary frame = Host::Dictionary::make();
        // The frame's own size differs from the hot rectangle's, so cutting to the wrong one would
        // give 40 x 30 and fail the size check.
        frame.setValue(memn_frameRect, QRectF(100, 80, 40, 30));
        frame.setValue(menu_frameHotRect, QRectF(2, 3, 8, 8));
        frame.setValue(menu_frameMaskFile, path(c.maskFile));
        frame.setValue(menu_frameMaskFunction, c.function);
        if (!c.maskArea.isEmpty())
            frame.setValue(menu_frameMaskArea, c.maskArea);
        const QImage cut = MenuPageImage::getFrameCoreMaskImage(picture, frame, c.areaSize);
        // A null picture has no pixels to read, so such a row ends here.
        if (c.size.isEmpty()) {
            EXPECT_TRUE(cut.isNull()) << c.what;
            continue;
        }
        // Fatal, because the sample points below are worked out from this size.
        ASSERT_EQ(cut.size(), c.size) << c.what;
        const int w = cut.width();
        // Sampled one pixel in from each side at mid height: x 1 and 6 for a width of 8, clear of
        // the edge at 4 where scaling the mask may blur it. At width 4 the points are 1 and 2,
        // next to the edge, but there the mask is already the right size.
        const QRgb left = cut.pixel(1, cut.height() / 2);
        const QRgb right = cut.pixel(w - 2, cut.height() / 2);
        // The margin of 8 allows for rounding in scaling and blending, and is far smaller than the
        // gap between 128 and 255.
        EXPECT_NEAR(qAlpha(left), c.leftAlpha, 8) << c.what;
        EXPECT_NEAR(qAlpha(right), c.rightAlpha, 8) << c.what;
        // The colour is read with the alpha divided out, so red at alpha 128 still reads close to
        // 255. Where the alpha is 0 no colour is left to check.
        if (c.leftAlpha > 0) {
            EXPECT_GT(cut.pixelColor(1, cut.height() / 2).red(), 200) << c.what;
        }
    }

    // No area to cut to, or no picture: nothing.
    Host::Dictionary flat = Host::Dictionary::make();
    flat.setValue(menu_frameMaskFile, path(QStringLiteral("mask.png")));
    EXPECT_TRUE(MenuPageImage::createFrameImageOldFrame(picture, flat).isNull());
    // With the area now set, the null picture is the one thing missing in the next call; the call
    // after it shows that the same frame does cut a real picture.
    flat.setValue(menu_frameHotRect, QRectF(0, 0, 8, 8));
    EXPECT_TRUE(MenuPageImage::createFrameImageNewFrame(QImage(), flat).isNull());
    EXPECT_FALSE(MenuPageImage::createFrameImageNewFrame(picture, flat).isNull());
}

// Here a still is used even when the custom file is deleted, unlike in a title frame, where the
// title's own picture returns. The still flag also puts the still before an existing custom
// picture. The fallback path plays the part of the template's background.
TEST_F(MenuPageImageFixture, PageBackgroundTheEditorShows)
{
    const QString fallback = path(QStringLiteral("thumb.png"));
    const struct
    {
        const char* what;
        QString file;
        qint64 type;
        bool still;
        QString stillFile;
        QString expected;
    } cases[] = {
        {"custom picture", QStringLiteral("custom.png"), 1, false, {}, QStringLiteral("custom.png")},
        {"video portion: its start", QStringLiteral("movie.mp4"), 0, false, QStringLiteral("still.png"),
         QStringLiteral("still.png")},
        {"video still frame", QStringLiteral("movie.mp4"), 0, true, QStringLiteral("still.png"),
         QStringLiteral("still.png")},
        {"picture shown as a still", QStringLiteral("custom.png"), 1, true, QStringLiteral("still.png"),
         QStringLiteral("still.png")},
        {"video without a still: template", QStringLiteral("movie.mp4"), 0, false, {}, {}},
        {"custom file deleted: its still", QStringLiteral("deleted.png"), 1, false,
         QStringLiteral("still.png"), QStringLiteral("still.png")},
        {"custom file deleted, no still: template", QStringLiteral("deleted.png"), 1, false, {}, {}},
        {"only a still", {}, 0, false, QStringLiteral("still.png"), QStringLiteral("still.png")},
        {"nothing chosen: template", {}, 0, false, {}, {}},
    };
    for (const auto& c : cases) {
        const MenuPageRef page = MenuPage::make();
        Host::Dictionary option = Host::Dictionary::make();
        if (!c.file.isEmpty())
            option.setValue(menu_cusMediaFile, path(c.file));
        option.setValue(menu_cusMediaType, c.type);
        option.setValue(menu_cusMediaSnipFrame, c.still);
        if (!c.stillFile.isEmpty())
            option.setValue(menu_cusMediaSnipFramePath, path(c.stillFile));
        page->setCustomerBGMediaOption(option);
        // An empty expectation in the table stands for the template, so it is turned into the
        // fallback path here.
        const QString expected = c.expected.isEmpty() ? fallback : path(c.expected);
        EXPECT_EQ(MenuPageImage::getPageBackgroundImagePath(page, fallback), expected) << c.what;
    }
    // The picture itself, and the template's without a page or option.
    const MenuPageRef page = MenuPage::make();
    // A page with no custom media set and a null page both have to give the fallback.
    EXPECT_EQ(MenuPageImage::getPageBackgroundImagePath(page, fallback), fallback);
    EXPECT_EQ(MenuPageImage::getPageBackgroundImagePath(nullptr, fallback), fallback);
    Host::Dictionary option = Host::Dictionary::make();
    option.setValue(menu_cusMediaFile, path(QStringLiteral("custom.png")));
    option.setValue(menu_cusMediaType, qint64(1));
    page->setCustomerBGMediaOption(option);
    EXPECT_EQ(colourOf(MenuPageImage::getPageBackgroundImage(page, fallback)), QColor(Qt::green));
    // With neither a page nor a fallback path the result is a null picture.
    EXPECT_TRUE(MenuPageImage::getPageBackgroundImage(nullptr, {}).isNull());
}
