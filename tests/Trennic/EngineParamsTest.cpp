#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MediaDVDCreater.h"

#include "Host/Value.h"
#include "Pelliform/MediaRecords.h"
#include "Quillon/QuillonUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Trennic;
using Pelliform::tagEncodeParamEx;
using Quillon::fourCC;

namespace {

// A factory whose manager is real but never receives tasks here.
std::unique_ptr<MediaDVDCreater> makeEngine(const Host::Dictionary& options, bool noMenu = false)
{
    auto engine = std::make_unique<MediaDVDCreater>();
    DVDMenuInfoRef menu = DVDMenuInfo::make();
    menu->setBNoMenu(noMenu);
    engine->setupDVDMenuinfo(menu, options);
    return engine;
}

Host::Dictionary options(std::initializer_list<std::pair<const char*, qint64>> values)
{
    Host::Dictionary d = Host::Dictionary::make();
    for (const auto& [key, value] : values)
        d.setValue(QString::fromLatin1(key), value);
    return d;
}

bool bytesAre(const uint32_t& field, const char (&text)[5])
{
    return std::memcmp(&field, text, 4) == 0;
}

} // namespace

TEST(EngineParamsTest, NewEngineHoldsTheNtscDvdBlock)
{
    MediaDVDCreater engine;
    const tagEncodeParamEx& p = engine.encodeParam();
    EXPECT_TRUE(bytesAre(p.video.dwFourCC, "mp2v"));
    EXPECT_EQ(p.video.nWidth, 720);
    EXPECT_EQ(p.video.nHeight, 480);
    EXPECT_DOUBLE_EQ(p.video.dFrameRate, 30000.0 / 1001.0);
    EXPECT_EQ(p.video.nBitrate, 5'000'000);
    EXPECT_EQ(p.video.nMaxBitrate, 6'000'000);
    EXPECT_EQ(p.video.nInterpolation, 2);
    EXPECT_TRUE(bytesAre(p.video.dwCompression, "YV12"));
    EXPECT_EQ(p.video.nBitsDepth, 12);
    EXPECT_EQ(p.video.dwFormat, 8u);
    EXPECT_EQ(p.video.dwNorm, 2u);
    EXPECT_EQ(p.video.dwAspect, 1u);
    EXPECT_TRUE(bytesAre(p.audio.dwFourCC, "MP2A"));
    EXPECT_EQ(p.audio.nSampleRate, 48'000);
    EXPECT_EQ(p.audio.nChannels, 2);
    EXPECT_EQ(p.audio.nBitrate, 320'000);
    EXPECT_EQ(p.audio.nBitsPerSample, 16);
    EXPECT_EQ(p.bVideoDisable, 0);
    EXPECT_EQ(p.bAudioDisable, 0);
    EXPECT_TRUE(bytesAre(p.dwFourCC, "mpg2"));
    // Extensions and tags stay zero.
    const tagEncodeParamEx zero{};
    EXPECT_EQ(std::memcmp(&p.metaDataInfo, &zero.metaDataInfo, sizeof zero.metaDataInfo), 0);
    EXPECT_EQ(std::memcmp(&p.video.VideoParamEx, &zero.video.VideoParamEx, sizeof zero.video.VideoParamEx),
              0);
    EXPECT_NE(engine.convertTaskManager(), nullptr);
    EXPECT_EQ(engine.convertTaskManager()->maxNumOfConvTasks(), 1);
}

TEST(EngineParamsTest, BitRatesPerQuality)
{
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
        EXPECT_EQ(engine->ratio(), c.ratio);
    }
}

TEST(EngineParamsTest, TemporaryMovieSizesAndRates)
{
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
        // Title frame videos keep the low rate at any size.
        auto title = std::make_unique<tagEncodeParamEx>();
        MediaDVDCreater::setupTempMovieEncodeParam(title.get(), c.w, c.h, false);
        EXPECT_EQ(title->video.nHeight, c.height);
        EXPECT_EQ(title->video.nBitrate, 1'500'000);
    }
}

TEST(EngineParamsTest, TemporaryMovieDefaultsAndBlankFourCCs)
{
    auto p = std::make_unique<tagEncodeParamEx>();
    std::memset(static_cast<void*>(p.get()), 0xAB, sizeof *p); // stale bytes must go
    MediaDVDCreater::initDVDMenuTempVideoEncodeParam(p.get());
    EXPECT_TRUE(bytesAre(p->video.dwFourCC, "H264"));
    EXPECT_EQ(p->video.nWidth, 140);
    EXPECT_EQ(p->video.nHeight, 80);
    EXPECT_DOUBLE_EQ(p->video.dFrameRate, 24.0);
    EXPECT_EQ(p->video.nBitrate, 1'500'000);
    EXPECT_EQ(p->video.nMaxBitrate, 6'000'000);
    EXPECT_EQ(p->video.nResizeStyle, 1);
    EXPECT_EQ(p->video.nInterpolation, 0);
    EXPECT_EQ(p->video.dwFormat, 0u);
    EXPECT_EQ(p->audio.nSampleRate, 22'050);
    EXPECT_EQ(p->bVideoDisable, 0);
    EXPECT_EQ(p->bAudioDisable, 1);
    // "AAC " and "MOV " end with a blank byte, not a zero byte.
    const auto* audio = reinterpret_cast<const unsigned char*>(&p->audio.dwFourCC);
    const auto* container = reinterpret_cast<const unsigned char*>(&p->dwFourCC);
    EXPECT_EQ(audio[0], 'A');
    EXPECT_EQ(audio[3], 0x20);
    EXPECT_EQ(container[0], 'M');
    EXPECT_EQ(container[3], 0x20);
    EXPECT_EQ(p->metaDataInfo.szTitle[0], U'\0');
    MediaDVDCreater::initDVDMenuTempVideoEncodeParam(nullptr); // ignored
}

TEST(EngineParamsTest, SetupDVDMenuinfoState)
{
    // No menus whatever the pages hold.
    DVDMenuInfoRef menu = DVDMenuInfo::make();
    menu->setBNoMenu(true);
    menu->setBMainPageValid(true);
    menu->setMainPage(MenuPage::make());
    MediaDVDCreater engine;
    engine.setDvdTempPath(QStringLiteral("/tmp/job/DVDTempVideo"));
    engine.setupDVDMenuinfo(menu, options({{"ratioType", 1}}));
    EXPECT_EQ(engine.menuType(), MediaDVDCreater::MenuTypeNoMenu);
    EXPECT_EQ(engine.ratio(), 1);
    EXPECT_EQ(engine.dvdTempPath(), QStringLiteral("/tmp/job/DVDTempVideo"));
    EXPECT_NE(engine.dvdMenuInfo(), menu); // the job works on its own copy
    EXPECT_NE(engine.dvdMenuInfo()->mainPage(), menu->mainPage());
    EXPECT_FALSE(engine.isPrepareVideoFinished());
    EXPECT_EQ(engine.convertPercent(), 0);

    EXPECT_EQ(makeEngine(options({}), false)->menuType(), MediaDVDCreater::MenuTypeMenus);
    // A null model or options are accepted.
    MediaDVDCreater empty;
    empty.setupDVDMenuinfo(nullptr, Host::Dictionary());
    EXPECT_EQ(empty.menuType(), MediaDVDCreater::MenuTypeMenus);
    EXPECT_EQ(empty.encodeParam().video.nBitrate, 4'000'000);

    struct Delegate : MediaDVDCreaterDelegate
    {
    } delegate;
    engine.setDeleate(&delegate);
    EXPECT_EQ(engine.delegate(), &delegate);
}

TEST(EngineParamsTest, UnusedBlockHelpers)
{
    const auto engine = makeEngine(options({{"tvType", 1}, {"ratioType", 1}}));
    auto p = std::make_unique<tagEncodeParamEx>();
    p->clear();
    engine->setupEncodeParam1(p.get());
    EXPECT_EQ(p->video.nResizeStyle, 3);
    EXPECT_EQ(p->video.nWidth, 720);
    EXPECT_EQ(p->video.nHeight, 576);

    auto info = std::make_unique<Pelliform::tagMediaInfo>();
    std::memset(static_cast<void*>(info.get()), 0x5A, sizeof *info);
    MediaDVDCreater::initDVDMenuTempMediaInfo(info.get());
    EXPECT_EQ(info->video.width, 140);
    EXPECT_EQ(info->video.height, 80);
    EXPECT_DOUBLE_EQ(info->video.dFrameRate, 24.0);
    EXPECT_EQ(info->video.dwCompression, fourCC("YV12"));
    EXPECT_DOUBLE_EQ(info->dDuration, 15.0);
    EXPECT_EQ(info->nFileSize, 0);
}

TEST(EngineParamsTest, EncodeParamCacheHoldsItsOwnCopy)
{
    auto block = std::make_unique<tagEncodeParamEx>();
    block->clear();
    block->video.nBitrate = 123;
    block->encAutoFlag = 0x7E;
    EncodeParamCache cache;
    cache.setEncodeParam(*block);
    block->video.nBitrate = 456;
    EXPECT_EQ(cache.getEncodeParam()->video.nBitrate, 123);
    EXPECT_EQ(cache.getEncodeParam()->encAutoFlag, 0x7Eu);
    EXPECT_EQ(cache.mediaItem(), nullptr);
}
