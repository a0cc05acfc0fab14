/*
 * Tests DVD building at two levels. Plain functions that normalize button areas, plan navigation,
 * tidy chapter starts and write the dvdauthor XML are checked on values. Whole discs are then
 * built with the real tools from generated movies. The build tests share a fixture whose build()
 * registers a progress callback, starts BuildVideoTS, waits for the end and returns the result
 * code. Finished folders are read back through DiscReader, and in some tests also through mpv,
 * lsdvd or libdvdnav, so the disc is judged by readers outside the builder.
 */
#include "Joriant/KJBuilderHelp.h"
#include "DiscReader.h"
#include "ButtonAreas.h"
#include "DiscDescription.h"

#include "Host/ChildProcess.h"
#include "fixtures/MediaFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <dvdnav/dvdnav.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <limits>
#include <mutex>

using namespace Joriant;

namespace {

// Right and bottom are exclusive in these tests: rect(0, 0, 100, 100) covers the pixels 0 to 99
// both ways.
tagRECT rect(int left, int top, int right, int bottom)
{
    return tagRECT{left, top, right, bottom};
}

// ---- rectangles, pictures, playback commands ----------------------------------------

TEST(JoriantButtonAreas, NormalizesIntoThePictureWithEvenLines)
{
    struct Case
    {
        tagRECT in;
        int height;
        bool ok;
        // Left empty for refused areas; the loop moves on before reading it.
        tagRECT out;
    };
    const Case cases[] = {
        // Lines top and bottom - 1 end up even: an odd first line moves down,
        // an odd last line up.
        {rect(110, 358, 290, 488), 576, true, rect(110, 358, 290, 487)}, // the PAL frame example
        {rect(10, 11, 110, 62), 480, true, rect(10, 12, 110, 61)},
        {rect(10, 12, 110, 61), 480, true, rect(10, 12, 110, 61)},
        {rect(-20, -5, 800, 700), 576, true, rect(0, 0, 720, 575)}, // clamped to the picture
        {rect(0, 546, 30, 576), 576, true, rect(0, 546, 30, 575)},
        {rect(600, 470, 760, 530), 480, true, rect(600, 470, 720, 479)},
        {rect(50, 50, 50, 90), 480, false, {}},                  // no width
        {rect(50, 51, 90, 52), 480, false, {}},                  // one odd line: nothing left
        {rect(50, 50, 90, 52), 480, true, rect(50, 50, 90, 51)}, // one even line stays
        {rect(730, 10, 800, 40), 480, false, {}},                // right of the picture
        {rect(10, 600, 40, 640), 576, false, {}},                // below the picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom);
        const Host::Result<tagRECT> r = normalizeButtonArea(c.in, c.height);
        // Fatal on purpose of the lines below: they read either the error or the rectangle, and
        // each belongs to just one outcome.
        ASSERT_EQ(r.ok(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(r.error().code, EmptyButton);
            EXPECT_FALSE(r.error().message.isEmpty());
            continue;
        }
        EXPECT_EQ(r->left, c.out.left);
        EXPECT_EQ(r->top, c.out.top);
        EXPECT_EQ(r->right, c.out.right);
        EXPECT_EQ(r->bottom, c.out.bottom);
    }
}

TEST(JoriantButtonAreas, RefusesOverlapsAndTooManyButtons)
{
    QList<KJMenuElement> touching{{KJMenuElement::Button, 2, {}, rect(0, 0, 100, 101)},
                                  {KJMenuElement::Button, 3, {}, rect(0, 101, 100, 200)}};
    EXPECT_TRUE(normalizePageAreas(touching, 480, 0).ok()) << "areas that only touch are fine";

    QList<KJMenuElement> overlapping{{KJMenuElement::TitleLink, 0, "a.mpg", rect(0, 0, 100, 100)},
                                     {KJMenuElement::Button, 1, {}, rect(90, 90, 200, 200)}};
    // The last argument is the page's index from zero, whereas the message counts pages from one:
    // index 1 is reported as "page 2".
    const auto overlap = normalizePageAreas(overlapping, 480, 1);
    ASSERT_FALSE(overlap.ok());
    EXPECT_EQ(overlap.error().code, OverlappingButtons);
    EXPECT_TRUE(overlap.error().message.contains("page 2")) << overlap.error().message.toStdString();

    // DVD allows at most 36 buttons on a 4:3 menu, and this page has 37. They are 10 pixels wide
    // at steps of 18, the last one spanning 648 to 658, so they neither overlap nor leave the
    // picture and only their number can be the reason for the refusal.
    QList<KJMenuElement> many;
    for (int i = 0; i < 37; ++i)
        many.append({KJMenuElement::Button, 3, {}, rect(i * 18, 0, i * 18 + 10, 10)});
    const auto tooMany = normalizePageAreas(many, 480, 0);
    ASSERT_FALSE(tooMany.ok());
    EXPECT_EQ(tooMany.error().code, TooManyButtons);
}

TEST(JoriantDiscDescription, ButtonPicturesHaveTwoColoursAndFrameTheAreas)
{
    // The second area is just 3 by 2 pixels, too small to have an inside that a frame could leave
    // clear.
    const QImage picture =
        drawButtonPicture({rect(100, 100, 200, 150), rect(300, 300, 303, 302)}, 576, QColor(255, 208, 0));
    ASSERT_EQ(picture.size(), QSize(720, 576));
    // Each pixel is collected, so a smoothed or blended edge would show up as a third colour. DVD
    // subpictures have room for only four colours, which makes soft edges unusable.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    EXPECT_EQ(colours.size(), 2);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(picture.pixel(100, 100), qRgb(255, 208, 0));
    // (199, 149) is the last pixel inside the area, the corner opposite to (100, 100).
    EXPECT_EQ(picture.pixel(199, 149), qRgb(255, 208, 0));
    EXPECT_EQ(qAlpha(picture.pixel(150, 125)), 0) << "inside stays clear";
    EXPECT_EQ(qAlpha(picture.pixel(200, 150)), 0) << "right and bottom are outside";
    EXPECT_EQ(picture.pixel(301, 301), qRgb(255, 208, 0)) << "a tiny area is filled";
}

TEST(JoriantDiscDescription, PlaybackModesGiveTheTitleEndCommands)
{
    struct Case
    {
        bool returnToMenu, loopAll, noMenu;
        QString afterFirst, afterLast;
    };
    // Three rules meet here. With menus, returnToMenu alone goes back after each title, but
    // together with loopAll the titles run on and the menu follows the last one. loopAll alone
    // starts again at title 1. Without menus returnToMenu has no effect, and the last title ends
    // in "exit;" unless loopAll is set.
    const Case cases[] = {
        // Played through, a disc with menus goes back to its first page.
        {false, false, false, "jump title 2;", "call vmgm menu 1;"},
        {true, false, false, "call vmgm menu 1;", "call vmgm menu 1;"},
        {false, true, false, "jump title 2;", "jump title 1;"},
        {true, true, false, "jump title 2;", "call vmgm menu 1;"},
        {true, false, true, "jump title 2;", "exit;"}, // no menu to return to
        {false, false, true, "jump title 2;", "exit;"},
        {false, true, true, "jump title 2;", "jump title 1;"},
    };
    for (const Case& c : cases) {
        DiscSettings settings;
        settings.returnToMenu = c.returnToMenu;
        settings.loopAllTitles = c.loopAll;
        settings.noMenu = c.noMenu;
        SCOPED_TRACE(testing::Message() << c.returnToMenu << c.loopAll << c.noMenu);
        // Titles count from one: this is the first of three, and the next line asks about the last
        // of three.
        EXPECT_EQ(titlePostCommand(1, 3, settings), c.afterFirst);
        EXPECT_EQ(titlePostCommand(3, 3, settings), c.afterLast);
    }
}

TEST(JoriantDiscDescription, PlansTitlesAndNavigation)
{
    // The first page given to planDisc becomes the disc's main menu (vmgm), and the later ones
    // become menus 1 and 2 of titleset 1. That is why the same button action turns into different
    // commands depending on the page that holds it.
    KJMenuPage main, first, second;
    main.AddButton(KJActionPlay, rect(0, 0, 10, 10));
    main.AddButton(KJActionNextPage, rect(20, 0, 30, 10));
    first.AddTitleLink("/m/b.mpg", rect(0, 0, 10, 10));
    first.AddTitleLink("/m/a.mpg", rect(20, 0, 30, 10));
    first.AddButton(KJActionPlay, rect(40, 0, 50, 10));
    first.AddButton(KJActionPreviousPage, rect(60, 0, 70, 10));
    first.AddButton(KJActionNextPage, rect(80, 0, 90, 10));
    second.AddTitleLink("/m/a.mpg", rect(0, 0, 10, 10));
    second.AddButton(KJActionPreviousPage, rect(20, 0, 30, 10));
    second.AddButton(KJActionNextPage, rect(40, 0, 50, 10));

    const auto plan = planDisc({main, first, second}, DiscSettings{});
    ASSERT_TRUE(plan.ok()) << plan.error().message.toStdString();
    // Titles are numbered in the order in which links first name them. "/m/a.mpg" is linked from
    // two pages but stays one title, number 2.
    EXPECT_EQ(plan->titlePaths, QStringList({"/m/b.mpg", "/m/a.mpg"}));
    ASSERT_EQ(plan->menus.size(), 3);
    // Play starts title 1. Going on from the main page crosses from the disc's menus into the
    // titleset's, so the command has to name the titleset.
    EXPECT_EQ(plan->menus[0].buttonCommands, QStringList({"jump title 1;", "jump titleset 1 menu;"}));
    EXPECT_EQ(plan->menus[1].buttonCommands, QStringList({"jump title 1;", "jump title 2;", "jump title 1;",
                                                          "jump vmgm menu 1;", "jump menu 2;"}));
    // This is the last page, so its next-page button has nowhere to go and jumps to the page
    // itself, menu 2.
    EXPECT_EQ(plan->menus[2].buttonCommands, QStringList({"jump title 2;", "jump menu 1;", "jump menu 2;"}));

    // The main page alone has buttons but no title link, which leaves the disc without a title.
    const auto empty = planDisc({main}, DiscSettings{});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().code, NoTitles);
}

// The titleset's sound is named in DVD's two letters after the first title
// whose source names a language DVD knows.
TEST(JoriantDiscDescription, TitleSoundTakesTheFirstKnownLanguage)
{
    // The plan is filled in by hand, without menus, since the language depends only on the title
    // paths and the settings.
    DiscPlan plan;
    plan.titlePaths = {"/m/a.mpg", "/m/b.mpg"};
    const DiscFiles files{{"a.mpg", "b.mpg"}, {}, {}};
    // "fre" and "fra" are the two ISO 639-2 codes for French and give the same "fr"; "ger" and
    // "deu" do the same for German. "und", "mul" and "zxx" are valid codes that name no single
    // language, so the search goes on to the next title. "english" is no code at all and is
    // skipped too.
    const struct
    {
        QString first;
        QString second;
        QString expected; // empty: no language written
    } cases[] = {
        {"fre", "eng", "fr"}, {"fra", {}, "fr"}, {"FR", {}, "fr"},    {"und", "ger", "de"},
        {"xx", "deu", "de"},  {{}, "chi", "zh"}, {"english", {}, {}}, {"mul", "zxx", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.first + " " + c.second).toStdString());
        DiscSettings settings;
        settings.noMenu = true;
        // An empty entry is left out of the map, so these rows test a title that has no language
        // set.
        if (!c.first.isEmpty())
            settings.titleAudioLanguages.insert("/m/a.mpg", c.first);
        if (!c.second.isEmpty())
            settings.titleAudioLanguages.insert("/m/b.mpg", c.second);
        const QString xml = dvdauthorXml(plan, files, settings);
        // The pattern wants the audio element directly after the video element of <titles>, so a
        // language written in another place would not match.
        const QRegularExpression audio(R"re(<titles>\s*<video [^>]*/>\s*<audio lang="(\w+)"/>)re");
        const auto match = audio.match(xml);
        EXPECT_EQ(match.hasMatch() ? match.captured(1) : QString(), c.expected) << xml.toStdString();
        // Counts the whole document, so a second audio element or one without a language is
        // noticed as well.
        EXPECT_EQ(xml.count("<audio"), c.expected.isEmpty() ? 0 : 1);
    }
}

TEST(JoriantDiscDescription, ChapterStartsAreTidiedAndWritten)
{
    // NaN has no order against other numbers and would upset a sort, so it has to be dropped
    // rather than moved to an end of the list.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        QList<double> in;
        QList<double> out;
    };
    // In the last row 0 is added first, so 0.0004 lies less than a millisecond after it and is
    // dropped. 1.0005 is half a millisecond after 1 and goes too, while 1.002 is two milliseconds
    // after 1, the last start kept, and stays.
    const Case cases[] = {
        {{}, {0}},
        {{0, 3, 6}, {0, 3, 6}},
        {{6, 3}, {0, 3, 6}},                         // sorted, 0 added
        {{-1, nan, inf, 2}, {0, 2}},                 // nothing unplayable
        {{0.0004, 1, 1.0005, 1.002}, {0, 1, 1.002}}, // a millisecond apart at least
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.size() << " starts");
        EXPECT_EQ(chapterStarts(c.in), c.out);
    }
    QList<double> many;
    for (int i = 1; i <= 120; ++i)
        many.append(i);
    // With the added 0 there are 121 starts for the cap to cut. The 0 takes the first place, so
    // the last start kept is one less than the cap.
    const QList<double> capped = chapterStarts(many);
    ASSERT_EQ(capped.size(), kMaxChaptersPerTitle);
    EXPECT_EQ(capped.last(), kMaxChaptersPerTitle - 1);

    // Only a title with more than one chapter names them to dvdauthor.
    KJMenuPage page;
    page.AddTitleLink("/m/group.mpg", rect(0, 0, 10, 10));
    page.AddTitleLink("/m/single.mpg", rect(20, 0, 30, 10));
    // Chapters are looked up by title path. "/m/elsewhere.mpg" is not linked from the page and
    // must not add a title, and "/m/single.mpg" has no entry and so gets the single start 0.
    const TitleChapters chapters{{"/m/group.mpg", {12.5, 0, 30}}, {"/m/elsewhere.mpg", {0, 1}}};
    const auto plan = planDisc({page}, DiscSettings{}, chapters);
    ASSERT_TRUE(plan.ok()) << plan.error().message.toStdString();
    EXPECT_EQ(plan->titleChapters, (QList<QList<double>>{{0, 12.5, 30}, {0}}));
    // The file lists run parallel to the plan: two titles, one menu page, and one empty entry
    // because that page has no pre-movie.
    DiscFiles files;
    files.titleFiles = {"title1.mpg", "title2.mpg"};
    files.menuFiles = {"menu0.mpg"};
    files.preFiles = {QString()};
    const QString xml = dvdauthorXml(*plan, files, DiscSettings{});
    // Starts are written in seconds with three decimals, matching the millisecond that
    // chapterStarts() keeps between them.
    EXPECT_TRUE(xml.contains(R"(<vob file="title1.mpg" chapters="0.000,12.500,30.000"/>)"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(R"(<vob file="title2.mpg"/>)")) << xml.toStdString();
}

// ---- whole builds with the real tools ---------------------------------------------

struct Progress
{
    // Guards results and lastSpumux, which a test may read while the build is still reporting.
    std::mutex mutex;
    QList<int> results;
    int lastSpumux = 0;
    // Not owned. It must be set before the callback is registered, as callback() uses it without a
    // check, and set again for each new builder.
    KJBuilderHelp* builder = nullptr;

    static void callback(void* context)
    {
        // The context is the Progress that was passed to SetProgressCallback, handed back as a
        // plain pointer.
        auto* self = static_cast<Progress*>(context);
        int32_t spumux = 0, progress = 0, result = 0;
        // The builder is asked before the mutex is taken, so no call into it is made with the lock
        // held.
        self->builder->GetProgress(&spumux, &progress, &result);
        std::lock_guard lock(self->mutex);
        // Appends on each call, so the list is the history of one build and its last entry is the
        // final report.
        self->results.append(result);
        self->lastSpumux = spumux;
    }
};

// Fixture for builds with the real tools. Each test gets a fresh Progress, but a test that builds
// several times has to clear its results between rounds, because build() looks at the last entry.
class JoriantBuild : public testing::Test
{
protected:
    // The tests take an empty path as a failure to make the movie and assert on it before they
    // build.
    static QString movie(bool pal, double seconds, QString* error = nullptr)
    {
        const MediaFixtures::VideoSpec spec = MediaFixtures::dvdVideoSpec(pal, seconds);
        return MediaFixtures::video(spec, error);
    }

    // Runs the build to its end; the final result code.
    int build(KJBuilderHelp& builder, const QString& folder)
    {
        // Comes before the registration, since the first callback may arrive as soon as the build
        // starts.
        progress.builder = &builder;
        builder.SetProgressCallback(&Progress::callback, &progress);
        // Zero means that the build was started, not that it succeeded; the outcome comes from
        // GetProgress below.
        EXPECT_EQ(builder.BuildVideoTS(folder.toUtf8().constData(), 0), 0);
        EXPECT_TRUE(builder.waitForBuild(240000)) << "the build never ended";
        int32_t result = 0;
        // GetProgress takes null for values the caller does not want.
        builder.GetProgress(nullptr, nullptr, &result);
        std::lock_guard lock(progress.mutex);
        EXPECT_FALSE(progress.results.isEmpty());
        // The fatal ASSERT macros need a function that returns void, so this one goes on after a
        // failed EXPECT and must itself keep last() away from an empty list.
        if (!progress.results.isEmpty()) {
            EXPECT_EQ(progress.results.last(), result) << "the last callback carries the result";
        }
        return result;
    }

    static QString scratch(const QString& name) { return TestEnvironment::makeScratchDir(name); }

    // A member of the fixture, so it outlives the builders that are local to the test bodies and
    // hold a pointer to it.
    Progress progress;
};

TEST_F(JoriantBuild, MainPageAndTwoTitlePagesNtsc)
{
    const QString menu = movie(false, 1.0), pre = movie(false, 1.5);
    // The two lengths differ so that the checks on the finished disc can tell which title came
    // first.
    const QString title1 = movie(false, 2.0), title2 = movie(false, 3.0);
    ASSERT_FALSE(menu.isEmpty() || title1.isEmpty() || title2.isEmpty() || pre.isEmpty());

    KJBuilderHelp builder;
    builder.SetTVStandard(KJTVStandardNTSC);
    builder.SetDiscAspect(KJAspect4x3);
    KJMenuPage main;
    main.SetMenuVideo(menu.toUtf8().constData());
    main.SetPageOption(1);
    main.AddButton(KJActionPlay, rect(100, 100, 300, 200));
    main.AddButton(KJActionNextPage, rect(400, 401, 500, 451)); // odd top: moved to 402
    builder.AddMenuPage(main);
    KJMenuPage first;
    first.SetPreVideo(pre.toUtf8().constData());
    first.SetMenuVideo(menu.toUtf8().constData());
    first.AddTitleLink(title1.toUtf8().constData(), rect(50, 60, 250, 200));
    first.AddTitleLink(title2.toUtf8().constData(), rect(300, 60, 500, 200));
    first.AddButton(KJActionPlay, rect(50, 300, 150, 340));
    first.AddButton(KJActionPreviousPage, rect(200, 300, 300, 340));
    first.AddButton(KJActionNextPage, rect(350, 300, 450, 340));
    builder.AddMenuPage(first);
    KJMenuPage second;
    second.SetMenuVideo(menu.toUtf8().constData());
    // The second link to title2 must not put the movie on the disc twice; two titles are expected
    // below.
    second.AddTitleLink(title2.toUtf8().constData(), rect(50, 60, 250, 200));
    second.AddButton(KJActionPreviousPage, rect(200, 300, 300, 340));
    builder.AddMenuPage(second);
    builder.SetFirstPlayMenu(true);
    // The fixture's GOPs last 12 pictures (0.4 s): chapters at the fourth
    // and the seventh, given in any order.
    builder.SetTitleChapters(title2.toUtf8().constData(), {2.4024, 1.2012});

    const QString folder = scratch("ntsc") + "/disc";
    ASSERT_EQ(build(builder, folder), KJResultDone) << builder.errorMessage().toStdString();
    int32_t spumux = 0, percent = 0;
    builder.GetProgress(&spumux, &percent, nullptr);
    // One for each of the three menu pages.
    EXPECT_EQ(spumux, 3);
    EXPECT_EQ(percent, 100);

    EXPECT_FALSE(builder.toolLog().contains("odd")) << builder.toolLog().toStdString();
    const DiscReader::Disc disc = DiscReader::read(folder);
    ASSERT_TRUE(disc.opened) << disc.error.toStdString();
    EXPECT_EQ(disc.titleSetCount, 1);
    // The first page lands among the disc's own menus and the two title pages among the
    // titleset's, as planDisc() lays them out.
    ASSERT_EQ(disc.vmgmMenus.size(), 1);
    ASSERT_EQ(disc.vtsmMenus.size(), 2);
    EXPECT_EQ(disc.vtsmMenus[0].cellCount, 2) << "pre-movie, then the menu";
    EXPECT_EQ(disc.vtsmMenus[1].cellCount, 1);
    ASSERT_EQ(disc.vmgmMenus[0].buttons.size(), 2);
    EXPECT_EQ(disc.vtsmMenus[0].buttons.size(), 5);
    EXPECT_EQ(disc.vtsmMenus[1].buttons.size(), 2);
    const DiscReader::Button b = disc.vmgmMenus[0].buttons[1];
    EXPECT_EQ(b.left, 400);
    EXPECT_EQ(b.top, 402);
    EXPECT_EQ(b.right, 499);
    EXPECT_EQ(b.bottom, 450);
    ASSERT_EQ(disc.titles.size(), 2);
    EXPECT_EQ(disc.vtsHeight, 480);
    EXPECT_NEAR(disc.titles[0].seconds, 2.0, 0.2);
    EXPECT_NEAR(disc.titles[1].seconds, 3.0, 0.2);
    EXPECT_EQ(disc.titles[0].chapterStarts, QList<double>{0.0});
    // Two starts were given; the third is the 0 that is added to every title.
    ASSERT_EQ(disc.titles[1].chapterStarts.size(), 3);
    // Twelve pictures at 30000/1001 per second last 0.4004 s, so the fourth group starts at 3 x
    // 0.4004 = 1.2012 s and the seventh at 2.4024 s. Chapters can only start where such a group
    // does, hence the choice of times.
    EXPECT_NEAR(disc.titles[1].chapterStarts[1], 1.2, 0.05);
    EXPECT_NEAR(disc.titles[1].chapterStarts[2], 2.4, 0.05);

    // mpv plays the first title from the folder.
    const auto played = Host::ChildProcess::run(
        "/usr/bin/mpv",
        {"--no-config", "--vo=null", "--ao=null", "--frames=20", "--dvd-device=" + folder, "dvd://0"}, {},
        60000);
    // This tells only that mpv could be run to its end; whether it could play the disc is in the
    // exit code.
    ASSERT_TRUE(played.ok()) << played.error().message.toStdString();
    EXPECT_EQ(played->exitCode, 0) << played->output.toStdString() << played->errorOutput.toStdString();
}

} // namespace

namespace {

// A copy of file under a name with spaces, quotes and non-ASCII letters.
QString awkwardCopy(const QString& file, const QString& folder, const QString& name)
{
    const QString path = folder + "/" + name;
    // QFile::copy refuses to overwrite, so the name must be new in the folder.
    EXPECT_TRUE(QFile::copy(file, path)) << path.toStdString();
    return path;
}

TEST_F(JoriantBuild, PalFourThreeMenuWithAwkwardPaths)
{
    const QString menu = movie(true, 1.0), title = movie(true, 2.0);
    ASSERT_FALSE(menu.isEmpty() || title.isEmpty());
    // The names strain different layers: & and < have a meaning in XML, quotes and | in a shell,
    // and the other letters need the same encoding wherever a path is passed on.
    const QString folder = scratch(QString::fromUtf8("Ünïcode ‘quotes’ \"and\" 'more'"));
    const QString menuCopy = awkwardCopy(menu, folder, QString::fromUtf8("Menü \"eins\" 's.mpg"));
    const QString titleCopy = awkwardCopy(title, folder, QString::fromUtf8("Fïlm & <zwei> |.mpg"));

    KJBuilderHelp builder;
    builder.SetTVStandard(KJTVStandardPAL);
    builder.SetDiscAspect(KJAspect4x3);
    KJMenuPage main;
    main.SetMenuVideo(menuCopy.toUtf8().constData());
    main.AddButton(KJActionPlay, rect(110, 358, 290, 488)); // the frame at (100, 80) + hot (10, 8, 180, 130)
    main.AddTitleLink(titleCopy.toUtf8().constData(), rect(400, 100, 700, 200));
    builder.AddMenuPage(main);
    // With the menu present this gives the title a command to run at its end, which the check on
    // postCommandCount looks for.
    builder.SetReturnToMenu(true);

    const QString target = folder + QString::fromUtf8("/Disc „ü“ 'x'");
    ASSERT_EQ(build(builder, target), KJResultDone) << builder.errorMessage().toStdString();
    const DiscReader::Disc disc = DiscReader::read(target);
    ASSERT_TRUE(disc.opened) << disc.error.toStdString();
    EXPECT_EQ(disc.vtsHeight, 576);
    EXPECT_FALSE(disc.vtsWide);
    ASSERT_EQ(disc.vmgmMenus.size(), 1);
    // The title link sits on the main page itself, so there is no further page to become a
    // titleset menu.
    EXPECT_TRUE(disc.vtsmMenus.isEmpty());
    ASSERT_EQ(disc.vmgmMenus[0].buttons.size(), 2);
    const DiscReader::Button frame = disc.vmgmMenus[0].buttons[0];
    EXPECT_EQ(frame.left, 110);
    EXPECT_EQ(frame.top, 358);
    EXPECT_EQ(frame.right, 289);
    EXPECT_EQ(frame.bottom, 486);
    ASSERT_EQ(disc.titles.size(), 1);
    EXPECT_NEAR(disc.titles[0].seconds, 2.0, 0.2);
    EXPECT_EQ(disc.titles[0].postCommandCount > 0, true);
    EXPECT_TRUE(QFileInfo::exists(menuCopy)) << "inputs are left alone";
}

TEST_F(JoriantBuild, DiscWithoutMenusLinksEveryFrameTitle)
{
    QStringList frames;
    // Lengths of 1, 2 and 3 seconds let the order of the titles be checked later.
    for (int f = 0; f < 3; ++f)
        frames.append(movie(true, 1.0 + f));
    // One failed movie would leave an empty path in the list, so this covers all three.
    ASSERT_FALSE(frames.contains(QString()));

    KJBuilderHelp builder;
    builder.SetTVStandard(KJTVStandardPAL);
    builder.SetDiscAspect(KJAspect16x9);
    KJMenuPage page;
    page.SetMenuVideo("/nonexistent/blank.mpg"); // not used without menus
    // On a disc with menus these identical areas would be refused as overlapping. Without menus
    // the links only name the titles and their order.
    for (const QString& frame : frames)
        page.AddTitleLink(frame.toUtf8().constData(), rect(0, 546, 30, 576)); // all in one place
    builder.AddMenuPage(page);
    builder.SetNoMenu(1);
    builder.SetLoopAllTitles(true);
    // "und" names no language, so the titleset's language has to come from the second title,
    // "fre", and is read back as "fr".
    builder.SetTitleAudioLanguage(frames[0].toUtf8().constData(), "und");
    builder.SetTitleAudioLanguage(frames[1].toUtf8().constData(), "fre");

    const QString folder = scratch("nomenu") + "/disc";
    ASSERT_EQ(build(builder, folder), KJResultDone) << builder.errorMessage().toStdString();
    // Starts at -1 so that the 0 expected below can only have been written by GetProgress.
    int32_t spumux = -1;
    builder.GetProgress(&spumux, nullptr, nullptr);
    EXPECT_EQ(spumux, 0);
    const DiscReader::Disc disc = DiscReader::read(folder);
    ASSERT_TRUE(disc.opened) << disc.error.toStdString();
    EXPECT_TRUE(disc.vmgmMenus.isEmpty());
    EXPECT_TRUE(disc.vtsmMenus.isEmpty());
    EXPECT_TRUE(disc.vtsWide);
    EXPECT_EQ(disc.vtsAudioLanguage, "fr");
    ASSERT_EQ(disc.titles.size(), 3);
    for (int f = 0; f < 3; ++f)
        EXPECT_NEAR(disc.titles[f].seconds, 1.0 + f, 0.2);

    // lsdvd, the other outside reader, agrees on the titles.
    const auto listed = Host::ChildProcess::run("/usr/bin/lsdvd", {folder}, {}, 30000);
    ASSERT_TRUE(listed.ok());
    const QStringList lines = listed->output.split('\n');
    // lsdvd prints one such line for each title, and filter() keeps just the lines that match.
    EXPECT_EQ(lines.filter(QRegularExpression("^Title: \\d+, Length: ")).size(), 3)
        << listed->output.toStdString();
}

// Where the disc's virtual machine goes when a title has played to its end.
struct Landing
{
    // PrintTo() uses these values as indexes into its names, so both lists must keep the same
    // order.
    enum Kind { Nowhere, Title, MainMenu, TitlesetMenu, Stopped };
    Kind kind = Nowhere;
    int title = 0; // for Title

    // Compares the title for every kind, which works because the other kinds leave it at 0.
    bool operator==(const Landing& other) const { return kind == other.kind && title == other.title; }
};

// googletest finds this by argument lookup and uses it to print a Landing in failure messages, so
// it has to stay in the same namespace as the type.
void PrintTo(const Landing& landing, std::ostream* os)
{
    static const char* const names[] = {"nowhere", "title", "main menu", "titleset menu", "stopped"};
    *os << names[landing.kind];
    if (landing.kind == Landing::Title)
        *os << " " << landing.title;
}

// Plays title `title` of the folder through libdvdnav, skipping stills and
// waits, until the machine leaves it.
Landing playToTheEndOf(const QString& folder, int title)
{
    dvdnav_t* raw = nullptr;
    if (dvdnav_open(&raw, QFile::encodeName(folder).constData()) != DVDNAV_STATUS_OK) {
        // A function that returns a value cannot use ASSERT, so the failure is recorded and
        // Nowhere is returned, which equals none of the expected landings.
        ADD_FAILURE() << "dvdnav cannot open " << folder.toStdString();
        return {};
    }
    // Takes over the handle once it is open, so each return below closes it.
    const std::unique_ptr<dvdnav_t, decltype(&dvdnav_close)> nav(raw, &dvdnav_close);
    if (dvdnav_title_play(nav.get(), title) != DVDNAV_STATUS_OK) {
        ADD_FAILURE() << dvdnav_err_to_string(nav.get());
        return {};
    }
    uint8_t block[DVD_VIDEO_LB_LEN];
    // The limit ends the test on a disc whose commands go round in circles without leaving the
    // title. Each pass handles one block or one event.
    for (int read = 0; read < 100000; ++read) {
        int32_t event = 0, length = 0;
        if (dvdnav_get_next_block(nav.get(), block, &event, &length) != DVDNAV_STATUS_OK) {
            ADD_FAILURE() << dvdnav_err_to_string(nav.get());
            return {};
        }
        switch (event) {
        case DVDNAV_STOP:
            return {Landing::Stopped};
        // libdvdnav keeps reporting a still until it is skipped, so without this the loop would
        // never get past it.
        case DVDNAV_STILL_FRAME:
            dvdnav_still_skip(nav.get());
            break;
        // Likewise, the machine goes no further until the wait is acknowledged.
        case DVDNAV_WAIT:
            dvdnav_wait_skip(nav.get());
            break;
        // A jump shows as a change to a cell outside the title. The menu domains are tested first,
        // since a title number means something only while a title plays. The first cell of the
        // requested title also arrives here; its number equals title, so the loop reads on.
        case DVDNAV_CELL_CHANGE: {
            if (dvdnav_is_domain_vmgm(nav.get()))
                return {Landing::MainMenu};
            if (dvdnav_is_domain_vtsm(nav.get()))
                return {Landing::TitlesetMenu};
            int32_t now = 0, part = 0;
            if (dvdnav_current_title_info(nav.get(), &now, &part) == DVDNAV_STATUS_OK && now != title)
                return {Landing::Title, now};
            break;
        }
        default:
            break;
        }
    }
    ADD_FAILURE() << "title " << title << " never ended";
    return {};
}

// Three titles and one menu page (the disc's first), built with the flags
// each playback mode gives; each title played to its end lands where the
// mode says.
TEST_F(JoriantBuild, TitleEndsFollowThePlaybackMode)
{
    const QString menu = movie(false, 1.0), title = movie(false, 1.0);
    ASSERT_FALSE(menu.isEmpty() || title.isEmpty());
    const QString folder = scratch("modes");
    QStringList titles;
    // Titles are told apart by path, so one movie has to be copied to count as three titles.
    for (int t = 1; t <= 3; ++t) {
        titles.append(QStringLiteral("%1/title%2.mpg").arg(folder).arg(t));
        ASSERT_TRUE(QFile::copy(title, titles.last()));
    }
    using L = Landing;
    struct Case
    {
        const char* name;
        bool noMenu, returnToMenu, loopAll;
        Landing afterFirst, afterLast;
    };
    // The rows mirror those of titlePostCommand(), but here the commands are run by a DVD virtual
    // machine instead of being compared as text.
    const Case cases[] = {
        {"0: all titles, then the menu", false, false, false, {L::Title, 2}, {L::MainMenu}},
        {"1: back to the menu after each", false, true, false, {L::MainMenu}, {L::MainMenu}},
        {"2: loop the titles", false, false, true, {L::Title, 2}, {L::Title, 1}},
        {"3: all titles, then the menu", false, true, true, {L::Title, 2}, {L::MainMenu}},
        {"no menu: the disc stops", true, false, false, {L::Title, 2}, {L::Stopped}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entries of the previous round would otherwise satisfy build()'s check that callbacks
        // arrived.
        progress.results.clear();
        KJBuilderHelp builder;
        builder.SetTVStandard(KJTVStandardNTSC);
        KJMenuPage page;
        page.SetMenuVideo(menu.toUtf8().constData());
        // The areas span 100 to 200, 250 to 350 and 400 to 500, so none overlap.
        for (int t = 0; t < 3; ++t)
            page.AddTitleLink(titles[t].toUtf8().constData(), rect(100 + 150 * t, 100, 200 + 150 * t, 200));
        builder.AddMenuPage(page);
        builder.SetNoMenu(c.noMenu ? 1 : 0);
        builder.SetReturnToMenu(c.returnToMenu);
        builder.SetLoopAllTitles(c.loopAll);
        // c refers to an element of the array, so the difference is its index, 0 to 4, and each
        // round builds into a folder of its own.
        const QString disc = QStringLiteral("%1/disc%2").arg(folder).arg(&c - cases);
        ASSERT_EQ(build(builder, disc), KJResultDone) << builder.errorMessage().toStdString();
        EXPECT_EQ(playToTheEndOf(disc, 1), c.afterFirst);
        EXPECT_EQ(playToTheEndOf(disc, 3), c.afterLast);
    }
}

// Every failure ends the build with result 7 and a message, leaves no
// VIDEO_TS behind and never hangs.
TEST_F(JoriantBuild, FailuresEndWithTheFailureResult)
{
    const QString menu = movie(false, 1.0), title = movie(false, 2.0);
    const QString garbage = MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage);
    ASSERT_FALSE(menu.isEmpty() || title.isEmpty() || garbage.isEmpty());
    struct Case
    {
        const char* name;
        QString menu;
        QString title;
        tagRECT first;
        tagRECT second;
        // A fragment of the expected message. It shows which step refused the input, so a build
        // that fails for another reason does not pass.
        QString message;
    };
    // Unreadable files and bad areas are named by the builder's own messages, while the last two
    // rows get as far as dvdauthor. In the "empty button" row the area starts at 800, right of the
    // 720 pixel picture.
    const Case cases[] = {
        {"missing title", menu, "/nonexistent/title.mpg", rect(0, 0, 100, 100), rect(200, 0, 300, 100),
         "cannot be read"},
        {"missing menu", "/nonexistent/menu.mpg", title, rect(0, 0, 100, 100), rect(200, 0, 300, 100),
         "cannot be read"},
        {"overlap", menu, title, rect(0, 0, 100, 100), rect(50, 50, 300, 100), "overlaps"},
        {"empty button", menu, title, rect(0, 0, 100, 100), rect(800, 0, 900, 100), "leaves nothing"},
        // spumux passes the bytes through; dvdauthor finds no movie in them.
        {"menu not a movie", garbage, title, rect(0, 0, 100, 100), rect(200, 0, 300, 100),
         "dvdauthor failed"},
        {"title not a movie", menu, garbage, rect(0, 0, 100, 100), rect(200, 0, 300, 100), "dvdauthor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The builder is new in each round but the Progress is not, so its history is emptied
        // first.
        progress.results.clear();
        KJBuilderHelp builder;
        builder.SetTVStandard(KJTVStandardNTSC);
        KJMenuPage page;
        page.SetMenuVideo(c.menu.toUtf8().constData());
        page.AddTitleLink(c.title.toUtf8().constData(), c.first);
        page.AddButton(KJActionNextPage, c.second);
        builder.AddMenuPage(page);
        // A folder for each case, so a VIDEO_TS left by one cannot be blamed on the next.
        const QString folder = scratch(QString("fail-") + c.name) + "/disc";
        EXPECT_EQ(build(builder, folder), KJResultFailed);
        EXPECT_TRUE(builder.errorMessage().contains(c.message))
            << builder.errorMessage().toStdString() << "\n"
            << builder.toolLog().toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + "/VIDEO_TS"));
        EXPECT_FALSE(builder.isBuilding());
    }
}

TEST_F(JoriantBuild, StopBuildEndsTheToolAndRemovesTheFolder)
{
    // A long title keeps the build busy long enough to be stopped in the middle.
    const QString menu = movie(false, 1.0), title = movie(false, 20.0);
    ASSERT_FALSE(menu.isEmpty() || title.isEmpty());
    KJBuilderHelp builder;
    builder.SetTVStandard(KJTVStandardNTSC);
    KJMenuPage page;
    page.SetMenuVideo(menu.toUtf8().constData());
    page.AddTitleLink(title.toUtf8().constData(), rect(0, 0, 100, 100));
    builder.AddMenuPage(page);
    // build() cannot be used here because it waits for the end, so its registration steps are
    // repeated.
    progress.builder = &builder;
    builder.SetProgressCallback(&Progress::callback, &progress);
    const QString folder = scratch("stop") + "/disc";
    ASSERT_EQ(builder.BuildVideoTS(folder.toUtf8().constData(), 0), 0);
    // The second call must be turned away without disturbing the build that is running.
    EXPECT_EQ(builder.BuildVideoTS(folder.toUtf8().constData(), 0), -1) << "one build at a time";
    // Stop once authoring has begun (the menu is multiplexed first).
    ASSERT_TRUE(TestEnvironment::processEventsUntil(
        [&] {
            std::lock_guard lock(progress.mutex);
            // The count reaches 1 when the only menu page is done. The second condition ends the
            // wait early if the build finishes or fails before that is seen.
            return progress.lastSpumux == 1 || !builder.isBuilding();
        },
        60000));
    builder.StopBuild();
    // StopBuild returns only after the build is over, so nothing has to be waited for here.
    EXPECT_FALSE(builder.isBuilding());
    int32_t result = 0;
    builder.GetProgress(nullptr, nullptr, &result);
    // A build that already ended keeps its result; the usual case is a stop.
    if (result != KJResultDone) {
        EXPECT_EQ(result, KJResultStopped);
        EXPECT_FALSE(QFileInfo::exists(folder + "/VIDEO_TS"));
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
    builder.StopBuild(); // idle: nothing happens
}

} // namespace
