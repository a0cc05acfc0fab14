#include "Foundation/DMGFileManager.h"

#include "StandInBus.h"

#include "Common/DesktopBus.h"
#include "Quillon/OY_Logger.h"
#include "support/MainThreadWatch.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

const QString kUDisks = QStringLiteral("org.freedesktop.UDisks2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kLoopPath = QStringLiteral("/org/freedesktop/UDisks2/block_devices/loop7");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kLoop = QStringLiteral("org.freedesktop.UDisks2.Loop");

QString logText()
{
    // The file is read anew on each call, so lines logged since the previous call are seen.
    return QString::fromUtf8(TestEnvironment::readFile(Quillon::logPath()));
}

// How the stand-in disk service answers; an empty error is success.
struct Service
{
    // The errors are D-Bus error names, sent as they are in the error reply. The order of the
    // fields matters, because the refusal cases below fill them by position.
    QString loopSetupError;
    QString mountError;
    QByteArrayList mountPoints; // of the loop device's file system, as the service lists them
    QString unmountError;
    // The wait blocks whichever thread runs the handler, so the test of a free main thread depends
    // on that being another thread.
    int answerDelayMs = 0; // before each answer
};

// Kept in an optional by attachAsync(), so that no answer at all can be told from an answer of
// "not attached".
struct AttachResult
{
    bool attached = false;
    QString mountPath;
};

// attachDMGFileAsync's answer, with the main thread's events running meanwhile.
std::optional<AttachResult> attachAsync(DMGFileManager& manager, const QString& image)
{
    std::optional<AttachResult> result;
    bool returned = false;
    // The null receiver ties the answer to no object's lifetime; the test with a deleted receiver
    // covers the other case.
    manager.attachDMGFileAsync(image, nullptr, [&](bool attached, const QString& mountPath) {
        EXPECT_TRUE(returned) << "never before the call returns";
        result = AttachResult{attached, mountPath};
    });
    returned = true;
    // Stops at the answer or after 20 seconds. The outcome of the wait needs no check here: after
    // a timeout the result is still empty, and the callers assert on that.
    TestEnvironment::processEventsUntil([&] { return result.has_value(); }, 20'000);
    return result;
}

class DiskImagesTest : public StandInBusTest
{
protected:
    void SetUp() override
    {
        StandInBusTest::SetUp();
        qDBusRegisterMetaType<QByteArrayList>(); // the stand-in's mount points
        m_image = TestEnvironment::makeScratchDir(QStringLiteral("images")) + QStringLiteral("/disc image.iso");
        ASSERT_TRUE(TestEnvironment::writeFile(m_image, QByteArray(4096, 'x')));
    }

    // A stand-in udisks2: each Mount mounts at a new folder /media/u/DISC<n>.
    StandIn* serveUDisks(const Service& service = {})
    {
        // The handler keeps its own copy of the service, so the caller's object, or the temporary
        // of the default argument, may go once this returns. It also uses m_mounts through this,
        // which ties it to the fixture.
        return serve(
            systemBus(), kUDisks, QStringLiteral("/org/freedesktop/UDisks2"),
            [this, service](const QDBusMessage& call) {
                if (service.answerDelayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(service.answerDelayMs));
                const QString& member = call.member();
                // An error wins over a value. With neither, the reply is an empty success, as a
                // default QVariant is not valid.
                const auto answer = [&call](const QString& error, const QVariant& value = {}) {
                    if (!error.isEmpty())
                        return call.createErrorReply(error, QStringLiteral("refused by the stand-in"));
                    return value.isValid() ? call.createReply(value) : call.createReply();
                };
                // The reply has to be typed as an object path; a plain string would have another
                // D-Bus signature.
                if (member == QLatin1String("LoopSetup"))
                    return answer(service.loopSetupError, QVariant::fromValue(QDBusObjectPath(kLoopPath)));
                // The number is taken before answer() looks at the error, so a refused Mount uses
                // one up too.
                if (member == QLatin1String("Mount"))
                    return answer(service.mountError, QStringLiteral("/media/u/DISC%1").arg(++m_mounts));
                // A property's Get returns a variant, hence the QDBusVariant around the list. An
                // empty list means that the file system is mounted nowhere.
                if (member == QLatin1String("Get"))
                    return answer({}, QVariant::fromValue(QDBusVariant(QVariant::fromValue(service.mountPoints))));
                if (member == QLatin1String("Unmount"))
                    return answer(service.unmountError);
                // Everything else succeeds without a value, among it the loop device's Delete.
                return answer({});
            },
            true);
    }

    static QStringList membersAt(const StandIn* standIn)
    {
        QStringList names;
        // Joins the last part of the object path to the member: Mount on .../block_devices/loop7
        // becomes "loop7.Mount". The interface is left out, so tests that care about it check it
        // on the call itself.
        for (const Call& call : standIn->calls())
            names.append(call.path.section('/', -1) + QLatin1Char('.') + call.member);
        return names;
    }

    QString m_image;
    std::atomic<int> m_mounts{0};
};

TEST_F(DiskImagesTest, AttachSetsUpAReadOnlyLoopOfTheImageMountsItAndDetachUndoesIt)
{
    StandIn* udisks = serveUDisks();
    DMGFileManager manager;

    ASSERT_TRUE(manager.attachDMGFile(m_image));
    EXPECT_EQ(manager.attachedDMGPath(m_image), QStringLiteral("/media/u/DISC1"));
    EXPECT_EQ(manager.environmentDict().value(QStringLiteral("DMGPath_Source")).toString(), m_image);
    EXPECT_EQ(manager.environmentDict().value(QStringLiteral("DMGPath_Attached")).toString(),
              QStringLiteral("/media/u/DISC1"));
    // Asserted rather than expected, because the calls are taken by index below.
    ASSERT_EQ(membersAt(udisks), (QStringList{QStringLiteral("Manager.LoopSetup"), QStringLiteral("loop7.Mount")}));

    // The service gets the image opened read-only and is asked for a read-only loop.
    const Call setUp = udisks->calls().at(0);
    EXPECT_EQ(setUp.interface, QStringLiteral("org.freedesktop.UDisks2.Manager"));
    ASSERT_EQ(setUp.arguments.size(), 2);
    // The descriptor belongs to the QDBusUnixFileDescriptor held in setUp's arguments, so it stays
    // open only as long as setUp lives.
    const int fd = setUp.arguments[0].value<QDBusUnixFileDescriptor>().fileDescriptor();
    ASSERT_GE(fd, 0);
    struct stat passed = {}, image = {};
    ASSERT_EQ(::fstat(fd, &passed), 0);
    ASSERT_EQ(::stat(QFile::encodeName(m_image).constData(), &image), 0);
    // The descriptor's number says nothing about its file; inode and device together show that it
    // is the image.
    EXPECT_EQ(passed.st_ino, image.st_ino);
    EXPECT_EQ(passed.st_dev, image.st_dev);
    // F_GETFL returns other status flags too, so the access mode has to be masked out before the
    // comparison.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    // A map arrives as a QDBusArgument still to be unpacked, which qdbus_cast does.
    EXPECT_EQ(qdbus_cast<QVariantMap>(setUp.arguments[1]), (QVariantMap{{QStringLiteral("read-only"), true}}));
    const Call mount = udisks->calls().at(1);
    EXPECT_EQ(mount.interface, kFilesystem);
    // value(0) gives an invalid variant if there is no argument, and that casts to an empty map as
    // well: this says that no option is set.
    EXPECT_EQ(qdbus_cast<QVariantMap>(mount.arguments.value(0)), QVariantMap());

    // A second attach of the same image remembers the new mount.
    ASSERT_TRUE(manager.attachDMGFile(m_image));
    EXPECT_EQ(manager.attachedDMGPath(m_image), QStringLiteral("/media/u/DISC2"));

    ASSERT_TRUE(manager.detachDMGFile(m_image));
    const QList<Call> calls = udisks->calls();
    // Two attaches of two calls each and one detach of two. The detach undoes the remembered
    // mount, not one for each attach.
    ASSERT_EQ(calls.size(), 6);
    // Skips the four calls of the attaches. The file system has to come off before its loop device
    // is deleted.
    EXPECT_EQ(membersAt(udisks).mid(4), (QStringList{QStringLiteral("loop7.Unmount"), QStringLiteral("loop7.Delete")}));
    EXPECT_EQ(calls[4].interface, kFilesystem);
    EXPECT_EQ(qdbus_cast<QVariantMap>(calls[4].arguments.value(0)), (QVariantMap{{QStringLiteral("force"), true}}));
    EXPECT_EQ(calls[5].interface, kLoop);
    EXPECT_TRUE(manager.attachedDMGPath(m_image).isEmpty());
    // The key is removed, not left with an empty text.
    EXPECT_FALSE(manager.environmentDict().contains(QStringLiteral("DMGPath_Attached")));

    // Detached: a second detach asks nothing.
    EXPECT_FALSE(manager.detachDMGFile(m_image));
    EXPECT_EQ(udisks->calls().size(), 6);
}

// When Mount answers AlreadyMounted, the manager asks for the file system's mount points and takes
// the one it finds, so the attach still succeeds.
TEST_F(DiskImagesTest, TheDesktopsOwnMountIsTaken)
{
    Service desktopMounted;
    desktopMounted.mountError = QStringLiteral("org.freedesktop.UDisks2.Error.AlreadyMounted");
    // The path has 17 characters; the length of 18 takes in the literal's closing NUL, which a
    // QByteArray made without a length would leave out.
    desktopMounted.mountPoints = {QByteArray("/run/media/u/DESK", 18)}; // the service ends them with a NUL
    StandIn* udisks = serveUDisks(desktopMounted);
    DMGFileManager manager;
    ASSERT_TRUE(manager.attachDMGFile(m_image));
    // The NUL must be cut off on the way, since a QString that still held it would not equal this
    // text.
    EXPECT_EQ(manager.attachedDMGPath(m_image), QStringLiteral("/run/media/u/DESK"));
    const QList<Call> calls = udisks->calls();
    // LoopSetup, Mount and Get. No Delete follows, as the loop device is in use by the mount that
    // was taken.
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[2].member, QStringLiteral("Get"));
    EXPECT_EQ(calls[2].path, kLoopPath);
    EXPECT_EQ(calls[2].arguments, (QVariantList{kFilesystem, QStringLiteral("MountPoints")}));
}

TEST_F(DiskImagesTest, RefusalsAreLoggedAndLeaveNothingSetUp)
{
    const QString denied = QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorized");
    // Each case pairs the answers with the full list of calls they must lead to. A refused
    // LoopSetup leaves no device, so nothing is to be deleted; a refused Mount leaves one, and Get
    // is asked before it is given up.
    const struct
    {
        Service service;
        QStringList calls;
    } cases[] = {
        {{denied, {}, {}, {}}, {QStringLiteral("Manager.LoopSetup")}},
        // Not mounted by anyone: the loop device goes again.
        {{{}, denied, {}, {}},
         {QStringLiteral("Manager.LoopSetup"), QStringLiteral("loop7.Mount"), QStringLiteral("loop7.Get"),
          QStringLiteral("loop7.Delete")}},
    };
    for (const bool isAsync : {false, true}) {
        for (const auto& c : cases) {
            StandIn* udisks = serveUDisks(c.service);
            DMGFileManager manager;
            if (isAsync) {
                const std::optional<AttachResult> result = attachAsync(manager, m_image);
                ASSERT_TRUE(result);
                EXPECT_FALSE(result->attached);
                EXPECT_TRUE(result->mountPath.isEmpty());
            } else {
                EXPECT_FALSE(manager.attachDMGFile(m_image));
            }
            EXPECT_TRUE(manager.attachedDMGPath(m_image).isEmpty());
            EXPECT_EQ(membersAt(udisks), c.calls) << isAsync;
            EXPECT_FALSE(manager.detachDMGFile(m_image));
            EXPECT_EQ(udisks->calls().size(), c.calls.size()) << "nothing attached, nothing to detach";
            // Gives the bus name up before the next round serves it with other answers.
            withdrawStandIns();
        }
    }
    // Read once after all rounds, so one match from either form of attach is enough. The texts
    // differ by the step that was refused: "attaching" for LoopSetup, "mounting" for Mount.
    EXPECT_TRUE(logText().contains(QStringLiteral("DMGFileManager: attaching %1 failed: refused by the stand-in").arg(m_image)));
    EXPECT_TRUE(logText().contains(QStringLiteral("DMGFileManager: mounting %1 failed: refused by the stand-in").arg(m_image)));
}

// The asynchronous attach makes the same calls while the main thread goes on
// handling events, takes the desktop's own mount the same way, and answers
// no receiver that has gone.
TEST_F(DiskImagesTest, TheAsynchronousAttachLeavesTheMainThreadFreeAndGivesTheSameAnswer)
{
    Service slow;
    // Mount needs the device that LoopSetup returns, so the two waits add up to at least 1.4
    // seconds in which the main thread has to keep ticking.
    slow.answerDelayMs = 700;
    StandIn* udisks = serveUDisks(slow);
    DMGFileManager manager;
    const MainThreadWatch watch;
    const std::optional<AttachResult> result = attachAsync(manager, m_image);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->attached);
    EXPECT_EQ(result->mountPath, QStringLiteral("/media/u/DISC1"));
    EXPECT_EQ(manager.attachedDMGPath(m_image), QStringLiteral("/media/u/DISC1"));
    EXPECT_EQ(membersAt(udisks),
              (QStringList{QStringLiteral("Manager.LoopSetup"), QStringLiteral("loop7.Mount")}));
    // Read before the detach below, which waits for two more slow answers before it returns its
    // result.
    EXPECT_GE(watch.ticks(), 20);
    EXPECT_EQ(watch.lateTicks(), 0);
    EXPECT_TRUE(manager.detachDMGFile(m_image));
    withdrawStandIns();

    Service desktopMounted;
    desktopMounted.mountError = QStringLiteral("org.freedesktop.UDisks2.Error.AlreadyMounted");
    desktopMounted.mountPoints = {QByteArray("/run/media/u/DESK", 18)};
    serveUDisks(desktopMounted);
    const std::optional<AttachResult> desktop = attachAsync(manager, m_image);
    ASSERT_TRUE(desktop);
    EXPECT_TRUE(desktop->attached);
    EXPECT_EQ(desktop->mountPath, QStringLiteral("/run/media/u/DESK"));

    // Deleted while its attach is under way. Answers come only once events are handled, so the
    // receiver is gone before its answer could arrive.
    auto* goner = new QObject;
    bool gonerAnswered = false;
    bool lastAnswered = false;
    manager.attachDMGFileAsync(m_image, goner, [&](bool, const QString&) { gonerAnswered = true; });
    // This attach has no receiver to lose, so its answer marks the point by which the service has
    // done its work.
    manager.attachDMGFileAsync(m_image, nullptr, [&](bool, const QString&) { lastAnswered = true; });
    delete goner;
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return lastAnswered; }, 20'000));
    // The order of the two answers is not taken for granted: the condition is never true, so
    // events run for the full 100 ms and a late answer to the deleted receiver would still show.
    TestEnvironment::processEventsUntil([] { return false; }, 100);
    EXPECT_FALSE(gonerAnswered);
}

TEST_F(DiskImagesTest, TheAsynchronousAttachWithoutTheServiceOrTheImageSaysSo)
{
    DMGFileManager manager;
    const std::optional<AttachResult> noService = attachAsync(manager, m_image);
    ASSERT_TRUE(noService);
    EXPECT_FALSE(noService->attached);
    EXPECT_TRUE(logText().contains(
        QStringLiteral("DMGFileManager: attaching %1 failed: the disk service (udisks2) is not available")
            .arg(m_image)));

    StandIn* udisks = serveUDisks();
    // An empty path and one with no file behind it. Both are answered through the callback, and
    // neither gets as far as a call to the service.
    for (const QString& image : {QString(), m_image + QStringLiteral(".gone")}) {
        const std::optional<AttachResult> result = attachAsync(manager, image);
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->attached);
    }
    EXPECT_TRUE(udisks->calls().isEmpty());
}

TEST_F(DiskImagesTest, ARefusedUnmountKeepsTheAttachment)
{
    Service busy;
    busy.unmountError = QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy");
    StandIn* udisks = serveUDisks(busy);
    DMGFileManager manager;
    ASSERT_TRUE(manager.attachDMGFile(m_image));
    EXPECT_FALSE(manager.detachDMGFile(m_image));
    // The detach stops at the refusal: Delete is not called while the file system is still
    // mounted.
    EXPECT_EQ(membersAt(udisks).constLast(), QStringLiteral("loop7.Unmount"));
    // The mount stays remembered, so a later detach still knows what to undo.
    EXPECT_EQ(manager.attachedDMGPath(m_image), QStringLiteral("/media/u/DISC1"));
    EXPECT_TRUE(logText().contains(QStringLiteral("DMGFileManager: detaching %1 failed").arg(m_image)));
}

TEST_F(DiskImagesTest, WithoutTheServiceOrTheImageNothingIsAttached)
{
    DMGFileManager manager;
    EXPECT_FALSE(manager.attachDMGFile(m_image));
    EXPECT_TRUE(logText().contains(
        QStringLiteral("DMGFileManager: attaching %1 failed: the disk service (udisks2) is not available").arg(m_image)));

    StandIn* udisks = serveUDisks();
    EXPECT_FALSE(manager.attachDMGFile(QString()));
    const QString missing = m_image + QStringLiteral(".gone");
    EXPECT_FALSE(manager.attachDMGFile(missing));
    // Only the start of the system's error text is matched.
    EXPECT_TRUE(logText().contains(QStringLiteral("DMGFileManager: attaching %1 failed: No such file").arg(missing)));
    EXPECT_FALSE(manager.detachDMGFile(m_image)) << "never attached";
    EXPECT_TRUE(udisks->calls().isEmpty());
}

TEST_F(DiskImagesTest, ConvertingIsNotOffered)
{
    StandIn* udisks = serveUDisks();
    DMGFileManager manager;
    const QString output = m_image + QStringLiteral(".ro");
    EXPECT_FALSE(manager.convertDMGToReadOnlyMode(m_image, output));
    // The destination is recorded although the conversion is turned down.
    EXPECT_EQ(manager.environmentDict().value(QStringLiteral("DMGPath_Destination")).toString(), output);
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_TRUE(udisks->calls().isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("DMGFileManager: converting %1 failed").arg(m_image)));
}

// Against the machine's own disk service, where it runs and lets us mount.
TEST(DiskImagesSystemTest, AnIsoImageMountsAndGoesAgain)
{
    // No fixture here, so this is the real system bus. Without the service the test is skipped,
    // not failed.
    if (!DesktopBus::hasService(DesktopBus::systemBus(), kUDisks))
        GTEST_SKIP() << "no udisks2 on the system bus";
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/in")));
    ASSERT_TRUE(TestEnvironment::writeFile(folder + QStringLiteral("/in/hello.txt"), "hello\n"));
    // Beside the "in" folder, not inside it, so that the image is not written into the tree it is
    // made from.
    const QString iso = folder + QStringLiteral("/disc.iso");
    // execute() returns a negative number if the program cannot be started or crashes, so a
    // missing genisoimage fails the test.
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/genisoimage"),
                                {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("DMGTEST"),
                                 QStringLiteral("-o"), iso, folder + QStringLiteral("/in")}),
              0);
    DMGFileManager manager;
    if (!manager.attachDMGFile(iso))
        GTEST_SKIP() << "the disk service does not let this user mount";
    // Copied before the detach, after which the manager no longer knows the path.
    const QString mounted = manager.attachedDMGPath(iso);
    EXPECT_EQ(TestEnvironment::readFile(mounted + QStringLiteral("/hello.txt")), QByteArray("hello\n"));
    EXPECT_TRUE(manager.detachDMGFile(iso));
    EXPECT_FALSE(QFileInfo::exists(mounted + QStringLiteral("/hello.txt")));
}

} // namespace
