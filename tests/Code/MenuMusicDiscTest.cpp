// End to end: music given to menu pages in the music dialog is what the
// authored disc plays. A song whose tone steps up 100 Hz each second is
// trimmed 3 to 23 s on the first page and 0 to 5 s on the second; author-job's
// "project" job authors the saved package. The first page's sound lasts 20 s
// and opens with the tone of the song's fourth second; the second lasts 15 s,
// the silent length a shorter trim still gets, as the menu step counts it.

#include "BrennowCode/BGMSettingViewCtrl.h"
#include "BrennowCode/BGMWndCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MenuModelBuilder.h"
#include "BrennowCode/MenuPageMusic.h"
#include "BrennowCode/PJDocument.h"

#include "Foundation/TextFieldCell.h"

#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "MenuDiscSupport.h"

#include "fixtures/MediaItems.h"
#include "support/DvdNavigation.h"
#include "support/FfmpegPictures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Trennic;

namespace {

constexpr int kMusicDiscTitles = 7; // Slate shows six a page: two pages
constexpr int kToneRate = 8000;

// 30 s whose tone is 300 + 100 k Hz in second k.
bool steppedSong(const QString& path)
{
    return FfmpegPictures::run({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("aevalsrc=exprs=0.4*sin(2*PI*(300+100*floor(t))*t):s=44100:d=30"),
                                QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                                QStringLiteral("192k"), path});
}

bool stillTitle(const QString& picture, const QString& video)
{
    return FfmpegPictures::run({QStringLiteral("-loop"), QStringLiteral("1"), QStringLiteral("-i"), picture,
                                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("anullsrc=r=48000:cl=stereo"), QStringLiteral("-t"),
                                QStringLiteral("1"), QStringLiteral("-r"), QStringLiteral("25"),
                                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:v"),
                                QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                QStringLiteral("-threads"), QStringLiteral("1"), video});
}

// The page's sound as mono 16-bit samples at kToneRate.
QVector<qint16> pageSound(const QString& cell, const QString& raw)
{
    if (!FfmpegPictures::run({QStringLiteral("-i"), cell, QStringLiteral("-map"), QStringLiteral("0:a:0"),
                              QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                              QString::number(kToneRate), QStringLiteral("-f"), QStringLiteral("s16le"), raw}))
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QVector<qint16> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 2);
    return samples;
}

// The tone between two times, from its zero crossings.
double toneHz(const QVector<qint16>& samples, double from, double to)
{
    const int first = int(from * kToneRate);
    const int last = std::min(int(to * kToneRate), int(samples.size()));
    int crossings = 0;
    for (int i = first + 1; i < last; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return last > first ? crossings / 2.0 / (double(last - first) / kToneRate) : 0;
}

// The dialog as the user works it: the song chosen, the trim typed.
void chooseMusic(const MenuPageRef& page, const QString& song, int fromSeconds, int toSeconds)
{
    BGMWndCtrl dialog;
    dialog.setDicMusic(MenuPageMusic::getCurPageMusicDic(page));
    dialog.prepareWindow();
    BGMSettingViewCtrl& controller = *dialog.viewController();
    controller.musicWell()->setMusicPath(song);
    for (const auto& [field, seconds] : {std::pair{5, toSeconds}, std::pair{2, fromSeconds}}) {
        controller.timeField(field)->clear();
        QTest::keyClicks(controller.timeField(field), QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0')));
    }
    controller.clickBtnOk();
    ASSERT_EQ(dialog.result(), 1);
    MenuPageMusic::saveCurPageMusic(page, dialog.dicMusic());
}

} // namespace

TEST(MenuMusicDiscE2E, TheDiscPlaysTheTrimmedMusic)
{
    QTemporaryDir scratchDir;
    ASSERT_TRUE(scratchDir.isValid());
    const QString scratch = scratchDir.path();
    const auto file = [&](const QString& name) { return QDir(scratch).filePath(name); };

    const QString song = file(QStringLiteral("Steps.mp3"));
    ASSERT_TRUE(steppedSong(song));
    Host::Array nodes = Host::Array::make();
    const QString still = file(QStringLiteral("title.png"));
    QImage picture(640, 360, QImage::Format_RGB32);
    picture.fill(QColor(60, 90, 140));
    ASSERT_TRUE(picture.save(still));
    const QString video = file(QStringLiteral("title.mp4"));
    ASSERT_TRUE(stillTitle(still, video));
    for (int t = 0; t < kMusicDiscTitles; ++t) {
        Pelliform::OY_MediaItemRef item = MediaItems::itemFor(video);
        ASSERT_TRUE(item);
        item->setThumbnailPath(still);
        MediaNodeRef node = MediaNode::initWithMediaItem(item);
        node->setIFlag_(MediaNode::KindVideo);
        nodes.append(mediaNodeValue(node));
    }

    PJDocument& document = PJDocument::defaultDocument();
    MenuModelBuilder menuStep;
    const QList<MenuPageRef> pages = MenuDisc::slateProject(nodes, menuStep);
    ASSERT_EQ(pages.size(), 2);

    chooseMusic(pages[0], song, 3, 23);
    chooseMusic(pages[1], song, 0, 5);
    EXPECT_FLOAT_EQ(pages[0]->bgMusicOption().floatValue(menu_musicTrimBegin), 3);
    EXPECT_FLOAT_EQ(pages[0]->bgMusicOption().floatValue(menu_musicTrimLength), 20);
    EXPECT_FLOAT_EQ(pages[1]->bgMusicOption().floatValue(menu_musicTrimLength), 5);
    EXPECT_DOUBLE_EQ(menuStep.getMenuVideoLength(), 20 + 15) << "a 5 s trim counts as the 15 s page it makes";

    const QString package = file(QStringLiteral("Music.vorelproj"));
    ASSERT_TRUE(document.saveAs(package));
    const QString disc = file(QStringLiteral("disc"));
    const MenuDisc::ProjectJobResult run = MenuDisc::runAuthorJob(
        QJsonObject{{"output", "folder"}, {"path", disc}, {"project", package}}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    const DvdNavigation::MenuPages found = DvdNavigation::explore(disc);
    ASSERT_TRUE(found.failures.isEmpty()) << found.failures.join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(found.pages.size(), 2);
    const double expected[] = {20, 15};
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(QStringLiteral("page %1 (%2)").arg(p + 1).arg(found.pages[p]).toStdString());
        const QString cell = MenuDisc::cellFile(MenuDisc::menuCell(disc, found.pages[p]), scratch);
        ASSERT_FALSE(cell.isEmpty());
        const QVector<qint16> sound = pageSound(cell, file(QStringLiteral("page%1.raw").arg(p + 1)));
        const double seconds = double(sound.size()) / kToneRate;
        std::printf("page %d: %.3f s of sound\n", p + 1, seconds);
        EXPECT_NEAR(seconds, expected[p], 1.0 / 25);
        if (p == 0) {
            // The song's second 3 is 600 Hz, its second 4 700 Hz.
            const double opening = toneHz(sound, 0.2, 0.8);
            const double next = toneHz(sound, 1.2, 1.8);
            std::printf("page 1 opens at %.1f Hz, then %.1f Hz\n", opening, next);
            EXPECT_NEAR(opening, 600, 20);
            EXPECT_NEAR(next, 700, 20);
        }
    }
    document.newOne();
}
