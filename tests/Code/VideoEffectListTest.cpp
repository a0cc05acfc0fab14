/*
 * Tests the loader that turns an XML list of video effects into menu entries, checking GUIDs
 * against the effect table and thumbnails against a folder. One test reads the shared list; the
 * others write small XML files to a scratch folder and load those. A load gives either a list,
 * which starts with a "None" entry that is not in the file, or an error with a message. A separate
 * flag tells whether the parser had to repair the XML.
 */
#include "BrennowCode/VideoEffectList.h"

#include "Tessarine/EffectTable.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using Tessarine::EffectTable;

namespace {

// The QFile closes as it leaves scope, which flushes the bytes before the caller loads the path.
// The open is checked with EXPECT because ASSERT needs a function returning void.
QString writeList(const QString& name, const QByteArray& bytes)
{
    const QString path = TestEnvironment::makeScratchDir(QStringLiteral("lists")) + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A null string leaves its element out, while an empty one writes an element without text, so both
// kinds of lacking value can be made. The text goes in unescaped.
QByteArray plugInfo(const QString& caption, const QString& guid, const QString& thumb)
{
    QByteArray out = "<PlugInfo>";
    if (!caption.isNull())
        out += "<Caption>" + caption.toUtf8() + "</Caption>";
    if (!guid.isNull())
        out += "<GUID>" + guid.toUtf8() + "</GUID>";
    if (!thumb.isNull())
        out += "<ThumbFileName>" + thumb.toUtf8() + "</ThumbFileName>";
    return out + "</PlugInfo>\n";
}

QStringList captions(const std::vector<NewEffectObject>& list)
{
    QStringList out;
    for (const NewEffectObject& e : list)
        out << e.caption();
    return out;
}

} // namespace

// The list the build makes: "None", then every effect of the table in its
// order, each with its thumbnail.
TEST(VideoEffectList, ShippedListOffersEveryEffectWithItsThumbnail)
{
    auto shared = VideoEffectList::shared();
    ASSERT_TRUE(shared);
    const auto& list = *shared;
    ASSERT_EQ(list.size(), EffectTable::effects().size() + 1);
    EXPECT_EQ(list[0].caption(), QStringLiteral("None"));
    EXPECT_TRUE(list[0].guid().isEmpty());
    EXPECT_EQ(list[0].imageTitle(), QStringLiteral("None"));
    // "None" takes index 0, so effect i of the table is entry i + 1 of the list.
    for (size_t i = 0; i < EffectTable::effects().size(); ++i) {
        const auto& effect = EffectTable::effects()[i];
        SCOPED_TRACE(effect.caption.toStdString());
        EXPECT_EQ(list[i + 1].guid(), effect.guid);
        EXPECT_EQ(list[i + 1].caption(), effect.caption);
        EXPECT_TRUE(QFileInfo(list[i + 1].imageName()).isFile());
        EXPECT_EQ(list[i + 1].imageTitle(), QFileInfo(effect.thumbFileName).completeBaseName());
    }
    // The first pointer is still held here, so a second list could not sit at the same address;
    // equal pointers mean the same list.
    EXPECT_EQ(VideoEffectList::shared().get(), shared.get()) << "read once per process";
}

// Entries lacking a value, naming an effect the table lacks or a thumbnail
// outside the folder are left out; the rest keep their file order.
TEST(VideoEffectList, KeepsUsableEntriesInFileOrder)
{
    // Sepia is second in the table and grey first, but the file names sepia first. The expected
    // result, Sepia before Grey, therefore shows file order and not table order.
    const QString sepia = EffectTable::effects()[1].guid;
    const QString grey = EffectTable::effects()[0].guid;
    // Two of the six entries survive. The others fall out for a missing thumbnail element, an
    // empty one, an unknown GUID and a path that climbs out of the folder. Grey stays although its
    // GUID is in lower case, so GUIDs match without regard to case.
    const QByteArray xml =
        "<?xml version=\"1.0\"?>\n<VideoEffect>\n" +
        plugInfo(QStringLiteral("Sepia"), sepia, QStringLiteral("Sepia.png")) +
        plugInfo(QStringLiteral("No thumbnail"), grey, QString()) +
        plugInfo(QStringLiteral("Empty"), grey, QStringLiteral("")) +
        plugInfo(QStringLiteral("Unknown"), QStringLiteral("{0-0-0}"), QStringLiteral("U.png")) +
        plugInfo(QStringLiteral("Elsewhere"), grey, QStringLiteral("../../secret.png")) +
        plugInfo(QStringLiteral("Grey"), grey.toLower(), QStringLiteral("BlackWhite.png")) +
        "</VideoEffect>\n";
    // Starts as true, so the check below also proves that load writes the flag for well-formed
    // XML.
    bool recovered = true;
    auto list = VideoEffectList::load(writeList(QStringLiteral("ok.xml"), xml), QStringLiteral("/images"),
                                      &recovered);
    ASSERT_TRUE(list) << list.error().message.toStdString();
    EXPECT_FALSE(recovered);
    EXPECT_EQ(captions(list.value()),
              (QStringList{QStringLiteral("None"), QStringLiteral("Sepia"), QStringLiteral("Grey")}));
    EXPECT_EQ(list.value()[1].imageName(), QStringLiteral("/images/Sepia.png"));
    EXPECT_TRUE(list.value()[1].imageTitle().isEmpty()) << "no file there";
}

// Broken lists: a tidied parse still lists what it can; what cannot be read
// gives an error naming the file and the reason, and no list.
TEST(VideoEffectList, BrokenListsRecoverOrFailNamingFileAndReason)
{
    const QString sepia = EffectTable::effects()[1].guid;
    const QByteArray entry = plugInfo(QStringLiteral("Sepia"), sepia, QStringLiteral("Sepia.png"));
    // The reason is compared only for rows that give no list, hence the empty strings in the
    // others.
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool listed;        // a list comes back
        const char* reason; // part of the error
    };
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("folder"));
    // The binary row passes its length, 4 raw bytes plus the 8 of " garbage", because it begins
    // with a zero byte: built from a plain C string, it would be empty and repeat the row before
    // it.
    const Case cases[] = {
        {"unclosed elements", "<VideoEffect>" + entry + "<PlugInfo><Caption>Cut", true, ""},
        {"stray ampersand",
         "<VideoEffect>" + entry + "<PlugInfo><Caption>A & B</Caption></PlugInfo></VideoEffect>", true, ""},
        {"empty file", "", false, "not an XML document"},
        {"binary", QByteArray::fromRawData("\x00\x01\xff\xfe garbage", 12), false, "not an XML document"},
        {"no PlugInfo", "<VideoEffect><Other/></VideoEffect>", false, "no PlugInfo"},
        // External entities are neither fetched nor expanded.
        {"external entity",
         "<!DOCTYPE VideoEffect [<!ENTITY leak SYSTEM \"file:///etc/passwd\">]><VideoEffect><PlugInfo>"
         "<Caption>&leak;</Caption><GUID>" +
             sepia.toUtf8() +
             "</GUID><ThumbFileName>S.png</ThumbFileName>"
             "</PlugInfo></VideoEffect>",
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeList(QStringLiteral("broken.xml"), c.bytes);
        bool recovered = false;
        auto list = VideoEffectList::load(path, folder, &recovered);
        ASSERT_EQ(bool(list), c.listed) << (list ? "" : list.error().message.toStdString());
        // The error exists only when there is no list, so its checks come first and the row ends
        // there.
        if (!list) {
            EXPECT_TRUE(list.error().message.contains(path));
            EXPECT_TRUE(list.error().message.contains(QLatin1String(c.reason)))
                << list.error().message.toStdString();
            continue;
        }
        ASSERT_GE(list.value().size(), 1u);
        for (const NewEffectObject& e : list.value())
            EXPECT_FALSE(e.caption().contains(QLatin1String("root:"))) << "a file's text came in";
        // In the two repaired rows the second entry has a caption but no GUID or thumbnail, so
        // only "None" and "Sepia" remain. The entity row is held only to keeping the file's text
        // out; whether its entry is listed stays open.
        if (QByteArray(c.name) != "external entity") {
            EXPECT_TRUE(recovered);
            EXPECT_EQ(captions(list.value()), (QStringList{QStringLiteral("None"), QStringLiteral("Sepia")}));
        }
    }

    // A folder exists but cannot be read as a list, so it must give the same error as a missing
    // file.
    for (const QString& path : {folder, folder + QStringLiteral("/missing.xml")}) {
        auto list = VideoEffectList::load(path, folder);
        ASSERT_FALSE(list);
        EXPECT_TRUE(list.error().message.contains(path));
        EXPECT_TRUE(list.error().message.contains(QLatin1String("does not exist or is a folder")));
    }
}
