/*
 * Pins down how the value containers share, copy, compare and convert, and how values that cannot
 * be archived are found. Dictionary and Array are handles: assigning one or storing it in a
 * QVariant keeps pointing at the same container, and most tests here depend on that.
 * archiveProblem examines a finished value on request, while ModelCheck reports as values enter
 * containers that were adopted under a name, and a Recorder collects its messages. Registered is
 * made known to the unarchiver during static initialization, before the tests run; Thing is left
 * unknown so that it can serve as the bad case.
 */
#include "Host/Value.h"
#include "Host/KeyedArchiver.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace Host;

namespace {

// Compares by number and copies into a new object, so a test can tell an equal object from the
// very same one.
class Thing : public Object
{
public:
    explicit Thing(int n) : n(n) {}
    QString className() const override { return QStringLiteral("Thing"); }
    bool isEqualTo(const Object& other) const override
    {
        // The cast gives null for an object of another class, which then counts as unequal.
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
    // The QVariant holds the handle, not a snapshot, so later changes to frame show through page.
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
    // The handle returned here is a temporary, but writing through it reaches the container that
    // frame and page share.
    shallow.dictionary("frame").setValue("menu_itemLink", 3);
    EXPECT_EQ(frame.integer("menu_itemLink"), 3);

    // Taken while menu_itemLink is 3, so it equals page at first. Setting 4 in its own inner
    // dictionary then leaves frame at 3 and makes the two differ, which shows that equality looks
    // into nested containers.
    Dictionary deep = page.deepCopy();
    EXPECT_FALSE(deep.dictionary("frame").isSame(frame));
    EXPECT_TRUE(deep.isEqualTo(page));
    deep.dictionary("frame").setValue("menu_itemLink", 4);
    EXPECT_EQ(frame.integer("menu_itemLink"), 3);
    EXPECT_FALSE(deep.isEqualTo(page));
}

TEST(Dictionary, NullHandleReadsEmptyAndIgnoresWrites)
{
    // A default-constructed handle has no container behind it; make() is what creates one.
    Dictionary none;
    EXPECT_FALSE(none);
    none.setValue("a", 1);
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(none.value("a").isValid());
    EXPECT_EQ(none.integer("a", 7), 7);
    // Copying a null handle gives another null handle, not an empty dictionary.
    EXPECT_FALSE(none.copy());
    Array list;
    list.append(1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.at(0).isValid());
}

TEST(Dictionary, FloatsStayFloatsAndCompareByValue)
{
    Dictionary d = Dictionary::make();
    // Wrapping the float with fromValue keeps its type; the plain 0.1 on the next line is stored
    // as a double.
    d.setValue("volume", QVariant::fromValue(0.1f));
    d.setValue("length", 0.1);
    EXPECT_TRUE(isFloat(d.value("volume")));
    EXPECT_FALSE(isFloat(d.value("length")));
    EXPECT_EQ(d.floatValue("volume"), 0.1f);
    // Beyond float's range (as a number or a text) reads as the fallback.
    d.setValue("huge", 1e300);
    d.setValue("huge text", "-1e39");
    // A float ends near 3.4e38, so 1e300 and -1e39 could only become infinities if they were
    // converted.
    EXPECT_EQ(d.floatValue("huge", 2.0f), 2.0f);
    EXPECT_EQ(d.floatValue("huge text", 2.0f), 2.0f);
    // A float equals the double of the same value, not a nearby double.
    EXPECT_TRUE(isEqual(QVariant::fromValue(0.1f), QVariant(double(0.1f))));
    // Widened to double, 0.1f is about 0.1000000015, which differs from the double 0.1.
    EXPECT_FALSE(isEqual(QVariant::fromValue(0.1f), QVariant(0.1)));
    // Numbers compare across widths; booleans equal 1 and 0.
    EXPECT_TRUE(isEqual(QVariant(int(5)), QVariant::fromValue<qint64>(5)));
    EXPECT_TRUE(isEqual(QVariant(true), QVariant(1)));
    // Equality does not parse text, although the typed reads do.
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
    // Spaces around a number are accepted, unlike the trailing letters in the next case.
    EXPECT_EQ(d.doubleValue("numeric"), 3.5);
    EXPECT_EQ(d.integer("text", -1), -1); // not a number as a whole
    EXPECT_TRUE(d.boolValue("yes"));
    EXPECT_EQ(d.rect("rect"), QRectF(1, 2, 3, 4));
    // A value of another kind reads as a null rectangle and raises no error.
    EXPECT_EQ(d.rect("n"), QRectF());
    // Plain maps and lists become handles when stored.
    EXPECT_TRUE(d.dictionary("nested"));
    EXPECT_EQ(d.array("list").count(), 2);
    // The way back: the nested handle becomes an ordinary QVariantMap again, so its content can be
    // read without Dictionary.
    EXPECT_EQ(d.toPlainMap().value("nested").toMap().value("k").toInt(), 1);
}

TEST(Array, EqualityAndIdentitySearchesDiffer)
{
    // Equal in content but two separate containers, which is what lets the two kinds of search
    // give different answers.
    Dictionary a = Dictionary::fromVariantMap({{"k", 1}});
    Dictionary b = Dictionary::fromVariantMap({{"k", 1}});
    Array list = Array::make();
    list.append(QVariant::fromValue(a));
    list.append(QVariant::fromValue(b));

    EXPECT_EQ(list.indexOf(QVariant::fromValue(b)), 0);          // equal to the first
    EXPECT_EQ(list.indexOfIdentical(QVariant::fromValue(b)), 1); // the very object
    // Removal by equality could have taken b as well; removal by identity takes only a, and b
    // moves to index 0.
    list.removeIdentical(QVariant::fromValue(a));
    ASSERT_EQ(list.count(), 1);
    EXPECT_TRUE(list.dictionaryAt(0).isSame(b));

    // With one element, only 0 and 1 are places to insert at. This call and the two after it use
    // indexes outside the list and must leave it unchanged.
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
    // Checked before the comparison below, since a null pointer would also be unequal to thing and
    // let the test pass for the wrong reason.
    ASSERT_TRUE(deep.objectAt<Thing>(0));
    EXPECT_NE(deep.objectAt<Thing>(0), thing);
    // The copied Thing is a different object, so this holds only because comparison goes through
    // Thing::isEqualTo.
    EXPECT_TRUE(deep.isEqualTo(list));
    EXPECT_FALSE(deep.isSame(list));
}

// ---- archivable values and the model check ---------------------------------------------------

namespace {

// A value a keyed archive has no coding for (QUrl stands in for QFont, QColor
// and QImage, which need Qt Gui).
QVariant unarchivable()
{
    return QVariant::fromValue(QUrl(QStringLiteral("file:///x")));
}

// Registered for reading, so archivable; Thing is not.
class Registered : public Object
{
public:
    QString className() const override { return QStringLiteral("ValueTestRegistered"); }
};

// Its constructor does the registration when the static object below is initialized. The name
// given must match what Registered::className returns, because archiveProblem judges an object by
// its class.
const struct RegisterOnce
{
    RegisterOnce()
    {
        KeyedUnarchiver::registerClass(
            QStringLiteral("ValueTestRegistered"),
            [](KeyedUnarchiver&) -> ObjectRef { return std::make_shared<Registered>(); });
    }
} registerOnce;

} // namespace

TEST(ArchiveProblem, NamesTheKeyPathAndWhatTheValueIs)
{
    Dictionary text = Dictionary::make();
    text.setValue("menu_text", QStringLiteral("Play"));
    text.setValue("font", unarchivable());
    // The dictionary and the number in front are archivable, so they put the faulty dictionary at
    // index 2 and show that the index in the path is counted.
    Array texts =
        Array::fromVariantList({QVariant::fromValue(Dictionary::make()), 2, QVariant::fromValue(text)});
    Dictionary page = Dictionary::make();
    page.setValue("texts", QVariant::fromValue(texts));
    Array pages = Array::fromVariantList({QVariant::fromValue(page)});

    const std::optional<ArchiveProblem> found = archiveProblem(QVariant::fromValue(pages));
    ASSERT_TRUE(found);
    // Read from the outside in: page 0, its key texts, element 2 of that array, then the key font.
    EXPECT_EQ(found->path, QStringLiteral("0/texts/2/font"));
    EXPECT_EQ(found->what, QStringLiteral("a QUrl"));

    // Every kind the archive writes passes; objects count by their class.
    const QVariant fine[] = {true,
                             1,
                             qint64(-5),
                             1.5f,
                             2.5,
                             QStringLiteral("s"),
                             QByteArray("b"),
                             QDateTime::currentDateTimeUtc(),
                             QRectF(1, 2, 3, 4),
                             QSizeF(1, 2),
                             QPointF(1, 2),
                             QVariantList{1, "a"},
                             QVariantMap{{"k", 1}},
                             QStringList{"a"},
                             fromObject(std::make_shared<Registered>()),
                             QVariant()};
    for (const QVariant& v : fine)
        EXPECT_FALSE(archiveProblem(v)) << v.typeName();
    EXPECT_EQ(archiveProblem(fromObject(std::make_shared<Thing>(1)))->what,
              QStringLiteral("an object of the unregistered class Thing"));
    EXPECT_EQ(archiveProblem(QDateTime())->what, QStringLiteral("an invalid date"));
    // An invalid value passes on its own, as the last entry of the table above does, but is
    // reported inside a list, here at index 1.
    EXPECT_EQ(archiveProblem(QVariantList{1, QVariant()})->path, QStringLiteral("1"));

    // A container holding itself is looked at once.
    Dictionary self = Dictionary::make();
    // The dictionary now holds a handle to itself, so a walk that did not remember where it had
    // been would never end.
    self.setValue("me", QVariant::fromValue(self));
    EXPECT_FALSE(archiveProblem(QVariant::fromValue(self)));
    // Breaks the cycle, since the dictionary would otherwise keep itself alive through its own
    // entry.
    self.clear();
}

TEST(ModelCheck, RefusesUnarchivableValuesWhereTheyAreSetIntoTheModel)
{
    const ModelCheck::Recorder recorder;
    Array frames = Array::make();
    // The name given here becomes the start of each path reported for this array and for what is
    // put into it.
    ModelCheck::adopt(frames, QStringLiteral("MenuPage.frames"));

    // A frame made outside the model is checked as it enters, and adopted.
    Dictionary frame = Dictionary::make();
    frame.setValue("ok", 1);
    Array slides = Array::make();
    Dictionary slide = Dictionary::make();
    slide.setValue("Font", unarchivable());
    slides.append(QVariant::fromValue(slide));
    frame.setValue("menu_itemSlideshow", QVariant::fromValue(slides));
    EXPECT_TRUE(recorder.messages().isEmpty()) << "not in the model yet";
    // Appending walks the whole frame and finds the Font set earlier, giving the path from the
    // adopted array down: index 0, the slideshow key, slide 0, Font.
    frames.append(QVariant::fromValue(frame));
    EXPECT_EQ(recorder.messages(),
              QStringList{"MenuPage.frames/0/menu_itemSlideshow/0/Font: a QUrl cannot be archived"});
    EXPECT_EQ(frames.count(), 1) << "the value is stored all the same";

    // Inside the model, the set itself is refused, however deep.
    slide.setValue("FontColor", unarchivable());
    frame.setValue("menu_itemUserObject", fromObject(std::make_shared<Thing>(2)));
    // Puts back a frame that is already in the model. It holds three unfit values by now, yet no
    // message is added for them.
    frames.replace(0, QVariant::fromValue(frame));
    frames.insert(0, QVariantList{unarchivable()});
    const QStringList messages = recorder.messages();
    // One message from the append, one each from the FontColor and the Thing, and one from the
    // inserted list make four; the replace adds none.
    ASSERT_EQ(messages.size(), 4) << messages.join('\n').toStdString();
    EXPECT_EQ(messages[1], "MenuPage.frames/0/menu_itemSlideshow/0/FontColor: a QUrl cannot be archived");
    EXPECT_EQ(messages[2], "MenuPage.frames/0/menu_itemUserObject: an object of the unregistered class Thing "
                           "cannot be archived");
    // The first 0 is the place in frames, the second the place in the inserted list.
    EXPECT_EQ(messages[3], "MenuPage.frames/0/0: a QUrl cannot be archived");

    // Adopting checks what the container holds; archivable values pass.
    Dictionary button = Dictionary::make();
    button.setValue("menu_buttonImage", unarchivable());
    ModelCheck::adopt(button, QStringLiteral("MenuPage.btnPlay"));
    EXPECT_EQ(recorder.messages().last(), "MenuPage.btnPlay/menu_buttonImage: a QUrl cannot be archived");
    // Taken after the message from adopting the button, so the three archivable writes that follow
    // must leave the count as it is.
    const int before = int(recorder.messages().size());
    button.setValue("menu_buttonRect", QRectF(1, 2, 3, 4));
    button.setValue("menu_buttonImage", QStringLiteral("/play.png"));
    frames.append(QVariant::fromValue(Dictionary::fromVariantMap({{"text", "t"}, {"n", 2.5}})));
    EXPECT_EQ(recorder.messages().size(), before);
    frames.clear();
    frame.clear();
}

TEST(ModelCheck, IsOffOutsideTheModelAndWhileSwitchedOff)
{
    // Read before the recorder exists, so that the last check can compare with the state the test
    // started in.
    const bool wasEnabled = ModelCheck::isEnabled();
    {
        const ModelCheck::Recorder recorder;
        Dictionary free = Dictionary::make();
        free.setValue("anything", unarchivable()); // never adopted
        ModelCheck::setEnabled(false);
        Dictionary later = Dictionary::make();
        ModelCheck::adopt(later, QStringLiteral("later")); // off: not adopted
        ModelCheck::setEnabled(true);
        // Checking is on again, but adoption was skipped while it was off, so this container is
        // still outside the model.
        later.setValue("font", unarchivable());
        EXPECT_TRUE(recorder.messages().isEmpty()) << recorder.messages().join('\n').toStdString();
    }
    EXPECT_EQ(ModelCheck::isEnabled(), wasEnabled) << "the recorder gives the previous state back";
}
