/*
 * Checks that values survive being written as XML or binary property lists and read back, that
 * unsuitable values and damaged or oversized documents are refused, and that geometry strings
 * convert both ways. Round trips start from sample() and compare with strictEqual(), reading
 * either through PropertyList itself or through a Python script whose JSON fromCanonicalJson()
 * turns back into values. Refused documents mostly come from the builders in the Hostile
 * namespace, and limits on depth and expansion are also tried through KeyedUnarchiver. Results are
 * tested with ok() before a value is taken from them.
 */
#include "Host/PropertyList.h"

#include "Host/KeyedArchiver.h"
#include "support/TestEnvironment.h"

#include "PlistTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>

#include <limits>
#include <ostream>

using namespace Host;
using PropertyList::Format;

// Shared with KeyedArchiverTest.cpp (same executable).
namespace PlistTestSupport {

// Runs tests/Host/plist_reader.py ("plist" or "archive" mode) on a file.
QJsonValue readWithPython(const QString& mode, const QString& path, QString* error)
{
    // *error is written on failure and left alone on success, so the caller must pass an empty
    // string and test it afterwards; the returned value alone does not tell the two apart.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {TestEnvironment::sourceDir() + QStringLiteral("/tests/Host/plist_reader.py"), mode, path});
    // A script that cannot start, runs longer than 30 seconds, crashes or exits with a non-zero
    // code counts as a failure, and its error output becomes the message.
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        *error = parseError.errorString();
    // After a parse error the document is null and this returns an empty array, so *error has to
    // be looked at first.
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

// The script's canonical JSON turned back into Host values.
QVariant fromCanonicalJson(const QJsonValue& v)
{
    // Booleans, strings and arrays stand for themselves in the JSON. Other scalar types arrive as
    // an object with one entry whose key is a type tag, such as {"int": "255"}, and an object that
    // is not tagged is a dictionary.
    if (v.isBool())
        return v.toBool();
    if (v.isString())
        return v.toString();
    if (v.isArray()) {
        Array array = Array::make();
        for (const QJsonValue& item : v.toArray())
            array.append(fromCanonicalJson(item));
        return QVariant::fromValue(array);
    }
    const QJsonObject o = v.toObject();
    // An object with one entry whose key is none of the tags, like {"a": ...} in the nested
    // sample, falls through to the dictionary code below. A dictionary with a single entry in a
    // sample must therefore not use a tag as its key.
    if (o.size() == 1) {
        const QString tag = o.begin().key();
        const QJsonValue inner = o.begin().value();
        // The number travels as text because a JSON number read as a double is exact only up to
        // 2^53, and the sample holds the largest and smallest qint64.
        if (tag == QLatin1String("int"))
            return QVariant::fromValue<qint64>(inner.toString().toLongLong());
        if (tag == QLatin1String("real"))
            return inner.toString().toDouble();
        if (tag == QLatin1String("data"))
            return QByteArray::fromHex(inner.toString().toLatin1());
        if (tag == QLatin1String("date")) {
            QDateTime date = QDateTime::fromString(inner.toString(), Qt::ISODateWithMs);
            // Keeps the clock reading and marks it as UTC, so the machine's time zone does not
            // shift the date.
            date.setTimeSpec(Qt::UTC);
            return date;
        }
        if (tag == QLatin1String("uid"))
            return QVariant::fromValue(PlistUid{static_cast<quint64>(inner.toInteger())});
    }
    Dictionary dict = Dictionary::make();
    for (auto it = o.begin(); it != o.end(); ++it)
        dict.setValue(it.key(), fromCanonicalJson(it.value()));
    return QVariant::fromValue(dict);
}

namespace {

// Groups of variant types that strictEqual() treats as one type. Widths of integers and of reals
// are merged, while booleans, integers and reals stay apart.
enum class Kind { Invalid, Bool, Integer, Real, String, Bytes, Date, Uid, Dict, List, Other };

Kind kindOf(const QVariant& v)
{
    const int id = v.typeId();
    if (!v.isValid())
        return Kind::Invalid;
    // Booleans and reals are picked out before isNumber() is asked, so that whatever it still
    // accepts can be classed as an integer.
    if (id == QMetaType::Bool)
        return Kind::Bool;
    if (id == QMetaType::Float || id == QMetaType::Double)
        return Kind::Real;
    if (isNumber(v))
        return Kind::Integer;
    if (id == QMetaType::QString)
        return Kind::String;
    if (id == QMetaType::QByteArray)
        return Kind::Bytes;
    if (id == QMetaType::QDateTime)
        return Kind::Date;
    if (id == qMetaTypeId<PlistUid>())
        return Kind::Uid;
    // Host's containers and Qt's own fall into the same kind, so a tree built from QVariantMap and
    // QVariantList can equal one built from Dictionary and Array.
    if (id == qMetaTypeId<Dictionary>() || id == QMetaType::QVariantMap)
        return Kind::Dict;
    if (id == qMetaTypeId<Array>() || id == QMetaType::QVariantList)
        return Kind::List;
    return Kind::Other;
}

double realOf(const QVariant& v)
{
    // Widening a float to double is exact: 0.1f gives about 0.10000000149, which is not the double
    // 0.1. Comparing in double therefore loses nothing on either side.
    return v.typeId() == QMetaType::Float ? static_cast<double>(v.value<float>()) : v.toDouble();
}

} // namespace

// Value equality that also keeps booleans, integers and reals apart; a float
// equals the double of the same value. *why names the first difference.
bool strictEqual(const QVariant& a, const QVariant& b, QString* why,
                 const QString& path = QStringLiteral("/"))
{
    // Compares the kinds first, then the contents, going down into containers. The path grows with
    // each level, so a mismatch in the second real of the sample is reported at "/reals/1/".
    const Kind kind = kindOf(a);
    // Fills in *why and returns false, so that a mismatch can be reported and returned in one
    // expression.
    auto differ = [&](const QString& what) {
        *why = QStringLiteral("%1: %2 (%3 vs %4)").arg(path, what, a.toString(), b.toString());
        return false;
    };
    // Kind::Other fails even against itself: a type that kindOf() does not know must not pass as
    // equal unnoticed.
    if (kind != kindOf(b) || kind == Kind::Other)
        return differ(QStringLiteral("kinds differ"));
    switch (kind) {
    case Kind::Invalid:
        return true;
    case Kind::Real:
        // Exact comparison without a tolerance, since a round trip has to give back the very same
        // number.
        return realOf(a) == realOf(b) ? true : differ(QStringLiteral("reals differ"));
    case Kind::Uid:
        return a.value<PlistUid>() == b.value<PlistUid>() ? true : differ(QStringLiteral("uids differ"));
    case Kind::Dict: {
        const Dictionary da = a.typeId() == QMetaType::QVariantMap ? Dictionary::fromVariantMap(a.toMap())
                                                                   : a.value<Dictionary>();
        const Dictionary db = b.typeId() == QMetaType::QVariantMap ? Dictionary::fromVariantMap(b.toMap())
                                                                   : b.value<Dictionary>();
        // The key lists are compared as sequences, before any value is looked up. After this both
        // dictionaries are known to have the same keys, so the loop needs to walk just one of
        // them.
        if (da.keys() != db.keys())
            return differ(QStringLiteral("keys differ: %1 vs %2")
                              .arg(da.keys().join(QLatin1Char(',')), db.keys().join(QLatin1Char(','))));
        for (const QString& key : da.keys()) {
            if (!strictEqual(da.value(key), db.value(key), why, path + key + QLatin1Char('/')))
                return false;
        }
        return true;
    }
    case Kind::List: {
        const QVariantList la =
            a.typeId() == QMetaType::QVariantList ? a.toList() : a.value<Array>().values();
        const QVariantList lb =
            b.typeId() == QMetaType::QVariantList ? b.toList() : b.value<Array>().values();
        // Checked before the loop, which indexes both lists by the length of the first.
        if (la.size() != lb.size())
            return differ(QStringLiteral("lengths differ"));
        for (qsizetype i = 0; i < la.size(); ++i) {
            if (!strictEqual(la.at(i), lb.at(i), why, path + QString::number(i) + QLatin1Char('/')))
                return false;
        }
        return true;
    }
    // Booleans, integers, strings, bytes and dates end up here. The kinds already match, so
    // isEqual() is not asked to tell true from 1 or 1 from 1.0.
    default:
        return isEqual(a, b) ? true : differ(QStringLiteral("values differ"));
    }
}

} // namespace PlistTestSupport

using PlistTestSupport::fromCanonicalJson;
using PlistTestSupport::readWithPython;
using PlistTestSupport::strictEqual;
using namespace PlistTestSupport::Hostile;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    // The dates are fixed to UTC so that expected values do not depend on the time zone of the
    // machine running the tests.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Every property-list type, nested. XML keeps whole seconds of dates only.
Dictionary sample(Format format)
{
    // Milliseconds are put into the dates for the binary format alone; in XML they would be lost
    // and the round trip would fail.
    const bool binary = format == Format::Binary;
    Dictionary root = Dictionary::make();
    // The values sit on both sides of the one-, two- and four-byte limits, such as 255 and 256 or
    // 65535 and 65536. The order matters: the round-trip test takes the smallest qint64 from index
    // 11.
    root.setValue(QStringLiteral("integers"),
                  QVariantList{0, 1, -1, 255, 256, 65535, 65536, std::numeric_limits<qint32>::min(),
                               std::numeric_limits<qint32>::max(), qint64(1) << 40,
                               std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()});
    // Index 1 must stay 0.1f, since the round-trip test reads it there. 16777217.0f has already
    // been rounded to 16777216 when it is stored, because a float holds 24 significant bits.
    root.setValue(QStringLiteral("reals"), QVariantList{0.1, QVariant::fromValue(0.1f), 1e300, -2.5, 1.0 / 3,
                                                        QVariant::fromValue(16777217.0f), 0.0});
    root.setValue(QStringLiteral("flags"), QVariantList{true, false});
    // The length is given because the data begins with a zero byte, which would otherwise end the
    // string at once: four escaped bytes and six of text make 10.
    root.setValue(QStringLiteral("data"), QByteArray("\x00\x01\xfe\xff bytes", 10));
    root.setValue(QStringLiteral("empty data"), QByteArray());
    root.setValue(QStringLiteral("dates"),
                  QVariantList{binary ? utc(2020, 5, 17, 12, 34, 56, 789) : utc(2020, 5, 17, 12, 34, 56),
                               binary ? utc(1999, 12, 31, 23, 59, 58, 500) : utc(1999, 12, 31, 23, 59, 58),
                               utc(2001, 1, 1, 0, 0, 0)});
    // Covers the empty string, text outside ASCII, a character that takes two UTF-16 units, the
    // characters XML has to escape, and whitespace that must not be folded.
    root.setValue(QStringLiteral("strings"),
                  QVariantList{QString(), QStringLiteral("plain"), QStringLiteral("Grüße"),
                               QStringLiteral("日本語"), QStringLiteral("emoji \U0001F600"),
                               QStringLiteral("<&> \"quoted\" 'single'"), QStringLiteral("tab\tline\nfeed")});
    root.setValue(QStringLiteral("ключ"), 7);
    // Holds an empty list and an empty map next to a filled list, so that empty containers are
    // also checked below the top level.
    root.setValue(QStringLiteral("nested"),
                  QVariantMap{{QStringLiteral("a"),
                               QVariantMap{{QStringLiteral("b"),
                                            QVariantList{QVariantList{}, QVariantMap{},
                                                         QVariantList{1, QStringLiteral("x")}}}}}});
    root.setValue(QStringLiteral("uid"), QVariant::fromValue(PlistUid{42}));
    return root;
}

QVariant nested(int depth)
{
    // Wraps a string in depth arrays, so nested(2) is [["leaf"]]. The leaf is not counted as a
    // level, which lets the limit tests pass kMaxDepth and kMaxDepth + 1 directly.
    QVariant v = QStringLiteral("leaf");
    for (int i = 0; i < depth; ++i)
        v = QVariantList{v};
    return v;
}

// Runs the TEST_P tests below once per format, with the format as GetParam().
class PropertyListFormats : public ::testing::TestWithParam<Format>
{
};

} // namespace

// ---- round trips ------------------------------------------------------------------------

TEST_P(PropertyListFormats, RoundTripKeepsEveryTypeAndValue)
{
    const Dictionary original = sample(GetParam());
    const Result<QByteArray> bytes = PropertyList::toData(QVariant::fromValue(original), GetParam());
    ASSERT_TRUE(bytes.ok()) << bytes.error().toString().toStdString();

    // Starts as the opposite format, so the check below can pass only if fromData() really stored
    // what it found.
    Format detected = GetParam() == Format::Xml ? Format::Binary : Format::Xml;
    const Result<QVariant> back = PropertyList::fromData(bytes.value(), &detected);
    ASSERT_TRUE(back.ok()) << back.error().toString().toStdString();
    EXPECT_EQ(detected, GetParam());
    QString why;
    EXPECT_TRUE(strictEqual(QVariant::fromValue(original), back.value(), &why)) << why.toStdString();

    // Integers come back as qint64 and reals as double; a float is the real of
    // its own value, not of the decimal it was written from.
    const Dictionary read = toDictionary(back.value());
    EXPECT_EQ(read.array(QStringLiteral("integers")).at(11).typeId(), QMetaType::LongLong);
    const QVariant floatBack = read.array(QStringLiteral("reals")).at(1);
    EXPECT_EQ(floatBack.typeId(), QMetaType::Double);
    // The expected value is the float widened to double. Had the writer put down the short decimal
    // 0.1, reading would give the double 0.1 instead, which the next check rules out.
    EXPECT_EQ(floatBack.toDouble(), static_cast<double>(0.1f));
    EXPECT_NE(floatBack.toDouble(), 0.1);
}

// Reads the file with an independent implementation, which catches a mistake that our writer and
// reader share and that a round trip would hide.
TEST_P(PropertyListFormats, PythonPlistlibReadsWhatWeWrite)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("plist-python"));
    const QString path = dir + QStringLiteral("/sample.plist");
    const Dictionary original = sample(GetParam());
    const Result<void> written = PropertyList::writeFile(path, QVariant::fromValue(original), GetParam());
    ASSERT_TRUE(written.ok()) << written.error().toString().toStdString();

    QString error;
    const QJsonValue json = readWithPython(QStringLiteral("plist"), path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QString why;
    EXPECT_TRUE(strictEqual(QVariant::fromValue(original), fromCanonicalJson(json), &why))
        << why.toStdString();
}

TEST_P(PropertyListFormats, NestingUpToTheLimitRoundTrips)
{
    const Result<QByteArray> bytes = PropertyList::toData(nested(PropertyList::kMaxDepth), GetParam());
    ASSERT_TRUE(bytes.ok()) << bytes.error().toString().toStdString();
    const Result<QVariant> back = PropertyList::fromData(bytes.value());
    ASSERT_TRUE(back.ok()) << back.error().toString().toStdString();
    QString why;
    EXPECT_TRUE(strictEqual(nested(PropertyList::kMaxDepth), back.value(), &why)) << why.toStdString();

    // One array more than the limit must already fail on writing, so that nothing is written that
    // could not be read back.
    EXPECT_FALSE(PropertyList::toData(nested(PropertyList::kMaxDepth + 1), GetParam()).ok());
}

INSTANTIATE_TEST_SUITE_P(Both, PropertyListFormats, ::testing::Values(Format::Xml, Format::Binary),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             // Gives the test instances the suffix Xml or Binary in place of a
                             // plain index.
                             return info.param == Format::Xml ? "Xml" : "Binary";
                         });

TEST(PropertyList, BinaryDatesKeepEveryMillisecond)
{
    QVariantList dates;
    // Binary dates are stored as seconds from the start of 2001 in a double, where a fraction such
    // as .789 is not exact. Reading must round to the nearest millisecond, and the dates of 1990
    // check this for negative numbers too. The loop makes 2000 dates in all.
    for (int ms = 0; ms < 1000; ++ms) {
        dates.append(utc(2020, 5, 17, 12, 34, 56, ms));
        dates.append(utc(1990, 5, 17, 12, 34, 56, ms)); // before the reference date
    }
    const Result<QByteArray> bytes = PropertyList::toData(dates, Format::Binary);
    ASSERT_TRUE(bytes.ok());
    const Result<QVariant> back = PropertyList::fromData(bytes.value());
    ASSERT_TRUE(back.ok());
    const QVariantList read = toArray(back.value()).values();
    ASSERT_EQ(read.size(), dates.size());
    for (qsizetype i = 0; i < dates.size(); ++i)
        EXPECT_EQ(read.at(i).toDateTime(), dates.at(i).toDateTime())
            << dates.at(i).toDateTime().toString(Qt::ISODateWithMs).toStdString();
}

TEST(PropertyList, XmlFormsOfUidsAndIntegers)
{
    const Result<QByteArray> xml =
        PropertyList::toData(QVariantList{QVariant::fromValue(PlistUid{7}), qint64(-5)}, Format::Xml);
    ASSERT_TRUE(xml.ok());
    // The XML format has no element for a uid, so it is written as a dictionary with the one key
    // CF$UID. The tabs in the expected text reflect its place inside the outer array.
    EXPECT_TRUE(xml.value().contains("<dict>\n\t\t<key>CF$UID</key>\n\t\t<integer>7</integer>\n\t</dict>"))
        << xml.value().toStdString();
    EXPECT_TRUE(xml.value().contains("<integer>-5</integer>"));
}

// ---- refused values ------------------------------------------------------------------------

namespace {

// An object that offers nothing but a class name, standing for any Host object without a
// property-list form.
class Opaque : public Object
{
public:
    QString className() const override { return QStringLiteral("Opaque"); }
};

} // namespace

TEST(PropertyList, ValuesThatAreNotPropertyListTypesAreRefused)
{
    Dictionary cyclic = Dictionary::make();
    // The stored value shares its contents with cyclic itself, so walking the dictionary would
    // never end unless the writer detects the loop or stops at a depth. The two arrays below form
    // the same kind of loop over two steps.
    cyclic.setValue(QStringLiteral("self"), QVariant::fromValue(cyclic));
    Array cyclicArray = Array::make();
    Array inner = Array::make();
    cyclicArray.append(QVariant::fromValue(inner));
    inner.append(QVariant::fromValue(cyclicArray));

    struct Case
    {
        const char* name;
        QVariant value;
        Format format;
    };
    // The format is part of a case because some refusals depend on it: the control character fails
    // in XML, yet the same string is accepted in binary after the loop.
    const Case cases[] = {
        {"invalid root", QVariant(), Format::Binary},
        {"rectangle", QRectF(0, 0, 1, 1), Format::Binary},
        {"object", fromObject(std::make_shared<Opaque>()), Format::Binary},
        {"invalid inside a list", QVariantList{1, QVariant()}, Format::Binary},
        {"dictionary holding itself", QVariant::fromValue(cyclic), Format::Binary},
        {"arrays holding each other", QVariant::fromValue(cyclicArray), Format::Xml},
        {"string with NUL", QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), Format::Binary},
        {"key with NUL", QVariantMap{{QString(QChar(0)), 1}}, Format::Binary},
        {"control character in XML", QStringLiteral("bell\a"), Format::Xml},
        {"date before 1933", utc(1900, 1, 1, 0, 0, 0), Format::Binary},
        {"date after 2069", utc(2100, 1, 1, 0, 0, 0), Format::Xml},
        {"invalid date", QDateTime(), Format::Binary},
        {"unsigned beyond qint64", QVariant::fromValue(std::numeric_limits<quint64>::max()), Format::Binary},
        {"too deep", nested(PropertyList::kMaxDepth + 1), Format::Binary},
    };
    for (const Case& c : cases) {
        const Result<QByteArray> r = PropertyList::toData(c.value, c.format);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().domain, QStringLiteral("PropertyList")) << c.name;
        // Code 2 marks a value that cannot be written, whatever the reason; the file tests below
        // expect 3 for trouble with the file itself.
        EXPECT_EQ(r.error().code, 2) << c.name;
        EXPECT_FALSE(r.error().message.isEmpty()) << c.name;
    }
    // Binary has no trouble with control characters.
    EXPECT_TRUE(PropertyList::toData(QStringLiteral("bell\a"), Format::Binary).ok());
    // Emptying one member is enough for each loop: clearing inner drops its hold on cyclicArray,
    // after which both arrays can be freed.
    cyclic.clear(); // break the test's own reference cycles
    inner.clear();
}

// ---- hostile input ------------------------------------------------------------------------

TEST(PropertyList, HostileInputIsRefusedCleanly)
{
    // References are indexes into the object list and the top object is number 0, so this array
    // holds itself.
    QList<QByteArray> selfRef{arrayObject({0})};
    QList<QByteArray> twoCycle{arrayObject({1}), arrayObject({0})};
    // Each level holds the next twice: 2^41 values once expanded.
    QList<QByteArray> expanding;
    // Object i refers twice to object i + 1, and object 40 is the empty array that ends the chain.
    // The whole document takes 565 bytes, so a limit on the input size alone would not stop it.
    for (int i = 0; i < 40; ++i)
        expanding.append(arrayObject({quint32(i + 1), quint32(i + 1)}));
    expanding.append(arrayObject({}));
    QByteArray badTrailer = binaryPlist({arrayObject({})});
    // The trailer is the last 32 bytes, and its byte 6 is where binaryPlist() wrote the offset
    // size 4.
    badTrailer[badTrailer.size() - 32 + 6] = 0; // offset size 0
    QByteArray offsetPastTable = binaryPlist({arrayObject({})});
    // Changes the last byte of the offset table, which sits just before the trailer. The single
    // offset goes from 8 to 127, beyond the end of this 45-byte document.
    offsetPastTable[offsetPastTable.size() - 33] = char(0x7f);
    // An array claiming 2^20 references that are not there.
    const QByteArray hugeArray = binaryPlist({QByteArray("\xaf\x12\x00\x10\x00\x00", 6)});

    struct Case
    {
        const char* name;
        QByteArray data;
    };
    // In the key "\x53" the literal is split before the letter, because a and b are hex digits and
    // would be taken into the escape. Lengths are passed explicitly wherever the bytes contain
    // zeros, since the constructor would otherwise stop at the first one.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("hello, this is not a property list")},
        {"binary garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"header only", QByteArray("bplist00")},
        {"other binary version", QByteArray("bplist15") + QByteArray(40, '\0')},
        {"array holding itself", binaryPlist(selfRef)},
        {"two arrays holding each other", binaryPlist(twoCycle)},
        {"chain deeper than libplist's stack", binaryChain(100000)},
        {"chain one deeper than the limit", binaryChain(PropertyList::kMaxDepth + 1)},
        {"shared references expanding exponentially", binaryPlist(expanding)},
        {"reference out of range", binaryPlist({arrayObject({5})})},
        {"dictionary key holding NUL", binaryPlist({dictObject(1, 2),
                                                    QByteArray("\x53"
                                                               "a\0b",
                                                               4),
                                                    QByteArray("\x10\x01", 2)})},
        {"UTF-16 dictionary key holding NUL",
         binaryPlist({dictObject(1, 2), QByteArray("\x62\0a\0\0", 5), QByteArray("\x10\x01", 2)})},
        {"dictionary key not a string", binaryPlist({dictObject(1, 1), QByteArray("\x10\x01", 2)})},
        {"top out of range", binaryPlist({arrayObject({})}, 3)},
        {"damaged trailer", badTrailer},
        {"offset past the table", offsetPastTable},
        {"length past the end", hugeArray},
        {"unterminated XML", QByteArray("<?xml version=\"1.0\"?><plist><array><string>x")},
        {"XML nested beyond the limit", xmlNested(PropertyList::kMaxDepth + 1)},
        {"XML deeper than libplist can free", xmlNested(1000000)},
        {"XML of another kind", QByteArray("<?xml version=\"1.0\"?><html><body/></html>")},
    };
    for (const Case& c : cases) {
        const Result<QVariant> r = PropertyList::fromData(c.data);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().domain, QStringLiteral("PropertyList")) << c.name;
        EXPECT_FALSE(r.error().message.isEmpty()) << c.name;
    }
    // The same builders make documents that do read.
    EXPECT_TRUE(PropertyList::fromData(binaryChain(PropertyList::kMaxDepth)).ok());
    // Laid out like the case with NUL in its key, but with "abc" in that place. That it reads
    // shows that the earlier refusal comes from the key and not from the way the document is
    // built.
    const Result<QVariant> dict = PropertyList::fromData(binaryPlist({dictObject(1, 2),
                                                                      QByteArray("\x53"
                                                                                 "abc",
                                                                                 4),
                                                                      QByteArray("\x10\x01", 2)}));
    ASSERT_TRUE(dict.ok()) << dict.error().message.toStdString();
    EXPECT_EQ(toDictionary(dict.value()).integer(QStringLiteral("abc")), 1);
    EXPECT_TRUE(PropertyList::fromData(xmlNested(PropertyList::kMaxDepth)).ok());
}

// Markup libplist hides (or shows) must be hidden (or shown) when nesting is
// counted: closing tags inside quotes, comments, declarations or CDATA do not
// close anything, an unclosed single quote hides nothing.
TEST(PropertyList, XmlNestingIsCountedAsLibplistReadsIt)
{
    // If the false closing tags in a head were counted, they would lower the measured depth by 600
    // and a document one level too deep would seem to be within the limit.
    const QByteArray closes = QByteArray("</array>").repeated(600);
    const QByteArray plist = "<plist version=\"1.0\">";
    struct Case
    {
        const char* name;
        QByteArray head;
        QByteArray inner;
    };
    // In the single-quote case the quote is never closed. A counter that honoured it would skip
    // the rest of the document and see no arrays at all. The other cases put closing tags where
    // they are mere text, either before the arrays or inside the innermost one.
    const Case cases[] = {
        {"plain", "<?xml version=\"1.0\"?>" + plist, {}},
        {"unclosed single quote in a tag", "<plist version='1.0>", {}},
        {"closing tags quoted in a processing instruction",
         "<?xml version=\"1.0\" x=\"?>" + closes + "\"?>" + plist,
         {}},
        {"closing tags in a comment", "<!-- " + closes + " -->" + plist, {}},
        {"closing tags quoted in a DOCTYPE", "<!DOCTYPE plist [ \"]>" + closes + "\" ]>" + plist, {}},
        {"closing tags in CDATA", plist, "<string><![CDATA[" + closes + "]]></string>"},
        {"closing tags in a comment inside a value", plist, "<string>a<!--" + closes + "-->b</string>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<QVariant> atLimit =
            PropertyList::fromData(xmlNested(PropertyList::kMaxDepth, c.head, c.inner));
        // Nesting at exactly the limit must still read, which shows that the hidden tags are not
        // counted as extra levels either.
        EXPECT_TRUE(atLimit.ok()) << atLimit.error().message.toStdString();
        // One level too many checks the exact boundary; 200000 levels check that the refusal comes
        // before anything recurses that deeply.
        for (int depth : {PropertyList::kMaxDepth + 1, 200000}) {
            const QByteArray document = xmlNested(depth, c.head, c.inner);
            const Result<QVariant> r = PropertyList::fromData(document);
            ASSERT_FALSE(r.ok()) << depth;
            // The message is checked as well, because a document refused for some other reason
            // would say nothing about how nesting is counted.
            EXPECT_TRUE(r.error().message.contains(QStringLiteral("nested too deeply")))
                << r.error().message.toStdString();
            // The unarchiver takes the same bytes through its own entry point, so it has to apply
            // the same limit with the same message.
            const Result<QVariant> archive = KeyedUnarchiver::unarchiveObjectWithData(document);
            ASSERT_FALSE(archive.ok()) << depth;
            EXPECT_TRUE(archive.error().message.contains(QStringLiteral("nested too deeply")))
                << archive.error().message.toStdString();
        }
    }
    // libplist frees what it built when it meets the end too early.
    const QByteArray unterminated = plist + QByteArray("<array>").repeated(200000);
    EXPECT_FALSE(PropertyList::fromData(unterminated).ok());
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(unterminated).ok());
}

// A binary object referenced from many places is copied once per reference:
// what a document would expand to is bounded, whether in data or in values.
TEST(PropertyList, SharedBinaryObjectsAreBoundedByTheBytesTheyExpandTo)
{
    constexpr quint32 kMiB = 1024 * 1024;
    // The two values pin both parts of the limit. Sixteen times 2 MiB would be 32 MiB, so the
    // floor of 64 MiB applies; 100 MiB gets sixteen times its size, 1600 MiB.
    static_assert(PropertyList::maxExpandedBytes(2 * kMiB) == 64 * kMiB);
    static_assert(PropertyList::maxExpandedBytes(100 * kMiB) == 1600 * kMiB);
    // An array of `outer` references to one array of `inner` references to
    // one integer: outer * inner values from about 4 * (outer + inner) bytes.
    const auto sharedValues = [](int outer, int inner) {
        // Object 0 is the outer array, object 1 the inner array and object 2 the integer 7. With
        // 120 and 16384 references this gives 1,966,080 integers from about 66 KB.
        return binaryPlist({arrayObject(QList<quint32>(outer, 1)), arrayObject(QList<quint32>(inner, 2)),
                            QByteArray("\x10\x07", 2)});
    };
    struct Case
    {
        const char* name;
        QByteArray document;
        qsizetype count; // of the top array when readable
    };
    // A document with one 1 MiB object gets the 64 MiB floor. Used 63 times the data fits; used 64
    // times it fills the limit before the values themselves are charged. The million uses of 4 KiB
    // come to about 4 GB from a document of about 4 MB.
    const Case cases[] = {
        {"1 MiB used 63 times", sharedData(63, kMiB), 63},
        {"1 MiB used 64 times", sharedData(64, kMiB), 0},
        {"1 MiB used 4,000 times", sharedData(4000, kMiB), 0},
        {"4 KiB used a million times", sharedData(1000000, 4096), 0},
        {"values just inside the limit", sharedValues(120, 16384), 120},
        {"values past the limit", sharedValues(480, 16384), 0},
    };
    // Keeps the two sharedValues() cases on their intended sides if the constants change. The
    // factor is 121 rather than 120 to leave room for the arrays, which are values too: 120 *
    // 16385 + 1 is 1,966,201, still below 121 * 16384, which is 1,982,464.
    static_assert(121 * 16384 * PropertyList::kExpandedBytesPerValue < PropertyList::kMinExpandedLimitBytes &&
                  480 * 16384 * PropertyList::kExpandedBytesPerValue > PropertyList::kMinExpandedLimitBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<QVariant> r = PropertyList::fromData(c.document);
        // A count of 0 marks a document that must be refused, so success and a positive count have
        // to agree.
        ASSERT_EQ(r.ok(), c.count > 0) << r.error().message.toStdString();
        if (r.ok()) {
            EXPECT_EQ(toArray(r.value()).count(), c.count);
        } else {
            // Makes sure the expansion limit is what refused the document, and not some other
            // check.
            EXPECT_TRUE(r.error().message.contains(QStringLiteral("would expand")))
                << r.error().message.toStdString();
            EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(c.document).ok());
        }
    }
}

TEST(PropertyList, TruncatedOrDamagedDocumentsNeverCrash)
{
    for (Format format : {Format::Binary, Format::Xml}) {
        const Result<QByteArray> bytes = PropertyList::toData(QVariant::fromValue(sample(format)), format);
        ASSERT_TRUE(bytes.ok());
        // Any cut loses the binary trailer or XML closing tags. libplist does
        // not insist on "</plist>" once the root value is complete.
        const qsizetype whole =
            format == Format::Binary ? bytes.value().size() : bytes.value().lastIndexOf("</dict>") + 7;
        // Tries every proper prefix, from no bytes at all up to one byte short of whole. In XML,
        // whole ends just after the root's closing tag: lastIndexOf() finds where "</dict>" starts
        // and 7 is its length.
        for (qsizetype n = 0; n < whole; ++n)
            EXPECT_FALSE(PropertyList::fromData(bytes.value().left(n)).ok()) << n;
        // Damaged bytes: read or refused.
        QRandomGenerator random(7);
        // Overwrites one to four bytes per round, as bounded(4) yields 0 to 3. The generator has a
        // fixed seed, so a crash comes back on the next run. A new byte may equal the old one or
        // hit harmless text, so no result is asserted; the call just has to return.
        for (int round = 0; round < 3000; ++round) {
            QByteArray damaged = bytes.value();
            for (int flips = 1 + int(random.bounded(4)); flips > 0; --flips)
                damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
            (void)PropertyList::fromData(damaged);
        }
    }
}

// ---- files ----------------------------------------------------------------------------------

TEST(PropertyList, WriteFileReplacesAtomicallyAndLeavesNothingBehind)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("plist-write"));
    const QString path = dir + QStringLiteral("/Settings.plist");
    const QVariantMap first{{QStringLiteral("version"), 1}};
    const QVariantMap second{{QStringLiteral("version"), 2}};

    ASSERT_TRUE(PropertyList::writeFile(path, first, Format::Xml).ok());
    // The second write uses the other format, so the format and version read back both show that
    // the old file was replaced.
    ASSERT_TRUE(PropertyList::writeFile(path, second, Format::Binary).ok());
    Format detected = Format::Xml;
    Result<QVariant> back = PropertyList::readFile(path, &detected);
    ASSERT_TRUE(back.ok()) << back.error().toString().toStdString();
    EXPECT_EQ(detected, Format::Binary);
    EXPECT_EQ(toDictionary(back.value()).integer(QStringLiteral("version")), 2);

    // A value that cannot be written leaves the old file as it was.
    const Result<void> refused = PropertyList::writeFile(
        path, QVariantMap{{QStringLiteral("frame"), QRectF(1, 2, 3, 4)}}, Format::Xml);
    // The rectangle is not a property-list type, so the write fails; reading again must still give
    // version 2 from the earlier write.
    EXPECT_FALSE(refused.ok());
    back = PropertyList::readFile(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(toDictionary(back.value()).integer(QStringLiteral("version")), 2);
    // Hidden files are listed too, so a temporary file left by any of the three writes would show
    // up here.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Settings.plist")});

    // A missing folder is reported as a file error and not created on the way.
    const Result<void> noFolder =
        PropertyList::writeFile(dir + QStringLiteral("/missing/Settings.plist"), first, Format::Xml);
    ASSERT_FALSE(noFolder.ok());
    EXPECT_EQ(noFolder.error().code, 3);
}

TEST(PropertyList, ReadFileRefusesMissingEmptyAndOversizedFiles)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("plist-read"));
    EXPECT_EQ(PropertyList::readFile(dir + QStringLiteral("/missing.plist")).error().code, 3);

    QFile empty(dir + QStringLiteral("/empty.plist"));
    // Opening for writing and closing again creates a file of zero bytes.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_FALSE(PropertyList::readFile(empty.fileName()).ok());

    // Sparse: refused by its size before anything is read.
    QFile huge(dir + QStringLiteral("/huge.plist"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that has to be refused.
    ASSERT_TRUE(huge.resize(PropertyList::kMaxInputBytes + 1));
    huge.close();
    const Result<QVariant> r = PropertyList::readFile(huge.fileName());
    ASSERT_FALSE(r.ok());
    // A file full of zeros would fail to parse as well, so the message is what shows that the size
    // check refused it.
    EXPECT_TRUE(r.error().message.contains(QStringLiteral("larger"))) << r.error().message.toStdString();
}

// ---- geometry strings -------------------------------------------------------------------

TEST(GeometryStrings, WrittenAsThePlatformWritesThem)
{
    EXPECT_EQ(stringFromRect(QRectF(0, 0, 720, 576)), QStringLiteral("{{0, 0}, {720, 576}}"));
    // Numbers are written in their short form, and a small one gets an exponent of at least two
    // digits: 3e-5 becomes 3e-05.
    EXPECT_EQ(stringFromRect(QRectF(-10.5, 0.25, 100.125, 3e-5)),
              QStringLiteral("{{-10.5, 0.25}, {100.125, 3e-05}}"));
    EXPECT_EQ(stringFromSize(QSizeF(720, 576)), QStringLiteral("{720, 576}"));
    EXPECT_EQ(stringFromPoint(QPointF(0.5, 1.25)), QStringLiteral("{0.5, 1.25}"));
    // Negative zero loses its sign, so a point at the origin has one spelling.
    EXPECT_EQ(stringFromPoint(QPointF(-0.0, 0)), QStringLiteral("{0, 0}"));
}

TEST(GeometryStrings, ReadLeniently)
{
    struct Case
    {
        const char* text;
        QRectF rect; // the first four numbers found, missing ones 0
    };
    // Braces and commas are not required to match; numbers are simply collected in order. In "{1e,
    // 4}" the exponent has no digits, so 1 is taken and the e is skipped. In "{- , x5}" the lone
    // minus is no number and 5 becomes the first one. A fifth number and those after it are
    // ignored.
    const Case cases[] = {
        {"{{0, 0}, {720, 576}}", QRectF(0, 0, 720, 576)},
        {"{{1,2},{3,4}}", QRectF(1, 2, 3, 4)},
        {"  { { -1.5 , +2 } , { .5 , -.25 } }  ", QRectF(-1.5, 2, 0.5, -0.25)},
        {"{{1.5e2, 2E-1}, {1e, 4}}", QRectF(150, 0.2, 1, 4)},
        {"{720, 576}", QRectF(720, 576, 0, 0)},
        {"{{1, 2}, {3, 4}, {5, 6}}", QRectF(1, 2, 3, 4)},
        {"{- , x5}", QRectF(5, 0, 0, 0)},
        {"", QRectF()},
        {"garbage", QRectF()},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(rectFromString(text), c.rect) << c.text;
        // Sizes and points take the first two numbers of the text, which rectFromString() puts
        // into x and y. The expected size is therefore built from these and not from the width and
        // height.
        EXPECT_EQ(sizeFromString(text), QSizeF(c.rect.x(), c.rect.y())) << c.text;
        EXPECT_EQ(pointFromString(text), QPointF(c.rect.x(), c.rect.y())) << c.text;
    }
}

TEST(GeometryStrings, NumbersReadBackExactly)
{
    // QRectF's own == is fuzzy; compare the numbers bit for bit.
    const QRectF rects[] = {QRectF(0.1, 1.0 / 3, 1e-7, 123456789.123), QRectF(-1e300, 5e-324, 2.5, -0.75),
                            QRectF(double(0.1f), 0, 16777217, 1e22)};
    // The rectangles include the smallest positive double, 5e-324, and 16777217, which would come
    // back as 16777216 if a float were used anywhere on the way. Writing too few digits would show
    // up in 1.0 / 3 and 123456789.123.
    for (const QRectF& r : rects) {
        const QRectF back = rectFromString(stringFromRect(r));
        // EXPECT_EQ on two doubles is exact, unlike EXPECT_DOUBLE_EQ, which would let a difference
        // in the last digits pass.
        EXPECT_EQ(back.x(), r.x()) << stringFromRect(r).toStdString();
        EXPECT_EQ(back.y(), r.y()) << stringFromRect(r).toStdString();
        EXPECT_EQ(back.width(), r.width()) << stringFromRect(r).toStdString();
        EXPECT_EQ(back.height(), r.height()) << stringFromRect(r).toStdString();
    }
}
