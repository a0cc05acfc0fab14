#include "PlayerSupport.h"

#include "Vornack/PlayerTesting.h"

#include "fixtures/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

// Damaged or missing media: a clear failure, no crash, no hang, and play
// without a readable file does nothing.
TEST(PlayerBadMedia, DamagedOrMissingMediaFailsCleanly)
{
    Vornack::Testing::useNullSound(true);
    QWidget view;
    view.resize(320, 240);
    OY_EffectPlayer player(QRectF(0, 0, 320, 240), &view, true);
    RecordingDelegate delegate;
    player.setDelegate(&delegate);
    player.setLoadDelegate(&delegate);

    for (const auto kind : {MediaFixtures::BadMedia::Garbage, MediaFixtures::BadMedia::Empty,
                            MediaFixtures::BadMedia::Text}) {
        const int before = delegate.loadReports().size();
        player.setPlayFilePath(MediaFixtures::badMedia(kind));
        EXPECT_EQ(player.mediaItem(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.loadReports().size() == before + 1; }, 20000));
        EXPECT_EQ(delegate.loadReports().last(), QStringLiteral("failed"));
        player.play();
        EXPECT_TRUE(player.isStop());
    }

    // A truncated file plays what it can and reports its end.
    player.setPlayFilePath(MediaFixtures::badMedia(MediaFixtures::BadMedia::TruncatedMp4));
    if (player.mediaItem()) {
        player.play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.events().contains(QStringLiteral("stop")); }, 20000));
    }

    // A file gone after it was opened: play does nothing, reports nothing.
    const QString copy = QDir::temp().filePath(QStringLiteral("brennow-gone.mp4"));
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(MediaFixtures::video({}), copy));
    player.setPlayFilePath(copy);
    ASSERT_TRUE(player.mediaItem());
    QFile::remove(copy);
    const QStringList events = delegate.events();
    player.play();
    EXPECT_TRUE(player.isStop());
    QTest::qWait(100);
    EXPECT_EQ(delegate.events(), events);
    player.setDelegate(nullptr);
    player.setLoadDelegate(nullptr);
}
