// The Burn page on offscreen widgets: its refusals, the space figures, the
// burners (stdio: pseudo-drives), the saved choices and what a Burn hands
// the job window.

#include "BrennowCode/BurnJobModel.h"
#include "BrennowCode/BurnViewCtrl.h"
#include "BrennowCode/ButtomBarViewCtrl.h"
#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/MenuSlides.h"
#include "BrennowCode/PJDocument.h"

#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGPullDownButton.h"
#include "Foundation/TextFieldCell.h"

#include "DiscRecording/DiscRecording.h"
#include "Host/UserDefaults.h"
#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"
#include "Trennic/MenuPageKeys.h"

#include "../support/DriveScans.h"
#include "../support/MainThreadWatch.h"
#include "../support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>

#include <optional>

namespace {

Host::UserDefaults& defaults()
{
    return Host::UserDefaults::standardUserDefaults();
}

const QStringList pageKeys = {KUDKeyBurnOutputFolder, KUDKeyBurnTVBtnNTSC, KUDKeyBurnPlaybackMode,
                              KUDKeyBurnAspectRatio};

// Answers the page's questions and records its messages.
struct FakePanels : BurnViewCtrl::Panels
{
    QStringList messages;
    bool replace = true;
    int replaceQuestions = 0;
    QStringList folders; // answers of the folder panel, in turn; empty: Cancel
    QStringList questions;
    bool goOn = true;
    void message(QWidget*, const QString& text, const QString&, bool) override { messages << text; }
    bool askToGoOn(QWidget*, const QString& text, const QString&) override
    {
        questions << text;
        return goOn;
    }
    bool askReplace(QWidget*, const QString&) override
    {
        ++replaceQuestions;
        return replace;
    }
    QString chooseFolder(QWidget*, const QString&) override { return folders.isEmpty() ? QString() : folders.takeFirst(); }
};

MediaNodeRef slideshow(int seconds)
{
    MediaNodeRef node = MediaNode::initSliderShowNode();
    node->setIFlag_(2);
    Host::Dictionary slide = Host::Dictionary::make();
    slide.setValue(QStringLiteral("Duration"), seconds);
    node->arrSlide().append(QVariant::fromValue(slide));
    return node;
}

// A video title over a file at path of the given length (the file need not exist).
MediaNodeRef videoTitle(const QString& path, double seconds)
{
    auto program = std::make_shared<Pelliform::HXProgramInfo>();
    program->mediaLength = seconds;
    auto file = std::make_shared<Pelliform::HXFileInfo>();
    file->mediaFilePath = path;
    file->mediaFileName = QFileInfo(path).fileName();
    file->mediaLength = seconds;
    file->programInfos = {program};
    MediaNodeRef node =
        MediaNode::initWithMediaItem(Pelliform::OY_MediaItem::initMediaItemWithProgramInfo(program, file));
    node->setIFlag_(MediaNode::KindVideo);
    return node;
}

// A title kept in the project while its media did not load.
MediaNodeRef unavailableTitle(const QString& path, const QString& reason)
{
    MediaNodeRef node = MediaNode::alloc();
    node->setIFlag_(MediaNode::KindVideo);
    Host::Dictionary dict = Host::Dictionary::make();
    dict.setValue(QStringLiteral("path"), path);
    node->setVideoDict(dict);
    node->setUnavailableReason(reason);
    return node;
}

void setTitles(const QList<MediaNodeRef>& nodes)
{
    Host::Array titles = Host::Array::make();
    for (const MediaNodeRef& node : nodes)
        titles.append(mediaNodeValue(node));
    MediaNodeManager::share().setArrFile_(titles);
}

// Every file under folder with its SHA-256.
QMap<QString, QByteArray> sha256Tree(const QString& folder)
{
    QMap<QString, QByteArray> sums;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            sums.insert(path, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return sums;
}

class BurnPage : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const QString& key : pageKeys)
            defaults().removeObjectForKey(key);
        m_output = TestEnvironment::makeScratchDir(QStringLiteral("burn-output"));
        defaults().setString(m_output, KUDKeyBurnOutputFolder);
        DiscRecording::setGuiThreadScanFatal(true);
        useDrives({});
        MediaNodeManager::share().setArrFile_(Host::Array::make());
    }
    void TearDown() override
    {
        useDrives({});
        DiscRecording::setGuiThreadScanFatal(false);
        MediaNodeManager::share().setArrFile_(Host::Array::make());
    }

    // The pseudo-drives the next scan lists ("stdio:" addresses).
    static void useDrives(const QStringList& addresses)
    {
        if (addresses.isEmpty())
            qunsetenv("BRENNOW_TEST_DRIVES");
        else
            qputenv("BRENNOW_TEST_DRIVES", addresses.join(QLatin1Char(',')).toUtf8());
        DriveScans::rescanOffMainThread();
    }

    // The job is recorded, not run.
    BurnViewCtrl::Services services()
    {
        return {.runJob = [this](const BurnJobSettings& settings, QWidget*) {
            m_job = settings;
            m_powerDuringJob = m_powerSaveCalls;
        }};
    }

    // A page whose first burner list has come.
    std::unique_ptr<BurnViewCtrl> makePage()
    {
        auto page = std::make_unique<BurnViewCtrl>(services());
        page->setPanels(&m_panels);
        page->setPowerSaveSwitch([this](bool enable) { m_powerSaveCalls << enable; });
        page->setVBitrate(1);
        waitForBurners(*page);
        return page;
    }

    // Picks a file target (the folder is the page's default), names the disc
    // and presses Burn.
    static void burnTo(BurnViewCtrl& page, BurnViewCtrl::Target target, const QString& label)
    {
        if (target == BurnViewCtrl::ToISO)
            page.clickToISO();
        else if (target == BurnViewCtrl::ToDVDMedia)
            page.clickToDVDMedia();
        page.discLabelField()->setText(label);
        page.clickBurn();
    }

    static void waitForBurners(const BurnViewCtrl& page)
    {
        EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return !page.isSearchingBurners(); }, 20'000));
    }

    QString m_output;
    FakePanels m_panels;
    std::optional<BurnJobSettings> m_job;
    QList<bool> m_powerSaveCalls;
    QList<bool> m_powerDuringJob;
};

TEST(BurnPageRules, LabelMustNameOneFileWithItsSuffix)
{
    struct Case
    {
        QString label;
        QString suffix;
        bool valid;
    } const cases[] = {
        {QStringLiteral("My DVD"), {}, true},
        {QStringLiteral("Holiday 2026"), QStringLiteral(".iso"), true},
        {{}, {}, false},
        {QStringLiteral("/"), {}, false},
        {QStringLiteral("a/b"), QStringLiteral(".iso"), false},
        {QStringLiteral("."), {}, false},
        {QStringLiteral(".."), {}, false},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), {}, false},
        {QStringLiteral("...hidden"), {}, true},
        {QString(251, QLatin1Char('a')), QStringLiteral(".iso"), true},    // 255 bytes
        {QString(252, QLatin1Char('a')), QStringLiteral(".iso"), false},   // 256 bytes
        {QString(246, QLatin1Char('a')), QStringLiteral(".DVDMedia"), true},
        {QString(247, QLatin1Char('a')), QStringLiteral(".DVDMedia"), false},
        {QString(128, QChar(0x00e9)), {}, false}, // 256 bytes of UTF-8 in 128 characters
        {QString(127, QChar(0x00e9)), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.left(20).toStdString() + " / " + c.suffix.toStdString());
        EXPECT_EQ(BurnViewCtrl::isValidLabel(c.label, c.suffix), c.valid);
    }
}

TEST(BurnPageRules, SpaceFigures)
{
    // One hour at Standard: 6000 kbit/s.
    const double hour = BurnViewCtrl::sizeEstimateMB(1, 3600);
    EXPECT_NEAR(hour, 2574.92, 0.005);
    EXPECT_NEAR(BurnViewCtrl::sizeEstimateMB(2, 3600), 8000.0 * 125 * 3600 / 1048576, 1e-9);
    EXPECT_NEAR(BurnViewCtrl::sizeEstimateMB(9041 * 1024, 3600), 9041.0 * 125 * 3600 / 1048576, 1e-9);
    EXPECT_NEAR(BurnViewCtrl::sizeEstimateMB(-5, 3600), 0, 0.01); // no negative rate counts as Standard

    using T = BurnViewCtrl::Target;
    struct Case
    {
        T target;
        double tempFree;
        double outputFree;
        double temporaryShort;
        double outputShort;
    } const cases[] = {
        {T::ToDisc, 0, 1e6, 6437.30, 0},        // the disc target needs 2.5 S of temporary space
        {T::ToDisc, 7000, 0, 0, 0},             // and nothing in the output folder
        {T::ToISO, 1000, 1000.05, 0, 5437.25},  // one volume: 2.5 S there
        {T::ToFolder, 10000, 10000, 0, 0},
        {T::ToISO, 100, 5000, 6337.30, 0},      // two volumes: 2.5 S temporary first
        {T::ToISO, 7000, 100, 0, 2474.92},      // then S of output
        {T::ToFolder, 3000, 100000, 862.38, 0}, // a folder needs 1.5 S temporary
        {T::ToDVDMedia, 4000, 2000, 0, 574.92},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.target) << " H=" << c.tempFree << " O=" << c.outputFree);
        const auto shortfall = BurnViewCtrl::spaceShortfall(c.target, hour, c.tempFree, c.outputFree);
        EXPECT_NEAR(shortfall.temporary, c.temporaryShort, 0.005);
        EXPECT_NEAR(shortfall.output, c.outputShort, 0.005);
    }
}

TEST_F(BurnPage, UnsetKeysAreWrittenBackAndTheDefaultFolderMade)
{
    for (const QString& key : pageKeys)
        defaults().removeObjectForKey(key);
    auto page = makePage();
    const QString folder = BurnViewCtrl::defaultOutputFolder();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Orvantic")) || folder.contains(QStringLiteral("/Orvantic ")))
        << folder.toStdString();
    EXPECT_EQ(defaults().stringForKey(KUDKeyBurnOutputFolder), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(page->outputFolderField()->text(), folder);
    for (const QString& key : {KUDKeyBurnTVBtnNTSC, KUDKeyBurnPlaybackMode, KUDKeyBurnAspectRatio}) {
        EXPECT_TRUE(defaults().contains(key)) << key.toStdString();
        EXPECT_EQ(defaults().integerForKey(key, -1), 0) << key.toStdString();
    }
    EXPECT_TRUE(page->isOutPut169());
}

TEST_F(BurnPage, WithoutBurnerTheFolderIsChosenAndTheDiscCannotBurn)
{
    auto page = makePage();
    EXPECT_EQ(page->target(), BurnViewCtrl::ToFolder);
    EXPECT_EQ(page->radio(BurnViewCtrl::ToFolder)->state(), 1);
    EXPECT_FALSE(page->burnerButton()->isEnabled());
    EXPECT_TRUE(page->burnButton()->isEnabled());
    EXPECT_TRUE(page->outputPathButton()->isEnabled());

    page->clickToDisc();
    EXPECT_EQ(page->radio(BurnViewCtrl::ToFolder)->state(), 0);
    EXPECT_FALSE(page->burnButton()->isEnabled());
    EXPECT_FALSE(page->oneClickBurnButton()->isEnabled());
    EXPECT_FALSE(page->burnerButton()->isEnabled());
    EXPECT_TRUE(page->refreshButton()->isEnabled());
    EXPECT_FALSE(page->outputPathButton()->isEnabled());

    page->clickToISO();
    EXPECT_TRUE(page->burnButton()->isEnabled());
    EXPECT_FALSE(page->refreshButton()->isEnabled());
}

TEST_F(BurnPage, TheJobGetsTheChosenDriveByAddressAndTheInhibitWhileItRuns)
{
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("burn-drives"));
    const QString first = QStringLiteral("stdio:") + scratch + QStringLiteral("/first.img");
    const QString second = QStringLiteral("stdio:") + scratch + QStringLiteral("/second.img");
    useDrives({first, second});
    auto page = makePage();
    EXPECT_EQ(page->target(), BurnViewCtrl::ToDisc);
    ASSERT_EQ(page->burnerTitles().size(), 2);
    EXPECT_TRUE(page->burnButton()->isEnabled());
    page->burnerButton()->selectItemAtIndex(1);

    // The first drive goes away after the page listed the drives: the index
    // now names nothing (or another drive); the address still names ours.
    useDrives({second});
    page->discLabelField()->setText(QStringLiteral("Disc"));
    page->clickBurn();
    ASSERT_TRUE(m_job.has_value());
    EXPECT_EQ(m_job->target, BurnTarget::ToDisc);
    EXPECT_EQ(m_job->driverAddress, second);
    EXPECT_EQ(m_job->outputName, QStringLiteral("Disc"));
    EXPECT_EQ(m_powerDuringJob, QList<bool>{false});
    EXPECT_EQ(m_powerSaveCalls, (QList<bool>{false, true}));

    // Refresh keeps the chosen title when it is still listed.
    page->refreshBurner();
    waitForBurners(*page);
    EXPECT_EQ(page->burnerTitles().size(), 1);
    EXPECT_EQ(page->selectedBurnerAddress(), second);
}

// A scan of 3 s: the page keeps handling events, says it searches (its
// pull-down disabled, its accessible description saying so) and burns
// nothing until the list has come; a page gone before its list ignores it.
TEST_F(BurnPage, ASlowScanLeavesTheMainThreadFreeAndTheBurnWaitsForTheList)
{
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("burn-slow-scan"));
    const QString drive = QStringLiteral("stdio:") + scratch + QStringLiteral("/slow.img");
    useDrives({drive});
    DiscRecording::setTestScanDelay(3000);
    auto page = std::make_unique<BurnViewCtrl>(services());
    const MainThreadWatch watch; // the scan has begun: the widgets' own set-up is not counted
    page->setPanels(&m_panels);
    page->setVBitrate(1);
    int listed = 0;
    QObject::connect(page.get(), &BurnViewCtrl::burnersListed, [&listed] { ++listed; });
    EXPECT_TRUE(page->isSearchingBurners());
    EXPECT_EQ(page->target(), BurnViewCtrl::ToDisc);
    EXPECT_FALSE(page->burnerButton()->isEnabled());
    EXPECT_FALSE(page->burnButton()->isEnabled());
    EXPECT_FALSE(page->burnerButton()->accessibleDescription().isEmpty());
    EXPECT_TRUE(page->refreshButton()->isEnabled()) << "reachable from the keyboard while it searches";
    page->discLabelField()->setText(QStringLiteral("Disc"));
    page->clickBurn();
    EXPECT_FALSE(m_job.has_value()) << "no burn on a list still coming";

    waitForBurners(*page);
    DiscRecording::setTestScanDelay(0);
    // A scan on the main thread would stop it for the whole 3 s.
    EXPECT_LT(watch.longestGapMs(), 1000) << watch.lateTicks() << " late of " << watch.ticks();
    EXPECT_GE(watch.ticks(), 40);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(page->target(), BurnViewCtrl::ToDisc);
    EXPECT_EQ(page->selectedBurnerAddress(), drive);
    EXPECT_TRUE(page->burnerButton()->isEnabled());
    EXPECT_TRUE(page->burnerButton()->accessibleDescription().isEmpty());
    EXPECT_TRUE(page->burnButton()->isEnabled());
    page->clickBurn();
    ASSERT_TRUE(m_job.has_value());
    EXPECT_EQ(m_job->driverAddress, drive);

    // A scan whose page has gone reports to nobody.
    DiscRecording::setTestScanDelay(300);
    page->refreshBurner();
    page.reset();
    bool later = false;
    DiscRecording::rescanDrivesAsync(nullptr,
                                     [&later](const QList<DiscRecording::DriveRef>&) { later = true; });
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return later; }, 20'000));
    DiscRecording::setTestScanDelay(0);
}

TEST_F(BurnPage, RefusalsLeaveThePageAndTakeNoInhibit)
{
    struct Case
    {
        const char* name;
        QString label;
        qint32 quality;
        int messages;
    } const cases[] = {
        {"empty label", {}, 1, 1},
        {"label with a slash", QStringLiteral("../x"), 1, 1},
        {"label dot-dot", QStringLiteral(".."), 1, 1},
        {"more than any volume holds", QStringLiteral("ok"), 2000000000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_panels.messages.clear();
        m_powerSaveCalls.clear();
        MediaNodeManager::share().setArrFile_(Host::Array::make());
        MediaNodeManager::share().arrFile_().append(mediaNodeValue(slideshow(36000)));
        auto page = makePage();
        page->setVBitrate(c.quality);
        page->tvStandardButton()->selectItemWithTag(1);
        page->discLabelField()->setText(c.label);
        page->clickBurn();
        EXPECT_EQ(m_panels.messages.size(), c.messages);
        EXPECT_FALSE(m_job.has_value());
        EXPECT_TRUE(m_powerSaveCalls.isEmpty());
        EXPECT_EQ(defaults().integerForKey(KUDKeyBurnTVBtnNTSC, -1), 0); // nothing saved
    }
    EXPECT_TRUE(m_panels.messages.last().contains(QStringLiteral("MB disc space"))) << m_panels.messages.last().toStdString();
}

TEST_F(BurnPage, AnExistingOutputAsksBeforeItIsReplacedAndIsNeverDeleted)
{
    QDir(m_output).mkdir(QStringLiteral("Folder"));
    TestEnvironment::writeFile(m_output + QStringLiteral("/Image.iso"), "old");
    QDir(m_output).mkdir(QStringLiteral("Media.DVDMedia"));
    struct Case
    {
        BurnViewCtrl::Target target;
        QString label;
        bool exists;
        bool replace;
    } const cases[] = {
        {BurnViewCtrl::ToFolder, QStringLiteral("Folder"), true, false},
        {BurnViewCtrl::ToFolder, QStringLiteral("Folder"), true, true},
        {BurnViewCtrl::ToISO, QStringLiteral("Image"), true, false},
        {BurnViewCtrl::ToISO, QStringLiteral("Folder"), false, false}, // Folder.iso does not exist
        {BurnViewCtrl::ToDVDMedia, QStringLiteral("Media"), true, true},
        {BurnViewCtrl::ToDVDMedia, QStringLiteral("Image"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString() + " " + std::to_string(int(c.target)));
        m_job.reset();
        m_panels.replaceQuestions = 0;
        m_panels.replace = c.replace;
        auto page = makePage();
        burnTo(*page, c.target, c.label);
        EXPECT_EQ(m_panels.replaceQuestions, c.exists ? 1 : 0);
        EXPECT_EQ(m_job.has_value(), !c.exists || c.replace);
        if (m_job) {
            EXPECT_EQ(m_job->outputPath, m_output);
            EXPECT_EQ(m_job->target, c.target);
            EXPECT_EQ(m_job->outputName,
                      c.target == BurnViewCtrl::ToDVDMedia ? c.label + QStringLiteral(".DVDMedia") : c.label);
        }
    }
    EXPECT_EQ(TestEnvironment::readFile(m_output + QStringLiteral("/Image.iso")), QByteArray("old"));
    EXPECT_TRUE(QFileInfo(m_output + QStringLiteral("/Folder")).isDir());
    EXPECT_TRUE(QFileInfo(m_output + QStringLiteral("/Media.DVDMedia")).isDir());
}

TEST_F(BurnPage, ChoicesSavedAtBurnComeBackInANewPage)
{
    const QString chosen = TestEnvironment::makeScratchDir(QStringLiteral("burn-chosen"));
    {
        auto page = makePage();
        // The folder panel: a file is refused with the privilege warning and
        // the panel opens again; then a folder is taken.
        const QString file = chosen + QStringLiteral("/file");
        TestEnvironment::writeFile(file, "x");
        m_panels.folders = {file, chosen};
        page->chooseOutputPath();
        EXPECT_EQ(m_panels.messages.size(), 1);
        EXPECT_EQ(page->outputFolderField()->text(), chosen);
        EXPECT_TRUE(page->outputFolderField()->isReadOnly());
        page->chooseOutputPath(); // Cancel changes nothing
        EXPECT_EQ(page->outputFolderField()->text(), chosen);

        page->tvStandardButton()->selectItemWithTag(1);
        page->playModeButton()->selectItemWithTag(2);
        page->discLabelField()->setText(QStringLiteral("Summer"));
        // The page's settings value follows its widgets before any Burn.
        EXPECT_EQ(page->settings().dvdTVType, 1);
        EXPECT_EQ(page->settings().dvdPlaybackMode, 2);
        EXPECT_EQ(page->settings().outputPath, chosen);
        EXPECT_EQ(page->settings().outputName, QStringLiteral("Summer"));
        Trennic::DVDMenuInfoRef menu = Trennic::DVDMenuInfo::make();
        menu->setRatioType(1);
        menu->setTitlePages(Host::Array::make());
        page->setDVDMeniInfo(menu);
        EXPECT_TRUE(page->playModeButton()->isEnabled());
        page->clickBurn();
        ASSERT_TRUE(m_job.has_value());
        EXPECT_EQ(m_job->dvdMenuInfo, menu); // a model with menus goes unchanged
        EXPECT_EQ(m_job->dvdTVType, 1);
        EXPECT_EQ(m_job->dvdPlaybackMode, 2);
        EXPECT_EQ(m_job->outputPath, chosen);
        EXPECT_EQ(m_job->vBitrate, 1);
    }
    EXPECT_EQ(defaults().stringForKey(KUDKeyBurnOutputFolder), chosen);
    EXPECT_EQ(defaults().integerForKey(KUDKeyBurnTVBtnNTSC), 1);
    EXPECT_EQ(defaults().integerForKey(KUDKeyBurnPlaybackMode), 2);
    EXPECT_EQ(defaults().integerForKey(KUDKeyBurnAspectRatio), 1);

    auto again = makePage();
    EXPECT_EQ(again->outputFolderField()->text(), chosen);
    EXPECT_EQ(again->tvStandardButton()->selectedTag(), 1);
    EXPECT_EQ(again->playModeButton()->selectedTag(), 2);
    EXPECT_EQ(again->settings().dvdTVType, 1);
    EXPECT_EQ(again->settings().dvdPlaybackMode, 2);
    EXPECT_EQ(again->settings().outputPath, chosen);
    EXPECT_FALSE(again->isOutPut169());
    EXPECT_EQ(again->radio43()->state(), 1);
}

TEST_F(BurnPage, AMenulessProjectBurnsOnePageOfItsTitlesInOrder)
{
    auto program = std::make_shared<Pelliform::HXProgramInfo>();
    program->mediaLength = 6;
    MediaNodeRef video = MediaNode::initWithMediaItem(
        Pelliform::OY_MediaItem::initMediaItemWithProgramInfo(program, nullptr));
    video->setIFlag_(1);
    ASSERT_TRUE(video->mediaItem());
    MediaNodeRef show = slideshow(7);
    // A slide as the slideshow maker keeps it: caption font and colour, picture.
    Host::Dictionary slide = show->arrSlide().dictionaryAt(0);
    slide.setValue(QStringLiteral("Font"), QFont(QStringLiteral("DejaVu Serif"), 30));
    slide.setValue(QStringLiteral("FontColor"), QColor(Qt::yellow));
    slide.setValue(QStringLiteral("Image"), QImage(8, 6, QImage::Format_RGB32));
    MediaNodeRef group = MediaNode::init();
    group->setIFlag_(0);
    group->addChild(slideshow(5)); // counted one by one
    group->addChild(slideshow(3));
    Host::Array titles = Host::Array::make();
    for (const MediaNodeRef& node : {video, show, group})
        titles.append(mediaNodeValue(node));
    MediaNodeManager::share().setArrFile_(titles);

    auto page = makePage();
    EXPECT_DOUBLE_EQ(page->totalFileLength(), 6 + 15);
    EXPECT_DOUBLE_EQ(page->totalSlideShowLength(), 15);
    Trennic::DVDMenuInfoRef noMenu = Trennic::DVDMenuInfo::make();
    noMenu->setBNoMenu(true);
    noMenu->setRatioType(1);
    page->setDVDMeniInfo(noMenu);
    EXPECT_FALSE(page->playModeButton()->isEnabled());
    EXPECT_DOUBLE_EQ(page->burnLength(), 6 + 15); // a menu-less disc counts no menu time
    page->clickBurn();
    ASSERT_TRUE(m_job.has_value());

    const Trennic::DVDMenuInfoRef built = m_job->dvdMenuInfo;
    ASSERT_TRUE(built);
    EXPECT_NE(built, noMenu);
    EXPECT_EQ(page->dvdMenuInfo(), built); // kept until the next setDVDMeniInfo
    EXPECT_TRUE(built->bNoMenu());
    EXPECT_EQ(built->ratioType(), 1);
    EXPECT_TRUE(page->radio43()->state() == 1);
    ASSERT_EQ(built->titlePages().count(), 1);
    const Host::Array frames = built->titlePages().objectAt<Trennic::MenuPage>(0)->frames();
    ASSERT_EQ(frames.count(), 3);
    const QStringList expectedKeys[] = {
        {Trennic::menu_itemUserObject, Trennic::menu_itemVideo},
        {Trennic::menu_itemSlideMusic, Trennic::menu_itemSlideshow, Trennic::menu_itemUserObject},
        {Trennic::menu_itemUserObject},
    };
    const MediaNodeRef nodes[] = {video, show, group};
    for (int i = 0; i < 3; ++i) {
        const Host::Dictionary frame = frames.dictionaryAt(i);
        QStringList keys = frame.toVariantMap().keys();
        keys.sort();
        QStringList expected = expectedKeys[i];
        expected.sort();
        EXPECT_EQ(keys, expected) << i;
        EXPECT_EQ(mediaNodeFromValue(frame.value(Trennic::menu_itemUserObject)), nodes[i]) << i;
    }
    // The menu holds the slides' plain form, which archives; the node keeps its own.
    const Host::Array slides = Host::toArray(frames.dictionaryAt(1).value(Trennic::menu_itemSlideshow));
    EXPECT_TRUE(slides.isEqualTo(MenuSlides::menuSlides(show->arrSlide())));
    EXPECT_FALSE(slides.isSame(show->arrSlide()));
    EXPECT_FALSE(Host::archiveProblem(QVariant::fromValue(slides)));
    EXPECT_EQ(slides.dictionaryAt(0).dictionary(QStringLiteral("Font")).string(QStringLiteral("fontName")),
              QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(slide.value(QStringLiteral("Font")).value<QFont>().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_DOUBLE_EQ(m_job->dTotalLength, 6 + 15);
    EXPECT_DOUBLE_EQ(m_job->dTotalSlideshowLength, 15);
}

TEST_F(BurnPage, MenuPagesCountTheirMusicOrFifteenSeconds)
{
    MediaNodeManager::share().arrFile_().append(mediaNodeValue(slideshow(10)));
    auto page = makePage();
    const auto pageWithMusic = [](const QVariant& file, double trim) {
        Trennic::MenuPageRef menuPage = Trennic::MenuPage::make();
        Host::Dictionary music = Host::Dictionary::make();
        music.setValue(Trennic::menu_musicFile, file);
        music.setValue(Trennic::menu_musicTrimLength, trim);
        menuPage->setBgMusicOption(music);
        return menuPage;
    };
    Trennic::DVDMenuInfoRef menu = Trennic::DVDMenuInfo::make();
    menu->setMainPage(pageWithMusic(QStringLiteral("/m/main.mp3"), 30));
    Host::Array pages = Host::Array::make();
    pages.append(Host::fromObject(pageWithMusic(QStringLiteral("/m/song.mp3"), 20)));
    pages.append(Host::fromObject(pageWithMusic(QString(), 99))); // no music: 15 s
    pages.append(Host::fromObject(pageWithMusic(42, 99)));        // not a path: 15 s
    menu->setTitlePages(pages);
    page->setDVDMeniInfo(menu);
    EXPECT_DOUBLE_EQ(page->burnLength(), 10 + 20 + 15 + 15); // main page not valid
    menu->setBMainPageValid(true);
    EXPECT_DOUBLE_EQ(page->burnLength(), 10 + 30 + 20 + 15 + 15);
}

TEST_F(BurnPage, OneClickModeBurnsItsOwnTitlesAtTheChosenAspect)
{
    MediaNodeManager own;
    own.setArrFile_(Host::Array::make());
    own.arrFile_().append(mediaNodeValue(slideshow(4)));
    MediaNodeManager::share().arrFile_().append(mediaNodeValue(slideshow(100)));
    auto page = makePage();
    int previews = 0;
    Host::NotificationObserver observer = Host::NotificationCenter::defaultCenter().addObserverForName(
        BurnViewCtrlClickPreviewNotification, nullptr, [&](const Host::Notification&) { ++previews; });
    page->setMediaNodeManage(&own);
    page->setDisplayOneClick();
    EXPECT_FALSE(page->oneClickBox()->isHidden());
    EXPECT_TRUE(page->burnBox()->isHidden());
    EXPECT_FALSE(page->playModeButton()->isEnabled());
    EXPECT_DOUBLE_EQ(page->totalFileLength(), 4);
    page->setOutput43();
    EXPECT_FALSE(page->isOutPut169());
    page->clickPreview();
    EXPECT_EQ(previews, 1);
    page->clickBurn();
    ASSERT_TRUE(m_job.has_value());
    EXPECT_EQ(m_job->dvdMenuInfo->ratioType(), 1);
    EXPECT_EQ(m_job->dvdMenuInfo->titlePages().objectAt<Trennic::MenuPage>(0)->frames().count(), 1);
}

TEST_F(BurnPage, ADiscTypeChangeReachesTheBurnPage)
{
    PJDocument::defaultDocument().newOne();
    PJDocument::defaultDocument().setIsEdited(false);
    Host::Array titles = Host::Array::make();
    titles.append(QStringLiteral("a title"));
    MediaNodeManager::share().setArrFile_(titles);
    MainWindowCtrl main;
    main.buttomBarViewCtrl()->refreshWithVideoLenght(3600);
    ASSERT_TRUE(main.clickTab(MainWindowCtrl::BurnTab));
    auto* burn = dynamic_cast<BurnViewCtrl*>(main.sceneForTag(MainWindowCtrl::BurnTab));
    ASSERT_NE(burn, nullptr);
    const int dvd5 = burn->vBitrate();
    main.buttomBarViewCtrl()->discButton()->selectItemAtIndex(1);
    main.buttomBarViewCtrl()->chooseDisc();
    EXPECT_EQ(burn->vBitrate(), main.buttomBarViewCtrl()->getiQuality());
    EXPECT_GT(burn->vBitrate(), dvd5);
}

// An output named like the folder that holds one of the disc's files is
// refused before the replace question, naming the file's title; nothing in
// the folder changes.
TEST_F(BurnPage, AnOutputHoldingAFileOfTheDiscIsRefusedBeforeTheReplaceQuestion)
{
    const QString holiday = m_output + QStringLiteral("/Holiday");
    const QString pictures = m_output + QStringLiteral("/Pictures");
    const QString menuArt = m_output + QStringLiteral("/Art");
    for (const QString& folder : {holiday, pictures, menuArt})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(TestEnvironment::writeFile(holiday + QStringLiteral("/beach.mov"), "the user's video"));
    ASSERT_TRUE(TestEnvironment::writeFile(holiday + QStringLiteral("/notes.txt"), "notes"));
    ASSERT_TRUE(TestEnvironment::writeFile(pictures + QStringLiteral("/sun.png"), "a picture"));
    ASSERT_TRUE(TestEnvironment::writeFile(menuArt + QStringLiteral("/back.png"), "a background"));
    ASSERT_TRUE(
        TestEnvironment::writeFile(m_output + QStringLiteral("/Trip.iso"), "a title that is an image"));
    MediaNodeRef show = slideshow(4);
    show->setStrSlideName_(QStringLiteral("Summer slides"));
    show->arrSlide().dictionaryAt(0).setValue(QStringLiteral("ImgPath"),
                                              pictures + QStringLiteral("/sun.png"));
    MediaNodeRef group = MediaNode::init();
    group->addChild(videoTitle(m_output + QStringLiteral("/Trip.iso"), 5));
    setTitles({videoTitle(holiday + QStringLiteral("/beach.mov"), 5), show, group});
    Trennic::DVDMenuInfoRef menu = Trennic::DVDMenuInfo::make();
    Trennic::MenuPageRef menuPage = Trennic::MenuPage::make();
    menuPage->setBgMediaPath(menuArt + QStringLiteral("/back.png"));
    menu->setTitlePages(Host::Array::fromVariantList({Host::fromObject(menuPage)}));

    const QMap<QString, QByteArray> before = sha256Tree(m_output);
    struct Case
    {
        BurnViewCtrl::Target target;
        QString label;
        QString names;
    } const cases[] = {
        {BurnViewCtrl::ToFolder, QStringLiteral("Holiday"), QStringLiteral("\u201cbeach\u201d")},
        {BurnViewCtrl::ToFolder, QStringLiteral("Pictures"), QStringLiteral("\u201cSummer slides\u201d")},
        {BurnViewCtrl::ToISO, QStringLiteral("Trip"), QStringLiteral("\u201cTrip\u201d")},
        {BurnViewCtrl::ToFolder, QStringLiteral("Art"), QStringLiteral("the disc menu")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        m_panels.messages.clear();
        m_panels.replaceQuestions = 0;
        m_job.reset();
        auto page = makePage();
        page->setDVDMeniInfo(menu);
        burnTo(*page, c.target, c.label);
        EXPECT_FALSE(m_job.has_value());
        EXPECT_EQ(m_panels.replaceQuestions, 0);
        ASSERT_EQ(m_panels.messages.size(), 1);
        if (!c.names.isEmpty())
            EXPECT_TRUE(m_panels.messages[0].contains(c.names)) << m_panels.messages[0].toStdString();
    }
    EXPECT_EQ(sha256Tree(m_output), before);

    // A name that holds none of them is asked about as before.
    QDir(m_output).mkdir(QStringLiteral("Other"));
    m_panels.replace = false;
    auto page = makePage();
    page->setDVDMeniInfo(menu);
    page->discLabelField()->setText(QStringLiteral("Other"));
    page->clickBurn();
    EXPECT_EQ(m_panels.replaceQuestions, 1);
}

// Titles that would fail the job only after the encode are refused at Burn,
// naming the title; a disc of 99 titles (a group counts as one) goes on.
TEST_F(BurnPage, TitlesThatWouldFailTheJobAreRefusedBeforeWork)
{
    const auto titles = [](int count) {
        QList<MediaNodeRef> nodes;
        for (int i = 0; i < count; ++i)
            nodes.append(slideshow(3));
        return nodes;
    };
    MediaNodeRef cut = videoTitle(QStringLiteral("/m/Party.mov"), 10);
    cut->mediaItem()->addTrimSectionStart(8, 4);
    MediaNodeRef lateCut = videoTitle(QStringLiteral("/m/Late.mov"), 10);
    lateCut->mediaItem()->addTrimSectionStart(11, 1);
    MediaNodeRef endCut = videoTitle(QStringLiteral("/m/Exact.mov"), 10);
    endCut->mediaItem()->addTrimSectionStart(2, 8);
    MediaNodeRef group = MediaNode::init();
    group->addChild(slideshow(2));
    group->addChild(videoTitle(QStringLiteral("/m/Empty.mp4"), 0));

    struct Case
    {
        const char* name;
        QList<MediaNodeRef> nodes;
        QString message; // empty: the job starts
    } const cases[] = {
        {"100 titles", titles(100), QStringLiteral("at most 99 titles; this project has 100")},
        {"99 titles", titles(99), {}},
        {"99 titles and a group", titles(98) + QList<MediaNodeRef>{MediaNode::init()}, {}},
        {"no frames",
         {slideshow(2), videoTitle(QStringLiteral("/m/Empty.mp4"), 0)},
         QStringLiteral("\u201cEmpty\u201d has no frames")},
        {"no frames in a group", {group}, QStringLiteral("\u201cEmpty\u201d has no frames")},
        {"cut past the end", {cut}, QStringLiteral("\u201cParty\u201d goes past the end")},
        {"cut after the end", {lateCut}, QStringLiteral("\u201cLate\u201d goes past the end")},
        {"cut to the end", {endCut}, {}},
        {"only missing titles",
         {unavailableTitle(QStringLiteral("/usb/a.mov"), QStringLiteral("The file is missing."))},
         QStringLiteral("None of the titles can be burned")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_panels.messages.clear();
        m_job.reset();
        m_powerSaveCalls.clear();
        setTitles(c.nodes);
        auto page = makePage();
        page->clickBurn();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(m_job.has_value());
            EXPECT_TRUE(m_panels.messages.isEmpty()) << m_panels.messages.join(u'|').toStdString();
            continue;
        }
        EXPECT_FALSE(m_job.has_value());
        EXPECT_TRUE(m_powerSaveCalls.isEmpty());
        ASSERT_EQ(m_panels.messages.size(), 1);
        EXPECT_TRUE(m_panels.messages[0].contains(c.message)) << m_panels.messages[0].toStdString();
    }
}

// Titles whose media did not load are listed with their reasons; the disc is
// made without them only after the user's yes, and the project keeps them.
TEST_F(BurnPage, UnavailableTitlesAreListedAndLeftOutOnlyAfterYes)
{
    MediaNodeRef kept = videoTitle(QStringLiteral("/m/Kept.mov"), 5);
    MediaNodeRef wedding = unavailableTitle(QStringLiteral("/media/usb/Wedding.mov"),
                                            QStringLiteral("The drive is not connected."));
    MediaNodeRef group = MediaNode::init();
    group->addChild(videoTitle(QStringLiteral("/m/Part1.mov"), 3));
    group->addChild(unavailableTitle(QStringLiteral("/m/Part2.mov"), QStringLiteral("The file is damaged.")));
    MediaNodeRef lostGroup = MediaNode::init();
    lostGroup->addChild(
        unavailableTitle(QStringLiteral("/m/Gone.mov"), QStringLiteral("The file is missing.")));
    setTitles({kept, wedding, group, lostGroup});

    Trennic::MenuPageRef menuPage = Trennic::MenuPage::make();
    menuPage->setFrames(Host::Array::make());
    for (const MediaNodeRef& node : {kept, wedding, group, lostGroup}) {
        Host::Dictionary frame = Host::Dictionary::make();
        frame.setValue(Trennic::menu_itemUserObject, mediaNodeValue(node));
        if (node->mediaItem())
            frame.setValue(Trennic::menu_itemVideo, Host::fromObject(node->mediaItem()));
        menuPage->frames().append(QVariant::fromValue(frame));
    }
    Trennic::DVDMenuInfoRef menu = Trennic::DVDMenuInfo::make();
    menu->setTitlePages(Host::Array::fromVariantList({Host::fromObject(menuPage)}));

    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        m_panels.questions.clear();
        m_panels.goOn = yes;
        m_job.reset();
        auto page = makePage();
        page->setDVDMeniInfo(menu);
        page->clickBurn();
        ASSERT_EQ(m_panels.questions.size(), 1);
        const QString question = m_panels.questions[0];
        for (const char* line :
             {"\u201cWedding\u201d: The drive is not connected.", "\u201cPart2\u201d: The file is damaged.",
              "\u201cGone\u201d: The file is missing."})
            EXPECT_TRUE(question.contains(QString::fromUtf8(line))) << question.toStdString();
        EXPECT_FALSE(question.contains(QStringLiteral("Kept")));
        EXPECT_EQ(m_job.has_value(), yes);
    }

    // The disc: the kept title and the group without its missing part.
    const Trennic::DVDMenuInfoRef disc = BurnJobModel::copyTmpDVDMenuInfo(m_job->dvdMenuInfo);
    const Host::Array frames = disc->titlePages().objectAt<Trennic::MenuPage>(0)->frames();
    ASSERT_EQ(frames.count(), 2);
    EXPECT_EQ(mediaNodeFromValue(frames.dictionaryAt(0).value(Trennic::menu_itemUserObject)), kept);
    const MediaNodeRef discGroup = BurnJobModel::groupOf(frames.dictionaryAt(1));
    ASSERT_TRUE(discGroup);
    ASSERT_EQ(discGroup->childrenCount(), 1);
    EXPECT_EQ(discGroup->childAtIndex(0)->mediaItem(), group->childAtIndex(0)->mediaItem());

    // The project is as it was.
    EXPECT_EQ(MediaNodeManager::share().arrFile_().count(), 4);
    EXPECT_EQ(menuPage->frames().count(), 4);
    EXPECT_EQ(group->childrenCount(), 2);
    EXPECT_TRUE(wedding->isUnavailable());

    // A disc without menus leaves them out as well.
    Trennic::DVDMenuInfoRef noMenu = Trennic::DVDMenuInfo::make();
    noMenu->setBNoMenu(true);
    m_job.reset();
    auto page = makePage();
    page->setDVDMeniInfo(noMenu);
    page->clickBurn();
    ASSERT_TRUE(m_job.has_value());
    const Trennic::DVDMenuInfoRef menuless = BurnJobModel::copyTmpDVDMenuInfo(m_job->dvdMenuInfo);
    EXPECT_EQ(menuless->titlePages().objectAt<Trennic::MenuPage>(0)->frames().count(), 2);
}

} // namespace
