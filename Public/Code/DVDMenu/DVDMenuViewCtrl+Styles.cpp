// The menu step's rules without widgets: rows and pages, the category
// table, the browsers' items and the three double-click applications.

#include "BrennowCode/DVDMenuViewCtrl.h"

#include "BrennowCode/MenuPage+Image.h"
#include "BrennowCode/TemplateManager.h"

#include "Trennic/MenuPageKeys.h"

#include "Quillon/OY_Logger.h"

#include "Host/LocalizedString.h"
#include "Host/StringFormat.h"

#include <QFileInfo>
#include <QTimer>

namespace {

using TM = TemplateManager;
using Trennic::DVDMenuInfo;

const QString kStylesMenuType = QStringLiteral("menutype");
const QString kStylesName = QStringLiteral("name");
const QString kStylesCategory = QStringLiteral("category");
const QString kStylesRatio43 = QStringLiteral("4:3");
const QString kStylesRatio169 = QStringLiteral("16:9");
const QString kStylesUrl = QStringLiteral("url");

// A frame style's mask rectangle at or under this in both directions means
// "no mask area".
constexpr double kStylesMaskEpsilon = 0.01;

// The name is the prefix followed by the position in the style list, for example playBtn0. That
// position is also the index the apply methods expect back from the browser. Style items are
// marked local at once, while a template item's flag depends on its menu description.
TemplateItemRef makeMenuStyleItem(const QString& prefix, int index, const QString& file, int type)
{
    auto item =
        std::make_shared<TemplateItem>(Host::stringWithFormat(QStringLiteral("%@%d"), prefix, index), file);
    item->setItemType(type);
    item->setBLocal(true);
    return item;
}

} // namespace

// Each axis is scaled by itself, so the proportions may change. A rectangle at 10, 20 sized 100 x
// 50 in a 200 x 100 source becomes 20, 60 sized 200 x 150 in a 400 x 300 target.
QRectF DVDMenuViewCtrl::exchangeRect(const QRectF& rect, const QSizeF& srcSize, const QSizeF& dstSize)
{
    // A source without width or height would divide by zero, so the rectangle is handed back
    // unscaled.
    if (srcSize.width() == 0 || srcSize.height() == 0)
        return rect;
    return QRectF(rect.x() * dstSize.width() / srcSize.width(),
                  rect.y() * dstSize.height() / srcSize.height(),
                  rect.width() * dstSize.width() / srcSize.width(),
                  rect.height() * dstSize.height() / srcSize.height());
}

// ---- categories ------------------------------------------------------------------

void DVDMenuViewCtrl::buildCategoryTable()
{
    // The table is rebuilt from nothing, in the order in which categories first appear. An entry's
    // position plus one is its menu tag, so a table rebuilt in another order would make tags
    // already handed out point to other categories.
    m_categorys.clear();
    const Host::Array templates = templateManager().templates();
    for (int i = 0; i < templates.count(); ++i) {
        const QString category = TM::stringAt(templates.dictionaryAt(i), kStylesCategory);
        // Templates without a category get no entry here but still count under "All Templates".
        if (category.isEmpty())
            continue;
        // A linear search keeps the first-seen order that the tags rely on: categories A, B, A
        // give A with 2 and B with 1.
        auto found = std::find_if(m_categorys.begin(), m_categorys.end(),
                                  [&](const QPair<QString, int>& entry) { return entry.first == category; });
        if (found == m_categorys.end())
            m_categorys.append({category, 1});
        else
            ++found->second;
    }
}

// Tag 0 stands for all templates, and tags from 1 follow the category table. Callers must go by
// the tag and not by the position in the menu, because the Premium entry is moved up without
// changing its tag.
QList<DVDMenuViewCtrl::CategoryMenuItem> DVDMenuViewCtrl::categoryMenuItems() const
{
    QList<CategoryMenuItem> items;
    items.append({Host::stringWithFormat(QStringLiteral("%@(%d)"),
                                         Host::localizedString(QStringLiteral("All Templates")),
                                         int(templateManager().templates().count())),
                  0});
    const QString premium = Host::localizedString(QStringLiteral("Premium"));
    for (int t = 1; t <= m_categorys.size(); ++t) {
        const QPair<QString, int>& entry = m_categorys.at(t - 1);
        const QString localized = Host::localizedString(entry.first);
        const CategoryMenuItem item{localized + Host::stringWithFormat(QStringLiteral("(%d)"), entry.second),
                                    t};
        // The translated texts are compared. A Premium category in third place of the table keeps
        // tag 3 but is shown second, right after "All Templates".
        if (localized == premium)
            items.insert(1, item);
        else
            items.append(item);
    }
    return items;
}

// Tag 0 and tags past the end give an empty string, which cannot be mistaken for a category
// because buildCategoryTable skips empty names.
QString DVDMenuViewCtrl::categoryForTag(int tag) const
{
    return tag >= 1 && tag <= m_categorys.size() ? m_categorys.at(tag - 1).first : QString();
}

// ---- browsers --------------------------------------------------------------------

void DVDMenuViewCtrl::reloadTemplate(int categoryTag)
{
    // Emptied before the tag is checked, so a tag without a category leaves an empty browser and
    // not the previous items.
    m_imageBrowserTemplates.clear();
    const QString category = categoryForTag(categoryTag);
    // Tag 0 also has an empty category but means all templates, so just positive tags are turned
    // away here.
    if (categoryTag >= 1 && category.isEmpty())
        return;
    const Host::Array templates = templateManager().templates();
    for (int i = 0; i < templates.count(); ++i) {
        const Host::Dictionary entry = templates.dictionaryAt(i);
        if (categoryTag >= 1 && TM::stringAt(entry, kStylesCategory) != category)
            continue;
        // The browser shows the 4:3 picture of a template that is present,
        // whichever ratio is chosen; a template with one ratio shows its own.
        QString thumbnail =
            TM::pathInTemplate(entry, TM::stringAt(entry, QStringLiteral("4:3.thumbnailpath")));
        if (thumbnail.isEmpty())
            thumbnail = TM::pathInTemplate(entry, TM::stringAt(entry, QStringLiteral("16:9.thumbnailpath")));
        if (thumbnail.isEmpty())
            thumbnail = TM::pathInTemplate(entry, TM::stringAt(entry, QStringLiteral("thumbnail")));
        // Only an announced template without its menu description is still to
        // be downloaded; the "No Menu" entry has nothing to fetch.
        const bool local = entry.contains(kStylesMenuType);
        // Entries whose picture file is absent are skipped, so a browser row is not an index into
        // the catalogue. Choices therefore go through the template identifier.
        if (thumbnail.isEmpty() || !QFileInfo::exists(thumbnail))
            continue;
        auto item = std::make_shared<TemplateItem>(TM::stringAt(entry, kStylesName), thumbnail);
        item->setBLocal(local);
        m_imageBrowserTemplates.append(item);
    }
}

// Searches just the items listed at the moment. A result of -1 is also the ordinary answer for a
// template that the chosen category leaves out, so callers have to check for it.
int DVDMenuViewCtrl::getImageBrowserIndexWithTemplateID(const QString& templateID) const
{
    for (int i = 0; i < m_imageBrowserTemplates.size(); ++i) {
        if (m_imageBrowserTemplates.at(i)->templateID() == templateID)
            return i;
    }
    OY_Logger::share().logInfo(QStringLiteral("getImageBrowserIndexWithTemplateID error with ID:%@"),
                               templateID);
    return -1;
}

// The list of the asked kind is reloaded right before it is turned into items. applyButtonStyle
// later looks up the double-clicked index in the catalogue's list without a reload, so items and
// list have to come from the same load.
QList<TemplateItemRef> DVDMenuViewCtrl::buttonStyleItems(ButtonKind kind)
{
    TemplateManager& catalogue = templateManager();
    QString prefix;
    switch (kind) {
    case ButtonKind::Play:
        catalogue.reloadPlayButtonlist();
        prefix = QStringLiteral("playBtn");
        break;
    case ButtonKind::Prev:
        catalogue.reloadPreButtonlist();
        prefix = QStringLiteral("prevBtn");
        break;
    case ButtonKind::Next:
        catalogue.reloadNextButtonlist();
        prefix = QStringLiteral("nextBtn");
        break;
    }
    // A new kind needs a branch here as well as in the switch, otherwise it would silently get the
    // list of the Next button.
    const QList<TMButtonSetting>& styles = kind == ButtonKind::Play   ? catalogue.getPlayButtonlist()
                                           : kind == ButtonKind::Prev ? catalogue.getPreButtonlist()
                                                                      : catalogue.getNextButtonlist();
    QList<TemplateItemRef> items;
    for (int i = 0; i < styles.size(); ++i)
        items.append(makeMenuStyleItem(prefix, i, styles.at(i).filepath, TemplateItem::ButtonStyle));
    return items;
}

// Main page and title pages have separate frame lists. The flag passed here has to agree with the
// comparison in applyFrameStyle, or the chosen index would be looked up in the other list.
QList<TemplateItemRef> DVDMenuViewCtrl::frameStyleItems(bool mainPage)
{
    TemplateManager& catalogue = templateManager();
    if (mainPage)
        catalogue.reloadMainPageFramelist();
    else
        catalogue.reloadTitlePageFramelist();
    const QList<TMFrameSetting>& styles =
        mainPage ? catalogue.getMainPageFramelist() : catalogue.getTitlePageFramelist();
    const QString prefix = mainPage ? QStringLiteral("mainframe") : QStringLiteral("titleframe");
    QList<TemplateItemRef> items;
    for (int i = 0; i < styles.size(); ++i)
        items.append(makeMenuStyleItem(prefix, i, styles.at(i).frameFile, TemplateItem::FrameStyle));
    return items;
}

// ---- pages -----------------------------------------------------------------------

int DVDMenuViewCtrl::numberOfRows() const
{
    const Trennic::DVDMenuInfoRef info = dvdMenuInfo();
    // A running wait for a template hides the pages too, although the model may still hold those
    // of the applied template.
    if (!info || info->bNoMenu() || m_downloading)
        return 0;
    // A valid main page takes one extra row: three title pages and a main page give 4.
    return int(info->titlePages().count()) + (info->bMainPageValid() ? 1 : 0);
}

bool DVDMenuViewCtrl::isMainPageRow(int row) const
{
    const Trennic::DVDMenuInfoRef info = dvdMenuInfo();
    // Row 0 is the main page just when the model has a valid one; otherwise it is the first title
    // page.
    return info && info->bMainPageValid() && row == 0;
}

Trennic::MenuPageRef DVDMenuViewCtrl::pageAtRow(int row) const
{
    const Trennic::DVDMenuInfoRef info = dvdMenuInfo();
    if (!info || row < 0)
        return nullptr;
    if (isMainPageRow(row))
        return info->mainPage();
    // With a main page in row 0 the title pages move down by one, so row 1 is title page index 0.
    const int titlePage = info->bMainPageValid() ? row - 1 : row;
    const Host::Array pages = info->titlePages();
    if (titlePage >= pages.count())
        return nullptr;
    return pages.objectAt<Trennic::MenuPage>(titlePage);
}

QString DVDMenuViewCtrl::rowTitle(int row) const
{
    if (isMainPageRow(row))
        return Host::localizedString(QStringLiteral("Main Page"));
    const Trennic::DVDMenuInfoRef info = dvdMenuInfo();
    // Numbers shown to the user start at 1 either way: with a main page row 1 is number 1, without
    // one row 0 is.
    const int titlePage = info && info->bMainPageValid() ? row : row + 1;
    return Host::stringWithFormat(QStringLiteral("%@ %d"),
                                  Host::localizedString(QStringLiteral("Title Page ")), titlePage);
}

QString DVDMenuViewCtrl::noMenuPicture() const
{
    return templateManager().folders().noMenuEditorBackground;
}

DVDMenuViewCtrl::PageDisplay DVDMenuViewCtrl::pageDisplay(int row) const
{
    // What is returned when there is nothing to edit: no page and the no-menu picture. Callers
    // have to test the page before they use the editor size.
    PageDisplay display{nullptr, noMenuPicture(), {}};
    const Trennic::DVDMenuInfoRef info = dvdMenuInfo();
    if (!info || info->templateName().isEmpty() || info->bNoMenu() || m_downloading)
        return display;
    const Trennic::MenuPageRef page = pageAtRow(row);
    if (!page) {
        // No page at that row (a model without pages): the editor stays empty.
        OY_Logger::share().logInfo(QStringLiteral("Menu page list has no row %d"), row);
        return display;
    }
    const Host::Dictionary entry = templateManager().getTemplateSettingWithTemplateID(templateID());
    const bool fourThree = info->ratioType() == DVDMenuInfo::Ratio4x3;
    const QString ratioKey = fourThree ? kStylesRatio43 : kStylesRatio169;
    const QString pageKey = isMainPageRow(row) ? QStringLiteral("mainpage") : QStringLiteral("titlepage");
    // The path is put together from ratio, page kind and a fixed ending, for example
    // "16:9.titlepage.editorbgimage". The result is handed on as the template's background beside
    // the page itself.
    const QString templateBackground = TM::pathInTemplate(
        entry, TM::stringAt(entry, ratioKey + QLatin1Char('.') + pageKey + QStringLiteral(".editorbgimage")));
    display.page = page;
    display.backgroundPath = MenuPageImage::getPageBackgroundImagePath(page, templateBackground);
    // The width stays 640 and the height follows the ratio: 480 for 4:3 and 360 for 16:9.
    display.editorSize = QSize(640, fourThree ? 480 : 360);
    return display;
}

// ---- double clicks ---------------------------------------------------------------

DVDMenuViewCtrl::TemplateChoice DVDMenuViewCtrl::applyTemplateAtIndex(int index)
{
    // The index counts within the browser's current, filtered list, so it is turned into an
    // identifier before anything else happens.
    if (index < 0 || index >= m_imageBrowserTemplates.size())
        return TemplateChoice::Ignored;
    return applyTemplateWithID(m_imageBrowserTemplates.at(index)->templateID());
}

DVDMenuViewCtrl::TemplateChoice DVDMenuViewCtrl::applyTemplateWithID(const QString& chosenID)
{
    if (chosenID.isEmpty() || chosenID == templateID())
        return TemplateChoice::Ignored;
    // Has to be read before the selection is overwritten below, since afterwards the comparison
    // would hold for each choice. Choosing the awaited template again this way keeps the progress
    // already shown.
    const bool waitingForIt = m_downloading && selectedTemplateID() == chosenID;
    // Starts as allowed; the download branch and menu type -1 below take it back.
    m_toolsEnabled = true;
    setSelectedTemplateID(chosenID);
    TemplateManager& catalogue = templateManager();
    const Host::Dictionary entry = catalogue.getTemplateSettingWithTemplateID(chosenID);
    if (!entry || !entry.contains(kStylesMenuType)) {
        // Applied when its download ends; until then no pages and no tools.
        m_downloading = true;
        m_toolsEnabled = false;
        if (!waitingForIt)
            m_downloadProgressValue = 0;
        if (TM::stringAt(entry, kStylesUrl).isEmpty() || !catalogue.templateServerBase().isValid()) {
            // Nothing will ever report on it: it fails as a download would, on
            // a later turn, so the screen leaves the wait the same way.
            OY_Logger::share().logError(
                QStringLiteral("Template %@ cannot be downloaded: no server or address"), chosenID);
            // Posted so that the caller first receives Downloading and shows the wait, which the
            // failure then ends. With this object as context the call is dropped if the controller
            // is gone, and the handler ignores it if another template has been chosen meanwhile.
            QTimer::singleShot(0, this, [this, chosenID] { downloadFailedWithManager(nullptr, chosenID); });
            return TemplateChoice::Downloading;
        }
        // A template that failed before is queued again; the others stay as listed.
        catalogue.downloadTemplates();
        // Follows the queueing, so that a template queued again just now can be moved forward too.
        catalogue.upperPriorityByID(chosenID);
        return TemplateChoice::Downloading;
    }
    const qint64 menuType = TM::integerAt(entry, kStylesMenuType);
    // Type -1 is applied like the others but leaves the page tools off. downloadFailedWithManager
    // works out the flag by the same test, so the two must stay alike.
    if (menuType == -1)
        m_toolsEnabled = false;
    // Must be lowered before the screen is refreshed, because numberOfRows and pageDisplay report
    // nothing while it is set.
    m_downloading = false;
    setTemplateID(chosenID);

    const bool hasFourThree = bool(TM::dictionaryAt(entry, kStylesRatio43));
    const bool hasWide = bool(TM::dictionaryAt(entry, kStylesRatio169));
    const Trennic::DVDMenuInfoRef info = dvdMenuInfo();
    // The user may choose the ratio when the template has both, or when its menu type is negative.
    // Otherwise the ratio is forced and the choice locked: a template with just 4:3 sets Ratio4x3,
    // and one with neither goes to 16:9.
    if ((hasFourThree && hasWide) || menuType < 0) {
        m_ratioEnabled = true;
    } else {
        if (info && !hasFourThree)
            info->setRatioType(DVDMenuInfo::Ratio16x9);
        else if (info && !hasWide)
            info->setRatioType(DVDMenuInfo::Ratio4x3);
        m_ratioEnabled = false;
    }
    // Comes after the ratio is settled, so the model's update works from the final one.
    menuTemplateChanged();
    return TemplateChoice::Applied;
}

// The button is matched against the page's own three to find the style list, so it must be the
// page's dictionary. For another button, or an index outside the list, false is returned and
// nothing has been changed.
bool DVDMenuViewCtrl::applyButtonStyle(const Trennic::MenuPageRef& page, Host::Dictionary button, int index,
                                       QRectF* newRect)
{
    if (!page || !button)
        return false;
    TemplateManager& catalogue = templateManager();
    const QList<TMButtonSetting>* styles = nullptr;
    if (button == page->btnPlay())
        styles = &catalogue.getPlayButtonlist();
    else if (button == page->btnPre())
        styles = &catalogue.getPreButtonlist();
    else if (button == page->btnNext())
        styles = &catalogue.getNextButtonlist();
    if (!styles || index < 0 || index >= styles->size())
        return false;
    const TMButtonSetting& style = styles->at(index);
    button.setValue(Trennic::menu_buttonImage, style.filepath);
    const QRectF old = button.rect(Trennic::menu_buttonRect);
    QRectF rect = old;
    // Either height at zero makes the new width useless or a division by zero. The new picture is
    // set even then, and the old rectangle stays.
    if (style.size.height() <= 0 || old.height() <= 0) {
        OY_Logger::share().logError(
            QStringLiteral("Button style %d or its button has no height; the button keeps its size"), index);
    } else {
        // The height is kept and the width takes the style's proportions: a 40 high button with a
        // 120 x 60 style becomes 80 wide.
        rect.setWidth(old.height() / style.size.height() * style.size.width());
        button.setValue(Trennic::menu_buttonRect, rect);
    }
    // Given in the page's own units; the caller scales it to the editor.
    if (newRect)
        *newRect = rect;
    return true;
}

// Writes the style's files, mask function and areas into the frame dictionary. False means that
// page, frame or index was not usable and that nothing was written.
bool DVDMenuViewCtrl::applyFrameStyle(const Trennic::MenuPageRef& page, Host::Dictionary frame, int index,
                                      QRectF* hotRect)
{
    if (!page || !frame)
        return false;
    const Trennic::DVDMenuInfoRef info = dvdMenuInfo();
    // Decides which of the two lists the index belongs to; clickFrame makes the same comparison
    // when it fills the browser.
    const bool mainPage = info && info->mainPage() == page;
    TemplateManager& catalogue = templateManager();
    const QList<TMFrameSetting>& styles =
        mainPage ? catalogue.getMainPageFramelist() : catalogue.getTitlePageFramelist();
    if (index < 0 || index >= styles.size())
        return false;
    const TMFrameSetting& style = styles.at(index);
    frame.setValue(Trennic::menu_frameImageFile, style.frameFile);
    frame.setValue(Trennic::menu_frameMaskFile, style.maskFile);
    frame.setValue(Trennic::menu_frameMaskFunction, qint64(style.maskFunc));
    const QSizeF frameSize = frame.rect(Trennic::memn_frameRect).size();
    // One side above the limit is enough to count as a mask area. Otherwise the key is removed, so
    // that the area of an earlier style does not stay behind.
    if (style.maskRect.width() > kStylesMaskEpsilon || style.maskRect.height() > kStylesMaskEpsilon)
        frame.setValue(Trennic::menu_frameMaskArea, exchangeRect(style.maskRect, style.size, frameSize));
    else
        frame.remove(Trennic::menu_frameMaskArea);
    // Style rectangles are measured in the style's own size and stored for the frame's size: 40,
    // 30, 320 x 240 in a 400 x 300 style becomes 20, 15, 160 x 120 in a 200 x 150 frame.
    const QRectF hot = exchangeRect(style.hotRect, style.size, frameSize);
    frame.setValue(Trennic::menu_frameHotRect, hot);
    if (hotRect)
        *hotRect = hot;
    return true;
}

// ---- downloads -------------------------------------------------------------------

void DVDMenuViewCtrl::downloadingWithManager(TemplateManager*, const QString& id, float progress)
{
    // Other templates may be loading too; just the awaited one moves the progress shown.
    if (!m_downloading || id != selectedTemplateID())
        return;
    // Kept within 0 to 100, the range given to the progress indicator.
    m_downloadProgressValue = std::clamp(progress, 0.0f, 100.0f);
    downloadStateChanged();
}

void DVDMenuViewCtrl::downloadedTemplateWithManager(TemplateManager*, const QString& id)
{
    // The browser item is marked as local whether or not someone waits for it; applying is decided
    // separately below.
    const int index = getImageBrowserIndexWithTemplateID(id);
    if (index >= 0) {
        m_imageBrowserTemplates.at(index)->setBLocal(true);
        templateItemUnveiled(index);
    }
    // The applied identifier is still the earlier one during a wait, so applyTemplateWithID does
    // not dismiss the awaited template as already chosen.
    if (!m_downloading || id != selectedTemplateID())
        return;
    // By identifier: the item may have left the browser with a category change.
    showTemplateChoice(applyTemplateWithID(id));
}

void DVDMenuViewCtrl::downloadFailedWithManager(TemplateManager*, const QString& id)
{
    OY_Logger::share().logError(QStringLiteral("Template %@ could not be downloaded"), id);
    // Each failure is logged, but the user hears just of the template being waited for.
    if (!m_downloading || id != selectedTemplateID())
        return;
    // The wait ends; the applied template stays, and so does what it allows.
    m_downloading = false;
    // The selection returns to the applied template before the screen is refreshed. The ratio lock
    // needs no such step, since starting a wait does not touch it.
    setSelectedTemplateID(templateID());
    const Host::Dictionary applied = templateManager().getTemplateSettingWithTemplateID(templateID());
    // The wait had switched the tools off, so the flag is worked out anew from the applied
    // template. Without an entry for it the flag is on, and isToolEnabled still makes its other
    // checks.
    m_toolsEnabled = !applied || TM::integerAt(applied, kStylesMenuType) != -1;
    // Nothing new is applied here; the choice is used for its full refresh, which brings the kept
    // template's pages back before the message appears.
    showTemplateChoice(TemplateChoice::Applied);
    showDownloadFailure(id);
}
