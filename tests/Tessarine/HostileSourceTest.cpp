/*
 * Runs conversion tasks on the sources HostileMedia supplies and checks that they end as failures.
 * Each title becomes a media item with a filled-in MP3 block, so that the source is what makes the
 * task fail, and the task is then followed through the event loop until it stops.
 */
#include "Tessarine/Tessarine.h"

#include "Pelliform/MediaRecords.h"
#include "Pelliform/OY_MediaItem.h"

#include "Quillon/QuillonUtilities.h"

#include "fixtures/HostileMedia.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

using namespace Tessarine;

// A title whose file became a playlist, a list of files or a pipe after it
// was added: its conversion task fails at once with the file's name, writes
// nothing, and never blocks.
TEST(HostileSource, ConversionTaskFailsClearly)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("hostile-source"));
    QStringList pipes;
    const auto titles = HostileMedia::titles(dir, pipes);
    // Built after titles() has been given the pipe list, and kept in scope so that it lives
    // through the whole loop.
    HostileMedia::PipeWatchdog watchdog(pipes);
    for (const HostileMedia::Title& title : titles) {
        SCOPED_TRACE(title.path.toStdString());
        auto info = std::make_unique<Pelliform::tagMediaInfo>();
        info->clear();
        Pelliform::writeText(info->szMediaPath, title.path);
        Pelliform::OY_MediaItemRef item = Pelliform::OY_MediaItem::initWithMediaInfo(info.get());
        ASSERT_TRUE(item);
        Pelliform::tagEncodeParamEx& p = *item->encodeParam();
        p.audio.dwFourCC = Quillon::fourCC("MP3 ");
        p.audio.nSampleRate = 44'100;
        p.audio.nChannels = 2;
        p.audio.nBitrate = 192'000;
        p.bVideoDisable = 1;
        p.dwFourCC = Quillon::fourCC("MP3 ");

        // One output name serves all titles, because a failed task must leave no file behind; the
        // last check in the loop looks for one before the next title starts.
        const QString out = dir + QStringLiteral("/out.mp3");
        OY_ConvertTaskRef task = Tessarine::Tessarine::createConvertTask(item, out, nullptr);
        ASSERT_TRUE(task && task->start());
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return task->isStop(); }, 120'000));
        EXPECT_EQ(task->state(), OY_ConvertTask::kStateFailed);
        EXPECT_TRUE(task->errorMessage().contains(title.path)) << task->errorMessage().toStdString();
        EXPECT_TRUE(task->errorMessage().contains(title.expectedError)) << task->errorMessage().toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}
