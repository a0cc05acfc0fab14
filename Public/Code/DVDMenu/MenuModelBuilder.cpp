/*
 * Turns the chosen template and the project's titles into a DVDMenuInfo: an optional main page,
 * and title pages with one slot for each title. buildDVDMenuInfo starts afresh,
 * menuTemplateChanged and refreshDVDMenuInfo make a new model that takes over parts of the old
 * one, and reLoadDVDMenuData binds the titles again in place. They settle m_templateSetting
 * through followTemplateID before reading it. Old pages and slots are looked up in m_dvdMenuInfo,
 * so a new model may replace it only once it is complete. Host dictionaries and arrays act as
 * shared handles: writing through one changes what its other holders see, hence the explicit
 * copies.
 */
#include "BrennowCode/MenuModelBuilder.h"

#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/MenuSlides.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateManager.h"

#include "Lumivane/TextAttributes.h"
#include "Trennic/MediaDVDCreater.h"
#include "Trennic/MenuPageKeys.h"

#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"
#include "Quillon/OY_Logger.h"

#include "Host/LocalizedString.h"
#include "Host/PropertyList.h"
#include "Host/UserDefaults.h"

#include <QFileInfo>

#include <limits>

using namespace Trennic;
using TM = TemplateManager;

namespace {

const QString kMenuType = QStringLiteral("menutype");
// Counted for a page entry that holds no page object; real pages are measured by MediaDVDCreater.
constexpr double kSecondsPerSilentPage = 15;

QVariant rectValue(const QString& text)
{
    return Host::rectFromString(text);
}

// A null dictionary becomes an invalid QVariant rather than a variant wrapped around a null
// handle.
QVariant dictionaryValue(const Host::Dictionary& dictionary)
{
    return dictionary ? QVariant::fromValue(dictionary) : QVariant();
}

Host::Array titleNodes()
{
    return MediaNodeManager::share().arrFile_();
}

// menutype belongs to the template as a whole, so this takes the template's setting, while
// isFrameList takes the section of one ratio.
bool isTextList(const Host::Dictionary& setting)
{
    return TM::integerAt(setting, kMenuType) == 2;
}

// Zero means a plain grid given by columns and rows, whose slots get no layout of their own.
// Otherwise each frame is described separately.
bool isFrameList(const Host::Dictionary& ratio)
{
    return TM::integerAt(ratio, QStringLiteral("titlepage.framesetting.type")) != 0;
}

// The look and place of a template text description on a text dictionary.
void setTextLook(Host::Dictionary text, const Host::Dictionary& description, bool withHotRect)
{
    // text is a handle passed by value, so these writes land in the caller's dictionary. menu_text
    // is left alone, which lets a user's wording survive a change of look.
    const QString fontName = TM::stringAt(description, QStringLiteral("fontname"));
    text.setValue(menu_textfontname, fontName);
    const Lumivane::TextAttributes look = Lumivane::TextAttributes::fromTemplateText(
        fontName, double(TM::integerAt(description, QStringLiteral("fontsize"))),
        TM::integerAt(description, QStringLiteral("fontcolor")));
    text.setValue(menu_textAttribute, QVariant::fromValue(look.toDictionary()));
    // The hot area is the same rectangle as the text's. Disc titles are made without one.
    const QVariant area = rectValue(TM::stringAt(description, QStringLiteral("area")));
    text.setValue(menu_textRect, area);
    if (withHotRect)
        text.setValue(menu_textHotRect, area);
}

Host::Dictionary textDictionary(const Host::Dictionary& description, const QString& text, bool withHotRect)
{
    Host::Dictionary made = Host::Dictionary::make();
    made.setValue(menu_text, text);
    setTextLook(made, description, withHotRect);
    return made;
}

// A slideshow's slides in the menu: their plain form (MenuSlides.h), since
// the slide records hold the caption's QFont and QColor and the picture.
void bindSlides(Host::Dictionary slot, const MediaNodeRef& node)
{
    // Both keys are written even when the node has neither slides nor music, so nothing of an
    // earlier title remains under them.
    const Host::Array slides = MenuSlides::menuSlides(node->arrSlide());
    slot.setValue(menu_itemSlideshow, slides ? QVariant::fromValue(slides) : QVariant());
    slot.setValue(menu_itemSlideMusic, dictionaryValue(node->dicSlideMusic()));
}

// The main page's first frame alone may stand for a slideshow or a group.
void bindTitle(Host::Dictionary slot, const MediaNodeRef& node, bool mainPage)
{
    // All four bindings go first; otherwise a slot passing from a slideshow to a video would keep
    // the old slides. A null node leaves the slot unbound.
    for (const QString& key : {menu_itemUserObject, menu_itemVideo, menu_itemSlideshow, menu_itemSlideMusic})
        slot.remove(key);
    if (!node)
        return;
    slot.setValue(menu_itemUserObject, mediaNodeValue(node));
    // On a title page a group gets only its user object, while on the main page it gets slides as
    // well.
    if (node->iFlag_() == MediaNode::KindVideo)
        slot.setValue(menu_itemVideo, Host::fromObject(node->mediaItem()));
    else if (node->iFlag_() == MediaNode::KindSlideshow || mainPage)
        bindSlides(slot, node);
}

// A slot kept from the previous menu: its slides made again from its title's
// current ones, which the slideshow maker may have changed since.
Host::Dictionary withCurrentSlides(Host::Dictionary slot)
{
    // Works on the slot it is given and returns the same handle, so a caller that must spare the
    // old menu copies first. A null slot comes back null, and a slot without slides isn't given
    // any.
    const MediaNodeRef node = slot ? mediaNodeFromValue(slot.value(menu_itemUserObject)) : nullptr;
    if (node && slot.contains(menu_itemSlideshow))
        bindSlides(slot, node);
    return slot;
}

// Any link of the chain may be null, and the result is then an empty string.
QString mediaFileName(const MediaNodeRef& node)
{
    const Pelliform::OY_MediaItemRef item = node ? node->mediaItem() : nullptr;
    const Pelliform::HXFileInfoRef info = item ? item->mediaFileInfo() : nullptr;
    return info ? QFileInfo(info->mediaFileName).fileName() : QString();
}

// A video's name in the menu: its file's name, without the suffix for a
// title of its own. A video whose media did not load (the project stays
// open without it) is named from what the package stored, in the same form,
// so re-binding a reopened project does not blank its menu text.
QString videoTitleText(const MediaNodeRef& node, bool withSuffix)
{
    // completeBaseName cuts only the last suffix: clip.one.mp4 becomes clip.one.
    if (node->mediaItem()) {
        const QString fileName = mediaFileName(node);
        return withSuffix ? fileName : QFileInfo(fileName).completeBaseName();
    }
    const Host::Dictionary stored = node->videoDict();
    const QString path = stored ? stored.string(QStringLiteral("path")) : QString();
    // The stored name is the file's name without suffix.
    if (withSuffix && !path.isEmpty())
        return QFileInfo(path).fileName();
    const QString name = stored ? stored.string(QStringLiteral("name")) : QString();
    // An empty stored name falls back to the path's base name, and with no path either the title
    // is empty.
    return name.isEmpty() ? QFileInfo(path).completeBaseName() : name;
}

// Gives the text shown for a title: a video's file name without suffix, a slideshow's own name, or
// a name taken from a group's first child.
QString titleText(const MediaNodeRef& node)
{
    if (!node)
        return {};
    switch (node->iFlag_()) {
    case MediaNode::KindVideo:
        return videoTitleText(node, false);
    case MediaNode::KindSlideshow:
        return node->strSlideName_();
    case MediaNode::KindGroup: {
        // An empty group has no name. A video at its head gives its file name with the suffix,
        // unlike a video that is a title of its own.
        const MediaNodeRef first = node->childAtIndex(0);
        if (!first)
            return {};
        return first->iFlag_() == MediaNode::KindVideo ? videoTitleText(first, true) : first->strSlideName_();
    }
    default:
        return {};
    }
}

struct FrameLayoutRules
{
    bool mainPage = false;    // the frame picture is set even when missing (clearing it)
    bool dropMissing = false; // a missing frame picture or mask area clears the old one
};

// Writes one frame description into the slot in place. The rules decide only what happens to an
// old picture or mask area when the template names none; the other keys are always overwritten.
void setFrameLayout(Host::Dictionary slot, const Host::Dictionary& entry, const Host::Dictionary& frame,
                    FrameLayoutRules rules)
{
    slot.setValue(memn_frameRect, rectValue(TM::stringAt(frame, QStringLiteral("area"))));
    const QString image = TM::stringAt(frame, QStringLiteral("frameimage"));
    if (!image.isEmpty())
        slot.setValue(menu_frameImageFile, TM::pathInTemplate(entry, image));
    else if (rules.mainPage || rules.dropMissing)
        slot.remove(menu_frameImageFile);
    slot.setValue(menu_frameHotRect, rectValue(TM::stringAt(frame, QStringLiteral("hotarea"))));
    slot.setValue(menu_frameMaskFile,
                  TM::pathInTemplate(entry, TM::stringAt(frame, QStringLiteral("framemask"))));
    // Menu types from 7 up get 1, those up to 6 get 0.
    slot.setValue(menu_frameMaskFunction, qint64(TM::integerAt(entry, kMenuType) > 6 ? 1 : 0));
    const QString maskArea = TM::stringAt(frame, QStringLiteral("maskarea"));
    // A slot made new has no old area to lose, so freshFrameSlot passes default rules.
    // menuTemplateChanged asks for the removal, because its slots still carry the previous
    // template's values.
    if (!maskArea.isEmpty())
        slot.setValue(menu_frameMaskArea, rectValue(maskArea));
    else if (rules.dropMissing)
        slot.remove(menu_frameMaskArea);
}

// A null result means that the template has no such button, and setButtons then leaves the page's
// own in place.
Host::Dictionary buttonDictionary(const Host::Dictionary& entry, const Host::Dictionary& button)
{
    if (!button)
        return {};
    Host::Dictionary made = Host::Dictionary::make();
    made.setValue(menu_buttonImage, TM::pathInTemplate(entry, TM::stringAt(button, QStringLiteral("image"))));
    made.setValue(menu_buttonRect, rectValue(TM::stringAt(button, QStringLiteral("area"))));
    return made;
}

// Every ratio other than 16:9 counts as 4:3, the same test that picks the template's section in
// usableForRatio.
QSizeF defaultUiSize(qint32 ratioType)
{
    return ratioType != DVDMenuInfo::Ratio16x9 ? QSizeF(640, 480) : QSizeF(640, 360);
}

// 0 stands for a movie, 1 for anything else, including an empty path. The suffix is lowered first,
// so MOV counts too.
qint64 backgroundType(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("mov") || suffix == QLatin1String("mp4") ? 0 : 1;
}

MediaNodeRef frameNode(const Host::Dictionary& slot)
{
    return mediaNodeFromValue(slot.value(menu_itemUserObject));
}

// Null stays null, so callers can still tell that no old slot was found.
Host::Dictionary copyOf(const Host::Dictionary& dictionary)
{
    return dictionary ? dictionary.copy() : Host::Dictionary();
}

} // namespace

// What every builder reads of the chosen template for one ratio.
struct MenuModelBuilder::Build
{
    Host::Dictionary entry;
    Host::Dictionary ratio;
    // Filled by usableForRatio. It is 0 until then, and pageCount() divides by it.
    int slotCount = 0;
    qint32 ratioType = 0;
    Host::Array titles;

    Host::Dictionary section(bool mainPage) const
    {
        return TM::dictionaryAt(ratio, mainPage ? QStringLiteral("mainpage") : QStringLiteral("titlepage"));
    }
    // Rounds up: 7 titles at 3 to a page give (7 - 1) / 3 + 1 = 3 pages. It needs at least one
    // title and a positive slotCount, so the builders return early without them.
    int pageCount() const { return (titles.count() - 1) / slotCount + 1; }
    MediaNodeRef title(int index) const { return mediaNodeFromValue(titles.at(index)); }

    // Background, its size, the editing size and (first page only) the intro.
    void setPageFields(const MenuPageRef& page, bool mainPage, bool withIntro, const QSizeF& uiSize) const
    {
        Host::Dictionary fields = section(mainPage);
        const QString background =
            TM::pathInTemplate(entry, TM::stringAt(fields, QStringLiteral("pagebgmedia")));
        page->setBgMediaPath(background);
        page->setBgMediaType(backgroundType(background));
        page->setBgMediaSize(Host::sizeFromString(TM::stringAt(fields, QStringLiteral("mediasize"))));
        page->setUiSize(uiSize);
        const QString intro = TM::stringAt(fields, QStringLiteral("pagepremedia"));
        // The intro's path and length are written together or not at all; a page without an intro
        // keeps what it has.
        if (withIntro && !intro.isEmpty()) {
            page->setPreMediaPath(TM::pathInTemplate(entry, intro));
            page->setPreMediaLength(Host::floatValue(fields.value(QStringLiteral("pagepremedialength"))));
        }
    }

    // Buttons come from the title page section of the template. With keepUsers a button already on
    // the page wins, and the template only fills the empty places.
    void setButtons(const MenuPageRef& page, int index, bool keepUsers) const
    {
        Host::Dictionary fields = section(false);
        auto button = [&](const QString& key) {
            return buttonDictionary(entry, TM::dictionaryAt(fields, key));
        };
        auto set = [&](Host::Dictionary (MenuPage::*get)() const,
                       void (MenuPage::*put)(const Host::Dictionary&), const QString& key) {
            // A button missing from the template changes nothing, so a copied page keeps the one
            // it had.
            Host::Dictionary made = button(key);
            if (made && (!keepUsers || ((*page).*get)().isEmpty()))
                ((*page).*put)(made);
        };
        set(&MenuPage::btnHome, &MenuPage::setBtnHome, QStringLiteral("homebutton"));
        set(&MenuPage::btnPlay, &MenuPage::setBtnPlay, QStringLiteral("playbutton"));
        // The first page has no previous button and the last no next one, whatever keepUsers says.
        // A middle page that becomes the last after titles were removed thus loses its next
        // button.
        if (index > 0)
            set(&MenuPage::btnPre, &MenuPage::setBtnPre, QStringLiteral("prevbutton"));
        else
            page->setBtnPre({});
        if (index < pageCount() - 1)
            set(&MenuPage::btnNext, &MenuPage::setBtnNext, QStringLiteral("nextbutton"));
        else
            page->setBtnNext({});
    }

    // "My Disc" in the title pages' disc-title look; null without one.
    Host::Dictionary discTitleTemplate() const
    {
        // Each call makes a new dictionary. A caller that uses one result for several pages has to
        // copy it, or the pages would share their wording.
        Host::Dictionary description = TM::dictionaryAt(ratio, QStringLiteral("titlepage.disctext"));
        return description
                   ? textDictionary(description, Host::localizedString(QStringLiteral("My Disc")), false)
                   : Host::Dictionary();
    }

    Host::Dictionary slotText(int slot) const
    {
        return TM::arrayAt(ratio, QStringLiteral("titlepage.texts")).dictionaryAt(slot);
    }
    Host::Dictionary slotFrame(int slot) const
    {
        return TM::arrayAt(ratio, QStringLiteral("titlepage.framesetting.frames")).dictionaryAt(slot);
    }

    // A text-list slot made new: binding, title name, the slot's look.
    Host::Dictionary freshTextSlot(const MediaNodeRef& node, int slot) const
    {
        Host::Dictionary made = textDictionary(slotText(slot), titleText(node), true);
        bindTitle(made, node, false);
        return made;
    }
    // A frame slot made new: binding and, for frame lists, the slot's layout.
    Host::Dictionary freshFrameSlot(const MediaNodeRef& node, int slot) const
    {
        // In a grid template the slot holds the binding alone, since the columns and rows decide
        // its place.
        Host::Dictionary made = Host::Dictionary::make();
        bindTitle(made, node, false);
        if (isFrameList(ratio))
            setFrameLayout(made, entry, slotFrame(slot), {});
        return made;
    }
    // The main page's frame for the first title, starting from `start` when given.
    Host::Dictionary mainPageFrame(const Host::Dictionary& start) const
    {
        // A given start is changed in place and keeps its own binding, so callers pass a copy.
        // Without one, a new frame is bound to the first title, which must exist.
        Host::Dictionary frame = start;
        if (!frame) {
            frame = Host::Dictionary::make();
            bindTitle(frame, title(0), true);
        }
        // With mainPage set, a template without a frame picture clears the one left in start.
        setFrameLayout(frame, entry, TM::dictionaryAt(ratio, QStringLiteral("mainpage.frame")),
                       {true, false});
        return frame;
    }
};

MenuModelBuilder::MenuModelBuilder() : MenuModelBuilder(std::make_unique<TemplateManager>())
{}

MenuModelBuilder::MenuModelBuilder(std::unique_ptr<TemplateManager> templateManager)
    : m_templateManager(std::move(templateManager))
{}

// Kept in this file because destroying the unique_ptr needs the complete TemplateManager type.
MenuModelBuilder::~MenuModelBuilder() = default;

// ---- shared steps -------------------------------------------------------------------

void MenuModelBuilder::followTemplateID()
{
    // Looks the template up only when the name differs. An unknown ID leaves the previous setting
    // in place, so m_templateSetting can belong to another template than m_templateID names.
    if (m_templateSetting && TM::stringAt(m_templateSetting, QStringLiteral("name")) == m_templateID)
        return;
    if (Host::Dictionary found = m_templateManager->getTemplateSettingWithTemplateID(m_templateID))
        m_templateSetting = found;
}

// Picks the template's section for the ratio and works out how many titles fit on a page. ratio is
// written even when the answer is false, slotsPerPage only on success.
bool MenuModelBuilder::usableForRatio(qint32 ratioType, Host::Dictionary* ratio, int* slotsPerPage) const
{
    const QString ratioKey =
        ratioType != DVDMenuInfo::Ratio16x9 ? QStringLiteral("4:3") : QStringLiteral("16:9");
    *ratio = TM::dictionaryAt(m_templateSetting, ratioKey);
    qint64 slotCount = 0;
    if (isTextList(m_templateSetting))
        slotCount = TM::arrayAt(*ratio, QStringLiteral("titlepage.texts")).count();
    else if (isFrameList(*ratio))
        slotCount = TM::arrayAt(*ratio, QStringLiteral("titlepage.framesetting.frames")).count();
    else
        slotCount = TM::integerAt(*ratio, QStringLiteral("titlepage.framesetting.column")) *
                    TM::integerAt(*ratio, QStringLiteral("titlepage.framesetting.row"));
    // Zero or fewer slots must stop here, as pageCount() would divide by them.
    if (!*ratio || slotCount <= 0 || slotCount > std::numeric_limits<int>::max()) {
        OY_Logger::share().logError(QStringLiteral("Template %@ cannot be used for %@: %@"),
                                    TM::stringAt(m_templateSetting, QStringLiteral("name")), ratioKey,
                                    *ratio ? QStringLiteral("no title slot on a page")
                                           : QStringLiteral("no pages for that ratio"));
        return false;
    }
    *slotsPerPage = int(slotCount);
    return true;
}

// ---- builders -------------------------------------------------------------------------

void MenuModelBuilder::buildDVDMenuInfo()
{
    const DVDMenuInfoRef info = DVDMenuInfo::make();
    // Stored before it is filled, so each early return below still leaves the new model in place.
    m_dvdMenuInfo = info;
    Host::UserDefaults& defaults = Host::UserDefaults::standardUserDefaults();
    const QString ratioKey = QStringLiteral("DVDAspectRatio");
    info->setRatioType(defaults.contains(ratioKey) ? qint32(defaults.integerForKey(ratioKey)) : 0);

    if (m_templateID.isEmpty()) {
        m_templateID = TM::stringAt(m_templateManager->templates().dictionaryAt(0), QStringLiteral("name"));
        OY_Logger::share().logInfo(QStringLiteral("buildDVDMenuInfo %@"), m_templateID);
        m_selectedTemplateID = m_templateID;
    }
    followTemplateID();
    info->setTemplateName(m_templateID);

    // A negative menutype stands for no menu, so neither a main page nor title pages are made.
    if (TM::integerAt(m_templateSetting, kMenuType) < 0) {
        info->setBNoMenu(true);
        info->setBMainPageValid(false);
        return;
    }
    info->setBNoMenu(false);

    Build build{m_templateSetting, {}, 0, info->ratioType(), titleNodes()};
    // Must come before anything that calls pageCount() or title(0).
    if (build.titles.isEmpty())
        return;
    if (!usableForRatio(info->ratioType(), &build.ratio, &build.slotCount)) {
        info->setBNoMenu(true);
        return;
    }
    // An editor view narrower than 10 is taken as not laid out yet, and the ratio's standard size
    // is used in its place.
    const QSizeF uiSize =
        m_editorViewSize.width() >= 10 ? m_editorViewSize : defaultUiSize(info->ratioType());

    // A template has a main page exactly when it names a background for it.
    if (!TM::stringAt(build.ratio, QStringLiteral("mainpage.pagebgmedia")).isEmpty()) {
        info->setBMainPageValid(true);
        const MenuPageRef main = MenuPage::make();
        build.setPageFields(main, true, true, uiSize);
        Host::Dictionary fields = build.section(true);
        main->setTxtPlay(textDictionary(TM::dictionaryAt(fields, QStringLiteral("playtext")),
                                        Host::localizedString(QStringLiteral("Play")), true));
        main->setTxtScenes(textDictionary(TM::dictionaryAt(fields, QStringLiteral("scenestext")),
                                          Host::localizedString(QStringLiteral("Scenes")), true));
        Host::Dictionary disc = textDictionary(TM::dictionaryAt(fields, QStringLiteral("disctext")),
                                               Host::localizedString(QStringLiteral("My Disc")), false);
        main->setTxtMyDisc(disc);
        // The same dictionary is both txtMyDisc and an entry of texts, so an edit through one
        // shows in the other, and reLoadDVDMenuData can recognise it by identity.
        main->setTexts(Host::Array::fromVariantList({QVariant::fromValue(disc)}));
        main->setFrames(Host::Array::fromVariantList({QVariant::fromValue(build.mainPageFrame({}))}));
        info->setMainPage(main);
    } else {
        info->setBMainPageValid(false);
    }

    Host::Array pages = Host::Array::make();
    Host::Dictionary fields = build.section(false);
    for (int p = 0; p < build.pageCount(); ++p) {
        const MenuPageRef page = MenuPage::make();
        build.setPageFields(page, false, p == 0, uiSize);
        build.setButtons(page, p, false);
        if (Host::Dictionary play = TM::dictionaryAt(fields, QStringLiteral("playtext")))
            page->setTxtPlay(textDictionary(play, Host::localizedString(QStringLiteral("Play")), true));
        if (Host::Dictionary scenes = TM::dictionaryAt(fields, QStringLiteral("scenestext")))
            page->setTxtScenes(textDictionary(scenes, Host::localizedString(QStringLiteral("Scenes")), true));
        if (Host::Dictionary disc = build.discTitleTemplate()) {
            page->setTxtMyDisc(disc);
            page->setTexts(Host::Array::fromVariantList({QVariant::fromValue(disc)}));
        }
        const bool textList = isTextList(m_templateSetting);
        // In a text list the titles go into the same list as the disc title, behind it. In a frame
        // list they go to frames and the texts stay as they are.
        Host::Array slotList = textList ? page->texts() : Host::Array::make();
        if (!slotList)
            slotList = Host::Array::make();
        // The second condition ends the last page early: with 7 titles at 3 to a page, page 2
        // takes only title 6.
        for (int k = 0; k < build.slotCount && p * build.slotCount + k < build.titles.count(); ++k) {
            const MediaNodeRef node = build.title(p * build.slotCount + k);
            slotList.append(
                QVariant::fromValue(textList ? build.freshTextSlot(node, k) : build.freshFrameSlot(node, k)));
        }
        if (textList)
            page->setTexts(slotList);
        else
            page->setFrames(slotList);
        pages.append(Host::fromObject(page));
    }
    info->setTitlePages(pages);
}

// Gives info a main page in the current template's look with the user's content from the old one.
// It reads the old page from m_dvdMenuInfo, so it has to run before resetGlobalMenuInfo, and after
// followTemplateID.
void MenuModelBuilder::initDvdMenuMainPage(const DVDMenuInfoRef& info)
{
    if (!info)
        return;
    const MenuPageRef oldMain = m_dvdMenuInfo ? m_dvdMenuInfo->mainPage() : nullptr;
    Build build{m_templateSetting, {}, 0, info->ratioType(), titleNodes()};
    const QString ratioKey =
        info->ratioType() != DVDMenuInfo::Ratio16x9 ? QStringLiteral("4:3") : QStringLiteral("16:9");
    // Only the section is needed here. slotCount stays 0, which is harmless as long as this method
    // doesn't ask for pageCount().
    build.ratio = TM::dictionaryAt(m_templateSetting, ratioKey);
    if (TM::stringAt(build.ratio, QStringLiteral("mainpage.pagebgmedia")).isEmpty() ||
        build.titles.isEmpty()) {
        info->setBMainPageValid(false);
        // The old page is handed on although it is marked invalid, so its wording and frame are
        // still there when a later template has a main page again.
        if (oldMain)
            info->setMainPage(oldMain);
        return;
    }
    info->setBMainPageValid(true);
    const MenuPageRef main = MenuPage::make();
    build.setPageFields(main, true, true, defaultUiSize(info->ratioType()));
    Host::Dictionary fields = build.section(true);
    // The user's wording stays; the look and place are the new template's.
    auto text = [&](const Host::Dictionary& old, const QString& word, const QString& key, bool hot) {
        // A copy, so the old model stays untouched. Only without an old text does the localized
        // default word go in.
        Host::Dictionary made = copyOf(old);
        if (!made) {
            made = Host::Dictionary::make();
            made.setValue(menu_text, Host::localizedString(word));
        }
        setTextLook(made, TM::dictionaryAt(fields, key), hot);
        return made;
    };
    main->setTxtPlay(text(oldMain ? oldMain->txtPlay() : Host::Dictionary(), QStringLiteral("Play"),
                          QStringLiteral("playtext"), true));
    main->setTxtScenes(text(oldMain ? oldMain->txtScenes() : Host::Dictionary(), QStringLiteral("Scenes"),
                            QStringLiteral("scenestext"), true));
    Host::Dictionary disc = text(oldMain ? oldMain->txtMyDisc() : Host::Dictionary(),
                                 QStringLiteral("My Disc"), QStringLiteral("disctext"), false);
    main->setTxtMyDisc(disc);
    main->setTexts(Host::Array::fromVariantList({QVariant::fromValue(disc)}));
    if (oldMain) {
        main->setCusTexts(oldMain->cusTexts());
        main->setBgMusicOption(oldMain->bgMusicOption());
    }
    Host::Dictionary oldFrame = oldMain ? oldMain->frames().dictionaryAt(0) : Host::Dictionary();
    // The old frame is kept only if it still stands for the first title; two missing nodes don't
    // count as a match. Otherwise mainPageFrame starts a new one.
    const bool sameTitle = oldFrame && frameNode(oldFrame) && frameNode(oldFrame) == build.title(0);
    main->setFrames(Host::Array::fromVariantList({QVariant::fromValue(
        build.mainPageFrame(sameTitle ? withCurrentSlides(oldFrame.copy()) : Host::Dictionary()))}));
    info->setMainPage(main);
}

// Moves the menu to the template in m_templateID. Wording, custom texts, music options and the
// slots' own content come over from the old model; look and layout come from the new template.
void MenuModelBuilder::menuTemplateChanged()
{
    Host::Array titles = titleNodes();
    if (titles.isEmpty() || !m_dvdMenuInfo)
        return;
    Host::Dictionary chosen = m_templateManager->getTemplateSettingWithTemplateID(m_templateID);
    // Choosing no menu only sets the flag. The pages stay in the model, so a template chosen later
    // can still take over their content.
    if (chosen && TM::integerAt(chosen, kMenuType) == -1) {
        m_dvdMenuInfo->setBNoMenu(true);
        return;
    }
    const DVDMenuInfoRef info = DVDMenuInfo::make();
    info->setRatioType(m_dvdMenuInfo->ratioType());
    if (m_templateID.isEmpty())
        m_templateID = TM::stringAt(m_templateManager->templates().dictionaryAt(0), QStringLiteral("name"));
    followTemplateID();
    info->setTemplateName(m_templateID);
    if (TM::integerAt(m_templateSetting, kMenuType) < 0)
        return;
    Build build{m_templateSetting, {}, 0, info->ratioType(), titles};
    if (!usableForRatio(info->ratioType(), &build.ratio, &build.slotCount))
        return;
    initDvdMenuMainPage(info);
    info->setBNoMenu(false);

    Host::Dictionary discTitle = build.discTitleTemplate();
    const bool textList = isTextList(m_templateSetting);
    Host::Array pages = Host::Array::make();
    for (int p = 0; p < build.pageCount(); ++p) {
        const MenuPageRef page = MenuPage::make();
        // Null once the new layout has more pages than the old one.
        const MenuPageRef old = getOldPageInfo(p);
        if (old) {
            page->setBgMusicOption(old->bgMusicOption());
            Host::Array cusTexts = old->cusTexts() ? old->cusTexts().copy() : Host::Array();
            // The old disc title leaves the copied list because a restyled one is appended below;
            // without this the page would carry both.
            cusTexts.removeIdentical(QVariant::fromValue(old->txtMyDisc()));
            page->setCusTexts(cusTexts);
            // Serves first to hand over the old wording, which is read back just below, and stays
            // as it is when the template has no disc title.
            page->setTxtMyDisc(old->txtMyDisc());
        }
        if (discTitle) {
            // A copy for each page, since the wording can differ from page to page.
            Host::Dictionary disc = discTitle.copy();
            const QString oldWording = page->txtMyDisc().string(menu_text);
            if (!oldWording.isEmpty())
                disc.setValue(menu_text, oldWording);
            page->setTxtMyDisc(disc);
            if (!page->cusTexts())
                page->setCusTexts(Host::Array::make());
            page->cusTexts().append(QVariant::fromValue(disc));
        }
        build.setPageFields(page, false, p == 0, defaultUiSize(info->ratioType()));
        build.setButtons(page, p, false);

        page->setTexts(Host::Array::make());
        page->setFrames(Host::Array::make());
        for (int k = 0; k < build.slotCount && p * build.slotCount + k < titles.count(); ++k) {
            const MediaNodeRef node = build.title(p * build.slotCount + k);
            if (textList) {
                page->texts().append(QVariant::fromValue(build.freshTextSlot(node, k)));
                continue;
            }
            // Slots are found by their title, not by position. Going from 4 to 6 slots a page,
            // title 4 moves from page 1 to page 0 and takes its content along. The copy keeps the
            // old model intact.
            Host::Dictionary slot = withCurrentSlides(copyOf(getOldFrameInfo(node)));
            if (!slot) {
                slot = Host::Dictionary::make();
                bindTitle(slot, node, false);
            }
            // Drops the picture and mask area of the old template where the new one has none.
            if (isFrameList(build.ratio))
                setFrameLayout(slot, build.entry, build.slotFrame(k), {false, true});
            page->frames().append(QVariant::fromValue(slot));
        }
        pages.append(Host::fromObject(page));
    }
    info->setTitlePages(pages);
    // Comes last because the loop above still looks up old pages and slots in m_dvdMenuInfo.
    resetGlobalMenuInfo(info);
}

// Spreads the titles over the pages again after the project's list has changed, with the same
// template. Unlike menuTemplateChanged it starts from copies of the old pages, so what was edited
// on them stays.
void MenuModelBuilder::refreshDVDMenuInfo()
{
    Host::Array titles = titleNodes();
    if (titles.isEmpty() || !m_dvdMenuInfo)
        return;
    const DVDMenuInfoRef current = m_dvdMenuInfo;
    const DVDMenuInfoRef info = DVDMenuInfo::make();
    info->setRatioType(current->ratioType());
    info->setBMainPageValid(current->bMainPageValid());
    info->setBNoMenu(current->bNoMenu());
    info->setTemplateName(current->templateName());
    if (m_templateID.isEmpty())
        m_templateID = current->templateName();
    followTemplateID();
    const bool noMenu = TM::integerAt(m_templateSetting, kMenuType) < 0;
    Build build{m_templateSetting, {}, 0, info->ratioType(), titles};
    // Skipped without a menu, where slotCount stays 0; the return further down comes before any
    // page is counted.
    if (!noMenu && !usableForRatio(info->ratioType(), &build.ratio, &build.slotCount))
        return;

    if (const MenuPageRef oldMain = current->mainPage()) {
        const MenuPageRef main = oldMain->copyWithZone();
        Host::Dictionary first = main->frames().dictionaryAt(0);
        // Another title now comes first. Its slot from the title pages is reused if there is one,
        // otherwise mainPageFrame makes a new frame.
        if (first && frameNode(first) != build.title(0)) {
            Host::Dictionary frame =
                build.mainPageFrame(withCurrentSlides(copyOf(getOldFrameInfo(build.title(0)))));
            main->setFrames(Host::Array::fromVariantList({QVariant::fromValue(frame)}));
        } else {
            // The result can be ignored, since the slides are renewed in the very dictionary that
            // main holds.
            withCurrentSlides(first);
        }
        info->setMainPage(main);
    }
    if (noMenu)
        return;
    info->setBNoMenu(false);

    Host::Dictionary discTitle = build.discTitleTemplate();
    const bool textList = isTextList(m_templateSetting);
    Host::Dictionary fields = build.section(false);
    Host::Array pages = Host::Array::make();
    for (int p = 0; p < build.pageCount(); ++p) {
        const MenuPageRef old = getOldPageInfo(p);
        const MenuPageRef page = old ? old->copyWithZone() : MenuPage::make();
        // True here, so buttons the user changed are kept.
        build.setButtons(page, p, true);
        if (p == 0) {
            const QString intro = TM::stringAt(fields, QStringLiteral("pagepremedia"));
            page->setPreMediaPath(TM::pathInTemplate(build.entry, intro));
            const QVariant length = fields.value(QStringLiteral("pagepremedialength"));
            // A template without a numeric length leaves the page's old value.
            if (Host::isNumber(length))
                page->setPreMediaLength(Host::floatValue(length));
        }
        const QSizeF uiSize = defaultUiSize(info->ratioType());
        // A scratch page takes the template's values, and only the background ones and the editing
        // size are copied over, leaving the page's other fields alone.
        const MenuPageRef fieldsOnly = MenuPage::make();
        build.setPageFields(fieldsOnly, false, false, uiSize);
        page->setBgMediaPath(fieldsOnly->bgMediaPath());
        page->setBgMediaType(fieldsOnly->bgMediaType());
        page->setBgMediaSize(fieldsOnly->bgMediaSize());
        page->setUiSize(uiSize);
        // Only added pages need a disc title; a copied page brings its own.
        if (!old && discTitle) {
            Host::Dictionary disc = discTitle.copy();
            page->setTxtMyDisc(disc);
            if (!page->cusTexts())
                page->setCusTexts(Host::Array::make());
            page->cusTexts().append(QVariant::fromValue(disc));
        }

        page->setFrames(Host::Array::make());
        // In a frame list the copied texts hold no titles, so they stay.
        if (textList)
            page->setTexts(Host::Array::make());
        for (int k = 0; k < build.slotCount && p * build.slotCount + k < titles.count(); ++k) {
            const MediaNodeRef node = build.title(p * build.slotCount + k);
            Host::Dictionary slot = withCurrentSlides(copyOf(getOldFrameInfo(node)));
            if (textList) {
                if (!slot)
                    slot = build.freshTextSlot(node, k);
                // A slot that already has a place keeps it, so a text moved by the user isn't sent
                // back; one without gets the template's area for both rectangles.
                if (!slot.contains(menu_textRect)) {
                    const QVariant area = rectValue(TM::stringAt(build.slotText(k), QStringLiteral("area")));
                    slot.setValue(menu_textRect, area);
                    slot.setValue(menu_textHotRect, area);
                }
                page->texts().append(QVariant::fromValue(slot));
            } else {
                if (!slot)
                    slot = build.freshFrameSlot(node, k);
                page->frames().append(QVariant::fromValue(slot));
            }
        }
        pages.append(Host::fromObject(page));
    }
    info->setTitlePages(pages);
    resetGlobalMenuInfo(info);
}

// Binds the current titles to the existing slots in order, in place, without making pages or
// slots. If there are fewer titles than slots, the remaining slots keep what they had.
void MenuModelBuilder::reLoadDVDMenuData()
{
    Host::Array titles = titleNodes();
    if (titles.isEmpty() || !m_dvdMenuInfo)
        return;
    if (m_templateID.isEmpty())
        m_templateID = m_dvdMenuInfo->templateName();
    followTemplateID();
    const MediaNodeRef firstTitle = mediaNodeFromValue(titles.at(0));
    if (const MenuPageRef main = m_dvdMenuInfo->mainPage()) {
        if (Host::Dictionary frame = main->frames().dictionaryAt(0))
            bindTitle(frame, firstTitle, true);
    }
    if (TM::integerAt(m_templateSetting, kMenuType) < 0)
        return;
    const bool textList = isTextList(m_templateSetting);
    // Runs on across the pages and moves only when a slot takes a title, so skipped entries use
    // none up.
    int next = 0;
    Host::Array pages = m_dvdMenuInfo->titlePages();
    for (int p = 0; p < pages.count() && next < titles.count(); ++p) {
        const MenuPageRef page = pages.objectAt<MenuPage>(p);
        if (!page)
            continue;
        if (textList) {
            if (page->frames())
                page->frames().clear();
            Host::Array texts = page->texts();
            for (int i = 0; i < texts.count() && next < titles.count(); ++i) {
                Host::Dictionary text = texts.dictionaryAt(i);
                // The disc title shares the list but stands for no title.
                if (!text || text.isSame(page->txtMyDisc()))
                    continue;
                const MediaNodeRef node = mediaNodeFromValue(titles.at(next++));
                bindTitle(text, node, false);
                // The name is written anew along with the binding, since the slot may now stand
                // for another title.
                text.setValue(menu_text, titleText(node));
            }
        } else {
            Host::Array frames = page->frames();
            for (int i = 0; i < frames.count() && next < titles.count(); ++i) {
                if (Host::Dictionary frame = frames.dictionaryAt(i))
                    bindTitle(frame, mediaNodeFromValue(titles.at(next++)), false);
            }
        }
    }
}

// ---- queries ------------------------------------------------------------------------------

MenuPageRef MenuModelBuilder::getOldPageInfo(int index) const
{
    if (!m_dvdMenuInfo || index < 0 || index >= m_dvdMenuInfo->titlePages().count())
        return nullptr;
    return m_dvdMenuInfo->titlePages().objectAt<MenuPage>(index);
}

// Searches the old title pages, frames before texts on each, and returns the first slot bound to
// the node. It is the live slot and not a copy, so the builders copy it before they change it.
Host::Dictionary MenuModelBuilder::getOldFrameInfo(const MediaNodeRef& node) const
{
    if (!m_dvdMenuInfo || !node)
        return {};
    Host::Array pages = m_dvdMenuInfo->titlePages();
    for (int p = 0; p < pages.count(); ++p) {
        const MenuPageRef page = pages.objectAt<MenuPage>(p);
        if (!page)
            continue;
        for (const Host::Array& list : {page->frames(), page->texts()}) {
            for (int i = 0; i < list.count(); ++i) {
                Host::Dictionary slot = list.dictionaryAt(i);
                if (slot && frameNode(slot) == node)
                    return slot;
            }
        }
    }
    return {};
}

// A null node is turned away first; otherwise it would match any slot that has no title bound.
bool MenuModelBuilder::isMenuPage(const MenuPageRef& page, const MediaNodeRef& node)
{
    if (!page || !node)
        return false;
    for (const Host::Array& list : {page->frames(), page->texts()}) {
        for (int i = 0; i < list.count(); ++i) {
            if (frameNode(list.dictionaryAt(i)) == node)
                return true;
        }
    }
    return false;
}

// The document and the builder must hold the same model, so both are set here together.
void MenuModelBuilder::resetGlobalMenuInfo(const DVDMenuInfoRef& info)
{
    PJDocument::defaultDocument().setDvdMenuInfo(info);
    m_dvdMenuInfo = info;
}

void MenuModelBuilder::initDVDMenuInfo()
{
    if (!m_dvdMenuInfo)
        return;
    m_dvdMenuInfo->setBMainPageValid(false);
    if (!m_dvdMenuInfo->titlePages())
        m_dvdMenuInfo->setTitlePages(Host::Array::make());
    // Appends to the list that is already there, so a model with pages keeps them and gains three
    // blank ones.
    for (int i = 0; i < 3; ++i)
        m_dvdMenuInfo->titlePages().append(Host::fromObject(MenuPage::make()));
}

// Sums the running time of the menu in seconds. A model without a menu counts as 0, and three page
// entries without a page object would add 3 * 15 = 45.
double MenuModelBuilder::getMenuVideoLength() const
{
    if (!m_dvdMenuInfo || m_dvdMenuInfo->bNoMenu())
        return 0;
    // As the disc has them: music trimmed under the silent length still
    // makes a page of that length.
    auto pageLength = [](const MenuPageRef& page) {
        return page ? MediaDVDCreater::pageLength(*page) : kSecondsPerSilentPage;
    };
    // The flag decides and not the pointer, as a main page can be kept in the model while it is
    // marked invalid.
    double seconds = m_dvdMenuInfo->bMainPageValid() ? pageLength(m_dvdMenuInfo->mainPage()) : 0;
    Host::Array pages = m_dvdMenuInfo->titlePages();
    for (int p = 0; p < pages.count(); ++p)
        seconds += pageLength(pages.objectAt<MenuPage>(p));
    return seconds;
}
