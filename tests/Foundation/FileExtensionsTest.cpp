/*
 * Checks three groups of file helpers against real files in fresh scratch folders: the size of a
 * folder tree, modification and creation dates, and 32-bit integers written to and read from a
 * device. The size test builds a small tree step by step and compares the helper both with a sum
 * worked out by hand and with the output of find. The date and integer tests write a value, read
 * it back, and then try the inputs that must be refused.
 */
#include "Foundation/NSFileHandle+IntReaderWriter.h"
#include "Foundation/NSFileManager+Date.h"
#include "Foundation/NSFileManager+FileSize.h"

#include "Host/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstring>

namespace {

void writeBytes(const QString& path, int count)
{
    // ASSERT_TRUE returns from this helper only, not from the calling test, so a test goes on
    // after a failed write and its later checks fail as well.
    ASSERT_TRUE(TestEnvironment::writeFile(path, QByteArray(count, 'x'))) << path.toStdString();
}

// What find(1) counts: the sizes of the regular files below the folder.
quint64 sizeByFind(const QString& folder)
{
    // By default find does not follow symbolic links, and %s prints the size in bytes, one file to
    // a line.
    const auto run = Host::ChildProcess::run(QStringLiteral("/usr/bin/find"),
                                             {folder, QStringLiteral("-type"), QStringLiteral("f"),
                                              QStringLiteral("-printf"), QStringLiteral("%s\\n")});
    EXPECT_TRUE(run.ok() && run.value().exitCode == 0);
    // Stays 0 if find could not be run; the check above has then already marked the test as
    // failed.
    quint64 total = 0;
    if (run)
        for (const QString& line : run.value().output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            total += line.toULongLong();
    return total;
}

} // namespace

TEST(FileSize, SumsRegularFilesOfTheTreeAsFindDoes)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("filesize"));
    writeBytes(dir + "/ten", 10);
    writeBytes(dir + "/twenty", 20);
    ASSERT_TRUE(QDir(dir).mkpath("sub/deeper"));
    writeBytes(dir + "/sub/five", 5);
    // 10 + 20 + 5 = 35: the folders themselves add nothing, although they have sizes of their own
    // on disk.
    EXPECT_EQ(NSFileManagerFileSize::sizeOfItemAtPath(dir), 35u);
    EXPECT_EQ(NSFileManagerFileSize::sizeOfItemAtPath(dir), sizeByFind(dir));

    // Links are not followed: neither a link to a file nor one to a folder
    // (here one that would loop) adds anything, as with find.
    writeBytes(dir + "/sub/deeper/.hidden", 7);
    ASSERT_TRUE(QFile::link(dir + "/twenty", dir + "/sub/link-to-file"));
    ASSERT_TRUE(QFile::link(dir, dir + "/sub/deeper/loop"));
    // 35 + 7 = 42, so a hidden file counts and the two links do not.
    EXPECT_EQ(NSFileManagerFileSize::sizeOfItemAtPath(dir), 42u);
    EXPECT_EQ(NSFileManagerFileSize::sizeOfItemAtPath(dir), sizeByFind(dir));

    // Only a folder has a sum here: the path of a regular file gives 0, not its 10 bytes, just as
    // a missing or null path does.
    EXPECT_EQ(NSFileManagerFileSize::sizeOfItemAtPath(dir + "/ten"), 0u);
    EXPECT_EQ(NSFileManagerFileSize::sizeOfItemAtPath(dir + "/missing"), 0u);
    EXPECT_EQ(NSFileManagerFileSize::sizeOfItemAtPath(QString()), 0u);
    EXPECT_EQ(NSFileManagerFileSize::sizeOfItemAtPath(dir + "/sub/deeper/loop"),
              42u); // the path itself may be a link
}

TEST(FileDate, ModificationDateIsReadAndSetCreationDateCannotBeSet)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("filedate"));
    const QString path = dir + "/file";
    writeBytes(path, 3);

    // The odd 250 ms show that the fraction of a second survives the round trip.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'500'000'000'250);
    EXPECT_TRUE(NSFileManagerDate::setFileModificationDate(when, path));
    EXPECT_EQ(NSFileManagerDate::fileModificationDateAtPath(path), when);
    EXPECT_TRUE(NSFileManagerDate::setFileModificationDate(when, dir)); // folders too
    EXPECT_EQ(NSFileManagerDate::fileModificationDateAtPath(dir), when);
    EXPECT_FALSE(NSFileManagerDate::setFileModificationDate(QDateTime(), path));
    EXPECT_FALSE(NSFileManagerDate::setFileModificationDate(when, dir + "/missing"));
    EXPECT_TRUE(NSFileManagerDate::fileModificationDateAtPath(dir + "/missing").isNull());

    // The birth time, where the file system keeps one, is near now and not
    // moved by setting the modification date.
    const QDateTime born = NSFileManagerDate::fileCreationDateAtPath(path);
    // Without a birth time the value is invalid; the later comparison then sets one invalid date
    // against another, which QDateTime treats as equal.
    if (born.isValid()) {
        EXPECT_LT(qAbs(born.secsTo(QDateTime::currentDateTime())), 3600);
    }
    EXPECT_FALSE(NSFileManagerDate::setFileCreationDate(when, path));
    EXPECT_EQ(NSFileManagerDate::fileCreationDateAtPath(path), born);
    EXPECT_TRUE(NSFileManagerDate::fileCreationDateAtPath(dir + "/missing").isNull());
}

TEST(IntReaderWriter, ReadsBackWhatWasWrittenAndRefusesShortReads)
{
    const QString path = TestEnvironment::makeScratchDir(QStringLiteral("ints")) + "/ints";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Negative, zero, largest and smallest value: four integers of 4 bytes fill bytes 0 to 15.
    for (qint32 value : {-2, 0, 0x7FFFFFFF, qint32(0x80000000)})
        EXPECT_TRUE(NSFileHandleIntReaderWriter::writeInt(file, value));
    ASSERT_TRUE(file.write("abc", 3) == 3); // three bytes: too few for one more
    // Reads and writes share one file position, so without going back the first read would start
    // at the end.
    ASSERT_TRUE(file.seek(0));
    for (qint32 value : {-2, 0, 0x7FFFFFFF, qint32(0x80000000)})
        EXPECT_EQ(NSFileHandleIntReaderWriter::readInt32(file), value);
    // Only bytes 16 to 18 are left, and a partial integer is reported as no value rather than
    // padded with zeros.
    EXPECT_EQ(NSFileHandleIntReaderWriter::readInt32(file), std::nullopt);
    EXPECT_EQ(NSFileHandleIntReaderWriter::readInt32(file), std::nullopt); // at the end

    QBuffer readOnly;
    readOnly.setData(QByteArray("\x01\x02\x03\x04", 4));
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    qint32 expected;
    // Copying the bytes gives the value this machine would hold: 0x04030201 on a little-endian
    // one, 0x01020304 on a big-endian one.
    std::memcpy(&expected, "\x01\x02\x03\x04", 4); // machine byte order
    EXPECT_EQ(NSFileHandleIntReaderWriter::readInt32(readOnly), expected);
    EXPECT_FALSE(NSFileHandleIntReaderWriter::writeInt(readOnly, 1));
}
