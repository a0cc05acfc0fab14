/*
 * Parses strings tables held in memory and looks texts up through the bundle's tables, then
 * compares what comes back. StringTable::parse() returns a Result, which is tested before its
 * table is used. A key that is not found comes back as its own text, both from a parsed table and
 * from localizedString().
 */
#include "Host/LocalizedString.h"

#include <gtest/gtest.h>

using namespace Host;

TEST(StringTable, ParsesTheStringsFormat)
{
    // A raw literal, so the backslash escapes reach the parser undecoded: it must itself turn \101
    // into octal 65, the letter A.
    const QByteArray text = R"(/* comment */
"Open" = "Öffnen";   // trailing comment
"Quote" = "say \"hi\"\n\tnext";
plain = "unquoted key";
"Only key";
"Unicode" = "\U00e9t\u00E9";
"Octal" = "\101";
)";
    Result<StringTable> table = StringTable::parse(text);
    ASSERT_TRUE(table) << table.error().message.toStdString();
    EXPECT_EQ(table->value("Open"), QString::fromUtf8("Öffnen"));
    EXPECT_EQ(table->value("Quote"), "say \"hi\"\n\tnext");
    EXPECT_EQ(table->value("plain"), "unquoted key");
    EXPECT_EQ(table->value("Only key"), "Only key");
    EXPECT_EQ(table->value("Unicode"), QString::fromUtf8("été"));
    EXPECT_EQ(table->value("Octal"), "A");
    EXPECT_EQ(table->value("Missing"), "Missing");
}

TEST(StringTable, ReadsUtf16WithByteOrderMark)
{
    const QString text = QStringLiteral("\"k\" = \"v\u00e9\";");
    // FF FE marks little-endian text, which matches the units utf16() yields on a little-endian
    // host.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    Result<StringTable> table = StringTable::parse(utf16);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->value("k"), QStringLiteral("v\u00e9"));
}

TEST(StringTable, RejectsMalformedFiles)
{
    for (const QByteArray& bad : {QByteArray("\"a\" = \"b\""), QByteArray("\"a\" = \"b;"),
                                  QByteArray("/* open"), QByteArray("= \"b\";"), QByteArray("\"a\" = ;")}) {
        Result<StringTable> table = StringTable::parse(bad);
        EXPECT_FALSE(table) << bad.constData();
        if (!table) {
            EXPECT_TRUE(table.error().message.contains("line")) << bad.constData();
        }
    }
}

TEST(LocalizedString, LooksUpTheBundleTableAndShowsMissingKeys)
{
    EXPECT_EQ(localizedString("Save As..."), "Save As...");
    EXPECT_EQ(localizedString("No such text"), "No such text");
    EXPECT_EQ(localizedString("Close", "NoSuchTable"), "Close");
    // %2$@ takes the second argument, so the empty first one is passed over.
    EXPECT_EQ(localizedFormat("About %2$@", QString(), QStringLiteral("Brennow")), "About Brennow");
    // Fewer arguments than placeholders never reads past them.
    EXPECT_EQ(localizedFormat("Quit %2$@"), "Quit ");
}
