// The single-instance hand-over between two starts in one process: the
// arguments arrive as the bytes the system gave, a hand-over over the limit
// keeps the first arguments and says what it left out, and something that is
// not a socket at the socket's path is left alone without making every start
// another copy.

#include "AppEntry/SingleInstance.h"

#include "BrennowStart/AppDelegate.h"

#include "Quillon/OY_Logger.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using TestEnvironment::processEventsUntil;

namespace {

class SingleInstanceHandOver : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        ASSERT_TRUE(Quillon::initLog(m_runtime.path() + QStringLiteral("/log.txt")));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_savedRuntime); }

    QString logText() const
    {
        return QString::fromUtf8(TestEnvironment::readFile(m_runtime.path() + QStringLiteral("/log.txt")));
    }

    // A later start, on a thread of its own so that this thread can read.
    bool handOverFromLaterStart(const QList<QByteArray>& arguments)
    {
        auto later = std::async(std::launch::async, [arguments] {
            SingleInstance second;
            return second.claimOrHandOver(arguments);
        });
        processEventsUntil(
            [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return later.get();
    }

    // A short folder, as the desktop's runtime folder is: a local socket's
    // path must fit in 108 bytes.
    QTemporaryDir m_runtime{QStringLiteral("/tmp/brennow-si-XXXXXX")};
    QByteArray m_savedRuntime;
};

} // namespace

TEST_F(SingleInstanceHandOver, ArgumentsArriveAsBytesAndOverTheLimitTheFirstOnesCome)
{
    SingleInstance first;
    ASSERT_TRUE(first.claimOrHandOver({}));
    EXPECT_EQ(first.listeningPath(), SingleInstance::socketPath());
    QList<QList<QByteArray>> received;
    QObject::connect(&first, &SingleInstance::argumentsReceived,
                     [&](const QList<QByteArray>& arguments) { received << arguments; });

    const QByteArray large(400 * 1024, 'a');
    const struct
    {
        QList<QByteArray> sent;
        QList<QByteArray> arrived;
    } cases[] = {
        {{"/home/u/caf\xe9.vorelproj", "/home/u/Caf\xc3\xa9.vorelproj", ""},
         {"/home/u/caf\xe9.vorelproj", "/home/u/Caf\xc3\xa9.vorelproj", ""}},
        {{}, {}},
        // Two fit in the limit; the third is left out, not the whole message.
        {{"/first.vorelproj", large, large, large}, {"/first.vorelproj", large, large}},
    };
    for (const auto& c : cases) {
        received.clear();
        EXPECT_FALSE(handOverFromLaterStart(c.sent)) << "the later start ends";
        ASSERT_TRUE(processEventsUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received.first(), c.arrived);
    }
    EXPECT_TRUE(logText().contains(QStringLiteral("Handed over 3 of 4 arguments")));
    EXPECT_TRUE(logText().contains(
        QStringLiteral("A later start left out 1 argument(s) over the hand-over's limit")));
}

TEST_F(SingleInstanceHandOver, ANonSocketAtTheSocketPathIsLeftAloneAndTheLaterStartStillFindsTheFirst)
{
    const QString usual = SingleInstance::socketPath();
    for (const bool asFolder : {true, false}) {
        SCOPED_TRACE(asFolder ? "a folder" : "a file");
        if (asFolder) {
            ASSERT_TRUE(QDir().mkpath(usual + QStringLiteral("/kept")));
            ASSERT_TRUE(TestEnvironment::writeFile(usual + QStringLiteral("/kept/note.txt"), "mine"));
        } else {
            ASSERT_TRUE(TestEnvironment::writeFile(usual, "mine"));
        }
        {
            SingleInstance first;
            ASSERT_TRUE(first.claimOrHandOver({}));
            EXPECT_EQ(first.listeningPath(), usual + QStringLiteral("-1"));
            bool received = false;
            QObject::connect(&first, &SingleInstance::argumentsReceived, [&] { received = true; });
            EXPECT_FALSE(handOverFromLaterStart({"/a.vorelproj"})) << "not a second copy";
            EXPECT_TRUE(processEventsUntil([&] { return received; }));
        }
        const QString kept = asFolder ? usual + QStringLiteral("/kept/note.txt") : usual;
        EXPECT_EQ(TestEnvironment::readFile(kept), "mine");
        EXPECT_TRUE(logText().contains(usual + QStringLiteral(" is not a socket: left as it is")));
        if (asFolder)
            QDir(usual).removeRecursively();
        else
            QFile::remove(usual);
    }
}

TEST_F(SingleInstanceHandOver, AStaleSocketIsReplaced)
{
    // A socket file nobody listens on, as a killed run leaves it.
    const QByteArray path = QFile::encodeName(SingleInstance::socketPath());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(SingleInstance::socketPath()));

    SingleInstance first;
    ASSERT_TRUE(first.claimOrHandOver({}));
    EXPECT_EQ(first.listeningPath(), SingleInstance::socketPath());
    EXPECT_FALSE(handOverFromLaterStart({}));
}

TEST(SingleInstanceNames, ANameQtCannotHoldIsReportedNotOpenedElsewhere)
{
    QList<QByteArray> unusable;
    const QStringList names = AppDelegate::fileNamesOf(
        {"/m/Caf\xc3\xa9.vorelproj", "/m/caf\xe9.vorelproj", "/m/caf\xe9.mp4", "/m/plain.mp4"}, &unusable);
    EXPECT_EQ(names, (QStringList{QStringLiteral("/m/Café.vorelproj"), QStringLiteral("/m/plain.mp4")}));
    // Only projects are opened, so only a project's name is worth a word.
    EXPECT_EQ(unusable, (QList<QByteArray>{"/m/caf\xe9.vorelproj"}));
}
