/*
 * Checks conversions between dictionaries and property-list or strings files, and some small array
 * helpers. Written property lists are verified twice: by plistutil, run as a separate program, and
 * by reading them back and comparing with the source. Input that can't be used is expected to give
 * an empty, null or invalid result, which callers have to test for.
 */
#include "Foundation/NSArray+Enhance.h"
#include "Foundation/NSData+Enhance.h"
#include "Foundation/NSDictionary+Enhance.h"

#include "Host/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// One value of each kind that the property-list tests look at: non-ASCII text, an integer, a real
// number, a nested dictionary and a mixed list. Each call builds a new dictionary.
Host::Dictionary sampleDictionary()
{
    Host::Dictionary inner = Host::Dictionary::make();
    inner.setValue("volume", 0.5);
    Host::Array list = Host::Array::make();
    list.append(QStringLiteral("one"));
    list.append(qint64(2));
    Host::Dictionary dictionary = Host::Dictionary::make();
    dictionary.setValue("name", QStringLiteral("Disc é"));
    dictionary.setValue("count", qint64(42));
    dictionary.setValue("inner", QVariant::fromValue(inner));
    dictionary.setValue("list", QVariant::fromValue(list));
    return dictionary;
}

// plistutil's XML reading of a property-list file.
QString readByPlistutil(const QByteArray& document)
{
    // The tool reads from a file, so the document is written to a scratch folder first.
    const QString path = TestEnvironment::makeScratchDir(QStringLiteral("plist")) + "/in.plist";
    // EXPECT rather than ASSERT, because a gtest assertion that returns can't be used in a
    // function with a result.
    EXPECT_TRUE(TestEnvironment::writeFile(path, document));
    const auto run =
        Host::ChildProcess::run(QStringLiteral("/usr/bin/plistutil"),
                                {QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("xml")});
    // The result may be an error without a value, so the message reads the error output only if
    // there is one. Without a run the function returns an empty text, and the caller's content
    // checks fail.
    EXPECT_TRUE(run.ok() && run.value().exitCode == 0) << (run ? run.value().errorOutput.toStdString() : "");
    return run ? run.value().output : QString();
}

} // namespace

TEST(DictionaryEnhance, PropertyListsAreReadByPlistutilAndBack)
{
    const Host::Dictionary dictionary = sampleDictionary();
    const QByteArray binary = NSDictionaryEnhance::toBinData(dictionary);
    const QByteArray xml = NSDictionaryEnhance::toXmlData(dictionary);
    ASSERT_TRUE(binary.startsWith("bplist00"));
    ASSERT_TRUE(xml.startsWith("<?xml"));
    EXPECT_TRUE(xml.contains("Disc \xC3\xA9")); // UTF-8

    // The same expectations hold for both formats, since plistutil turns each into XML. The
    // closing tag of the real number is left out, as the tool may print more digits after 0.5.
    for (const QByteArray& document : {binary, xml}) {
        const QString read = readByPlistutil(document);
        for (const char* expected :
             {"<key>name</key>", "<string>Disc é</string>", "<key>count</key>", "<integer>42</integer>",
              "<key>volume</key>", "<real>0.5", "<string>one</string>", "<integer>2</integer>"})
            EXPECT_TRUE(read.contains(QString::fromUtf8(expected))) << expected << "\n" << read.toStdString();
        // Despite its name, fromBinData has to read the XML form too.
        const Host::Dictionary back = Host::toDictionary(NSDataEnhance::fromBinData(document));
        EXPECT_TRUE(back.isEqualTo(dictionary));
    }
    // A null dictionary gives no bytes at all, not an empty property list.
    EXPECT_TRUE(NSDictionaryEnhance::toBinData(Host::Dictionary()).isEmpty());
    Host::Dictionary unwritable = Host::Dictionary::make();
    // A rectangle has no counterpart in a property list. The whole conversion then yields nothing,
    // rather than a file without that entry.
    unwritable.setValue("rect", QRectF(0, 0, 1, 1));
    EXPECT_TRUE(NSDictionaryEnhance::toXmlData(unwritable).isEmpty());
}

TEST(DictionaryEnhance, KeysAndValuesAreCheckedBeforeUse)
{
    Host::Dictionary dictionary = Host::Dictionary::make();
    dictionary.setValue("kept", 1);
    NSDictionaryEnhance::setKey(dictionary, "kept", QVariant()); // a nil value changes nothing
    // A null key is ignored like a null value: the count stays at 1 and "kept" keeps its 1.
    NSDictionaryEnhance::setKey(dictionary, QString(), 2);
    EXPECT_EQ(dictionary.count(), 1);
    EXPECT_EQ(dictionary.integer("kept"), 1);
    NSDictionaryEnhance::setKey(dictionary, "added", QStringLiteral("v"));
    EXPECT_EQ(dictionary.string("added"), "v");

    EXPECT_TRUE(NSDictionaryEnhance::containsKey(dictionary, "kept"));
    EXPECT_FALSE(NSDictionaryEnhance::containsKey(dictionary, "missing"));
    EXPECT_FALSE(NSDictionaryEnhance::containsKey(dictionary, QString()));
    // A null dictionary may be asked as well and contains nothing.
    EXPECT_FALSE(NSDictionaryEnhance::containsKey(Host::Dictionary(), "kept"));
}

TEST(DataEnhance, ReadsStringsFilesAndPropertyListsAndRefusesTheRest)
{
    // The second key holds escaped quotes, which have to come out as plain ones, and the comment
    // in front must not become an entry.
    const QByteArray strings = "/* menu */\n\"Open\" = \"Ouvrir\";\n\"Quit \\\"%@\\\"\" = \"Quitter\";\n";
    const Host::Dictionary table = NSDataEnhance::fromXmlData(strings);
    ASSERT_FALSE(table.isNull());
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(table.string("Open"), "Ouvrir");
    EXPECT_EQ(table.string("Quit \"%@\""), "Quitter");
    EXPECT_TRUE(Host::toDictionary(NSDataEnhance::fromData(strings)).isEqualTo(table));

    // Property lists are no strings files: fromData falls back to them.
    const Host::Dictionary dictionary = sampleDictionary();
    for (const QByteArray& document :
         {NSDictionaryEnhance::toXmlData(dictionary), NSDictionaryEnhance::toBinData(dictionary)}) {
        // In spite of its name, fromXmlData takes strings files and refuses property lists, XML
        // ones included.
        EXPECT_TRUE(NSDataEnhance::fromXmlData(document).isNull());
        EXPECT_TRUE(Host::toDictionary(NSDataEnhance::fromData(document)).isEqualTo(dictionary));
    }

    // In turn: a quote that is closed in the wrong place, a missing final semicolon, a binary
    // header followed by rubbish, bytes that are no text, and XML that breaks off inside a key.
    // The fourth gives its length because it contains a zero byte, where a plain literal would
    // end.
    const QByteArray bad[] = {"\"unterminated = \"x\";", "\"a\" = \"b\"", "bplist00\x01\x02garbage",
                              QByteArray("\xFF\x00\x01", 3), "<?xml version=\"1.0\"?><plist><dict><key>"};
    for (const QByteArray& data : bad) {
        EXPECT_TRUE(NSDataEnhance::fromXmlData(data).isNull()) << data.toStdString();
        EXPECT_FALSE(NSDataEnhance::fromData(data).isValid()) << data.toStdString();
    }
}

TEST(ArrayEnhance, FirstSmallestAndTrimmedElements)
{
    Host::Array array = Host::Array::make();
    // An empty array and a null one behave alike: the result is an invalid QVariant.
    EXPECT_FALSE(NSArrayEnhance::firstObject(array).isValid());
    EXPECT_FALSE(NSArrayEnhance::firstObject(Host::Array()).isValid());
    const auto byNumber = [](const QVariant& a, const QVariant& b) { return a.toInt() < b.toInt(); };
    EXPECT_FALSE(NSArrayEnhance::find(array, byNumber).isValid());

    for (const char* text : {"3 b", "1 a", "2", "1 c"})
        array.append(QString::fromLatin1(text));
    EXPECT_EQ(NSArrayEnhance::firstObject(array).toString(), "3 b");
    // "1 a" and "1 c" compare equal; the first of them comes out, as a stable sort gives.
    const auto byLeadingNumber = [](const QVariant& a, const QVariant& b) {
        return a.toString().left(1).toInt() < b.toString().left(1).toInt();
    };
    EXPECT_EQ(NSArrayEnhance::find(array, byLeadingNumber).toString(), "1 a");

    // Strings are trimmed, and those with nothing left are dropped, as is the number 7. Of five
    // elements "a" and "b" remain.
    Host::Array untrimmed = Host::Array::make();
    for (const QVariant& value :
         {QVariant(" a "), QVariant("\n\t"), QVariant(""), QVariant(7), QVariant("b\n")})
        untrimmed.append(value);
    const Host::Array trimmed = NSArrayEnhance::trimObject(untrimmed);
    EXPECT_FALSE(trimmed.isSame(untrimmed));
    EXPECT_EQ(trimmed.values(), QVariantList({QString("a"), QString("b")}));
    // The result is a new array; the one passed in keeps its elements and their count.
    EXPECT_EQ(untrimmed.count(), 5);
}
