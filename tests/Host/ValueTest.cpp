#include "Host/Value.h"

#include <gtest/gtest.h>

using namespace Host;

namespace {

class Thing : public Object
{
public:
    explicit Thing(int n) : n(n) {}
    QString className() const override { return QStringLiteral("Thing"); }
    bool isEqualTo(const Object& other) const override
    {
        auto* t = dynamic_cast<const Thing*>(&other);
        return t && t->n == n;
    }
    ObjectRef copy() const override { return std::make_shared<Thing>(n); }
    int n;
};

} // namespace

TEST(Dictionary, HandlesShareTheContainerAndCopiesAreShallow)
{
    Dictionary page = Dictionary::make();
    Dictionary frame = Dictionary::make();
    frame.setValue("menu_frameHotRect", QRectF(10, 20, 30, 40));
    page.setValue("frame", QVariant::fromValue(frame));

    Dictionary alias = page;
    alias.setValue("title", "Disc");
    EXPECT_EQ(page.string("title"), "Disc");

    Dictionary shallow = page.copy();
    EXPECT_FALSE(shallow.isSame(page));
    shallow.setValue("title", "Other");
    EXPECT_EQ(page.string("title"), "Disc");
    // The inner dictionary is the same object in both.
    EXPECT_TRUE(shallow.dictionary("frame").isSame(frame));
    shallow.dictionary("frame").setValue("menu_itemLink", 3);
    EXPECT_EQ(frame.integer("menu_itemLink"), 3);

    Dictionary deep = page.deepCopy();
    EXPECT_FALSE(deep.dictionary("frame").isSame(frame));
    EXPECT_TRUE(deep.isEqualTo(page));
    deep.dictionary("frame").setValue("menu_itemLink", 4);
    EXPECT_EQ(frame.integer("menu_itemLink"), 3);
    EXPECT_FALSE(deep.isEqualTo(page));
}

TEST(Dictionary, NullHandleReadsEmptyAndIgnoresWrites)
{
    Dictionary none;
    EXPECT_FALSE(none);
    none.setValue("a", 1);
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(none.value("a").isValid());
    EXPECT_EQ(none.integer("a", 7), 7);
    EXPECT_FALSE(none.copy());
    Array list;
    list.append(1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.at(0).isValid());
}

TEST(Dictionary, FloatsStayFloatsAndCompareByValue)
{
    Dictionary d = Dictionary::make();
    d.setValue("volume", QVariant::fromValue(0.1f));
    d.setValue("length", 0.1);
    EXPECT_TRUE(isFloat(d.value("volume")));
    EXPECT_FALSE(isFloat(d.value("length")));
    EXPECT_EQ(d.floatValue("volume"), 0.1f);
    // Beyond float's range (as a number or a text) reads as the fallback.
    d.setValue("huge", 1e300);
    d.setValue("huge text", "-1e39");
    EXPECT_EQ(d.floatValue("huge", 2.0f), 2.0f);
    EXPECT_EQ(d.floatValue("huge text", 2.0f), 2.0f);
    // A float equals the double of the same value, not a nearby double.
    EXPECT_TRUE(isEqual(QVariant::fromValue(0.1f), QVariant(double(0.1f))));
    EXPECT_FALSE(isEqual(QVariant::fromValue(0.1f), QVariant(0.1)));
    // Numbers compare across widths; booleans equal 1 and 0.
    EXPECT_TRUE(isEqual(QVariant(int(5)), QVariant::fromValue<qint64>(5)));
    EXPECT_TRUE(isEqual(QVariant(true), QVariant(1)));
    EXPECT_FALSE(isEqual(QVariant(QStringLiteral("5")), QVariant(5)));
}

TEST(Dictionary, TypedReadsConvertLikeTheirCocoaCounterparts)
{
    Dictionary d = Dictionary::fromVariantMap({{"n", 42},
                                               {"text", "12.7abc"},
                                               {"numeric", " 3.5 "},
                                               {"yes", "YES"},
                                               {"rect", QRectF(1, 2, 3, 4)},
                                               {"nested", QVariantMap{{"k", 1}}},
                                               {"list", QVariantList{1, 2}}});
    EXPECT_EQ(d.integer("n"), 42);
    EXPECT_EQ(d.string("n"), "42");
    EXPECT_EQ(d.doubleValue("numeric"), 3.5);
    EXPECT_EQ(d.integer("text", -1), -1); // not a number as a whole
    EXPECT_TRUE(d.boolValue("yes"));
    EXPECT_EQ(d.rect("rect"), QRectF(1, 2, 3, 4));
    EXPECT_EQ(d.rect("n"), QRectF());
    // Plain maps and lists become handles when stored.
    EXPECT_TRUE(d.dictionary("nested"));
    EXPECT_EQ(d.array("list").count(), 2);
    EXPECT_EQ(d.toPlainMap().value("nested").toMap().value("k").toInt(), 1);
}

TEST(Array, EqualityAndIdentitySearchesDiffer)
{
    Dictionary a = Dictionary::fromVariantMap({{"k", 1}});
    Dictionary b = Dictionary::fromVariantMap({{"k", 1}});
    Array list = Array::make();
    list.append(QVariant::fromValue(a));
    list.append(QVariant::fromValue(b));

    EXPECT_EQ(list.indexOf(QVariant::fromValue(b)), 0);          // equal to the first
    EXPECT_EQ(list.indexOfIdentical(QVariant::fromValue(b)), 1); // the very object
    list.removeIdentical(QVariant::fromValue(a));
    ASSERT_EQ(list.count(), 1);
    EXPECT_TRUE(list.dictionaryAt(0).isSame(b));

    list.insert(5, 1); // out of range: ignored
    list.replace(-1, 1);
    list.removeAt(9);
    EXPECT_EQ(list.count(), 1);
}

TEST(Array, DeepCopyCopiesObjectsThroughTheirCopy)
{
    auto thing = std::make_shared<Thing>(3);
    Array list = Array::make();
    list.append(fromObject(thing));
    Array shallow = list.copy();
    Array deep = list.deepCopy();
    EXPECT_EQ(shallow.objectAt<Thing>(0), thing);
    ASSERT_TRUE(deep.objectAt<Thing>(0));
    EXPECT_NE(deep.objectAt<Thing>(0), thing);
    EXPECT_TRUE(deep.isEqualTo(list));
    EXPECT_FALSE(deep.isSame(list));
}
