/*
 * Tests an unpacker that must either bring a whole archive into a target folder or change nothing.
 * Archives are built with libzip from short entry descriptions, some then damaged byte by byte,
 * and unpacked inside a scratch scene with a target and an outside folder. Snapshots of both
 * folders, taken before and after, show whether a refused archive left a trace. Further tests
 * cover merging into an existing target, the modes of new files and folders, and the asynchronous
 * form, which reports through the event loop.
 */
#include "BrennowCode/ZipUnpacker.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

// Describes one entry for writeZip. With a unixMode of 0 the attributes stay as libzip sets them;
// a folder entry ignores data and stored.
struct ZipEntrySpec
{
    QByteArray name;
    QByteArray data;
    bool stored = false;  // else deflated
    quint32 unixMode = 0; // written as Unix attributes when set
    bool folder = false;
};

// Writes an archive with libzip, names and attributes exactly as given.
void writeZip(const QString& path, const QList<ZipEntrySpec>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A failing ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(archive, nullptr) << error;
    for (const ZipEntrySpec& entry : entries) {
        zip_int64_t index = -1;
        if (entry.folder) {
            index = zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // The last argument 0 leaves the buffer with the caller. libzip reads it only in
            // zip_close, so the entries must stay alive until then, which the reference parameter
            // ensures.
            zip_source_t* source =
                zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
            ASSERT_NE(source, nullptr);
            index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
            // A successful zip_file_add takes over the source; after a failed one it still belongs
            // to this code and has to be freed.
            if (index < 0)
                zip_source_free(source);
            else
                zip_set_file_compression(archive, zip_uint64_t(index),
                                         entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        }
        ASSERT_GE(index, 0) << zip_strerror(archive);
        if (entry.unixMode) {
            // Zip keeps the Unix mode in the upper 16 bits of the external attributes, hence the
            // shift. The mode includes the file type, which is how the rows below make links,
            // devices and fifos.
            ASSERT_EQ(zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                       zip_uint32_t(entry.unixMode) << 16),
                      0);
        }
    }
    // The archive is written to disk here, so errors in reading or compressing the data show up at
    // this point.
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// Bytes that do not compress.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes) {
        // Unsigned arithmetic wraps at 32 bits, so the sequence is well defined and the same seed
        // gives the same bytes. Seed 1 becomes 1015568748, whose top byte, 0x3C, is the first byte
        // out.
        seed = seed * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        b = char(seed >> 24);
    }
    return bytes;
}

// Every path below folder (links not followed) with its kind and contents.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> found;
    // Hidden and System make leftovers such as dot files, fifos and broken links show up too;
    // without them a stray entry could go unseen.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString rel = QDir(folder).relativeFilePath(info.filePath());
        // Links are tested first because isDir follows them: a link to a folder would otherwise be
        // recorded as "folder".
        if (info.isSymLink())
            found[rel] = "link to " + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            found[rel] = "folder";
        else
            found[rel] = TestEnvironment::readFile(info.filePath());
    }
    return found;
}

// A scratch folder holding a target with a file in it, an outside folder
// an archive must not reach, and the archive.
struct UnpackScene
{
    UnpackScene()
    {
        // Target and outside are siblings, so "../outside" seen from the target leads to the
        // outside folder. The two files show whether existing contents were touched.
        root = TestEnvironment::makeScratchDir(QStringLiteral("unpack"));
        target = root + QStringLiteral("/target");
        outside = root + QStringLiteral("/outside");
        archive = root + QStringLiteral("/archive.zip");
        QDir().mkpath(target);
        QDir().mkpath(outside);
        TestEnvironment::writeFile(target + QStringLiteral("/keep.txt"), "kept");
        TestEnvironment::writeFile(outside + QStringLiteral("/sentinel.txt"), "untouched");
    }
    // Lists hidden names too, so a staging folder left beside the target would appear.
    QStringList rootNames() const
    {
        return QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                    QDir::Name);
    }

    QString root, target, outside, archive;
};

// Each row must fail with its own error code and leave the target, the outside folder and the root
// as they were.
TEST(ZipUnpacker, RefusesHostileArchivesAndLeavesNothingBehind)
{
    // A row without limits uses the defaults. The optional damage edits the finished archive's
    // bytes, and prepare changes the scene before the unpack.
    const struct
    {
        const char* name;
        std::function<QList<ZipEntrySpec>(const UnpackScene&)> entries;
        ZipUnpacker::ErrorCode expected;
        ZipUnpacker::Limits limits = {};
        std::function<void(const UnpackScene&)> prepare = {};
        std::function<void(QByteArray&)> damage = {};
    } cases[] = {
        {"an absolute name",
         [](const UnpackScene& s) {
             // The good entry comes first, so the row also shows that nothing written before the
             // refusal stays in the target.
             return QList<ZipEntrySpec>{{"fine.txt", "a"}, {QFile::encodeName(s.outside) + "/evil.txt", "x"}};
         },
         ZipUnpacker::UnsafeName},
        {"a ../ name",
         [](const UnpackScene&) {
             return QList<ZipEntrySpec>{{"../outside/evil.txt", "x"}};
         },
         ZipUnpacker::UnsafeName},
        {"an a/../../ name",
         [](const UnpackScene&) {
             // From target, "a/../.." climbs to the root and then enters outside. The path begins
             // inside the target, so looking only for a leading "../" would miss it.
             return QList<ZipEntrySpec>{{"a/", {}, false, 0, true}, {"a/../../outside/evil.txt", "x"}};
         },
         ZipUnpacker::UnsafeName},
        {"a backslash name",
         [](const UnpackScene&) {
             // The C++ literal holds single backslashes. They are ordinary name characters on
             // Unix, yet the name must be refused.
             return QList<ZipEntrySpec>{{"..\\outside\\evil.txt", "x"}};
         },
         ZipUnpacker::UnsafeName},
        {"a file and a folder of one name",
         [](const UnpackScene&) {
             // The name x cannot be both a file and the folder of x/y. This conflict lies within
             // the archive, so it counts as a bad name and not as a clash with the target.
             return QList<ZipEntrySpec>{{"x", "file"}, {"x/y", "inside"}};
         },
         ZipUnpacker::UnsafeName},
        {"a link, then a file through it",
         [](const UnpackScene& s) {
             // A link entry keeps its destination as its data. If the link were made, the second
             // entry would be written into the outside folder.
             return QList<ZipEntrySpec>{{"lnk", QFile::encodeName(s.outside), true, S_IFLNK | 0777},
                                        {"lnk/evil.txt", "x"}};
         },
         ZipUnpacker::UnsupportedEntry},
        {"a file through a link an earlier unpack left",
         [](const UnpackScene&) {
             // Nothing in this archive is wrong by itself; the danger is the link that prepare
             // puts in the target beforehand, so the result is a clash.
             return QList<ZipEntrySpec>{{"fine.txt", "a"}, {"lnk/evil.txt", "x"}};
         },
         ZipUnpacker::ClashInTarget,
         {},
         [](const UnpackScene& s) { QFile::link(s.outside, s.target + QStringLiteral("/lnk")); }},
        {"a folder where the target has a file",
         [](const UnpackScene&) {
             // The scene already has keep.txt as a file, so no folder of that name can be made
             // without destroying it.
             return QList<ZipEntrySpec>{{"fine.txt", "a"}, {"keep.txt/evil.txt", "x"}};
         },
         ZipUnpacker::ClashInTarget},
        {"a character device",
         [](const UnpackScene&) {
             return QList<ZipEntrySpec>{{"dev", {}, true, S_IFCHR | 0644}};
         },
         ZipUnpacker::UnsupportedEntry},
        {"a fifo",
         [](const UnpackScene&) {
             return QList<ZipEntrySpec>{{"pipe", {}, true, S_IFIFO | 0644}};
         },
         ZipUnpacker::UnsupportedEntry},
        {"an entry over the size limit",
         [](const UnpackScene&) {
             // 102400 bytes against a limit of 65536. Stored noise does not shrink, so a
             // compression ratio cannot be what refuses it.
             return QList<ZipEntrySpec>{{"big.bin", noise(100 << 10, 1), true}};
         },
         ZipUnpacker::OverLimit,
         {.maxEntryBytes = 64 << 10}},
        {"entries over the total limit",
         [](const UnpackScene&) {
             // Two entries make 80 KiB and fit; the third brings the sum to 120 KiB, over the 100
             // KiB allowed.
             return QList<ZipEntrySpec>{{"a.bin", noise(40 << 10, 1), true},
                                        {"b.bin", noise(40 << 10, 2), true},
                                        {"c.bin", noise(40 << 10, 3), true}};
         },
         ZipUnpacker::OverLimit,
         {.maxTotalBytes = 100 << 10}},
        {"too many entries",
         [](const UnpackScene&) {
             return QList<ZipEntrySpec>{{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}};
         },
         ZipUnpacker::OverLimit,
         {.maxEntries = 3}},
        {"a bomb by ratio",
         [](const UnpackScene&) {
             // 16 MiB of zeros deflate to a tiny part of that size, and the default limits must
             // refuse it.
             return QList<ZipEntrySpec>{{"zeros.bin", QByteArray(16 << 20, '\0')}};
         },
         ZipUnpacker::OverLimit},
        {"a bomb of many small entries",
         [](const UnpackScene&) {
             // The entries are only 512 KiB each but make 20 MiB together, so this row needs a
             // check that looks beyond a single entry's size.
             QList<ZipEntrySpec> entries;
             for (int i = 0; i < 40; ++i)
                 entries.append({QByteArray::number(i), QByteArray(512 << 10, '\0')});
             return entries;
         },
         ZipUnpacker::OverLimit},
        {"a damaged byte (CRC)",
         [](const UnpackScene&) {
             // Stored entries keep their text readable in the archive, so damage can find the
             // word. Changing one letter keeps every length right and leaves only the checksum
             // wrong.
             return QList<ZipEntrySpec>{{"first.txt", "written before the damage", true},
                                        {"second.txt", "THE-PAYLOAD-THAT-GETS-DAMAGED", true}};
         },
         ZipUnpacker::DamagedEntry,
         {},
         {},
         [](QByteArray& bytes) { bytes[bytes.indexOf("PAYLOAD")] = 'p'; }},
        {"more data than the entry says",
         [](const UnpackScene&) {
             // The entry really holds 65536 bytes, while damage makes both headers claim 1024.
             return QList<ZipEntrySpec>{{"first.txt", "a", true}, {"grows.bin", QByteArray(64 << 10, 'z')}};
         },
         ZipUnpacker::DamagedEntry,
         {},
         {},
         [](QByteArray& bytes) {
             // The uncompressed size in the local header (8 bytes before the
             // name) and in the central directory (22 before), both 1 KiB.
             const qsizetype local = bytes.indexOf("grows.bin");
             // Local headers come before the central directory, so the second occurrence of the
             // name is the directory's.
             const qsizetype central = bytes.indexOf("grows.bin", local + 1);
             // The size is little-endian, so 00 04 00 00 reads as 1024. Four bytes replace four,
             // which keeps the position found for the central header, and the offsets stored in
             // the archive, valid. The length is given because the literal contains zero bytes.
             bytes.replace(local - 8, 4, QByteArray("\x00\x04\x00\x00", 4));
             bytes.replace(central - 22, 4, QByteArray("\x00\x04\x00\x00", 4));
         }},
        {"not an archive",
         [](const UnpackScene&) { return QList<ZipEntrySpec>{}; },
         ZipUnpacker::NotAnArchive,
         {},
         {},
         [](QByteArray& bytes) { bytes = noise(4096, 7); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each row, so one row's files or links cannot affect the next.
        const UnpackScene scene;
        writeZip(scene.archive, c.entries(scene));
        if (c.damage) {
            QByteArray bytes = TestEnvironment::readFile(scene.archive);
            c.damage(bytes);
            ASSERT_TRUE(TestEnvironment::writeFile(scene.archive, bytes));
        }
        if (c.prepare)
            c.prepare(scene);
        // Taken after prepare, so that a planted link belongs to the state that must be kept.
        const QMap<QString, QByteArray> targetBefore = snapshot(scene.target);
        const QMap<QString, QByteArray> outsideBefore = snapshot(scene.outside);

        const Host::Result<void> result = ZipUnpacker::unpack(scene.archive, scene.target, c.limits);

        // An ASSERT, because the lines below read the error, which only a failed result has.
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().domain, QLatin1String(ZipUnpacker::errorDomain));
        EXPECT_EQ(result.error().code, c.expected) << result.error().message.toStdString();
        EXPECT_FALSE(result.error().message.isEmpty());
        EXPECT_EQ(snapshot(scene.target), targetBefore);
        EXPECT_EQ(snapshot(scene.outside), outsideBefore);
        EXPECT_EQ(scene.rootNames(), (QStringList{QStringLiteral("archive.zip"), QStringLiteral("outside"),
                                                  QStringLiteral("target")}))
            << "no staging folder left";
    }
}

TEST(ZipUnpacker, UnpacksAGoodArchiveWholeMergingIntoTheTarget)
{
    const UnpackScene scene;
    // These files set up the merge: replace.txt must be overwritten, while sub/old.txt must
    // survive next to the new file put into the same folder.
    TestEnvironment::writeFile(scene.target + QStringLiteral("/replace.txt"), "old");
    QDir().mkpath(scene.target + QStringLiteral("/sub"));
    TestEnvironment::writeFile(scene.target + QStringLiteral("/sub/old.txt"), "old sub");
    const QByteArray video = noise(300 << 10, 9);
    // The archive has no entries for deep, deep/a or deep/a/b, so the unpacker must create them.
    // zeros.bin also compresses very well, but at 200 KiB it has to pass the default limits that
    // stop the bombs.
    writeZip(scene.archive, {{"replace.txt", "new"},
                             {"sub/new.txt", "new sub"},
                             {"deep/a/b/c.txt", "deep"},
                             {"empty/", {}, false, 0, true},
                             {"T\xc3\xa9l\xc3\xa9.txt", "accented"},
                             {"movie.bin", video, true, S_IFREG | 0755},
                             {"zeros.bin", QByteArray(200 << 10, '\0')}});

    const Host::Result<void> result = ZipUnpacker::unpack(scene.archive, scene.target);
    ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();

    const QMap<QString, QByteArray> expected = {
        {QStringLiteral("keep.txt"), "kept"},
        {QStringLiteral("replace.txt"), "new"},
        {QStringLiteral("sub"), "folder"},
        {QStringLiteral("sub/old.txt"), "old sub"},
        {QStringLiteral("sub/new.txt"), "new sub"},
        {QStringLiteral("deep"), "folder"},
        {QStringLiteral("deep/a"), "folder"},
        {QStringLiteral("deep/a/b"), "folder"},
        {QStringLiteral("deep/a/b/c.txt"), "deep"},
        {QStringLiteral("empty"), "folder"},
        {QString::fromUtf8("T\xc3\xa9l\xc3\xa9.txt"), "accented"},
        {QStringLiteral("movie.bin"), video},
        {QStringLiteral("zeros.bin"), QByteArray(200 << 10, '\0')},
    };
    EXPECT_EQ(snapshot(scene.target), expected);
    EXPECT_EQ(scene.rootNames(), (QStringList{QStringLiteral("archive.zip"), QStringLiteral("outside"),
                                              QStringLiteral("target")}));

    // A target that did not exist is the staging folder renamed, with a new folder's mode, not 0700.
    const QString fresh = scene.root + QStringLiteral("/new/place");
    // Neither "new" nor "place" exists yet, so the missing parent has to be made as well.
    ASSERT_TRUE(ZipUnpacker::unpack(scene.archive, fresh).ok());
    EXPECT_EQ(snapshot(fresh).value(QStringLiteral("deep/a/b/c.txt")), "deep");
    // The mask can be read only by setting it, so it is set to 0 and put straight back. It applies
    // to the whole process.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    // With the common mask 022 this expects 0755 for the folder, and 0644 for the file below.
    EXPECT_EQ(info.st_mode & 0777, 0777 & ~mask);
    ASSERT_EQ(::stat(QFile::encodeName(fresh + QStringLiteral("/replace.txt")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644 & ~mask) << "no execute bits from the archive";
    // Staging next to the target would happen in this folder, so "place" must be its only entry.
    EXPECT_EQ(QDir(scene.root + QStringLiteral("/new"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("place")});
}

// The callbacks write to locals by reference, so the test waits for each report it expects before
// leaving.
TEST(ZipUnpacker, AsyncUnpackReportsOnTheMainThreadAndNotToAGoneContext)
{
    const UnpackScene scene;
    writeZip(scene.archive, {{"a.txt", "a"}});
    bool reported = false;
    bool onMainThread = false;
    QObject context;
    ZipUnpacker::unpackAsync(scene.archive, scene.target, &context, [&](const Host::Result<void>& result) {
        reported = true;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        EXPECT_TRUE(result.ok());
    });
    // Still false because the report needs the event loop, which has not run since the call.
    EXPECT_FALSE(reported) << "never inside the call";
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return reported; }));
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(TestEnvironment::readFile(scene.target + QStringLiteral("/a.txt")), "a");

    // A refusal reports too; a context gone before the end hears nothing.
    writeZip(scene.archive, {{"../escape.txt", "x"}});
    // The result is copied out of the callback so its code can be checked after the wait.
    // Overwriting the archive just before is fine because the first unpack has already reported.
    Host::Result<void> refusal;
    bool refused = false;
    ZipUnpacker::unpackAsync(scene.archive, scene.target, &context, [&](const Host::Result<void>& result) {
        refusal = result;
        refused = true;
    });
    auto gone = std::make_unique<QObject>();
    bool heardByGone = false;
    ZipUnpacker::unpackAsync(scene.archive, scene.target, gone.get(),
                             [&](const Host::Result<void>&) { heardByGone = true; });
    // Destroyed before any events run, so the report cannot have been delivered while the context
    // still existed.
    gone.reset();
    // Only the refusal is awaited here; the call with the destroyed context has no event of its
    // own to wait for.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return refused; }));
    EXPECT_EQ(refusal.error().code, ZipUnpacker::UnsafeName);
    // The queue is serial and reports in order: one more round trip covers the gone one.
    bool last = false;
    ZipUnpacker::unpackAsync(scene.archive, scene.target, &context,
                             [&](const Host::Result<void>&) { last = true; });
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return last; }));
    // Meaningful only after the later job has reported: checked sooner, a false flag could simply
    // mean that the report was still on its way.
    EXPECT_FALSE(heardByGone);
}

} // namespace
