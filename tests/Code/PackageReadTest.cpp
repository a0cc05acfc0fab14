// Damaged packages: every archive is outside input. Each case opens with
// false and an error, or leaves out exactly the damaged part; none crashes.

#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/FileItem.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/PagesInfo.h"

#include "PackageTestSupport.h"

#include "Host/KeyedArchiver.h"
#include "Host/PropertyList.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace PackageTestSupport;

namespace {

// Gives the tests the one default document of the process. It keeps its state from one open to the
// next, which is why SetUp ends with newOne(): titles or a menu found after a failed open then
// come from that open or from an earlier case of the same test, not from building the sample.
PJDocument& document()
{
    return PJDocument::defaultDocument();
}

// The first record of the archive whose class is className.
Host::Dictionary recordOf(const Host::Array& objects, const QString& className)
{
    // In a keyed archive "$class" is an index into the same "$objects" list, where the class
    // record holds "$classname". Entries without such a reference are skipped. The record returned
    // is the one in the list, so setting a value on it changes the archive; a null dictionary
    // means that no record matched.
    for (int i = 0; i < objects.count(); ++i) {
        const Host::Dictionary record = objects.dictionaryAt(i);
        const QVariant classRef = record.value(QStringLiteral("$class"));
        if (!classRef.canConvert<Host::PlistUid>())
            continue;
        const Host::Dictionary classRecord =
            objects.dictionaryAt(int(classRef.value<Host::PlistUid>().value));
        if (classRecord.string(QStringLiteral("$classname")) == className)
            return record;
    }
    return {};
}

int indexOfRecord(const Host::Array& objects, const Host::Dictionary& record)
{
    // The search goes by identity, not by content, because two records may hold equal values. The
    // position found is what a reference to the record has to contain; -1 means it is not in the
    // list.
    for (int i = 0; i < objects.count(); ++i) {
        if (objects.dictionaryAt(i).isSame(record))
            return i;
    }
    return -1;
}

QVariant uid(int index)
{
    // A reference in "$objects" is a number that means a position in that list. Callers that
    // append an object pass count() - 1, the place of the new last entry.
    return QVariant::fromValue(Host::PlistUid{quint64(index)});
}

class DamagedPackage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        root = TestEnvironment::makeScratchDir(QStringLiteral("damaged-%1").arg(++counter));
        const SampleProject project = makeSampleProject(root + QStringLiteral("/media"));
        document().newOne();
        document().setMediaNodes(project.nodes);
        document().setDvdMenuInfo(project.menu);
        package = root + QStringLiteral("/Sample.vorelproj");
        // A complete package is written through the normal save, so each test damages one thing in
        // an otherwise good package and a failure can be traced to that damage.
        ASSERT_TRUE(document().saveAs(package));
        document().newOne();
    }

    QString archive(const char* name) const { return package + QLatin1Char('/') + QLatin1String(name); }

    // Rewrites an archive's "$objects" through edit.
    void editArchive(const char* name, const std::function<void(Host::Array&)>& edit)
    {
        // The archive is handled as a plain property list, not through the unarchiver, so that
        // edit can build records which the archiver itself would not write.
        const Host::Result<QVariant> plist = Host::PropertyList::readFile(archive(name));
        ASSERT_TRUE(plist);
        const Host::Dictionary top = Host::toDictionary(plist.value());
        // The array is a handle into top, so what edit changes is already part of the list written
        // below and need not be put back.
        Host::Array objects = top.array(QStringLiteral("$objects"));
        edit(objects);
        const Host::Result<QByteArray> data =
            Host::PropertyList::toData(QVariant::fromValue(top), Host::PropertyList::Format::Binary);
        ASSERT_TRUE(data);
        ASSERT_TRUE(TestEnvironment::writeFile(archive(name), data.value()));
    }

    QString root;
    QString package;
};

} // namespace

TEST_F(DamagedPackage, BrokenTitleArchivesFailTheOpen)
{
    const QByteArray good = TestEnvironment::readFile(archive("video1.plist"));
    const QByteArray menu = TestEnvironment::readFile(archive("DVDMenuInfo.plist"));
    // The cases fail at different depths. A binary property list ends in a 32-byte trailer, so
    // cutting 10 bytes leaves that incomplete while the objects are still there. The header with
    // garbage gets past a check of the first bytes, and the menu is a well-formed archive with the
    // wrong root.
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"truncated", good.left(good.size() / 2)},
        {"cut at the trailer", good.left(good.size() - 10)},
        {"garbage", QByteArray(4000, '\x5a')},
        {"binary header and garbage", QByteArray("bplist00") + QByteArray(300, '\xff')},
        {"empty", QByteArray()},
        {"a menu where titles belong", menu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the whole file from bytes held in memory, so the damage does not
        // add up from case to case.
        ASSERT_TRUE(TestEnvironment::writeFile(archive("video1.plist"), c.bytes));
        EXPECT_FALSE(document().open(package));
        EXPECT_FALSE(document().lastError().message.isEmpty());
        // A failed title archive must leave nothing half-read: no titles, and no menu either,
        // although the menu archive itself is still good.
        EXPECT_EQ(document().mediaNodes().count(), 0);
        EXPECT_FALSE(document().dvdMenuInfo());
    }
}

TEST_F(DamagedPackage, WrongRecordsFailTheOpen)
{
    const QByteArray good = TestEnvironment::readFile(archive("video1.plist"));
    // Unlike broken bytes, these archives parse as property lists. The damage lies in what single
    // records say, so the failure has to come from decoding them.
    const struct
    {
        const char* what;
        std::function<void(Host::Array&)> edit;
    } cases[] = {
        {"a group that holds itself",
         [](Host::Array& objects) {
             Host::Dictionary group;
             // The loop stops at the first record that has children and the flag 0, which is a
             // group. Titles of other kinds carry the same key and are told apart by the flag.
             for (int i = 0; i < objects.count() && group.isNull(); ++i) {
                 const Host::Dictionary r = objects.dictionaryAt(i);
                 if (r.contains(QStringLiteral("arrChildren")) && r.integer(QStringLiteral("iFlag")) == 0)
                     group = r;
             }
             ASSERT_FALSE(group.isNull());
             const int children =
                 int(group.value(QStringLiteral("arrChildren")).value<Host::PlistUid>().value);
             // The group's list of children is replaced by one reference to the group itself. A
             // decoder that followed references without watching for this would never come to an
             // end.
             objects.dictionaryAt(children).setValue(
                 QStringLiteral("NS.objects"),
                 QVariant::fromValue(Host::Array::fromVariantList({uid(indexOfRecord(objects, group))})));
         }},
        {"an unknown kind",
         [](Host::Array& objects) { recordOf(objects, "MediaNode").setValue(QStringLiteral("iFlag"), 9); }},
        {"a name that is a number",
         [](Host::Array& objects) {
             Host::Dictionary node = recordOf(objects, "MediaNode");
             // The number is appended, so no existing reference moves. With 120 objects it becomes
             // entry 120 and the name refers to it: a valid reference to a value of the wrong
             // type.
             objects.append(qint64(5));
             node.setValue(QStringLiteral("strSlideName"), uid(objects.count() - 1));
         }},
        {"an unknown class",
         [](Host::Array& objects) {
             // The class record is changed, not the titles. Titles that refer to it change their
             // class at once.
             for (int i = 0; i < objects.count(); ++i) {
                 if (objects.dictionaryAt(i).string(QStringLiteral("$classname")) ==
                     QLatin1String("MediaNode"))
                     objects.dictionaryAt(i).setValue(QStringLiteral("$classname"),
                                                      QStringLiteral("Exploit"));
             }
         }},
        {"a cover that is no picture",
         [](Host::Array& objects) {
             Host::Dictionary image = recordOf(objects, "NSImage");
             ASSERT_FALSE(image.isNull());
             // The bytes start with the PNG signature and go on with text, so recognising the
             // format succeeds and decoding the picture does not.
             objects.append(QByteArray("\x89PNG\r\n\x1a\n broken"));
             image.setValue(QStringLiteral("NSPNGData"), uid(objects.count() - 1));
         }},
        {"a colour out of range",
         [](Host::Array& objects) { recordOf(objects, "NSColor").setValue(QStringLiteral("NSAlpha"), 5.0); }},
        {"a font of no size",
         [](Host::Array& objects) {
             // Comparisons with NaN are false, so a plain test such as "size <= 0" would let this
             // value through.
             recordOf(objects, "NSFont")
                 .setValue(QStringLiteral("NSSize"), std::numeric_limits<double>::quiet_NaN());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The good archive is put back before each edit, because editArchive() reads the file and
        // changes what it finds there.
        ASSERT_TRUE(TestEnvironment::writeFile(archive("video1.plist"), good));
        editArchive("video1.plist", c.edit);
        EXPECT_FALSE(document().open(package));
        EXPECT_EQ(document().mediaNodes().count(), 0);
    }
}

TEST_F(DamagedPackage, DamagedBlocksAreLeftOut)
{
    editArchive("video1.plist", [](Host::Array& objects) {
        Host::Dictionary node = recordOf(objects, "MediaNode");
        // The key must be there before it is damaged, otherwise its absence after the open would
        // prove nothing.
        ASSERT_TRUE(node.contains(QStringLiteral("EffectData")));
        // The block is one byte short of the 284 bytes that a stored effect has, so its length
        // alone gives it away.
        node.setValue(QStringLiteral("EffectData"), QByteArray(283, '\0'));
        // A watermark whose rectangle is not a number and whose text runs
        // to the end of its field.
        QByteArray watermark(8844, '\x41');
        // This block has the right length of 8844 bytes, so a size check passes and its contents
        // have to be looked at. The float goes to byte 8808, and as the rest is filled with the
        // letter A no zero ends the text.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::memcpy(watermark.data() + 8844 - 36, &nan, sizeof nan);
        node.setValue(QStringLiteral("WatermarkEffect"), watermark);
    });
    // In contrast to a wrong record, a damaged block must not fail the open: the title stays and
    // loses just that setting. The subtitle block of the same title is intact and has to come
    // through.
    ASSERT_TRUE(document().open(package)) << document().lastError().toString().toStdString();
    const Host::Dictionary dict = document().mediaNodes().objectAt<MediaNode>(0)->videoDict();
    EXPECT_FALSE(dict.contains(QStringLiteral("effectData")));
    EXPECT_FALSE(dict.contains(QStringLiteral("watermarkEffect")));
    EXPECT_TRUE(dict.contains(QStringLiteral("externalSubtitle")));
}

TEST_F(DamagedPackage, ABrokenMenuKeepsTheTitlesReadBeforeIt)
{
    const QByteArray menu = TestEnvironment::readFile(archive("DVDMenuInfo.plist"));
    ASSERT_TRUE(TestEnvironment::writeFile(archive("DVDMenuInfo.plist"), menu.left(menu.size() / 3)));
    EXPECT_FALSE(document().open(package));
    // Titles are read before the menu, so the failed open still leaves the three sample titles.
    // The manager must hold the very same list, or later edits would reach just one of the two.
    EXPECT_EQ(document().mediaNodes().count(), 3);
    EXPECT_TRUE(document().mediaNodes().isSame(MediaNodeManager::share().arrFile_()));
    EXPECT_FALSE(document().dvdMenuInfo());

    // A title list in the menu's place is no menu.
    QFile::remove(archive("DVDMenuInfo.plist"));
    // QFile::copy does not overwrite, so the broken menu has to be removed first. The copy is a
    // sound archive whose root is a list of titles.
    ASSERT_TRUE(QFile::copy(archive("video1.plist"), archive("DVDMenuInfo.plist")));
    EXPECT_FALSE(document().open(package));
    EXPECT_FALSE(document().dvdMenuInfo());

    // An archive that is a folder is refused, not read.
    QFile::remove(archive("DVDMenuInfo.plist"));
    ASSERT_TRUE(QDir().mkpath(archive("DVDMenuInfo.plist")));
    EXPECT_FALSE(document().open(package));
}

// A menu archive without any key (a damaged or foreign package) would leave a
// burn waiting for menus that never come: the project opens with its titles
// and without that menu, so the template's default one is made.
TEST_F(DamagedPackage, AMenuWithoutKeysGivesWayToTheDefaultMenu)
{
    editArchive("DVDMenuInfo.plist", [](Host::Array& objects) {
        Host::Dictionary menu = recordOf(objects, QStringLiteral("DVDMenuInfo"));
        ASSERT_FALSE(menu.isNull());
        // keys() hands out a list of its own, so removing entries while looping is fine. "$class"
        // stays, which leaves a record that is still recognised as a menu but has nothing in it.
        for (const QString& key : menu.keys())
            if (key != QLatin1String("$class"))
                menu.remove(key);
    });
    ASSERT_TRUE(document().open(package)) << document().lastError().toString().toStdString();
    EXPECT_EQ(document().mediaNodes().count(), 3);
    EXPECT_FALSE(document().dvdMenuInfo());
}

TEST_F(DamagedPackage, BrokenOldestPagesKeepTheTitlesReadBeforeThem)
{
    // This package has the oldest layout, with the titles in video.plist and the menu pages in
    // pages.plist. SetUp's sample is not used here.
    const QString oldest = root + QStringLiteral("/Oldest.vorelproj");
    ASSERT_TRUE(QDir().mkpath(oldest));
    const FileItemRef video = FileItem::make();
    video->iFlag_ = MediaNode::KindVideo;
    video->dicVideo_.setValue(QStringLiteral("path"), QStringLiteral("/gone/top.mp4"));
    ASSERT_TRUE(Host::KeyedArchiver::archiveRootObject(
        QVariant::fromValue(Host::Array::fromVariantList({Host::fromObject(video)})),
        oldest + QStringLiteral("/video.plist")));
    const PagesInfoRef page = PagesInfo::make();
    page->fVideoJunction_ = 0.1; // stored in 8 bytes: no float holds it
    const QString pagesPath = oldest + QStringLiteral("/pages.plist");
    ASSERT_TRUE(Host::KeyedArchiver::archiveRootObject(
        QVariant::fromValue(Host::Array::fromVariantList({Host::fromObject(page)})), pagesPath));
    const QByteArray good = TestEnvironment::readFile(pagesPath);
    ASSERT_FALSE(good.isEmpty());
    QByteArray notANumber = good;
    // The stored 0.1 (a big-endian double in the binary list) becomes NaN.
    const QByteArray tenth = QByteArray::fromHex("3fb999999999999a");
    // The search has to succeed before the replacement. Eight bytes are exchanged for eight, so
    // the offsets stored in the binary list stay valid and the NaN is the one thing wrong.
    ASSERT_GE(notANumber.indexOf(tenth), 0);
    notANumber.replace(notANumber.indexOf(tenth), 8, QByteArray::fromHex("7ff8000000000000"));

    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"truncated", good.left(good.size() / 2)},
        {"garbage", QByteArray(300, '\x5a')},
        {"a title list in its place", TestEnvironment::readFile(oldest + QStringLiteral("/video.plist"))},
        {"a junction that is no number", notANumber},
    };
    for (const auto& c : cases) {
        // Just the pages change from case to case. The title archive stays good, which is why one
        // title must be there after each failed open.
        ASSERT_TRUE(TestEnvironment::writeFile(pagesPath, c.bytes));
        EXPECT_FALSE(document().open(oldest)) << c.what;
        EXPECT_FALSE(document().lastError().message.isEmpty()) << c.what;
        EXPECT_EQ(document().mediaNodes().count(), 1) << c.what;
        EXPECT_FALSE(document().dvdMenuInfo()) << c.what;
    }
}
