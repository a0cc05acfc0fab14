/*
 * Checks the arithmetic behind DVD menus (placing frames, texts and buttons on a page, rescaling
 * and flipping them for the disc, fitting pictures and masks) and the helpers for free space,
 * folder size, paths and time text. Most tests walk a table of cases with results worked out
 * beforehand. A layout is a dictionary whose "frames", "texts" and "btns" arrays hold rectangles
 * as strings; rectsOf parses one array and expectRects compares it in order. Page rectangles
 * measure y upwards from the bottom, and nsRectToRECT turns them into top-down ones. The file
 * tests build their own scratch folders, with sparse files for large sizes.
 */
#include "Trennic/MediaDVDCommon.h"
#include "Trennic/ShellServices.h"

#include "Host/Bundle.h"
#include "Host/Geometry.h"
#include "Host/PropertyList.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <sys/statvfs.h>

#include <cstdint>
#include <vector>

using Trennic::MediaDVDCommon;

namespace {

void expectRectNear(const QRectF& actual, const QRectF& expected, const char* what)
{
    // Failures are reported at the lines of this helper, so the trace has to say which rectangle
    // was being compared.
    SCOPED_TRACE(what);
    // Layout values go through floating-point sums and a string form, so exact equality would be
    // too strict.
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

// Keeps the order of the array, because the position tells which frame or button a rectangle
// belongs to.
std::vector<QRectF> rectsOf(const Host::Dictionary& layout, const QString& key)
{
    std::vector<QRectF> rects;
    const Host::Array array = layout.array(key);
    for (int i = 0; i < array.count(); ++i)
        rects.push_back(Host::rectFromString(Host::stringValue(array.at(i))));
    return rects;
}

void expectRects(const std::vector<QRectF>& actual, const std::vector<QRectF>& expected, const char* what)
{
    SCOPED_TRACE(what);
    // Ends only this helper when the counts differ, before an index could run past the shorter
    // list; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        expectRectNear(actual[i], expected[i], "element");
}

bool writeFileOfSize(const QString& path, qint64 bytes)
{
    // resize sets the length without writing data, so even the 9 GB file takes almost no space or
    // time. Opening or resizing may fail, and callers assert on the result.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(bytes); // sparse beyond the first bytes
}

} // namespace

// --- RECT conversion ---

TEST(MediaDVDCommonTest, NsRectToRECTFlipsAndTruncates)
{
    struct Case
    {
        QRectF rect;
        int height;
        int32_t left, top, right, bottom;
    };
    // The top is the height less y and the rectangle's height: 480 - (20 + 50) = 410, and the
    // bottom is 480 - 20 = 460. Edges are added first and cut to whole numbers afterwards: 10.7 +
    // 100.6 = 111.3 gives a right edge of 111, where cutting each part first would give 110.
    const Case cases[] = {
        {{10, 20, 100, 50}, 480, 10, 410, 110, 460},
        {{10.7, 20.2, 100.6, 50.5}, 576, 10, 505, 111, 555},
        {{-3.7, 0, 10, 10}, 480, -3, 470, 6, 480}, // toward zero, not down
        {{0, 0, 0, 0}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Pelliform::tagRECT r = MediaDVDCommon::nsRectToRECT(c.rect, c.height);
        EXPECT_EQ(r.left, c.left) << Host::stringFromRect(c.rect).toStdString();
        EXPECT_EQ(r.top, c.top) << Host::stringFromRect(c.rect).toStdString();
        EXPECT_EQ(r.right, c.right) << Host::stringFromRect(c.rect).toStdString();
        EXPECT_EQ(r.bottom, c.bottom) << Host::stringFromRect(c.rect).toStdString();
    }
}

// A page rectangle reaches the DVD builder scaled from the page's background
// size onto 720 x 480 (NTSC) or 720 x 576 (PAL), then flipped.
TEST(MediaDVDCommonTest, PageRectToBuilderRectForNtscAndPal)
{
    struct Case
    {
        int height;
        int32_t left, top, right, bottom;
    };
    const QRectF playButton(450, 60, 50, 50);
    const QSizeF background(800, 600);
    // From 800 to 720 the x scale is 0.9, so 450 becomes 405 and the width 45. On NTSC the y scale
    // is 0.8: y 48 and height 40 give a top of 480 - 88 = 392 and a bottom of 432. On PAL it is
    // 0.96: 576 - 105.6 = 470.4 is cut to 470 and 518.4 to 518.
    const Case cases[] = {{480, 405, 392, 450, 432}, {576, 405, 470, 450, 518}};
    for (const Case& c : cases) {
        const QRectF scaled = Trennic::MenuPreviewGeometry::rectExchangeWithSrcRect(playButton, background,
                                                                                    QSizeF(720, c.height));
        const Pelliform::tagRECT r = MediaDVDCommon::nsRectToRECT(scaled, c.height);
        EXPECT_EQ(r.left, c.left) << c.height;
        EXPECT_EQ(r.top, c.top) << c.height;
        EXPECT_EQ(r.right, c.right) << c.height;
        EXPECT_EQ(r.bottom, c.bottom) << c.height;
    }
}

TEST(MediaDVDCommonTest, RectExchangeRoundsThroughFloat)
{
    const QRectF r =
        Trennic::MenuPreviewGeometry::rectExchangeWithSrcRect(QRectF(1, 2, 1, 2), QSizeF(3, 3), QSizeF(1, 1));
    // The expected value takes the same way through a 32-bit float as the result, and the
    // comparison is exact.
    const double third = static_cast<double>(static_cast<float>(1.0 / 3.0));
    // Makes sure that the two precisions differ for this value; otherwise the test could not tell
    // whether the rounding happens.
    EXPECT_NE(third, 1.0 / 3.0);
    EXPECT_EQ(r.x(), third);
    EXPECT_EQ(r.width(), third);
    EXPECT_EQ(r.y(), static_cast<double>(static_cast<float>(2.0 / 3.0)));
    // A zero source side is not a crash: that axis becomes 0.
    const QRectF z = Trennic::MenuPreviewGeometry::rectExchangeWithSrcRect(QRectF(5, 5, 5, 5), QSizeF(0, 10),
                                                                           QSizeF(720, 480));
    // Only the axis with the zero side is lost. The other is scaled as usual: 5 x 480 / 10 = 240.
    EXPECT_EQ(z, QRectF(0, 240, 0, 240));
}

// --- Volumes and files ---

TEST(MediaDVDCommonTest, LocalSizeMatchesStatvfsOfTheScratchVolume)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("localsize"));
    struct statvfs st = {};
    ASSERT_EQ(::statvfs(QFile::encodeName(dir).constData(), &st), 0);
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize; the shift by 20
    // turns bytes into MiB.
    const double expectedMB = static_cast<double>((uint64_t(st.f_frsize) * uint64_t(st.f_bavail)) >> 20);
    // Other processes write to the same volume; allow for that.
    EXPECT_NEAR(MediaDVDCommon::getLocalSize(dir), expectedMB, 256);
    EXPECT_NEAR(static_cast<double>(MediaDVDCommon::localFreeBytes(dir)) / (1 << 20), expectedMB, 256);
    // On a volume with less than 256 MiB free, a result of 0 would pass the tolerance above, and 0
    // is what a failed query returns.
    EXPECT_GT(MediaDVDCommon::getLocalSize(dir), 0.f);

    // A path that can't be queried gives 0 and no error, so a caller can't tell it from a full
    // volume.
    EXPECT_EQ(MediaDVDCommon::getLocalSize(dir + QStringLiteral("/no/such/folder")), 0.f);
    EXPECT_EQ(MediaDVDCommon::getLocalSize(QString()), 0.f);
    EXPECT_EQ(MediaDVDCommon::localFreeBytes(dir + QStringLiteral("/missing")), 0u);
}

TEST(MediaDVDCommonTest, DiscSizeOfDvdFolders)
{
    const QString root = TestEnvironment::makeScratchDir(QStringLiteral("discsize"));

    // A project folder holding VIDEO_TS: the subfolder counts.
    const QString small = root + QStringLiteral("/small");
    ASSERT_TRUE(QDir().mkpath(small + QStringLiteral("/VIDEO_TS")));
    ASSERT_TRUE(writeFileOfSize(small + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"), 1 << 20));
    ASSERT_TRUE(writeFileOfSize(small + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"), 2 << 20));
    // If this file were counted, the result would be 53 and not 1 + 2 = 3.
    ASSERT_TRUE(writeFileOfSize(small + QStringLiteral("/outside.bin"), 50 << 20)); // not counted
    EXPECT_FLOAT_EQ(MediaDVDCommon::getDiscSize(small), 3.f);
    // The VIDEO_TS folder itself.
    EXPECT_FLOAT_EQ(MediaDVDCommon::getDiscSize(small + QStringLiteral("/VIDEO_TS")), 3.f);

    // 9 GB (sparse) reports the cap.
    const QString big = root + QStringLiteral("/big/VIDEO_TS");
    ASSERT_TRUE(QDir().mkpath(big));
    ASSERT_TRUE(writeFileOfSize(big + QStringLiteral("/VIDEO_TS.IFO"), 12288));
    // 9,000,000,000 bytes are about 8583 MiB, above the 7885 that is returned at most.
    ASSERT_TRUE(writeFileOfSize(big + QStringLiteral("/VTS_01_1.VOB"), 9000000000LL));
    EXPECT_FLOAT_EQ(MediaDVDCommon::getDiscSize(root + QStringLiteral("/big")), 7885.f);

    EXPECT_EQ(MediaDVDCommon::getDiscSize(root + QStringLiteral("/missing")), 0.f);
    EXPECT_EQ(MediaDVDCommon::getDiscSize(QString()), 0.f);
}

TEST(MediaDVDCommonTest, BundleResourcePath)
{
    // A resource that exists is returned from the share folder. The test therefore needs
    // Info.plist to be in place there when it runs.
    const QString infoPlist = MediaDVDCommon::bundleResourcePath(QStringLiteral("Info.plist"));
    EXPECT_TRUE(infoPlist.endsWith(QStringLiteral("/share/brennow/Info.plist"))) << infoPlist.toStdString();
    EXPECT_TRUE(QFile::exists(infoPlist));

    // Without such a resource: the name beside the executable.
    EXPECT_EQ(MediaDVDCommon::bundleResourcePath(QStringLiteral("dvdhelper")),
              Host::Bundle::mainBundle().executableFolder() + QStringLiteral("/dvdhelper"));
}

TEST(MediaDVDCommonTest, IsDVDFolder)
{
    const QString root = TestEnvironment::makeScratchDir(QStringLiteral("isdvd"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/disc/VIDEO_TS")));
    // Ten bytes without meaning are enough: the answer depends on the file being there, not on
    // what it holds.
    ASSERT_TRUE(writeFileOfSize(root + QStringLiteral("/disc/VIDEO_TS/VIDEO_TS.IFO"), 10));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/fake/VIDEO_TS.IFO"))); // a folder, not a file
    ASSERT_TRUE(writeFileOfSize(root + QStringLiteral("/file.iso"), 10));

    // Both the disc folder and its VIDEO_TS folder are accepted, but not the IFO file itself, as
    // the checks below show.
    EXPECT_TRUE(Trennic::IsDVDFolder(root + QStringLiteral("/disc")));
    EXPECT_TRUE(Trennic::IsDVDFolder(root + QStringLiteral("/disc/VIDEO_TS")));
    EXPECT_FALSE(Trennic::IsDVDFolder(root + QStringLiteral("/fake")));
    EXPECT_FALSE(Trennic::IsDVDFolder(root + QStringLiteral("/file.iso")));
    EXPECT_FALSE(Trennic::IsDVDFolder(root + QStringLiteral("/disc/VIDEO_TS/VIDEO_TS.IFO")));
    EXPECT_FALSE(Trennic::IsDVDFolder(root + QStringLiteral("/missing")));
    EXPECT_FALSE(Trennic::IsDVDFolder(QString()));
}

// --- Layout geometry ---

TEST(MediaDVDCommonTest, TemplateRatesAndMatrixRanks)
{
    // The index is the template type and the values are fractions of the page size. On a page of
    // 720 x 576, template 0 gives frames of 0.2 x 720 = 144 by 0.2 x 576 = 115.2, the sizes
    // expected in the grid test.
    std::array<Trennic::TemplateRateValue, 2> rates;
    MediaDVDCommon::initTemplateRateInfo(rates);
    EXPECT_EQ(rates[0].frameWidth, 0.2);
    EXPECT_EQ(rates[0].frameHeight, 0.2);
    EXPECT_EQ(rates[0].verticalGap, 0.14);
    EXPECT_EQ(rates[0].horizontalGap, 0.08);
    EXPECT_EQ(rates[0].unused, 0.1);
    EXPECT_EQ(rates[1].frameWidth, 0.8);
    EXPECT_EQ(rates[1].frameHeight, 0.08);
    EXPECT_EQ(rates[1].verticalGap, 0.04);
    EXPECT_EQ(rates[1].horizontalGap, 0.04);
    EXPECT_EQ(rates[1].unused, 0.1);

    struct Case
    {
        int count, type, rows, columns;
    };
    // The result is a QSizeF used as a pair: its width holds the rows and its height the columns.
    // Type 0 knows one to six frames and answers 0 x 0 for other counts. Type 1 gives six rows of
    // one column for both 4 and 9 frames, so there the count does not shape the grid.
    const Case cases[] = {{1, 0, 1, 1},  {2, 0, 1, 2}, {3, 0, 1, 3}, {4, 0, 2, 2},
                          {5, 0, 2, 3},  {6, 0, 2, 3}, {7, 0, 0, 0}, {0, 0, 0, 0},
                          {-1, 0, 0, 0}, {4, 1, 6, 1}, {9, 1, 6, 1}, {3, 2, 1, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(MediaDVDCommon::calcMatrixRanksWithVideo(c.count, c.type), QSizeF(c.rows, c.columns))
            << c.count << " frames, type " << c.type;
}

// getElementsRectWithPage accepts this type made up for the test, so it asks no more of a page
// than these accessors. A new accessor used there has to be added here too.
struct FakePage
{
    Host::Array frames() const { return m_frames; }
    Host::Array texts() const { return m_texts; }
    Host::Dictionary btnPlay() const { return m_play; }
    // A default-made dictionary is null, unlike the empty ones from make(), so this also covers a
    // button that is not there at all.
    Host::Dictionary btnPre() const { return {}; } // the page has no previous button
    Host::Dictionary btnNext() const { return m_next; }

    Host::Array m_frames = Host::Array::make();
    Host::Array m_texts = Host::Array::make();
    Host::Dictionary m_play = Host::Dictionary::make();
    Host::Dictionary m_next = Host::Dictionary::make();
};

TEST(MediaDVDCommonTest, ElementsRectOfAPage)
{
    FakePage page;
    Host::Dictionary frame = Host::Dictionary::make();
    frame.setValue(QStringLiteral("memn_frameRect"), QRectF(30, 200, 144, 96));
    page.m_frames.append(QVariant::fromValue(frame));
    page.m_frames.append(QVariant::fromValue(Host::Dictionary::make())); // no rectangle
    Host::Dictionary text = Host::Dictionary::make();
    text.setValue(QStringLiteral("menu_textRect"), QRectF(30, 180, 144, 16));
    page.m_texts.append(QVariant::fromValue(text));
    page.m_play.setValue(QStringLiteral("menu_buttonRect"), QRectF(450, 60, 50, 50));
    page.m_next.setValue(QStringLiteral("menu_buttonRect"), QRectF(520, 60, 50, 50));

    // Missing rectangles become zero ones and are not dropped, so a position keeps its meaning:
    // the second frame stays second, and the buttons are always play, previous, next.
    const Host::Dictionary layout = MediaDVDCommon::getElementsRectWithPage(page);
    expectRects(rectsOf(layout, QStringLiteral("frames")), {{30, 200, 144, 96}, {0, 0, 0, 0}}, "frames");
    expectRects(rectsOf(layout, QStringLiteral("texts")), {{30, 180, 144, 16}}, "texts");
    expectRects(rectsOf(layout, QStringLiteral("btns")), {{450, 60, 50, 50}, {0, 0, 0, 0}, {520, 60, 50, 50}},
                "btns");
}

TEST(MediaDVDCommonTest, FrameGridInOnePage)
{
    const QSizeF button(40, 30);
    // Four frames of template 0 on 720 x 576: 144 x 115.2 frames, gaps 80.64
    // (vertical) and 57.6 (horizontal), two rows of two.
    {
        // The two columns with their gap take 2 x 144 + 57.6 = 345.6, which leaves 187.2 on each
        // side. The two rows take 311.04; centring would put the lower one at 132.48, and the grid
        // is lifted by 20 to 152.48. The first frames are in the upper row, which has the larger
        // y: 152.48 + 115.2 + 80.64 = 348.32.
        const Host::Dictionary layout =
            MediaDVDCommon::getFramesRectInOnePageWithPageRect(QRectF(0, 0, 720, 576), 4, 0, button);
        expectRects(rectsOf(layout, QStringLiteral("frames")),
                    {{187.2, 348.32, 144, 115.2},
                     {388.8, 348.32, 144, 115.2},
                     {187.2, 152.48, 144, 115.2},
                     {388.8, 152.48, 144, 115.2}},
                    "four frames");
        // Text places follow from the vertical gap of 80.64: a text starts 0.12 of it below its
        // frame's lower edge, 348.32 - 9.6768 = 338.6432, and is 0.21 of it high, 16.9344.
        expectRects(rectsOf(layout, QStringLiteral("texts")),
                    {{187.2, 338.6432, 144, 16.9344},
                     {388.8, 338.6432, 144, 16.9344},
                     {187.2, 142.8032, 144, 16.9344},
                     {388.8, 142.8032, 144, 16.9344}},
                    "four texts");
        // The middle button has its left edge, not its centre, on the page's middle at 360. The
        // others are a button width and a horizontal gap away, 40 + 57.6 = 97.6, and y is 0.025 of
        // the page height.
        expectRects(rectsOf(layout, QStringLiteral("btns")),
                    {{262.4, 14.4, 40, 30}, {360, 14.4, 40, 30}, {457.6, 14.4, 40, 30}}, "buttons");
    }
    // The page origin moves everything.
    {
        const Host::Dictionary layout =
            MediaDVDCommon::getFramesRectInOnePageWithPageRect(QRectF(10, 5, 720, 576), 3, 0, button);
        // A row of three takes 547.2, so it starts at 86.4, plus the origin's 10. Its y is 230.4
        // for the centre, plus the lift of 20 and the origin's 5.
        expectRects(rectsOf(layout, QStringLiteral("frames")),
                    {{96.4, 255.4, 144, 115.2}, {298, 255.4, 144, 115.2}, {499.6, 255.4, 144, 115.2}},
                    "one row of three");
        expectRects(rectsOf(layout, QStringLiteral("btns")),
                    {{272.4, 19.4, 40, 30}, {370, 19.4, 40, 30}, {467.6, 19.4, 40, 30}}, "moved buttons");
    }
    // Template 1: one column, texts on the frames.
    {
        // The list is placed as six rows, whatever the number of frames, and filled from the top.
        // Six rows of 46.08 with five gaps of 23.04 take 391.68, so the top row is at 92.16 + 5 x
        // 69.12 + 20 = 457.76 and the second one 69.12 lower.
        const Host::Dictionary layout =
            MediaDVDCommon::getFramesRectInOnePageWithPageRect(QRectF(0, 0, 720, 576), 2, 1, button);
        expectRects(rectsOf(layout, QStringLiteral("frames")),
                    {{72, 457.76, 576, 46.08}, {72, 388.64, 576, 46.08}}, "list frames");
        expectRects(rectsOf(layout, QStringLiteral("texts")),
                    {{72, 457.76, 576, 46.08}, {72, 388.64, 576, 46.08}}, "list texts");
    }
    // Five frames give no layout here, although calcMatrixRanksWithVideo has a 2 x 3 grid for
    // them. A caller has to check for null before reading the arrays.
    EXPECT_TRUE(
        MediaDVDCommon::getFramesRectInOnePageWithPageRect(QRectF(0, 0, 720, 576), 5, 0, button).isNull());
    // No frames still gives the buttons.
    const Host::Dictionary none =
        MediaDVDCommon::getFramesRectInOnePageWithPageRect(QRectF(0, 0, 720, 576), 0, 0, button);
    // Unlike the null above, zero frames give a usable layout with an empty frame list, since the
    // buttons are placed from the page and not from the frames.
    EXPECT_EQ(none.array(QStringLiteral("frames")).count(), 0);
    EXPECT_EQ(none.array(QStringLiteral("btns")).count(), 3);
}

TEST(MediaDVDCommonTest, DVDMenuHotAreas)
{
    struct Case
    {
        const char* name;
        QRectF rect;
        // As the case names show, tvType 0 is NTSC and 1 is PAL, while aspect 0 is 16:9 and 1 is
        // 4:3.
        int count, tvType, aspect, position;
        std::vector<QRectF> frames;
        std::vector<QRectF> buttons;
    };
    const QSizeF button(40, 30);
    // Without correction a frame is 0.2 of the page each way, 144 x 96 on NTSC and 144 x 115.2 on
    // PAL. NTSC 4:3 makes it 12 narrower, NTSC 16:9 10 lower, PAL 16:9 30 lower and PAL 4:3 10
    // lower. Position changes the NTSC button spacing: 82.6 for 0 and 77.6 for 1. For another
    // standard the frame is exactly centred, (480 - 96) / 2 = 192, without the lift of 20 used in
    // the page layout.
    const std::vector<Case> cases = {
        {"NTSC 4:3, position 1, 2x2",
         {0, 0, 720, 480},
         4,
         0,
         1,
         1,
         {{204.2, 293.6, 132, 96}, {381.8, 293.6, 132, 96}, {204.2, 130.4, 132, 96}, {381.8, 130.4, 132, 96}},
         {{277.4, 12, 40, 30}, {355, 12, 40, 30}, {432.6, 12, 40, 30}}},
        {"NTSC 4:3, position 0, 1x3",
         {0, 0, 720, 480},
         3,
         0,
         1,
         0,
         {{118.4, 212, 132, 96}, {300, 212, 132, 96}, {481.6, 212, 132, 96}},
         {{277.4, 12, 40, 30}, {360, 12, 40, 30}, {442.6, 12, 40, 30}}},
        {"NTSC 16:9, one frame",
         {0, 0, 720, 480},
         1,
         0,
         0,
         0,
         {{288, 222, 144, 86}},
         {{262.4, 12, 40, 30}, {360, 12, 40, 30}, {457.6, 12, 40, 30}}},
        {"PAL 16:9, 1x2",
         {0, 0, 720, 576},
         2,
         1,
         0,
         0,
         {{187.2, 262.4, 144, 85.2}, {388.8, 262.4, 144, 85.2}},
         {{262.4, 14.4, 40, 30}, {360, 14.4, 40, 30}, {457.6, 14.4, 40, 30}}},
        {"PAL 4:3, other position, 2x2",
         {0, 0, 720, 576},
         4,
         1,
         1,
         2,
         {{187.2, 347.32, 144, 105.2},
          {388.8, 347.32, 144, 105.2},
          {187.2, 163.48, 144, 105.2},
          {388.8, 163.48, 144, 105.2}},
         {{262.4, 15.4, 40, 30}, {360, 15.4, 40, 30}, {457.6, 15.4, 40, 30}}},
        {"other standard: no correction, origin only on buttons",
         {10, 10, 720, 480},
         1,
         2,
         1,
         0,
         {{288, 192, 144, 96}},
         {{272.4, 22, 40, 30}, {370, 22, 40, 30}, {467.6, 22, 40, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Host::Dictionary layout = MediaDVDCommon::getDVDMenuHotAreaFromRect(
            c.rect, c.count, c.tvType, 0, c.aspect, c.position, button);
        expectRects(rectsOf(layout, QStringLiteral("frames")), c.frames, "frames");
        expectRects(rectsOf(layout, QStringLiteral("btns")), c.buttons, "buttons");
        // The layout has no "texts" key at all, not an empty array, so readers must not expect
        // one.
        EXPECT_FALSE(layout.contains(QStringLiteral("texts")));
    }
}

TEST(MediaDVDCommonTest, ConvertSourceRectDicRescalesInPlace)
{
    struct Case
    {
        int tvType, aspect;
        double buttonY, frameHeight;
    };
    // Half size: x and widths halve; button y by the standard's factor; frame
    // heights lose another 0.1 of scale on 16:9.
    const Case cases[] = {
        {1, 1, 140, 48}, {1, 0, 550, 38.4}, {0, 1, 80, 48}, {0, 0, 260, 38.4}, {2, 1, 100, 48}};
    for (const Case& c : cases) {
        // Built anew for each case, because the conversion overwrites the layout it is given;
        // using it again would scale the numbers twice.
        Host::Dictionary layout = Host::Dictionary::make();
        Host::Array buttons = Host::Array::make();
        buttons.append(Host::stringFromRect(QRectF(100, 100, 40, 30)));
        Host::Array frames = Host::Array::make();
        frames.append(Host::stringFromRect(QRectF(200, 300, 144, 96)));
        layout.setValue(QStringLiteral("btns"), QVariant::fromValue(buttons));
        layout.setValue(QStringLiteral("frames"), QVariant::fromValue(frames));

        MediaDVDCommon::convertSourceRectDic(layout, c.tvType, c.aspect, QRectF(0, 0, 720, 480),
                                             QRectF(0, 0, 360, 240));
        SCOPED_TRACE(testing::Message() << "tv " << c.tvType << " aspect " << c.aspect);
        expectRects(rectsOf(layout, QStringLiteral("btns")), {{50, c.buttonY, 20, 15}}, "buttons");
        expectRects(rectsOf(layout, QStringLiteral("frames")), {{100, 150, 72, c.frameHeight}}, "frames");
    }

    // The scale is a 32-bit float.
    Host::Dictionary layout = Host::Dictionary::make();
    Host::Array frames = Host::Array::make();
    frames.append(Host::stringFromRect(QRectF(200, 300, 144, 96)));
    layout.setValue(QStringLiteral("frames"), QVariant::fromValue(frames));
    // This layout has no "btns", so the conversion must also cope with a missing array.
    MediaDVDCommon::convertSourceRectDic(layout, 1, 1, QRectF(0, 0, 720, 576), QRectF(0, 0, 1024, 576));
    // Rounding the scale to a float moves x by about 0.000007, more than the 0.000001 that
    // expectRectNear allows, so a scale kept in double precision would fail here.
    const double sx = static_cast<float>(1024.0 / 720.0);
    EXPECT_NE(sx, 1024.0 / 720.0);
    expectRects(rectsOf(layout, QStringLiteral("frames")), {{200 * sx, 300, 144 * sx, 96}}, "float scale");

    // A null layout is left null and is not turned into an empty one.
    Host::Dictionary null;
    MediaDVDCommon::convertSourceRectDic(null, 0, 0, QRectF(0, 0, 720, 480), QRectF(0, 0, 360, 240));
    EXPECT_TRUE(null.isNull());
}

TEST(MediaDVDCommonTest, InsetRectOfAMaskAndGrownVideoRect)
{
    // 100 x 80 mask, opaque inside a border of 10 (sides) and 5 (top and bottom).
    QImage mask(100, 80, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    // Opaque pixels run from 10 to 89 across and from 5 to 74 down, 80 x 70 in all. The border is
    // the same above and below, so the result does not depend on which way y is counted.
    for (int y = 5; y < 75; ++y)
        for (int x = 10; x < 90; ++x)
            mask.setPixel(x, y, qRgba(255, 255, 255, 255));
    const QRectF inset = MediaDVDCommon::getInsetRectFromMaskImage(mask);
    EXPECT_EQ(inset, QRectF(10, 5, 80, 70));
    EXPECT_EQ(MediaDVDCommon::getInsetRectFromMaskImage(QImage()), QRectF());

    // Video 160 x 140 over an 80 x 70 inside: scale 2, border (20, 10).
    EXPECT_EQ(MediaDVDCommon::convertRectWithSourceSize(QSizeF(1, 1), inset, QRectF(100, 100, 160, 140)),
              QRectF(82, 92, 200, 150));
    // An inside of zero size gives no scale, so the border counts as nothing and only a shift of 2
    // on both axes remains: 100 becomes 102. The same shift is in the case before, where x is 100
    // - 20 + 2 = 82.
    EXPECT_EQ(
        MediaDVDCommon::convertRectWithSourceSize(QSizeF(), QRectF(10, 5, 0, 0), QRectF(100, 100, 160, 140)),
        QRectF(102, 102, 160, 140));
}

// --- Shell helpers ---

TEST(ShellServicesTest, TimeFormat)
{
    // Hours are not wrapped into days and have no upper limit of two digits: 360000 seconds are
    // 100 hours and simply make the text longer.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "00:00:00"},     {9, "00:00:09"},      {3661, "01:01:01"},
        {36610, "10:10:10"}, {359999, "99:59:59"}, {360000, "100:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Trennic::ToolFunction::timeFormat(seconds).toStdString(), text) << seconds;
}

TEST(ShellServicesTest, ImageRectFromImgSize)
{
    struct Case
    {
        double w, h, maxW, maxH;
        QRectF expected;
    };
    // Pictures are made smaller to fit but not larger, and are centred in the box. 400 x 100 is
    // halved to 200 x 50, which leaves 25 above and below; 100 x 400 becomes 25 x 100 and starts
    // at (200 - 25) / 2 = 87.5.
    const Case cases[] = {
        {100, 50, 200, 100, {50, 25, 100, 50}},   // fits: natural size, centred
        {400, 100, 200, 100, {0, 25, 200, 50}},   // too wide: box width
        {100, 400, 200, 100, {87.5, 0, 25, 100}}, // too tall: box height
        {200, 100, 200, 100, {0, 0, 200, 100}},
        {0, 300, 200, 100, {0, 0, 0, 0}}, // a zero side cannot be scaled
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trennic::ToolFunction::imageRectFromImgSize(c.w, c.h, c.maxW, c.maxH), c.expected)
            << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
}

TEST(ShellServicesTest, EmptyImageAndConversions)
{
    const QImage empty = MediaDVDCommon::createEmptyImg(QSizeF(3.4, 2.6));
    // Sides are rounded to the nearest whole pixel, so 3.4 and 2.6 both give 3.
    ASSERT_EQ(empty.size(), QSize(3, 3));
    EXPECT_TRUE(empty.hasAlphaChannel());
    // Looks at every pixel, since a new QImage starts with undefined content and is transparent
    // only if it has been filled.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(qAlpha(empty.pixel(x, y)), 0);
    EXPECT_TRUE(MediaDVDCommon::createEmptyImg(QSizeF(0, 10)).isNull());

    QImage red(4, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QImage converted = Trennic::ToolFunction::nsImageToCIImage(red);
    EXPECT_EQ(converted.size(), QSize(4, 2));
    // The size asked for decides the result, even when it is larger than the picture.
    const QImage resized = Trennic::ToolFunction::nsImageFromCIImage(converted, QSizeF(8, 4));
    EXPECT_EQ(resized.size(), QSize(8, 4));
    EXPECT_EQ(resized.pixel(3, 2), qRgb(255, 0, 0));
    // A null picture or an empty size gives a null image, which the caller can test for.
    EXPECT_TRUE(Trennic::ToolFunction::nsImageToCIImage(QImage()).isNull());
    EXPECT_TRUE(Trennic::ToolFunction::nsImageFromCIImage(red, QSizeF()).isNull());
}

TEST(ShellServicesTest, ImgByMaskFilter)
{
    // 10 x 10 red picture through a 20 x 20 mask: left half white, right half
    // transparent, one half-strength pixel.
    QImage picture(10, 10, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QImage mask(20, 20, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            mask.setPixel(x, y, qRgba(255, 255, 255, 255));
    // Lies in the opaque left half and over the picture, so it shows the mask's strength acting on
    // the picture's colour.
    mask.setPixel(7, 7, qRgba(255, 255, 255, 128));

    // Plain ARGB32 stores the colour apart from its alpha, so a half-strength red still reads as
    // 255 in the red channel below.
    const QImage out =
        Trennic::FashionAnimation::imgByMaskFilter(picture, mask).convertToFormat(QImage::Format_ARGB32);
    // The result has the size of the mask. The picture is not stretched over it but covers its
    // middle: x = 8 is red, while x = 2 shows the black canvas.
    ASSERT_EQ(out.size(), QSize(20, 20));
    EXPECT_EQ(out.pixel(8, 10), qRgba(255, 0, 0, 255)); // picture, mask opaque
    EXPECT_EQ(out.pixel(2, 10), qRgba(0, 0, 0, 255));   // black canvas, mask opaque
    EXPECT_EQ(qAlpha(out.pixel(12, 10)), 0);            // picture, mask transparent
    EXPECT_NEAR(qAlpha(out.pixel(7, 7)), 128, 2);       // half strength
    EXPECT_EQ(qRed(out.pixel(7, 7)), 255);

    // Without a mask there is no result, but without a picture the canvas still comes out in the
    // mask's size.
    EXPECT_TRUE(Trennic::FashionAnimation::imgByMaskFilter(picture, QImage()).isNull());
    EXPECT_EQ(Trennic::FashionAnimation::imgByMaskFilter(QImage(), mask).size(), QSize(20, 20));
}
