/*
 * Checks the menu model from layout to storage: where a page puts its frames and navigation
 * buttons, what its copies share, what survives archiving, which models are reported as defective
 * and which archives are refused. Dictionaries and arrays behave as handles to shared contents, so
 * many tests keep a handle, change the page and look at the handle again. The archive tests turn a
 * model into bytes and read it back, or write a record by hand with keys the model would not
 * produce. Each test builds its own pages, so they can run in any order.
 */
#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MenuModelCheck.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "Host/KeyedArchiver.h"
#include "Host/PropertyList.h"
#include "Host/Value.h"
#include "Lumivane/TextAttributes.h"
#include "Pelliform/MediaRecords.h"
#include "Pelliform/OY_MediaItem.h"
#include "Pelliform/TrimSection.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QRectF>

#include <functional>
#include <limits>
#include <vector>

using namespace Trennic;
using Host::Array;
using Host::Dictionary;
using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;

namespace {

// Returns a new object on each call, even for the same path, which the tests on item identity
// depend on. The info record is destroyed on return.
OY_MediaItemRef makeItem(const QString& path)
{
    auto info = std::make_unique<Pelliform::tagMediaInfo>();
    Pelliform::writeText(info->szMediaPath, path);
    return OY_MediaItem::initWithMediaInfo(info.get());
}

// Arrays and nested dictionary values are passed as QVariant, so a dictionary is wrapped here
// before it is appended or set.
QVariant dictValue(const Dictionary& d)
{
    return QVariant::fromValue(d);
}

Dictionary button(const QRectF& rect, const QString& image)
{
    Dictionary d = Dictionary::make();
    d.setValue(menu_buttonRect, rect);
    d.setValue(menu_buttonImage, image);
    return d;
}

// The font name is stored twice, once inside the nested attribute dictionary and once under its
// own key; both come from the same attributes, so they agree.
Dictionary text(const QString& s, const QRectF& rect, const Lumivane::TextAttributes& attributes)
{
    Dictionary d = Dictionary::make();
    d.setValue(menu_text, s);
    d.setValue(menu_textRect, rect);
    d.setValue(menu_textAttribute, dictValue(attributes.toDictionary()));
    d.setValue(menu_textfontname, attributes.fontName());
    return d;
}

// A record written under any class name with any keys, for archives the model
// classes would never write themselves.
class RawRecord : public Host::Object
{
public:
    RawRecord(QString name, std::function<void(Host::KeyedArchiver&)> write)
        : m_name(std::move(name)), m_write(std::move(write))
    {}
    // The archive files the record under this name. With "DVDMenuInfo" or "MenuPage", reading it
    // back therefore runs the real model's decoding on whatever keys the writer chose.
    QString className() const override { return m_name; }
    void encodeWithCoder(Host::KeyedArchiver& coder) const override { m_write(coder); }

private:
    // Must match a model's class name exactly for that model to decode the record.
    QString m_name;
    std::function<void(Host::KeyedArchiver&)> m_write;
};

// A failed archive is recorded as a test failure and gives empty bytes, so the caller carries on.
// The error text after << is evaluated only when the check fails, so error() is not called on a
// good result.
QByteArray archiveOf(const Host::ObjectRef& root)
{
    const Host::Result<QByteArray> data = Host::KeyedArchiver::archivedData(Host::fromObject(root));
    EXPECT_TRUE(data.ok()) << data.error().toString().toStdString();
    return data.ok() ? data.value() : QByteArray();
}

QByteArray rawArchive(const QString& className, std::function<void(Host::KeyedArchiver&)> write)
{
    return archiveOf(std::make_shared<RawRecord>(className, std::move(write)));
}

// Gives null after recording a failure when decoding fails, which is why callers assert the
// pointer before they use it.
template <class T> std::shared_ptr<T> unarchive(const QByteArray& data)
{
    const Host::Result<QVariant> root = Host::KeyedUnarchiver::unarchiveObjectWithData(data);
    EXPECT_TRUE(root.ok()) << root.error().toString().toStdString();
    return root.ok() ? Host::toObject<T>(root.value()) : nullptr;
}

// The archive's record that holds the given key.
Dictionary recordWithKey(const QByteArray& data, const QString& key)
{
    // Reads the bytes as a plain property list instead of through the model classes, so a test
    // sees the stored form itself. The first record with the key wins, so the key should belong to
    // one kind of record; unreadable data or an absent key gives a default dictionary.
    const Host::Result<QVariant> plist = Host::PropertyList::fromData(data);
    if (!plist.ok())
        return {};
    const Array objects = Host::toDictionary(plist.value()).array(QStringLiteral("$objects"));
    for (int i = 0; i < objects.count(); ++i) {
        if (objects.dictionaryAt(i).contains(key))
            return objects.dictionaryAt(i);
    }
    return {};
}

} // namespace

// ---- layout ---------------------------------------------------------------------------

TEST(MenuModelTest, AutosetFramePlacesFramesOnTheGrid)
{
    struct Case
    {
        int frames;
        std::vector<QPointF> origins;
    };
    // The origins fit a grid around (315, 170), 112.5 to either side and in rows 125 apart, with
    // fractions cut toward zero. For two frames, 315 - 112.5 = 202.5 gives 202 and 427.5 gives
    // 427. From three frames on, the rows start at 232.5, then 107.5, then -17.5, giving 232, 107
    // and -17. A lone frame in the last row stays in the left column instead of being centred, and
    // a third row reaches below zero.
    const std::vector<Case> cases = {
        {1, {{315, 170}}},
        {2, {{202, 170}, {427, 170}}},
        {3, {{202, 232}, {427, 232}, {202, 107}}},
        {4, {{202, 232}, {427, 232}, {202, 107}, {427, 107}}},
        {5, {{202, 232}, {427, 232}, {202, 107}, {427, 107}, {202, -17}}},
        {6, {{202, 232}, {427, 232}, {202, 107}, {427, 107}, {202, -17}, {427, -17}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        MenuPageRef page = MenuPage::make();
        Array frames = Array::make();
        for (int i = 0; i < c.frames; ++i) {
            Dictionary frame = Dictionary::make();
            frame.setValue(memn_frameRect, QRectF(1, 2, 3, 4)); // replaced
            frames.append(dictValue(frame));
        }
        page->setFrames(frames);
        page->autosetFrame();
        ASSERT_EQ(page->frames().count(), c.frames);
        for (int i = 0; i < c.frames; ++i) {
            const Dictionary frame = page->frames().dictionaryAt(i);
            // The frame is read back from the page, so the starting rectangle (1, 2, 3, 4) must be
            // gone in both position and size.
            EXPECT_EQ(frame.rect(memn_frameRect), QRectF(c.origins[i], QSizeF(120, 90))) << "frame " << i;
            // The hot rectangle is relative to the frame, so it is the same for every position: 10
            // + 100 + 10 = 120 across and 7 + 76 + 7 = 90 down.
            EXPECT_EQ(frame.rect(menu_frameHotRect), QRectF(10, 7, 100, 76));
        }
    }

    // No frames, or frames that are not dictionaries: nothing to do, no crash.
    MenuPageRef page = MenuPage::make();
    page->autosetFrame();
    // A new page has no array at all, and laying it out must not create an empty one.
    EXPECT_TRUE(page->frames().isNull());
    page->setFrames(Array::fromVariantList({QStringLiteral("not a frame")}));
    page->autosetFrame();
    // The element that is no dictionary is skipped, not removed.
    EXPECT_EQ(page->frames().count(), 1);
}

TEST(MenuModelTest, AddAndRemoveFramesByItemIdentity)
{
    MenuPageRef page = MenuPage::make();
    const OY_MediaItemRef first = makeItem(QStringLiteral("/m/a.mp4"));
    const OY_MediaItemRef second = makeItem(QStringLiteral("/m/b.mp4"));
    // Same path as the first item but a separate object, to tell identity from equality.
    const OY_MediaItemRef lookalike = makeItem(QStringLiteral("/m/a.mp4"));

    // The returned dictionary is the page's own frame, not a copy. That is why a is seen to move
    // from x = 315 to x = 202 once a second frame is added.
    const Dictionary a = page->addFrameWithItem(first);
    ASSERT_FALSE(page->frames().isNull());
    // Compares the full key list, so an extra key on a new frame fails as well as a missing one.
    EXPECT_EQ(a.keys(), (QStringList{memn_frameRect, menu_frameHotRect, menu_itemVideo}));
    EXPECT_EQ(a.object(menu_itemVideo), first);
    EXPECT_EQ(a.rect(memn_frameRect), QRectF(315, 170, 120, 90));

    const Dictionary b = page->addFrameWithItem(second);
    ASSERT_EQ(page->frames().count(), 2);
    EXPECT_TRUE(page->frames().dictionaryAt(0).isSame(a));
    EXPECT_EQ(a.rect(memn_frameRect), QRectF(202, 170, 120, 90)); // laid out again
    EXPECT_EQ(b.rect(memn_frameRect), QRectF(427, 170, 120, 90));

    // A null item gives a null dictionary and leaves the frame count as it was.
    EXPECT_TRUE(page->addFrameWithItem(nullptr).isNull());
    EXPECT_EQ(page->frames().count(), 2);

    EXPECT_FALSE(page->removeFrame(lookalike)); // equal path, another object
    EXPECT_FALSE(page->removeFrame(nullptr));
    EXPECT_EQ(page->frames().count(), 2);

    EXPECT_TRUE(page->removeFrame(first));
    ASSERT_EQ(page->frames().count(), 1);
    EXPECT_TRUE(page->frames().dictionaryAt(0).isSame(b));
    // A single frame would be centred at x = 315 by autosetFrame, but removal leaves b in the
    // right column at 427. Code that wants the grid closed up has to lay the page out itself.
    EXPECT_EQ(b.rect(memn_frameRect), QRectF(427, 170, 120, 90)); // not laid out again
    // The item is no longer on the page, so removing it again reports false and does not fail
    // otherwise.
    EXPECT_FALSE(page->removeFrame(first));
}

TEST(MenuModelTest, SetMenuPageTypePlacesNavigationButtons)
{
    struct Case
    {
        int type;
        bool pre;
        bool next;
    };
    const Case cases[] = {
        {MenuPage::FirstOfSeveral, false, true},
        {MenuPage::Middle, true, true},
        {MenuPage::Last, true, false},
        {MenuPage::Only, false, false},
    };
    // Every type runs on a page without buttons and on one that has both. The first shows that
    // needed buttons are created, the second that unneeded ones are taken away.
    for (const bool startWithButtons : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " buttons " << startWithButtons);
            MenuPageRef page = MenuPage::make();
            // Kept as a handle so that the test can later ask whether the page still holds this
            // very dictionary.
            const Dictionary oldNext = button({1, 1, 9, 9}, QStringLiteral("next.png"));
            if (startWithButtons) {
                page->setBtnPre(button({1, 1, 9, 9}, QStringLiteral("pre.png")));
                page->setBtnNext(oldNext);
            }
            page->setMenuPageType(c.type);
            // The buttons stand in fixed slots 60 apart at y = 60: play at 450, previous at 510,
            // next at 570. The first page has no previous button, yet next stays at 570 and does
            // not close the gap.
            EXPECT_EQ(page->btnPlay().rect(menu_buttonRect), QRectF(450, 60, 50, 50));
            EXPECT_EQ(!page->btnPre().isNull(), c.pre);
            EXPECT_EQ(!page->btnNext().isNull(), c.next);
            if (c.pre) {
                EXPECT_EQ(page->btnPre().rect(menu_buttonRect), QRectF(510, 60, 50, 50));
            }
            if (c.next) {
                EXPECT_EQ(page->btnNext().rect(menu_buttonRect), QRectF(570, 60, 50, 50));
                // An existing button is moved, not replaced.
                EXPECT_EQ(page->btnNext().isSame(oldNext), startWithButtons);
            }
        }
    }

    // Any other type sets only the play button.
    MenuPageRef page = MenuPage::make();
    const Dictionary pre = button({1, 2, 3, 4}, QStringLiteral("pre.png"));
    page->setBtnPre(pre);
    // 7 is none of the four page types in the cases above, so the previous button must keep its
    // old rectangle and no next button may appear.
    page->setMenuPageType(7);
    EXPECT_EQ(page->btnPlay().rect(menu_buttonRect), QRectF(450, 60, 50, 50));
    EXPECT_EQ(page->btnPre().rect(menu_buttonRect), QRectF(1, 2, 3, 4));
    EXPECT_TRUE(page->btnNext().isNull());
}

// ---- copies -------------------------------------------------------------------------------

TEST(MenuModelTest, CopySharesInnerDictionariesOnly)
{
    MenuPageRef source = MenuPage::make();
    const OY_MediaItemRef item = makeItem(QStringLiteral("/m/a.mp4"));
    source->addFrameWithItem(item);
    source->setTexts(Array::make());
    source->texts().append(dictValue(text(QStringLiteral("Title"), {0, 0, 10, 10}, {})));
    source->setBtnPlay(button({450, 60, 50, 50}, QStringLiteral("play.png")));
    Dictionary music = Dictionary::make();
    music.setValue(menu_musicVolume, 0.5f);
    source->setBgMusicOption(music);
    source->setBgMediaPath(QStringLiteral("/t/bg.mov"));
    source->setPreMediaLength(3.5f);
    source->setBgMediaSize({720, 576});
    source->setUiSize({600, 480});

    // The copy gets arrays of its own, but their elements are the same dictionaries as in the
    // source. Buttons and the music option are held directly by the page and are duplicated.
    // Changes inside a frame or text therefore show in both pages, while adding, removing or
    // moving a button does not.
    const MenuPageRef copy = source->copyWithZone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, source);
    EXPECT_FALSE(copy->frames().isSame(source->frames()));
    EXPECT_TRUE(copy->frames().dictionaryAt(0).isSame(source->frames().dictionaryAt(0)));
    EXPECT_TRUE(copy->texts().dictionaryAt(0).isSame(source->texts().dictionaryAt(0)));
    EXPECT_FALSE(copy->btnPlay().isSame(source->btnPlay()));
    EXPECT_FALSE(copy->bgMusicOption().isSame(source->bgMusicOption()));
    // The button is a different dictionary with equal contents, so both this check and the one for
    // identity are needed.
    EXPECT_TRUE(copy->btnPlay().isEqualTo(source->btnPlay()));
    EXPECT_TRUE(copy->cusTexts().isNull()); // none stays none
    EXPECT_TRUE(copy->btnHome().isNull());
    EXPECT_EQ(copy->bgMediaPath(), source->bgMediaPath());
    EXPECT_EQ(copy->preMediaLength(), 3.5f);
    EXPECT_EQ(copy->bgMediaSize(), QSizeF(720, 576));
    EXPECT_EQ(copy->uiSize(), QSizeF(600, 480));

    // A link written into the copy's frame reaches the source; a button moved
    // in the copy does not.
    copy->frames().dictionaryAt(0).setValue(menu_itemLink, QStringLiteral("/tmp/job/title1.mpg"));
    EXPECT_EQ(source->frames().dictionaryAt(0).string(menu_itemLink), QStringLiteral("/tmp/job/title1.mpg"));
    copy->btnPlay().setValue(menu_buttonRect, QRectF(0, 0, 50, 50));
    EXPECT_EQ(source->btnPlay().rect(menu_buttonRect), QRectF(450, 60, 50, 50));
    // Only the copy's array loses the element; the source still counts one frame.
    copy->frames().removeAt(0);
    EXPECT_EQ(source->frames().count(), 1);

    // The deep copy (Object::copy, used by deep copies of page arrays) shares
    // no dictionary but keeps the media items.
    const auto deep = std::dynamic_pointer_cast<MenuPage>(source->copy());
    ASSERT_TRUE(deep);
    EXPECT_FALSE(deep->frames().dictionaryAt(0).isSame(source->frames().dictionaryAt(0)));
    // The frame dictionary is new, but the item inside it is the same object, so lookups by item
    // identity work on the deep copy too.
    EXPECT_EQ(deep->frames().dictionaryAt(0).object(menu_itemVideo), item);
    deep->frames().dictionaryAt(0).setValue(menu_itemLink, QStringLiteral("/tmp/other.mpg"));
    // Still the link written through the shallow copy, because the deep copy's frame has its own
    // dictionary.
    EXPECT_EQ(source->frames().dictionaryAt(0).string(menu_itemLink), QStringLiteral("/tmp/job/title1.mpg"));
}

// ---- archive ------------------------------------------------------------------------------

TEST(MenuModelTest, ArchiveRoundTripOfAModelWithThreePages)
{
    // Used in the first page's frame and again in the second page's merge array, to show that one
    // object stays one object through the archive.
    const OY_MediaItemRef item = makeItem(QStringLiteral("/m/holiday.mp4"));
    const Lumivane::TextAttributes attributes(QStringLiteral("DejaVuSans-Bold"), 24, QColor(255, 200, 0));

    DVDMenuInfoRef info = DVDMenuInfo::make();
    info->setTemplateName(QStringLiteral("Travel"));
    info->setRatioType(DVDMenuInfo::Ratio4x3);
    info->setBMainPageValid(true);

    MenuPageRef main = MenuPage::make();
    main->setTxtPlay(text(QStringLiteral("Play"), {100, 80, 120, 30}, attributes));
    // Set through the handle the page returns, after the text was handed over, so it is also
    // checked that such later changes are archived.
    main->txtPlay().setValue(menu_textHotRect, QRectF(100, 80, 120, 30));
    main->setPreMediaPath(QStringLiteral("/t/intro.mov"));
    main->setPreMediaLength(4.25f);
    main->setBgMediaPath(QStringLiteral("/t/bg.mov"));
    main->setBgMediaSize({720, 480});
    main->setUiSize({600, 400});
    Dictionary music = Dictionary::make();
    music.setValue(menu_musicFile, QStringLiteral("/m/song.mp3"));
    music.setValue(menu_musicTrimBegin, 1.5f);
    // 20.25, like 1.5, 4.25 and 7.5, is exact in binary, so it can be compared directly after
    // reading back. The volume 0.8 is not exact and is covered by comparing the whole dictionary.
    music.setValue(menu_musicTrimLength, 20.25f);
    music.setValue(menu_musicVolume, 0.8f);
    main->setBgMusicOption(music);
    info->setMainPage(main);

    MenuPageRef first = MenuPage::make();
    // The page's own frame dictionary: the keys set on it below end up in the archived page.
    Dictionary frame = first->addFrameWithItem(item);
    frame.setValue(menu_frameImageFile, QStringLiteral("/t/frame.png"));
    frame.setValue(menu_frameMaskFunction, 1);
    first->setMenuPageType(MenuPage::FirstOfSeveral);
    first->setBgMediaType(1);
    Dictionary custom = Dictionary::make();
    custom.setValue(menu_cusMediaFile, QStringLiteral("/m/beach.jpg"));
    custom.setValue(menu_cusMediaType, 1);
    custom.setValue(menu_cusMediaSnipFrame, true);
    custom.setValue(menu_cusMediaTrimLength, 7.5f);
    first->setCustomerBGMediaOption(custom);
    MenuPageRef second = MenuPage::make();
    Dictionary merged = second->addFrameWithItem(makeItem(QStringLiteral("/m/b.mp4")));
    merged.setValue(menu_itemMergeArray,
                    QVariant::fromValue(Array::fromVariantList({Host::fromObject(item)})));
    second->setCusTexts(Array::make());
    Dictionary own = text(QStringLiteral("Summer"), {10, 10, 200, 40}, attributes);
    own.setValue(menu_textType, 0);
    // cusTexts() hands out the page's own array, so the append reaches the page; the array has to
    // be set first because a new page has none.
    second->cusTexts().append(dictValue(own));
    second->setMenuPageType(MenuPage::Middle);
    MenuPageRef third = MenuPage::make();
    third->setMenuPageType(MenuPage::Last);
    info->setTitlePages(
        Array::fromVariantList({Host::fromObject(first), Host::fromObject(second), Host::fromObject(third)}));

    const DVDMenuInfoRef back = unarchive<DVDMenuInfo>(archiveOf(info));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->templateName(), QStringLiteral("Travel"));
    // Set by name but compared with the number 1, so renumbering the enumeration, which would
    // change the meaning of stored projects, fails here.
    EXPECT_EQ(back->ratioType(), 1);
    EXPECT_TRUE(back->bMainPageValid());
    EXPECT_FALSE(back->bNoMenu());
    ASSERT_EQ(back->titlePages().count(), 3);

    const MenuPageRef mainBack = back->mainPage();
    ASSERT_TRUE(mainBack);
    EXPECT_TRUE(mainBack->txtPlay().isEqualTo(main->txtPlay()));
    // The attributes are also rebuilt from the stored dictionary, which shows that font, size and
    // colour can be recovered and not just that two dictionaries match.
    EXPECT_EQ(Lumivane::TextAttributes::fromDictionary(mainBack->txtPlay().dictionary(menu_textAttribute)),
              attributes);
    EXPECT_TRUE(mainBack->bgMusicOption().isEqualTo(music));
    EXPECT_EQ(mainBack->bgMusicOption().floatValue(menu_musicTrimLength), 20.25f);
    EXPECT_EQ(mainBack->preMediaPath(), QStringLiteral("/t/intro.mov"));
    EXPECT_EQ(mainBack->preMediaLength(), 4.25f);
    EXPECT_EQ(mainBack->bgMediaPath(), QStringLiteral("/t/bg.mov"));
    EXPECT_EQ(mainBack->bgMediaSize(), QSizeF(720, 480));
    EXPECT_EQ(mainBack->uiSize(), QSizeF(600, 400));
    // The main page was given neither frames nor a play button; they must come back as null, not
    // as empty containers.
    EXPECT_TRUE(mainBack->frames().isNull());
    EXPECT_TRUE(mainBack->btnPlay().isNull());

    const auto firstBack = back->titlePages().objectAt<MenuPage>(0);
    const auto secondBack = back->titlePages().objectAt<MenuPage>(1);
    const auto thirdBack = back->titlePages().objectAt<MenuPage>(2);
    ASSERT_TRUE(firstBack && secondBack && thirdBack);
    const Dictionary frameBack = firstBack->frames().dictionaryAt(0);
    EXPECT_EQ(frameBack.rect(memn_frameRect), QRectF(315, 170, 120, 90));
    EXPECT_EQ(frameBack.string(menu_frameImageFile), QStringLiteral("/t/frame.png"));
    EXPECT_EQ(frameBack.integer(menu_frameMaskFunction), 1);
    const auto itemBack = frameBack.object<OY_MediaItem>(menu_itemVideo);
    ASSERT_TRUE(itemBack);
    EXPECT_EQ(itemBack->mediaPath(), QStringLiteral("/m/holiday.mp4"));
    // One item reached from two pages reads back as one object.
    EXPECT_EQ(secondBack->frames().dictionaryAt(0).array(menu_itemMergeArray).objectAt(0), itemBack);
    EXPECT_TRUE(firstBack->customerBGMediaOption().isEqualTo(custom));
    EXPECT_EQ(firstBack->bgMediaType(), 1);
    EXPECT_TRUE(firstBack->btnNext().isEqualTo(first->btnNext()));
    EXPECT_TRUE(firstBack->btnPre().isNull());
    EXPECT_TRUE(secondBack->cusTexts().dictionaryAt(0).isEqualTo(own));
    EXPECT_TRUE(secondBack->btnPre().isEqualTo(second->btnPre()));
    EXPECT_TRUE(thirdBack->btnPre().isEqualTo(third->btnPre()));
    EXPECT_TRUE(thirdBack->btnNext().isNull());
}

TEST(MenuModelTest, PageSizesAreStoredAsSizeStrings)
{
    MenuPageRef page = MenuPage::make();
    page->setBgMediaSize({720, 576});
    // One fractional width beside whole numbers: 612.5 must keep its fraction, while 459 must be
    // written without a decimal point.
    page->setUiSize({612.5, 459});
    const QByteArray data = archiveOf(page);

    const Dictionary record = recordWithKey(data, QStringLiteral("bgMediaSize"));
    // The exact text, with its braces and the space after the comma, is the stored format.
    EXPECT_EQ(record.value(QStringLiteral("bgMediaSize")), QVariant(QStringLiteral("{720, 576}")));
    EXPECT_EQ(record.value(QStringLiteral("uiSize")), QVariant(QStringLiteral("{612.5, 459}")));

    const MenuPageRef back = unarchive<MenuPage>(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bgMediaSize(), QSizeF(720, 576));
    EXPECT_EQ(back->uiSize(), QSizeF(612.5, 459));
}

TEST(MenuModelTest, MissingKeysReadAsEmpty)
{
    const DVDMenuInfoRef info = unarchive<DVDMenuInfo>(rawArchive(QStringLiteral("DVDMenuInfo"), [](auto& c) {
        c.encodeObject(QVariant(QStringLiteral("Kids")), QStringLiteral("templateName"));
        // The stored key differs from the accessor's name, bMainPageValid; the key is what
        // existing archives depend on.
        c.encodeBool(true, QStringLiteral("isMainPageValid"));
    }));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->templateName(), QStringLiteral("Kids"));
    EXPECT_TRUE(info->bMainPageValid());
    EXPECT_FALSE(info->bNoMenu());
    EXPECT_EQ(info->ratioType(), 0);
    EXPECT_FALSE(info->mainPage());
    EXPECT_TRUE(info->titlePages().isNull());

    // The writer encodes nothing, so every field of the page has to come from its default.
    const MenuPageRef page = unarchive<MenuPage>(rawArchive(QStringLiteral("MenuPage"), [](auto&) {}));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->frames().isNull());
    EXPECT_TRUE(page->btnPlay().isNull());
    EXPECT_TRUE(page->preMediaPath().isNull());
    EXPECT_EQ(page->preMediaLength(), 0.0f);
    // QSizeF() would be (-1, -1), so a missing size must be read as an explicit zero size.
    EXPECT_EQ(page->bgMediaSize(), QSizeF(0, 0));
}

// What a model lacks for the engine, and what an opened project keeps of it.
TEST(MenuModelTest, ModelsTheEngineCannotAuthorAreFound)
{
    // Only the width varies here; the page counts as having a size once this is set, as opposed to
    // a bare MenuPage::make().
    const auto sized = [](double width) {
        MenuPageRef page = MenuPage::make();
        page->setBgMediaSize(QSizeF(width, 576));
        return page;
    };
    // nullPages leaves the title pages unset, while an empty list sets an empty array; the cases
    // cover both.
    const auto model = [](bool noMenu, const MenuPageRef& main, bool mainValid,
                          const QList<MenuPageRef>& pages, bool nullPages = false) {
        DVDMenuInfoRef info = DVDMenuInfo::make();
        info->setBNoMenu(noMenu);
        info->setMainPage(main);
        info->setBMainPageValid(mainValid);
        if (!nullPages) {
            Array list = Array::make();
            for (const MenuPageRef& page : pages)
                list.append(Host::fromObject(page));
            info->setTitlePages(list);
        }
        return info;
    };
    struct Case
    {
        const char* what;
        DVDMenuInfoRef info;
        // Compared as a list, so the order counts: the main page's defect comes before those of
        // the title pages.
        QStringList defects;
        // True when opening keeps the very same object, false when it gives null.
        bool keptAtOpen;
    };
    // Defects do not always cost the model. One without any pages is dropped, but a missing
    // background size is only reported and the model is kept. Title pages are numbered from 1, so
    // the bare page at index 0 is "Title page 1". A valid main page counts as a page, so an empty
    // title list beside it is no defect, and a model with no menus is not checked for pages.
    const std::vector<Case> cases = {
        {"no keys at all", DVDMenuInfo::make(), {QStringLiteral("The menu has no pages.")}, false},
        {"no menus needs no pages", model(true, nullptr, false, {}, true), {}, true},
        {"main page said valid but missing",
         model(false, nullptr, true, {}),
         {QStringLiteral("The main page is missing."), QStringLiteral("The menu has no pages.")},
         false},
        {"pages without their keys",
         model(false, nullptr, false, {MenuPage::make(), sized(720)}),
         {QStringLiteral("Title page 1 has no background size.")},
         true},
        {"main page without size",
         model(false, MenuPage::make(), true, {}),
         {QStringLiteral("The main page has no background size.")},
         true},
        {"an invalid main page is not read", model(false, MenuPage::make(), false, {sized(720)}), {}, true},
        {"complete", model(false, sized(1024), true, {sized(720), sized(720)}), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(menuModelDefects(*c.info), c.defects);
        const DVDMenuInfoRef kept = repairedMenuModel(c.info, QStringLiteral("/p/Project.vorelproj"));
        EXPECT_EQ(kept == c.info, c.keptAtOpen);
        // Together with the check above this rules out a third result: repairedMenuModel must not
        // return a different, patched object.
        EXPECT_EQ(kept == nullptr, !c.keptAtOpen);
    }
}

TEST(MenuModelTest, HostileArchivesAreRefused)
{
    using Write = std::function<void(Host::KeyedArchiver&)>;
    const auto str = [](const char* s) { return QVariant(QString::fromLatin1(s)); };
    struct Case
    {
        const char* what;
        const char* className;
        Write write;
    };
    // Each row writes a record under a real model class with one value of the wrong type or range.
    // The whole archive has to be refused; a model with the bad field left out would not pass.
    const std::vector<Case> cases = {
        {"main page of another class", "DVDMenuInfo",
         [&](auto& c) {
             // An object that can be archived properly but is no page, so the class has to be
             // checked and not merely that some object is there.
             c.encodeObject(Host::ObjectRef(Pelliform::TrimSection::initWithStart(0, 1)),
                            QStringLiteral("MainPage"));
         }},
        {"main page a string", "DVDMenuInfo",
         [&](auto& c) { c.encodeObject(str("x"), QStringLiteral("MainPage")); }},
        {"title pages not pages", "DVDMenuInfo",
         [&](auto& c) {
             // The first element is a proper page, so the check has to go on to the second one.
             c.encodeObject(QVariant::fromValue(Array::fromVariantList(
                                {Host::fromObject(MenuPage::make()), str("not a page")})),
                            QStringLiteral("TitlePages"));
         }},
        {"title pages a dictionary", "DVDMenuInfo",
         [&](auto& c) {
             c.encodeObject(QVariant::fromValue(Dictionary::make()), QStringLiteral("TitlePages"));
         }},
        {"ratio beyond 32 bits", "DVDMenuInfo",
         [&](auto& c) {
             // Cut to 32 bits, the largest 64-bit value would become -1 and look like an ordinary
             // ratio number, so the range must be checked before narrowing.
             c.encodeInt64(std::numeric_limits<qint64>::max(), QStringLiteral("AspectRatioType"));
         }},
        {"template name a number", "DVDMenuInfo",
         [&](auto& c) { c.encodeInt(3, QStringLiteral("templateName")); }},
        {"frames a string", "MenuPage", [&](auto& c) { c.encodeObject(str("x"), QStringLiteral("frames")); }},
        {"frame not a dictionary", "MenuPage",
         [&](auto& c) {
             c.encodeObject(QVariant::fromValue(Array::fromVariantList({QVariant(5)})),
                            QStringLiteral("frames"));
         }},
        {"button an array", "MenuPage",
         [&](auto& c) { c.encodeObject(QVariant::fromValue(Array::make()), QStringLiteral("btnPlay")); }},
        {"size a number", "MenuPage", [&](auto& c) { c.encodeInt(720, QStringLiteral("bgMediaSize")); }},
        {"length not finite", "MenuPage",
         [&](auto& c) {
             // Infinity has the right type for a length, so checking the type alone would let it
             // through.
             c.encodeDouble(std::numeric_limits<double>::infinity(), QStringLiteral("preMediaLength"));
         }},
        {"length a string", "MenuPage",
         [&](auto& c) { c.encodeObject(str("4"), QStringLiteral("preMediaLength")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray data = rawArchive(QString::fromLatin1(c.className), c.write);
        // Empty bytes are refused as well, so without this check a case whose archive could not be
        // written would pass for the wrong reason.
        ASSERT_FALSE(data.isEmpty());
        const Host::Result<QVariant> root = Host::KeyedUnarchiver::unarchiveObjectWithData(data);
        EXPECT_FALSE(root.ok());
    }

    // Truncated and foreign bytes.
    DVDMenuInfoRef info = DVDMenuInfo::make();
    info->setMainPage(MenuPage::make());
    const QByteArray whole = archiveOf(info);
    for (const QByteArray& bad :
         {whole.left(whole.size() / 2), QByteArray("bplist00garbage"), QByteArray()}) {
        // A binary property list is read from a trailer at its end, which the half file has lost.
        // The second sample has the right opening bytes but nothing valid after them, and the
        // third has no bytes at all. Each must give an error result instead of a partial model.
        EXPECT_FALSE(Host::KeyedUnarchiver::unarchiveObjectWithData(bad).ok());
    }
}
