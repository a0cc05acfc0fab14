/*
 * Checks the parameter blocks an engine fills for the converter: the DVD title block derived from
 * the job's options, and the silent movie blocks used for menu work. Options enter through
 * setupDVDMenuinfo, which recomputes the engine's block, while the static helpers write into a
 * block supplied by the caller. Several tests then pass the block through
 * OutputProfile::fromEncodeParam, so they check what the converter would understand and not just
 * the raw fields. The remaining tests cover the state left by setup, agreement between the helpers
 * and the engine's block, and the copy held by EncodeParamCache.
 */
#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MediaDVDCreater.h"

#include "OutputProfile.h"

#include "Host/Value.h"
#include "Pelliform/MediaRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Trennic;
using Pelliform::tagEncodeParamEx;

namespace {

// A factory whose manager is real but never receives tasks here.
std::unique_ptr<MediaDVDCreater> makeEngine(const Host::Dictionary& options, bool noMenu = false)
{
    // The no-menu flag has to be set before setup, because setup gives the engine its own copy of
    // the menu and a later change to this one would not reach it.
    auto engine = std::make_unique<MediaDVDCreater>();
    DVDMenuInfoRef menu = DVDMenuInfo::make();
    menu->setBNoMenu(noMenu);
    engine->setupDVDMenuinfo(menu, options);
    return engine;
}

// Keys left out of the list stay absent from the dictionary, which lets a test tell a missing
// option from one that is zero.
Host::Dictionary options(std::initializer_list<std::pair<const char*, qint64>> values)
{
    Host::Dictionary d = Host::Dictionary::make();
    for (const auto& [key, value] : values)
        d.setValue(QString::fromLatin1(key), value);
    return d;
}

} // namespace

// What the engine's blocks are for: the converter reads them. Sizes, rates
// and the NTSC / PAL choice are pinned by the table tests below.
TEST(EngineParamsTest, NewEngineBlockIsAWideNtscDvdTitleForTheConverter)
{
    // No setup call here: these are the constructor's values. The bit rate shows the difference,
    // 5'000'000 now against 4'000'000 once setup has run without a quality.
    MediaDVDCreater engine;
    const auto profile = Tessarine::OutputProfile::fromEncodeParam(engine.encodeParam(), false);
    // The profile is a result object, so this must be an ASSERT: the lines below dereference it.
    ASSERT_TRUE(profile.ok()) << profile.error().toString().toStdString();
    EXPECT_EQ(profile->kind, Tessarine::OutputProfile::Kind::Dvd);
    EXPECT_EQ(profile->height, 480);
    EXPECT_EQ(profile->frameRateNum, 30000);
    EXPECT_EQ(profile->frameRateDen, 1001);
    EXPECT_EQ(profile->displayAspectNum, 16);
    EXPECT_EQ(profile->displayAspectDen, 9);
    EXPECT_EQ(profile->videoBitrate, 5'000'000);
    // One conversion at a time.
    ASSERT_NE(engine.convertTaskManager(), nullptr);
    EXPECT_EQ(engine.convertTaskManager()->maxNumOfConvTasks(), 1);
}

TEST(EngineParamsTest, BitRatesPerQuality)
{
    // Values 0 to 2 select a step; larger ones are taken as the bit rate itself, capped at
    // 9'800'000. The maximum is 1.2 times the rate under the same cap: 8'000'000 gives 9'600'000,
    // but 9'000'000 would give 10'800'000 and is cut to 9'800'000. The row with 3 shows that there
    // is no lower limit and that the maximum is rounded: 3.6 becomes 4.
    struct Case
    {
        qint64 quality;
        int32_t rate;
        int32_t maxRate;
    } const cases[] = {
        {0, 4'000'000, 4'800'000},         {1, 6'000'000, 7'200'000},          {2, 8'000'000, 9'600'000},
        {9'000'000, 9'000'000, 9'800'000}, {12'000'000, 9'800'000, 9'800'000}, {3, 3, 4},
        {9'800'001, 9'800'000, 9'800'000}, {-1, 9'800'000, 9'800'000}, // unsigned: huge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        const auto engine = makeEngine(options({{"qualityType", c.quality}}));
        EXPECT_EQ(engine->encodeParam().video.nBitrate, c.rate);
        EXPECT_EQ(engine->encodeParam().video.nMaxBitrate, c.maxRate);
    }
    // Missing quality counts as step 0.
    EXPECT_EQ(makeEngine(options({}))->encodeParam().video.nBitrate, 4'000'000);
}

TEST(EngineParamsTest, TvTypeAndRatio)
{
    // Only tvType 1 selects 576 lines at 25 frames; 0, a missing value and the unknown 7 all end
    // at 480 lines and 30000/1001. Ratio 1 selects resize style 3.
    struct Case
    {
        Host::Dictionary options;
        int32_t height;
        double rate;
        uint32_t norm;
        int32_t resize;
        qint32 ratio;
    } const cases[] = {
        {options({{"tvType", 1}, {"ratioType", 1}}), 576, 25.0, 1, 3, 1},
        {options({{"tvType", 0}, {"ratioType", 0}}), 480, 30000.0 / 1001.0, 2, 2, 0},
        {options({}), 480, 30000.0 / 1001.0, 2, 2, 0},
        {options({{"tvType", 7}, {"ratioType", 1}}), 480, 30000.0 / 1001.0, 2, 3, 1},
        // An unknown ratio leaves the default resize style.
        {options({{"tvType", 1}, {"ratioType", 5}}), 576, 25.0, 1, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.toPlainMap().size());
        const auto engine = makeEngine(c.options);
        const auto& v = engine->encodeParam().video;
        EXPECT_EQ(v.nWidth, 720);
        EXPECT_EQ(v.nHeight, c.height);
        EXPECT_DOUBLE_EQ(v.dFrameRate, c.rate);
        EXPECT_EQ(v.dwNorm, c.norm);
        EXPECT_EQ(v.nResizeStyle, c.resize);
        // The ratio is stored as given, even when it is unknown: 5 comes back as 5 although the
        // resize style fell back to 2.
        EXPECT_EQ(engine->ratio(), c.ratio);
    }
}

TEST(EngineParamsTest, TemporaryMovieSizesAndRates)
{
    // Sides go to the nearest multiple of 4, halves upwards: 150 is 37.5 fours and becomes 152,
    // while 301 becomes 300. Negative and NaN sides become 0. At width 300, the height that rounds
    // to 304 gets the high custom rate and the one that rounds to 300 keeps the low one.
    struct Case
    {
        double w, h;
        int32_t width, height, customRate;
    } const cases[] = {
        {200, 150, 200, 152, 1'500'000},
        {720, 400, 720, 400, 5'000'000},
        {300, 302, 300, 304, 5'000'000},
        {300, 301, 300, 300, 1'500'000},
        {-5, std::numeric_limits<double>::quiet_NaN(), 0, 0, 1'500'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        auto custom = std::make_unique<tagEncodeParamEx>();
        MediaDVDCreater::setupTempMovieEncodeParam(custom.get(), c.w, c.h, true);
        EXPECT_EQ(custom->video.nWidth, c.width);
        EXPECT_EQ(custom->video.nHeight, c.height);
        EXPECT_EQ(custom->video.nBitrate, c.customRate);
        // Without customMedia the low rate stays at any size.
        auto title = std::make_unique<tagEncodeParamEx>();
        // The same size goes through both modes, so a difference in bit rate can come only from
        // the last argument.
        MediaDVDCreater::setupTempMovieEncodeParam(title.get(), c.w, c.h, false);
        EXPECT_EQ(title->video.nHeight, c.height);
        EXPECT_EQ(title->video.nBitrate, 1'500'000);
    }
}

// A title's frame movie is its picture fitted into the video area at even
// sides and filled, so that the renderer's fit into the area's mask puts it
// where the designer puts the title's picture: no padded rows, no mask
// showing at the sides. Custom frame movies keep padding to the source shape.
TEST(EngineParamsTest, TitleFrameMovieIsTheTitlesPictureFittedAndFilled)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The smaller of the two scales wins, then both sides go to the nearest even number. For 640 x
    // 360 in 216 x 122 the width limits: 360 * 216 / 640 is 121.5, hence 122. For 360 x 640 the
    // height limits: 360 * 122 / 640 is 68.6, hence 68. An exact odd value goes up, as 225 does to
    // 226. Without a usable shown size the area itself is rounded, and without a usable area both
    // sides are 0.
    struct Case
    {
        const char* what;
        QSizeF area, shown;
        int32_t width, height;
    } const cases[] = {
        {"16:9 into 216 x 122 (was 216 x 124, padded)", {216, 122}, {640, 360}, 216, 122},
        {"3:2 into a 100 x 76 hot rect on the 1024 canvas", {142.2222, 76}, {720, 480}, 114, 76},
        {"odd area, nearest even", {215, 121}, {1280, 720}, 216, 120},
        {"taller than the area", {300, 300}, {1920, 1080}, 300, 168},
        {"portrait", {216, 122}, {360, 640}, 68, 122},
        {"a small title fills the area", {400, 300}, {160, 90}, 400, 226},
        {"unknown shape fills the area", {215, 121}, {0, 0}, 216, 122},
        {"no area", {0, 122}, {640, 360}, 0, 0},
        {"bad area", {nan, 122}, {640, 360}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = std::make_unique<tagEncodeParamEx>();
        MediaDVDCreater::setupTitleFrameMovieEncodeParam(p.get(), c.area, c.shown);
        EXPECT_EQ(p->video.nWidth, c.width);
        EXPECT_EQ(p->video.nHeight, c.height);
        EXPECT_EQ(p->video.nBitrate, 1'500'000);
        EXPECT_EQ(p->video.nResizeStyle, 0);
        const auto profile = Tessarine::OutputProfile::fromEncodeParam(*p, false);
        ASSERT_TRUE(profile.ok()) << profile.error().toString().toStdString();
        EXPECT_EQ(profile->kind, Tessarine::OutputProfile::Kind::H264Mov);
        // Stretching is acceptable because the block already has the picture's shape, apart from
        // the rounding to even sides. A fit that keeps the shape could add padding for that small
        // difference.
        EXPECT_EQ(profile->fitForModel(1), Tessarine::OutputProfile::Fit::Stretch);
    }
    // The contrast case: the same 216 x 122 area through the custom path must still give a fit
    // that keeps the source's shape.
    auto custom = std::make_unique<tagEncodeParamEx>();
    MediaDVDCreater::setupTempMovieEncodeParam(custom.get(), 216, 122, true);
    const auto padded = Tessarine::OutputProfile::fromEncodeParam(*custom, false);
    ASSERT_TRUE(padded.ok());
    EXPECT_EQ(padded->fitForModel(1), Tessarine::OutputProfile::Fit::Inside);
    MediaDVDCreater::setupTitleFrameMovieEncodeParam(nullptr, {216, 122}, {640, 360}); // ignored
}

TEST(EngineParamsTest, TemporaryMovieBlockIsASilentH264MovieForTheConverter)
{
    auto p = std::make_unique<tagEncodeParamEx>();
    // The fill makes any field that the initialiser neglects visible. The cast to void* tells the
    // compiler that overwriting the object's raw bytes is intended.
    std::memset(static_cast<void*>(p.get()), 0xAB, sizeof *p); // stale bytes must go
    MediaDVDCreater::initDVDMenuTempVideoEncodeParam(p.get());
    const auto profile = Tessarine::OutputProfile::fromEncodeParam(*p, false);
    ASSERT_TRUE(profile.ok()) << profile.error().toString().toStdString();
    EXPECT_EQ(profile->kind, Tessarine::OutputProfile::Kind::H264Mov);
    EXPECT_TRUE(profile->hasVideo);
    EXPECT_FALSE(profile->hasAudio);
    EXPECT_EQ(profile->width, 140);
    EXPECT_EQ(profile->height, 80);
    EXPECT_EQ(profile->frameRateNum, 24);
    EXPECT_EQ(profile->frameRateDen, 1);
    // An empty title shows that the clearing reaches the metadata as well as the video fields
    // checked above.
    EXPECT_EQ(p->metaDataInfo.szTitle[0], U'\0');
    MediaDVDCreater::initDVDMenuTempVideoEncodeParam(nullptr); // ignored
}

TEST(EngineParamsTest, SetupDVDMenuinfoState)
{
    // No menus whatever the pages hold.
    DVDMenuInfoRef menu = DVDMenuInfo::make();
    // The main page is made valid on purpose: the flag has to win over a page that could be shown.
    menu->setBNoMenu(true);
    menu->setBMainPageValid(true);
    menu->setMainPage(MenuPage::make());
    MediaDVDCreater engine;
    // Set before setup, so that the later check proves setup leaves the path alone.
    engine.setDvdTempPath(QStringLiteral("/tmp/job/DVDTempVideo"));
    engine.setupDVDMenuinfo(menu, options({{"ratioType", 1}}));
    EXPECT_EQ(engine.menuType(), MediaDVDCreater::MenuTypeNoMenu);
    EXPECT_EQ(engine.ratio(), 1);
    EXPECT_EQ(engine.dvdTempPath(), QStringLiteral("/tmp/job/DVDTempVideo"));
    EXPECT_NE(engine.dvdMenuInfo(), menu); // the job works on its own copy
    // The copy must be deep: sharing the page would let the job's edits show up in the caller's
    // menu.
    EXPECT_NE(engine.dvdMenuInfo()->mainPage(), menu->mainPage());
    EXPECT_FALSE(engine.isPrepareVideoFinished());
    EXPECT_EQ(engine.convertPercent(), 0);

    EXPECT_EQ(makeEngine(options({}), false)->menuType(), MediaDVDCreater::MenuTypeMenus);
    // A null model or options are accepted.
    MediaDVDCreater empty;
    // Host::Dictionary() is the null dictionary, unlike the empty one that options({}) makes. Both
    // have to lead to the same defaults.
    empty.setupDVDMenuinfo(nullptr, Host::Dictionary());
    EXPECT_EQ(empty.menuType(), MediaDVDCreater::MenuTypeMenus);
    EXPECT_EQ(empty.encodeParam().video.nBitrate, 4'000'000);

    // An empty subclass compiles only while the delegate interface has no pure virtual methods, so
    // clients may override just the callbacks they need.
    struct Delegate : MediaDVDCreaterDelegate
    {
    } delegate;
    engine.setDeleate(&delegate);
    EXPECT_EQ(engine.delegate(), &delegate);
}

// The two helpers nothing in the engine calls yet must agree with the
// blocks the engine does use.
TEST(EngineParamsTest, BlockHelpersAgreeWithTheEnginesBlocks)
{
    struct Case
    {
        qint64 tvType, ratioType;
    } const cases[] = {{0, 0}, {1, 1}, {1, 0}, {7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tvType << "/" << c.ratioType);
        const auto engine = makeEngine(options({{"tvType", c.tvType}, {"ratioType", c.ratioType}}));
        auto p = std::make_unique<tagEncodeParamEx>();
        MediaDVDCreater::initDVDMenuTempVideoEncodeParam(p.get());
        // The helper takes TV type and ratio from the engine and changes a block that was
        // initialised beforehand; it does not fill in the rest.
        engine->setupEncodeParam1(p.get());
        const auto& dvd = engine->encodeParam().video;
        EXPECT_EQ(p->video.nResizeStyle, dvd.nResizeStyle);
        // The two paths differ for the unknown type 7: the engine's block falls back to 480 lines,
        // while the helper keeps the 80 from the initialiser.
        EXPECT_EQ(p->video.nHeight, c.tvType == 7 ? 80 : dvd.nHeight); // an unknown TV type: size kept
        EXPECT_EQ(p->video.nBitrate, 1'500'000) << "only the picture changes";
    }

    auto block = std::make_unique<tagEncodeParamEx>();
    MediaDVDCreater::initDVDMenuTempVideoEncodeParam(block.get());
    auto info = std::make_unique<Pelliform::tagMediaInfo>();
    std::memset(static_cast<void*>(info.get()), 0x5A, sizeof *info);
    MediaDVDCreater::initDVDMenuTempMediaInfo(info.get());
    // The media info describes the movie that the temporary block produces, so size and frame rate
    // must be changed in both initialisers together.
    EXPECT_EQ(info->video.width, block->video.nWidth);
    EXPECT_EQ(info->video.height, block->video.nHeight);
    EXPECT_DOUBLE_EQ(info->video.dFrameRate, block->video.dFrameRate);
    // The duration is tied to the length of a page without content, so changing the default page
    // length must change this value too.
    EXPECT_DOUBLE_EQ(info->dDuration, MediaDVDCreater::pageLength(*MenuPage::make()));
    EXPECT_EQ(info->nFileSize, 0) << "stale bytes cleared";
}

TEST(EngineParamsTest, EncodeParamCacheHoldsItsOwnCopy)
{
    auto block = std::make_unique<tagEncodeParamEx>();
    block->clear();
    block->video.nBitrate = 123;
    // A field outside the video part, to show that the whole block is copied.
    block->encAutoFlag = 0x7E;
    EncodeParamCache cache;
    cache.setEncodeParam(*block);
    // Changed after the hand-over: a cache that kept only a pointer would now return 456.
    block->video.nBitrate = 456;
    EXPECT_EQ(cache.getEncodeParam()->video.nBitrate, 123);
    EXPECT_EQ(cache.getEncodeParam()->encAutoFlag, 0x7Eu);
    EXPECT_EQ(cache.mediaItem(), nullptr);
}
