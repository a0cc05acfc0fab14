/*
 * Writes object graphs with KeyedArchiver, reads them back with KeyedUnarchiver, and checks both
 * the values and the property list in between. The round trips run in XML and binary form on one
 * model, which a Python script also reads independently of the C++ reader. The failing reads
 * mostly start from a valid archive that is opened as a plain property list, damaged in one place
 * and written again. The fixture registers the factory for TestShape first, since the reader finds
 * classes by the name stored in the archive.
 */
#include "Host/KeyedArchiver.h"

#include "support/TestEnvironment.h"

#include "PlistTestSupport.h"
#include "TestShape.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>

using namespace Host;
using PropertyList::Format;

namespace {

// Archived under an older class name.
class OldShape : public TestShape
{
public:
    // This name is written into the archive as the class name. The encoding is inherited, so the
    // record has the same keys as one of TestShape.
    QString className() const override { return QStringLiteral("OldShape"); }
    // Lists the class itself first and the root class last, the order in which an archive stores
    // "$classes".
    QStringList classHierarchy() const override
    {
        return {QStringLiteral("OldShape"), QStringLiteral("NSObject")};
    }
};

class KeyedArchiverTest : public ::testing::Test
{
protected:
    // The registration is static and does not belong to one unarchiver. It is repeated before each
    // test, so no test depends on another having run first.
    void SetUp() override { KeyedUnarchiver::registerClass<TestShape>(QStringLiteral("TestShape")); }
};

// Fills the fields with values that show a loss in storage, and leaves info and peer unset for the
// caller. count also goes into the name, so two shapes can be told apart.
std::shared_ptr<TestShape> makeShape(int count)
{
    auto s = std::make_shared<TestShape>();
    s->count = count;
    s->visible = true;
    // 0.1 has different nearest values as float and as double, so this pair shows whether each
    // field keeps its own precision.
    s->alpha = 0.1f;
    s->scale = 0.1;
    // The smallest 64-bit integer fails if the value passes through a narrower integer.
    s->big = std::numeric_limits<qint64>::min();
    s->frame = QRectF(10.5, -20, 720, 576);
    s->size = QSizeF(1920, 1080);
    s->origin = QPointF(0.25, 0.75);
    // The length is given because the first byte is NUL; without it the array would be empty.
    s->blob = QByteArray("\x00\x01\x02\xff", 4);
    s->name = QStringLiteral("Shape %1 ✓").arg(count);
    s->tag = QStringLiteral("tagged");
    return s;
}

// Keeps the originals next to the root, so a test can compare what it read with what was written.
struct Model
{
    Dictionary root;
    Dictionary shared;
    std::shared_ptr<TestShape> first;
    std::shared_ptr<TestShape> second;
};

// Nested containers, every built-in coding, and shared references: the same
// dictionary from two places, the same object twice in one array and once as
// another object's peer.
Model makeModel()
{
    Model m;
    m.shared = Dictionary::make();
    m.shared.setValue(QStringLiteral("title"), QStringLiteral("Menu 1"));
    m.first = makeShape(1);
    // The same dictionary is also stored under "shared" in the root, so it is reached by two
    // paths.
    m.first->info = m.shared;
    m.second = makeShape(2);
    // With the two places in the list below, the first shape is referenced three times. These are
    // repeated references and not cycles, so writing must accept them.
    m.second->peer = m.first;

    m.root = Dictionary::make();
    m.root.setValue(QStringLiteral("shapes"),
                    QVariantList{fromObject(m.first), fromObject(m.second), fromObject(m.first)});
    m.root.setValue(QStringLiteral("shared"), QVariant::fromValue(m.shared));
    // Plain Qt maps and lists are mixed in with Dictionary, and an int, a double and a float share
    // one list.
    m.root.setValue(QStringLiteral("nested"),
                    QVariantMap{{QStringLiteral("level1"),
                                 QVariantMap{{QStringLiteral("level2"),
                                              QVariantList{1, 2.5, QVariant::fromValue(0.25f),
                                                           QStringLiteral("x"), QByteArray("bytes")}}}}});
    m.root.setValue(QStringLiteral("frame"), QRectF(0, 0, 720, 576));
    m.root.setValue(QStringLiteral("size"), QSizeF(720, 480));
    m.root.setValue(QStringLiteral("point"), QPointF(-3.5, 4));
    // The 890 ms check that fractions of a second survive.
    m.root.setValue(QStringLiteral("date"), QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 890), Qt::UTC));
    m.root.setValue(QStringLiteral("flag"), true);
    m.root.setValue(QStringLiteral("count"), -7);
    m.root.setValue(QStringLiteral("ratio"), QVariant::fromValue(0.1f));
    m.root.setValue(QStringLiteral("blob"), QByteArray(300, '\x5a'));
    // An empty list has to come back as an empty list and not as an absent key.
    m.root.setValue(QStringLiteral("empty"), QVariantList{});
    return m;
}

// Compares floating-point fields exactly, since the archive must not round them. info and peer are
// left out: what matters for them is which object they refer to, and the tests check that
// separately.
void expectShapeEqual(const TestShape& a, const TestShape& b)
{
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.visible, b.visible);
    EXPECT_EQ(a.alpha, b.alpha);
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.big, b.big);
    EXPECT_EQ(a.frame, b.frame);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.origin, b.origin);
    EXPECT_EQ(a.blob, b.blob);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.tag, b.tag);
}

// Joins the registration in SetUp() with a format parameter, so each TEST_P below runs for both
// XML and binary.
class KeyedArchiverFormats : public KeyedArchiverTest, public ::testing::WithParamInterface<Format>
{
};

} // namespace

// ---- round trip -------------------------------------------------------------------------

TEST_P(KeyedArchiverFormats, RoundTripKeepsValuesAndSharedReferences)
{
    const Model m = makeModel();
    const Result<QByteArray> data = KeyedArchiver::archivedData(QVariant::fromValue(m.root), GetParam());
    ASSERT_TRUE(data.ok()) << data.error().toString().toStdString();
    const Result<QVariant> back = KeyedUnarchiver::unarchiveObjectWithData(data.value());
    ASSERT_TRUE(back.ok()) << back.error().toString().toStdString();

    const Dictionary root = toDictionary(back.value());
    ASSERT_FALSE(root.isNull());
    EXPECT_EQ(root.keys(), m.root.keys());
    // "shapes" and "shared" are not in this list, because they are checked for identity further
    // down and not just for equal content.
    for (const QString& key :
         {QStringLiteral("nested"), QStringLiteral("frame"), QStringLiteral("size"), QStringLiteral("point"),
          QStringLiteral("date"), QStringLiteral("flag"), QStringLiteral("count"), QStringLiteral("ratio"),
          QStringLiteral("blob"), QStringLiteral("empty")})
        EXPECT_TRUE(isEqual(root.value(key), m.root.value(key))) << key.toStdString();
    // A rectangle is stored as a string inside an NSValue record, so the type is checked as well:
    // it must come back as a QRectF and not as that string.
    EXPECT_EQ(root.value(QStringLiteral("frame")).typeId(), QMetaType::QRectF);
    EXPECT_EQ(root.value(QStringLiteral("date")).toDateTime(),
              m.root.value(QStringLiteral("date")).toDateTime());
    // -7 went in as an int and comes back as a 64-bit integer: the value is kept, but the C++
    // width is not.
    EXPECT_EQ(root.value(QStringLiteral("count")).typeId(), QMetaType::LongLong);
    // The number read is the float's value widened to double, about 0.100000001, and not the
    // double 0.1.
    EXPECT_EQ(root.value(QStringLiteral("ratio")).toDouble(), static_cast<double>(0.1f));

    const Array shapes = root.array(QStringLiteral("shapes"));
    ASSERT_EQ(shapes.count(), 3);
    const auto first = shapes.objectAt<TestShape>(0);
    const auto second = shapes.objectAt<TestShape>(1);
    ASSERT_TRUE(first && second);
    expectShapeEqual(*first, *m.first);
    expectShapeEqual(*second, *m.second);
    // Identity survives: one object for one record.
    EXPECT_EQ(shapes.objectAt(2), shapes.objectAt(0));
    // These compare pointers, not content: the peer has to be the very object in the list, not an
    // equal copy.
    EXPECT_EQ(second->peer, shapes.objectAt(0));
    // isSame() asks whether both handles refer to one dictionary, which equal content alone would
    // not prove.
    EXPECT_TRUE(first->info.isSame(root.dictionary(QStringLiteral("shared"))));
    EXPECT_EQ(first->info.string(QStringLiteral("title")), QStringLiteral("Menu 1"));
    // A dictionary that was never set must stay null and not turn into an empty one.
    EXPECT_TRUE(second->info.isNull());
    EXPECT_FALSE(second->peer == nullptr);
}

// The archive as plistlib sees it, references resolved by the script.
TEST_P(KeyedArchiverFormats, PythonSeesTheKeyedArchiveForm)
{
    const Model m = makeModel();
    const QString path =
        TestEnvironment::makeScratchDir(QStringLiteral("archive-python")) + QStringLiteral("/model.archive");
    const Result<void> written =
        KeyedArchiver::archiveRootObject(QVariant::fromValue(m.root), path, GetParam());
    ASSERT_TRUE(written.ok()) << written.error().toString().toStdString();

    QString error;
    const QJsonObject json =
        PlistTestSupport::readWithPython(QStringLiteral("archive"), path, &error).toObject();
    // Checked before the content, so a failed script is reported as such and not as a row of
    // missing values.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(json[QStringLiteral("archiver")].toString(), QStringLiteral("NSKeyedArchiver"));
    EXPECT_EQ(json[QStringLiteral("version")].toObject()[QStringLiteral("int")].toString(),
              QStringLiteral("100000"));
    EXPECT_EQ(json[QStringLiteral("null")].toString(), QStringLiteral("$null"));
    // One class record per class, shared by all its objects.
    const QJsonObject classRecords = json[QStringLiteral("classRecords")].toObject();
    // QJsonObject returns its keys sorted, so the expected names are in alphabetical order.
    // NSValue appears once although a rectangle, a size and a point use it.
    EXPECT_EQ(classRecords.keys(),
              (QStringList{"NSDate", "NSMutableArray", "NSMutableDictionary", "NSValue", "TestShape"}));
    for (const QJsonValue& n : classRecords)
        EXPECT_EQ(n.toInt(), 1);

    const QJsonObject root = json[QStringLiteral("root")].toObject();
    EXPECT_EQ(root[QStringLiteral("$classname")].toString(), QStringLiteral("NSMutableDictionary"));
    EXPECT_EQ(root[QStringLiteral("$classes")].toArray(),
              (QJsonArray{"NSMutableDictionary", "NSDictionary", "NSObject"}));
    // NS.keys / NS.objects side by side; keys are plain string entries.
    QHash<QString, QJsonValue> entries;
    // The two arrays run in parallel: the key at index i belongs to the object at index i. They
    // are joined into a hash so that the checks below do not depend on the order.
    const QJsonArray keys = root[QStringLiteral("NS.keys")].toArray();
    const QJsonArray objects = root[QStringLiteral("NS.objects")].toArray();
    ASSERT_EQ(keys.size(), objects.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        entries.insert(keys[i].toObject()[QStringLiteral("$value")].toString(), objects[i]);
    // A key that was lost or written twice would make the hash smaller than the source dictionary.
    ASSERT_EQ(entries.size(), m.root.count());

    const QJsonObject frame = entries[QStringLiteral("frame")].toObject();
    EXPECT_EQ(frame[QStringLiteral("$classname")].toString(), QStringLiteral("NSValue"));
    EXPECT_EQ(frame[QStringLiteral("NS.rectval")].toString(), QStringLiteral("{{0, 0}, {720, 576}}"));
    // NS.special tells the reader which geometry the record holds and so which key to read: 3 for
    // NS.rectval, 2 for NS.sizeval and 1 for NS.pointval.
    EXPECT_EQ(frame[QStringLiteral("NS.special")].toObject()[QStringLiteral("int")].toString(),
              QStringLiteral("3"));
    const QJsonObject size = entries[QStringLiteral("size")].toObject();
    EXPECT_EQ(size[QStringLiteral("NS.sizeval")].toString(), QStringLiteral("{720, 480}"));
    EXPECT_EQ(size[QStringLiteral("NS.special")].toObject()[QStringLiteral("int")].toString(),
              QStringLiteral("2"));
    const QJsonObject point = entries[QStringLiteral("point")].toObject();
    EXPECT_EQ(point[QStringLiteral("NS.pointval")].toString(), QStringLiteral("{-3.5, 4}"));
    EXPECT_EQ(point[QStringLiteral("NS.special")].toObject()[QStringLiteral("int")].toString(),
              QStringLiteral("1"));
    const QJsonObject date = entries[QStringLiteral("date")].toObject();
    EXPECT_EQ(date[QStringLiteral("$classname")].toString(), QStringLiteral("NSDate"));
    // Dates are stored as seconds from the start of 2001 in UTC. The expected value is the
    // distance in milliseconds divided by 1000, so the 890 ms become a fraction.
    EXPECT_EQ(date[QStringLiteral("NS.time")].toObject()[QStringLiteral("real")].toString().toDouble(),
              QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)
                      .msecsTo(m.root.value(QStringLiteral("date")).toDateTime()) /
                  1000.0);
    // Scalars and byte blocks are plain "$objects" entries.
    EXPECT_EQ(entries[QStringLiteral("count")]
                  .toObject()[QStringLiteral("$value")]
                  .toObject()[QStringLiteral("int")],
              QStringLiteral("-7"));
    EXPECT_EQ(entries[QStringLiteral("flag")].toObject()[QStringLiteral("$value")], QJsonValue(true));
    // The script shows bytes as hexadecimal text, so 300 bytes of 0x5a become "5a" repeated 300
    // times.
    EXPECT_EQ(entries[QStringLiteral("blob")]
                  .toObject()[QStringLiteral("$value")]
                  .toObject()[QStringLiteral("data")],
              QString(QStringLiteral("5a").repeated(300)));

    const QJsonArray shapes =
        entries[QStringLiteral("shapes")].toObject()[QStringLiteral("NS.objects")].toArray();
    ASSERT_EQ(shapes.size(), 3);
    const QJsonObject first = shapes[0].toObject();
    const QJsonObject second = shapes[1].toObject();
    EXPECT_EQ(first[QStringLiteral("$classname")].toString(), QStringLiteral("TestShape"));
    EXPECT_EQ(first[QStringLiteral("$classes")].toArray(), (QJsonArray{"TestShape", "TestBase", "NSObject"}));
    // Equal "$uid" values mean that both places refer to one entry of "$objects", so the shape was
    // written once.
    EXPECT_EQ(shapes[2].toObject()[QStringLiteral("$uid")], first[QStringLiteral("$uid")]);
    EXPECT_EQ(second[QStringLiteral("peer")].toObject()[QStringLiteral("$uid")],
              first[QStringLiteral("$uid")]);
    EXPECT_EQ(first[QStringLiteral("info")].toObject()[QStringLiteral("$uid")],
              entries[QStringLiteral("shared")].toObject()[QStringLiteral("$uid")]);
    // An unset peer is still written, as a reference to "$null". A key left out would read as
    // undefined here, which differs from JSON null.
    EXPECT_EQ(first[QStringLiteral("peer")], QJsonValue(QJsonValue::Null));
    // encode* scalars sit inline in the object's own record.
    EXPECT_EQ(first[QStringLiteral("count")].toObject()[QStringLiteral("int")].toString(),
              QStringLiteral("1"));
    EXPECT_EQ(first[QStringLiteral("visible")], QJsonValue(true));
    // The real holds the float's exact value, so nothing was rounded to a shorter decimal on the
    // way.
    EXPECT_EQ(first[QStringLiteral("alpha")].toObject()[QStringLiteral("real")].toString().toDouble(),
              static_cast<double>(0.1f));
    EXPECT_EQ(first[QStringLiteral("frame")].toString(), QStringLiteral("{{10.5, -20}, {720, 576}}"));
    EXPECT_EQ(first[QStringLiteral("size")].toString(), QStringLiteral("{1920, 1080}"));
    EXPECT_EQ(first[QStringLiteral("origin")].toString(), QStringLiteral("{0.25, 0.75}"));
    EXPECT_EQ(first[QStringLiteral("blob")].toObject()[QStringLiteral("data")].toString(),
              QStringLiteral("000102ff"));
    EXPECT_EQ(first[QStringLiteral("name")].toObject()[QStringLiteral("$value")].toString(),
              QStringLiteral("Shape 1 ✓"));
    // Keys starting with "$" get one more.
    EXPECT_EQ(first[QStringLiteral("$$tag")].toObject()[QStringLiteral("$value")].toString(),
              QStringLiteral("tagged"));
}

// Also covers the TEST_P tests further down, because gtest combines tests and parameters when the
// program starts.
INSTANTIATE_TEST_SUITE_P(Both, KeyedArchiverFormats, ::testing::Values(Format::Xml, Format::Binary),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             // The returned text becomes the end of the test name, where gtest
                             // allows letters, digits and underscores.
                             return info.param == Format::Xml ? "Xml" : "Binary";
                         });

TEST_F(KeyedArchiverTest, RootsOfEveryKindRoundTrip)
{
    // An invalid QVariant is allowed as the root and reads back as invalid, although the same
    // value inside a list is refused in a later test.
    const QVariant roots[] = {QVariant(), QStringLiteral("just a string"), QVariant::fromValue<qint64>(42),
                              QVariant::fromValue(Array::make()), fromObject(makeShape(3))};
    for (const QVariant& root : roots) {
        const Result<QByteArray> data = KeyedArchiver::archivedData(root);
        ASSERT_TRUE(data.ok()) << root.typeName();
        const Result<QVariant> back = KeyedUnarchiver::unarchiveObjectWithData(data.value());
        ASSERT_TRUE(back.ok()) << back.error().toString().toStdString();
        EXPECT_EQ(back.value().isValid(), root.isValid());
        // The object read is a new instance, so its fields are compared instead of the reference.
        if (root.typeId() == qMetaTypeId<ObjectRef>())
            expectShapeEqual(*toObject<TestShape>(back.value()), *toObject<TestShape>(root));
        else
            EXPECT_TRUE(isEqual(back.value(), root)) << root.typeName();
    }
}

// Containers made inside encodeWithCoder die right after they are written;
// a later one at the same address must still get its own record.
class Temporaries : public TestShape
{
public:
    // Writes just the keys d0 to d7 and none of TestShape's own. The class name is inherited, so
    // the records still say TestShape and the reading test has to bring its own factory for that
    // name.
    void encodeWithCoder(KeyedArchiver& c) const override
    {
        // Each dictionary holds its own index and dies at the end of its statement, so the next
        // one may well get the same address. An archiver that recognised objects by address alone
        // would take it for one already written.
        for (int i = 0; i < 8; ++i)
            c.encodeObject(QVariant::fromValue(Dictionary::fromVariantMap({{"n", i}})),
                           QStringLiteral("d%1").arg(i));
    }
};

TEST_F(KeyedArchiverTest, TemporariesMadeWhileEncodingKeepTheirOwnRecords)
{
    // Passed along with the read, this factory takes the place of the registered one for TestShape
    // and collects the eight dictionaries in info.
    QHash<QString, KeyedUnarchiver::Factory> read{
        {"TestShape", [](KeyedUnarchiver& c) -> ObjectRef {
             auto s = std::make_shared<TestShape>();
             s->info = Dictionary::make();
             for (int i = 0; i < 8; ++i) {
                 const QString key = QStringLiteral("d%1").arg(i);
                 s->info.setValue(key, QVariant::fromValue(c.decodeDictionaryForKey(key)));
             }
             return s;
         }}};
    const Result<QByteArray> data = KeyedArchiver::archivedData(fromObject(std::make_shared<Temporaries>()));
    ASSERT_TRUE(data.ok());
    const Result<QVariant> back = KeyedUnarchiver::unarchiveObjectWithData(data.value(), read);
    ASSERT_TRUE(back.ok()) << back.error().toString().toStdString();
    const auto shape = toObject<TestShape>(back.value());
    ASSERT_TRUE(shape);
    // A mixed-up record would give another index, for example 0 under d3. The default of -1 makes
    // a missing "n" fail even for i = 0.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(shape->info.dictionary(QStringLiteral("d%1").arg(i)).integer("n", -1), i);
}

// ---- decoding rules for factories ---------------------------------------------------------

TEST_F(KeyedArchiverTest, ScalarReadsConvertNumbersAndDefaultMissingKeys)
{
    const Result<QByteArray> data = KeyedArchiver::archivedData(fromObject(makeShape(5)));
    ASSERT_TRUE(data.ok());
    // The fields start with values that differ from the expected results, so a read that did not
    // happen cannot pass for a correct default.
    struct Seen
    {
        bool hasCount = false, hasMissing = false;
        double countAsDouble = 0;
        int visibleAsInt = 0;
        int missingInt = -1;
        bool missingBool = true;
        QRectF missingRect = QRectF(1, 1, 1, 1);
        QVariant missingObject = 1;
        QString missingString = QStringLiteral("x");
    } seen;
    // The factory serves as a probe: it runs during the read, stores what each decode call returns
    // and ignores the shape itself. It must still return an object, because a null result would
    // fail the read.
    const QHash<QString, KeyedUnarchiver::Factory> probe{
        {QStringLiteral("TestShape"), [&](KeyedUnarchiver& c) -> ObjectRef {
             seen.hasCount = c.containsValueForKey(QStringLiteral("count"));
             seen.hasMissing = c.containsValueForKey(QStringLiteral("missing"));
             // The archive holds the integer 5 and a boolean here, so these two calls need a
             // conversion: to 5.0 and to 1.
             seen.countAsDouble = c.decodeDoubleForKey(QStringLiteral("count"));
             seen.visibleAsInt = c.decodeIntForKey(QStringLiteral("visible"));
             // "missing" is not in the record. Each type has its own default for that, and the
             // read goes on without an error.
             seen.missingInt = c.decodeIntForKey(QStringLiteral("missing"));
             seen.missingBool = c.decodeBoolForKey(QStringLiteral("missing"));
             seen.missingRect = c.decodeRectForKey(QStringLiteral("missing"));
             seen.missingObject = c.decodeObjectForKey(QStringLiteral("missing"));
             seen.missingString = c.decodeStringForKey(QStringLiteral("missing"));
             return std::make_shared<TestShape>();
         }}};
    const Result<QVariant> back = KeyedUnarchiver::unarchiveObjectWithData(data.value(), probe);
    ASSERT_TRUE(back.ok()) << back.error().toString().toStdString();
    EXPECT_TRUE(seen.hasCount);
    EXPECT_FALSE(seen.hasMissing);
    EXPECT_EQ(seen.countAsDouble, 5.0);
    EXPECT_EQ(seen.visibleAsInt, 1);
    EXPECT_EQ(seen.missingInt, 0);
    EXPECT_FALSE(seen.missingBool);
    EXPECT_EQ(seen.missingRect, QRectF());
    EXPECT_FALSE(seen.missingObject.isValid());
    EXPECT_TRUE(seen.missingString.isEmpty());
}

TEST_F(KeyedArchiverTest, ClassOverridesMapOldNamesForOneReadOnly)
{
    auto old = std::make_shared<OldShape>();
    old->count = 9;
    old->name = QStringLiteral("old");
    const Result<QByteArray> data = KeyedArchiver::archivedData(fromObject(old));
    ASSERT_TRUE(data.ok());

    // Without an override the stored name is unknown. The read then fails as a whole and the
    // message names the class.
    const Result<QVariant> plain = KeyedUnarchiver::unarchiveObjectWithData(data.value());
    ASSERT_FALSE(plain.ok());
    EXPECT_TRUE(plain.error().message.contains(QStringLiteral("unknown class \"OldShape\"")))
        << plain.error().message.toStdString();

    // Maps the stored name to the current class for this one call, using TestShape's ordinary
    // factory, since the keys are the same.
    const QHash<QString, KeyedUnarchiver::Factory> overrides{
        {QStringLiteral("OldShape"), [](KeyedUnarchiver& c) { return TestShape::initWithCoder(c); }}};
    const Result<QVariant> mapped = KeyedUnarchiver::unarchiveObjectWithData(data.value(), overrides);
    ASSERT_TRUE(mapped.ok()) << mapped.error().toString().toStdString();
    const auto shape = toObject<TestShape>(mapped.value());
    ASSERT_TRUE(shape);
    // The object now reports the new name, so archiving it again would store TestShape.
    EXPECT_EQ(shape->className(), QStringLiteral("TestShape"));
    EXPECT_EQ(shape->count, 9);
    EXPECT_EQ(shape->name, QStringLiteral("old"));
    // The override must not end up in the static registry, or later reads would accept the old
    // name too.
    EXPECT_FALSE(KeyedUnarchiver::isClassRegistered(QStringLiteral("OldShape")));
    EXPECT_TRUE(KeyedUnarchiver::isClassRegistered(QStringLiteral("TestShape")));
    // Built-in classes count as registered although the fixture adds nothing but TestShape.
    EXPECT_TRUE(KeyedUnarchiver::isClassRegistered(QStringLiteral("NSMutableDictionary")));
}

TEST_F(KeyedArchiverTest, FactoryFailuresFailTheRead)
{
    // The shape stands between two good strings. A failure in the middle must fail the whole read
    // and not return a shortened list.
    const Result<QByteArray> data = KeyedArchiver::archivedData(
        QVariantList{QStringLiteral("before"), fromObject(makeShape(1)), QStringLiteral("after")});
    ASSERT_TRUE(data.ok());
    struct Case
    {
        const char* name;
        KeyedUnarchiver::Factory factory;
        const char* message;
    };
    const Case cases[] = {
        {"failWithError",
         [](KeyedUnarchiver& c) -> ObjectRef {
             // The reason given here has to reach the caller. It comes before the null result,
             // which on its own would give the general "could not be read".
             c.failWithError(QStringLiteral("bad shape"));
             return nullptr;
         },
         "bad shape"},
        {"null without a reason", [](KeyedUnarchiver&) -> ObjectRef { return nullptr; }, "could not be read"},
        {"exception", [](KeyedUnarchiver&) -> ObjectRef { throw std::runtime_error("boom"); }, "boom"},
    };
    // An exception thrown by a factory does not leave the unarchiver; its text becomes part of the
    // error message.
    for (const Case& c : cases) {
        const Result<QVariant> r = KeyedUnarchiver::unarchiveObjectWithData(
            data.value(), {{QStringLiteral("TestShape"), c.factory}});
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().domain, QStringLiteral("KeyedArchive"));
        EXPECT_TRUE(r.error().message.contains(QLatin1String(c.message))) << r.error().message.toStdString();
    }
}

// ---- refused writes -----------------------------------------------------------------------

namespace {

class SelfPeer : public TestShape
{
public:
    void encodeWithCoder(KeyedArchiver& c) const override
    {
        // shared_from_this() gives a pointer to const inside a const method, hence the cast. It
        // also needs an owner, so this class has to be created with std::make_shared.
        c.encodeObject(std::const_pointer_cast<Object>(shared_from_this()), QStringLiteral("peer"));
    }
};

class Throwing : public TestShape
{
public:
    // Stands for an encoder that fails halfway; the exception has to become an error of
    // archivedData() and not reach its caller.
    void encodeWithCoder(KeyedArchiver&) const override { throw std::runtime_error("cannot encode"); }
};

} // namespace

// A cycle would make the writer recurse without end, so it must be found while the containing
// value is still being written. An object met again after it was finished is a shared reference
// and is accepted, as the round trip shows.
TEST_F(KeyedArchiverTest, CyclesAndUnsupportedValuesAreRefusedWhenWriting)
{
    // Dictionary is a handle to shared storage, so storing it in itself makes a real cycle and not
    // a copy.
    Dictionary selfDict = Dictionary::make();
    selfDict.setValue(QStringLiteral("me"), QVariant::fromValue(selfDict));
    Array outer = Array::make();
    Array inner = Array::make();
    // Here the cycle takes two steps, outer to inner and back, so comparing a container with its
    // direct elements would not find it.
    outer.append(QVariant::fromValue(inner));
    inner.append(QVariant::fromValue(outer));
    auto a = makeShape(1);
    auto b = makeShape(2);
    a->peer = b;
    b->peer = a;
    // Wraps the number in kMaxDepth + 1 lists, one level more than allowed. There is no cycle in
    // it, so the depth limit has to stop this one.
    QVariant deep = 1;
    for (int i = 0; i < PropertyList::kMaxDepth + 1; ++i)
        deep = QVariantList{deep};

    struct Case
    {
        const char* name;
        QVariant root;
        const char* message;
    };
    // The reference value is refused because a PlistUid from outside would look like one of the
    // archive's own links. The text in the last column must be part of the message, so a case
    // cannot pass by failing for another reason.
    const Case cases[] = {
        {"dictionary holding itself", QVariant::fromValue(selfDict), "cycle"},
        {"arrays holding each other", QVariant::fromValue(outer), "cycle"},
        {"objects peering each other", fromObject(a), "cycle"},
        {"object encoding itself", fromObject(std::make_shared<SelfPeer>()), "cycle"},
        {"too deep", deep, "deeper"},
        {"reference value", QVariant::fromValue(PlistUid{1}), "cannot archive"},
        {"empty value in a list", QVariantList{1, QVariant()}, "empty value"},
        {"invalid date", QDateTime(), "invalid date"},
        {"throwing encoder", fromObject(std::make_shared<Throwing>()), "cannot encode"},
    };
    for (const Case& c : cases) {
        const Result<QByteArray> r = KeyedArchiver::archivedData(c.root);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().domain, QStringLiteral("KeyedArchive")) << c.name;
        EXPECT_TRUE(r.error().message.contains(QLatin1String(c.message)))
            << c.name << ": " << r.error().message.toStdString();
    }
    // Cutting one link of each cycle is enough for reference counting to free the rest.
    a->peer.reset(); // break the test's own reference cycles
    selfDict.clear();
    inner.clear();
}

TEST_F(KeyedArchiverTest, AValueThatCannotBeWrittenIsNamedByItsKeyPath)
{
    // Coder keys, dictionary keys and list indices from the root down.
    Dictionary text = Dictionary::make();
    // A value that can be archived next to the bad one, so the message has to pick the right key
    // of the two.
    text.setValue(QStringLiteral("menu_text"), QStringLiteral("Play"));
    text.setValue(QStringLiteral("font"), QVariant::fromValue(QUrl(QStringLiteral("file:///f"))));
    Dictionary page = Dictionary::make();
    // The text dictionary is the third element, which becomes index 2 in the path.
    page.setValue(QStringLiteral("texts"),
                  QVariant::fromValue(Array::fromVariantList({1, 2, QVariant::fromValue(text)})));
    auto shape = makeShape(1);
    shape->info = Dictionary::make();
    shape->info.setValue(QStringLiteral("pages"),
                         QVariant::fromValue(Array::fromVariantList({QVariant::fromValue(page)})));
    const Result<QByteArray> r = KeyedArchiver::archivedData(fromObject(shape));
    ASSERT_FALSE(r.ok());
    // The path is built from "info", the coder key, then "pages", a dictionary key, then index 0,
    // then "texts", index 2 and "font". It ends at the value that cannot be written.
    EXPECT_EQ(r.error().message,
              QStringLiteral("info/pages/0/texts/2/font: cannot archive a value of type QUrl"));
    EXPECT_EQ(r.error().code, 2);

    // A bad root has no path to name.
    const Result<QByteArray> root = KeyedArchiver::archivedData(QVariant::fromValue(QUrl()));
    // At the root there are no steps to list, so the message starts without a path and without a
    // colon.
    ASSERT_FALSE(root.ok());
    EXPECT_EQ(root.error().message, QStringLiteral("cannot archive a value of type QUrl"));
}

// ---- hostile archives -----------------------------------------------------------------------

namespace {

// A valid archive opened up as a property list, to be damaged by a case.
struct RawArchive
{
    // Both members are handles to shared storage, and objects is the very array that top holds
    // under "$objects". A change made through objects is therefore part of what top writes out
    // later.
    Dictionary top;
    Array objects;

    // Index of the first record of the class.
    int recordOf(const QString& className) const
    {
        // Follows each record's "$class" reference to the class record and compares the name
        // there. Entries without such a reference, such as plain strings and the class records
        // themselves, are passed over.
        for (int i = 0; i < objects.count(); ++i) {
            const Dictionary record = objects.dictionaryAt(i);
            const QVariant ref = record.value(QStringLiteral("$class"));
            // The type is checked first, because the value is then used as an index into objects.
            if (ref.typeId() == qMetaTypeId<PlistUid>() &&
                objects.dictionaryAt(int(ref.value<PlistUid>().value)).string(QStringLiteral("$classname")) ==
                    className)
                return i;
        }
        return -1;
    }
    // Returns a handle, so setting or removing a key on the result changes the archive itself. The
    // class must be present, since recordOf() gives -1 otherwise.
    Dictionary record(const QString& className) const { return objects.dictionaryAt(recordOf(className)); }
    int classRecordOf(const QString& className) const
    {
        // Class records carry "$classname" directly and have no "$class", so this search looks at
        // the entry itself and follows no reference.
        for (int i = 0; i < objects.count(); ++i) {
            if (objects.dictionaryAt(i).string(QStringLiteral("$classname")) == className)
                return i;
        }
        return -1;
    }
    // Index of the root dictionary's value under key.
    Array rootList(const QString& key) const
    {
        return record(QStringLiteral("NSMutableDictionary")).array(key);
    }
};

// Makes a reference as archives store it: an index into "$objects", where 0 is "$null".
QVariant uid(quint64 v)
{
    return QVariant::fromValue(PlistUid{v});
}

// Holds one record of each kind that the cases damage. The shape's info is left unset, so the root
// is the one NSMutableDictionary and a search by class name cannot hit the wrong record.
RawArchive openArchive()
{
    Dictionary root = Dictionary::make();
    root.setValue(QStringLiteral("shape"), fromObject(makeShape(1)));
    root.setValue(QStringLiteral("list"), QVariantList{10, 20});
    root.setValue(QStringLiteral("frame"), QRectF(1, 2, 3, 4));
    root.setValue(QStringLiteral("date"), QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    const Result<QByteArray> data = KeyedArchiver::archivedData(QVariant::fromValue(root));
    const Result<QVariant> plist = PropertyList::fromData(data.value());
    RawArchive a;
    // Reading the bytes as a property list leaves the references unresolved, which gives the cases
    // access to the raw records.
    a.top = toDictionary(plist.value());
    a.objects = a.top.array(QStringLiteral("$objects"));
    return a;
}

} // namespace

TEST_F(KeyedArchiverTest, DamagedArchivesAreRefusedCleanly)
{
    {
        // The undamaged archive reads, so each case below fails for its own damage.
        RawArchive a = openArchive();
        // Goes through the same steps as a case, but without damage. This also shows that opening
        // and writing again changes nothing the reader minds.
        const Result<QByteArray> data = PropertyList::toData(QVariant::fromValue(a.top), Format::Binary);
        ASSERT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(data.value()).ok());
    }

    struct Case
    {
        const char* name;
        std::function<void(RawArchive&)> damage;
        const char* message;
    };
    const QString shape = QStringLiteral("TestShape");
    const QString list = QStringLiteral("NSMutableArray");
    const QString dict = QStringLiteral("NSMutableDictionary");
    // Each case changes one rule and names the text expected in the error. Some values are chosen
    // by size: 1u << 31 is 2147483648, one above the largest int, so an index narrowed before its
    // range check would turn negative; 1 << 40 does not fit the int field count; and 1e300 is far
    // above the largest float, about 3.4e38.
    const Case cases[] = {
        {"unknown class",
         [&](RawArchive& a) {
             // Renames the class record and not the shape, so the reference stays valid and the
             // name lookup is what fails.
             a.objects.dictionaryAt(a.classRecordOf(shape))
                 .setValue(QStringLiteral("$classname"), "Intruder");
         },
         "unknown class \"Intruder\""},
        {"root out of range",
         [](RawArchive& a) {
             a.top.dictionary(QStringLiteral("$top")).setValue(QStringLiteral("root"), uid(9999));
         },
         "out of range"},
        {"element out of range",
         [&](RawArchive& a) { a.record(list).array(QStringLiteral("NS.objects")).replace(0, uid(1u << 31)); },
         "out of range"},
        {"array holding itself",
         [&](RawArchive& a) {
             // The appended reference is the index of the list's own record, so reading the list
             // would need the list to be finished already.
             a.record(list).array(QStringLiteral("NS.objects")).append(uid(a.recordOf(list)));
         },
         "refers to itself"},
        {"object and array holding each other",
         [&](RawArchive& a) {
             // The loop runs through two kinds of record: the shape's factory asks for the list,
             // and the list asks for the shape.
             a.record(shape).setValue(QStringLiteral("peer"), uid(a.recordOf(list)));
             a.record(list).array(QStringLiteral("NS.objects")).append(uid(a.recordOf(shape)));
         },
         "refers to itself"},
        {"record without $class", [&](RawArchive& a) { a.record(shape).remove(QStringLiteral("$class")); },
         "no $class"},
        {"$class not a reference",
         [&](RawArchive& a) { a.record(shape).setValue(QStringLiteral("$class"), 3); },
         "not a valid reference"},
        {"$class not a class record",
         [&](RawArchive& a) { a.record(shape).setValue(QStringLiteral("$class"), uid(a.recordOf(list))); },
         "not a class record"},
        {"class record used as an object",
         [&](RawArchive& a) {
             // A class record is a dictionary like any other record, but it has no "$class". That
             // is how its use as an object is noticed.
             a.top.dictionary(QStringLiteral("$top"))
                 .setValue(QStringLiteral("root"), uid(a.classRecordOf(shape)));
         },
         "no $class"},
        {"NS.keys not an array",
         [&](RawArchive& a) { a.record(dict).setValue(QStringLiteral("NS.keys"), QStringLiteral("keys")); },
         "not an array"},
        {"keys and objects of different counts",
         [&](RawArchive& a) { a.record(dict).array(QStringLiteral("NS.objects")).removeAt(0); }, "keys but"},
        {"key not a string",
         [&](RawArchive& a) {
             // Takes the list's first element, a valid reference to the number 10. The key
             // therefore resolves without trouble and fails for its type alone.
             const QVariant number = a.record(list).array(QStringLiteral("NS.objects")).at(0);
             a.record(dict).array(QStringLiteral("NS.keys")).replace(0, number);
         },
         "key is not a string"},
        {"element not a reference",
         [&](RawArchive& a) { a.record(list).array(QStringLiteral("NS.objects")).replace(0, 10); },
         "not a reference"},
        {"$null inside an array",
         [&](RawArchive& a) { a.record(list).array(QStringLiteral("NS.objects")).replace(0, uid(0)); },
         "$null"},
        {"int read from a string",
         [&](RawArchive& a) { a.record(shape).setValue(QStringLiteral("count"), QStringLiteral("seven")); },
         "\"count\" of TestShape is not a number"},
        {"int out of range",
         [&](RawArchive& a) { a.record(shape).setValue(QStringLiteral("count"), qint64(1) << 40); },
         "in range"},
        {"float out of float range",
         [&](RawArchive& a) { a.record(shape).setValue(QStringLiteral("alpha"), 1e300); }, "float range"},
        {"object read from an inline value",
         [&](RawArchive& a) { a.record(shape).setValue(QStringLiteral("name"), 5); },
         "not an object reference"},
        {"dictionary read from a string",
         [&](RawArchive& a) {
             // Borrows the reference stored under "name". It is valid and leads to a string, so
             // the failure comes from the type and not from the reference.
             a.record(shape).setValue(QStringLiteral("info"), a.record(shape).value(QStringLiteral("name")));
         },
         "not a dictionary"},
        {"bytes read from a number",
         [&](RawArchive& a) { a.record(shape).setValue(QStringLiteral("blob"), 1); }, "not a byte block"},
        {"rect read from a number",
         [&](RawArchive& a) { a.record(shape).setValue(QStringLiteral("frame"), 1.5); },
         "not a geometry string"},
        {"NSValue of unknown kind",
         [](RawArchive& a) { a.record(QStringLiteral("NSValue")).setValue(QStringLiteral("NS.special"), 9); },
         "NSValue kind"},
        {"NSDate without a time",
         [](RawArchive& a) {
             a.record(QStringLiteral("NSDate")).setValue(QStringLiteral("NS.time"), "soon");
         },
         "NS.time"},
        {"array in $objects",
         [](RawArchive& a) {
             // After the append, count() - 1 is the index of the new entry. The root has to point
             // to it, because an entry that nothing refers to might not be looked at.
             a.objects.append(QVariantList{});
             a.top.dictionary(QStringLiteral("$top"))
                 .setValue(QStringLiteral("root"), uid(a.objects.count() - 1));
         },
         "not a value or a record"},
        {"no $top", [](RawArchive& a) { a.top.remove(QStringLiteral("$top")); }, "root"},
        {"no root", [](RawArchive& a) { a.top.dictionary(QStringLiteral("$top")).clear(); }, "root"},
        {"wrong $archiver",
         [](RawArchive& a) { a.top.setValue(QStringLiteral("$archiver"), QStringLiteral("Other")); },
         "$archiver"},
        {"wrong $version", [](RawArchive& a) { a.top.setValue(QStringLiteral("$version"), 99); }, "version"},
        {"no $objects", [](RawArchive& a) { a.top.remove(QStringLiteral("$objects")); }, "$objects"},
        {"$objects not starting with $null",
         [](RawArchive& a) { a.objects.replace(0, QStringLiteral("null")); }, "$objects"},
    };
    for (const Case& c : cases) {
        // A case changes shared storage in place, so each one needs a newly built archive;
        // otherwise the damage would add up.
        RawArchive a = openArchive();
        c.damage(a);
        const Result<QByteArray> data = PropertyList::toData(QVariant::fromValue(a.top), Format::Binary);
        // The damaged archive must still be a valid property list. That way the refusal below
        // comes from the unarchiver and not from the parser.
        ASSERT_TRUE(data.ok()) << c.name;
        const Result<QVariant> r = KeyedUnarchiver::unarchiveObjectWithData(data.value());
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().domain, QStringLiteral("KeyedArchive")) << c.name;
        EXPECT_TRUE(r.error().message.contains(QLatin1String(c.message)))
            << c.name << ": " << r.error().message.toStdString();
    }
}

namespace {

// A keyed archive of the given "$objects" after "$null", root 1.
QByteArray archiveOf(const QVariantList& objects, Format format)
{
    // "$null" takes index 0, so the first object given gets index 1, which is where the root
    // reference points. Callers count their own references from 1 for the same reason.
    Array all = Array::make();
    all.append(QStringLiteral("$null"));
    for (const QVariant& o : objects)
        all.append(o);
    // Wrapped in the Array handle, the objects go into the top level next to the same archiver
    // name and version number that the writer produces.
    const QVariantMap top{{QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
                          {QStringLiteral("$version"), 100000},
                          {QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"), uid(1)}}},
                          {QStringLiteral("$objects"), QVariant::fromValue(all)}};
    return PropertyList::toData(top, format).value();
}

QVariant arrayClassRecord()
{
    // Uses the name NSArray, while the archiver itself writes NSMutableArray. The tests below rely
    // on the reader accepting both.
    return QVariantMap{{QStringLiteral("$classname"), QStringLiteral("NSArray")},
                       {QStringLiteral("$classes"), QStringList{"NSArray", "NSObject"}}};
}

} // namespace

TEST_P(KeyedArchiverFormats, RecordsNestedToTheLimitReadAndDeeperAreRefused)
{
    // A chain of arrays each holding the next, then the class record.
    for (const int depth : {PropertyList::kMaxDepth, PropertyList::kMaxDepth + 1}) {
        // The arrays take the indices 1 to depth, so the class record appended after them gets
        // depth + 1. With a depth of 3 the arrays are 1, 2 and 3 and the class record is 4.
        const quint64 classIndex = quint64(depth) + 1;
        QVariantList objects;
        for (int i = 1; i <= depth; ++i) {
            QVariantList next;
            // The last array stays empty, which ends the chain. A reference from it to i + 1 would
            // hit the class record.
            if (i < depth)
                next.append(uid(quint64(i) + 1));
            objects.append(QVariantMap{{QStringLiteral("$class"), uid(classIndex)},
                                       {QStringLiteral("NS.objects"), next}});
        }
        objects.append(arrayClassRecord());
        const Result<QVariant> r = KeyedUnarchiver::unarchiveObjectWithData(archiveOf(objects, GetParam()));
        // The limit itself must still be readable and one level more must fail, so an error by one
        // in either direction shows up.
        if (depth == PropertyList::kMaxDepth) {
            ASSERT_TRUE(r.ok()) << r.error().message.toStdString();
            int levels = 0;
            // Walks down through the first elements and counts. The innermost array is empty: it
            // is still counted, and then a null Array ends the loop.
            for (Array a = toArray(r.value()); !a.isNull(); a = a.isEmpty() ? Array() : toArray(a.at(0)))
                ++levels;
            EXPECT_EQ(levels, depth);
        } else {
            ASSERT_FALSE(r.ok());
            // The message is checked so that a refusal for another reason, such as a wrong index,
            // does not pass as the depth limit.
            EXPECT_TRUE(r.error().message.contains(QStringLiteral("deeper")))
                << r.error().message.toStdString();
        }
    }
}

// One data object referenced by an array thousands of times is read once and
// shared, not copied per reference.
TEST_P(KeyedArchiverFormats, ObjectsReferencedManyTimesAreReadOnce)
{
    // Index 1 is the array, 2 the byte block and 3 the class record. With a block of 1 MiB, a copy
    // for each of the 4000 references would take about 4 GB.
    const QVariantList references(4000, uid(2));
    const QByteArray blob(1024 * 1024, 'b');
    const QByteArray archive = archiveOf(
        {QVariantMap{{QStringLiteral("$class"), uid(3)}, {QStringLiteral("NS.objects"), references}}, blob,
         arrayClassRecord()},
        GetParam());
    const Result<QVariant> r = KeyedUnarchiver::unarchiveObjectWithData(archive);
    ASSERT_TRUE(r.ok()) << r.error().message.toStdString();
    // The list keeps its elements alive, so the data pointers compared below stay valid after the
    // temporary byte arrays are gone.
    const QVariantList items = toArray(r.value()).values();
    ASSERT_EQ(items.size(), 4000);
    EXPECT_EQ(items.first().toByteArray(), blob);
    // QByteArray shares its buffer between copies, so equal addresses at both ends of the list
    // mean that one block was read and handed out again.
    EXPECT_EQ(items.first().toByteArray().constData(), items.last().toByteArray().constData());
}

TEST_F(KeyedArchiverTest, BrokenFilesAndBytesAreRefusedCleanly)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("archive-broken"));
    const Model m = makeModel();
    const QString good = dir + QStringLiteral("/good.archive");
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(QVariant::fromValue(m.root), good).ok());
    // Shows that the file reads before it is damaged, so the failures below come from the damage.
    ASSERT_TRUE(KeyedUnarchiver::unarchiveObjectWithFile(good).ok());

    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // The file is closed when the lambda returns, so the data has been written out before the
    // reader opens the path. EXPECT is used because the lambda returns a value.
    auto writeFile = [&](const QString& name, const QByteArray& data) {
        QFile f(dir + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return f.fileName();
    };

    // An empty file gets a message of its own, which says more than a parse error would.
    const Result<QVariant> empty = KeyedUnarchiver::unarchiveObjectWithFile(writeFile("empty", {}));
    ASSERT_FALSE(empty.ok());
    EXPECT_TRUE(empty.error().message.contains(QStringLiteral("empty")));
    // The first half alone must be refused as a whole; whatever could still be read from it is not
    // returned.
    const Result<QVariant> truncated =
        KeyedUnarchiver::unarchiveObjectWithFile(writeFile("truncated", bytes.left(bytes.size() / 2)));
    EXPECT_FALSE(truncated.ok());
    // A file that cannot be opened has its own code, so a caller can tell it from an archive with
    // bad content.
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithFile(dir + QStringLiteral("/missing")).error().code, 3);

    // Every cut of the file, and noise of several sizes.
    for (qsizetype n = 0; n < bytes.size(); n += 7)
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(bytes.left(n)).ok()) << n;
    // The fixed seed gives the same bytes in each run, so a failure here can be repeated.
    QRandomGenerator random(20240501);
    for (int size : {1, 8, 40, 100, 4096}) {
        QByteArray noise(size, '\0');
        for (char& c : noise)
            c = char(random.bounded(256));
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(noise).ok()) << size;
        // With the signature of a binary property list in front, the noise gets past the format
        // check and reaches the binary parser.
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData("bplist00" + noise).ok()) << size;
    }
    // Damage anywhere inside a real archive: read or refused, never a crash.
    for (int round = 0; round < 3000; ++round) {
        // Each round starts from the intact bytes, so at most four of them differ and much of the
        // structure still parses. That takes the damage deep into the reader instead of failing at
        // the start.
        QByteArray damaged = bytes;
        // bounded(4) gives 0 to 3, so one to four bytes are overwritten. A new byte may equal the
        // old one or fall where it does not matter, so both outcomes are allowed and the result is
        // dropped.
        for (int flips = 1 + int(random.bounded(4)); flips > 0; --flips)
            damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
        (void)KeyedUnarchiver::unarchiveObjectWithData(damaged);
    }
    // A property list that is not an archive.
    const Result<QVariant> plain = KeyedUnarchiver::unarchiveObjectWithData(
        PropertyList::toData(QVariantList{1, 2}, Format::Binary).value());
    ASSERT_FALSE(plain.ok());
    // The bytes parse without trouble but hold a list and no archive, so the error has to come
    // from the archive reader, which the domain shows.
    EXPECT_EQ(plain.error().domain, QStringLiteral("KeyedArchive"));
}
