// The menu step's four page tools: background picture, music, a new text and
// the picture inside a frame, and the template's fonts of texts.

#include "BrennowCode/BGMWndCtrl.h"
#include "BrennowCode/DVDMenuViewCtrl.h"

#include "BrennowCode/MenuPageMusic.h"
#include "BrennowCode/MenuVideoEditWinCtrl.h"
#include "BrennowCode/TemplateManager.h"
#include "BrennowCode/ZRTGaCollectManager.h"

#include "Foundation/MGHoverButton.h"

#include "Trennic/MenuPageKeys.h"

#include "Host/LocalizedString.h"

#include <QWidget>

namespace {

using ToolsTM = TemplateManager;

// The text look when the template names no font. The name is kept as the
// model's; TextAttributes::resolvedFont draws an installed family instead.
const QString kToolsFallbackFont = QStringLiteral("Lucida Grande");
constexpr double kToolsFallbackSize = 26;

// Replaces the template's look as a whole. A template that gives a size or a colour but no font
// name gets this look too, because toolsTemplateLook asks for the name first.
Lumivane::TextAttributes toolsFallbackLook()
{
    return Lumivane::TextAttributes(kToolsFallbackFont, kToolsFallbackSize, Qt::white);
}

// The look under a key prefix ("custext", "4:3.mainpage.playtext"); nullopt
// without a font name.
std::optional<Lumivane::TextAttributes> toolsTemplateLook(const Host::Dictionary& setting,
                                                          const QString& prefix)
{
    const QString name = ToolsTM::stringAt(setting, prefix + QStringLiteral(".fontname"));
    if (name.isEmpty())
        return std::nullopt;
    const double size =
        Host::doubleValue(ToolsTM::valueAtPath(setting, prefix + QStringLiteral(".fontsize")));
    const qint64 color = ToolsTM::integerAt(setting, prefix + QStringLiteral(".fontcolor"));
    return Lumivane::TextAttributes(name, size, Lumivane::TextAttributes::colorFromRGBValue(color));
}

// Makes the target agree with the source for one key. A key the source lacks is removed, so that
// no value from an earlier choice survives in the target.
void copyToolsKey(Host::Dictionary target, const Host::Dictionary& source, const QString& key)
{
    if (source.contains(key))
        target.setValue(key, source.value(key));
    else
        target.remove(key);
}

} // namespace

// Supplies replacements for the tools' windows and for saving music. Each member left empty falls
// back to the built-in one at the place where it is used.
void DVDMenuViewCtrl::setToolWindows(ToolWindows windows)
{
    m_toolWindows = std::move(windows);
    syncTools();
}

// Null until ensureMenuEditor has made the editor, and also while the editor shows no page, as
// during a download.
Trennic::MenuPageRef DVDMenuViewCtrl::editedPage() const
{
    return m_dvdMenuEditorCtrl ? m_dvdMenuEditorCtrl->getMenuPage() : nullptr;
}

bool DVDMenuViewCtrl::isToolEnabled(Tool tool) const
{
    const Trennic::DVDMenuInfoRef info = dvdMenuInfo();
    // These conditions hold for all four tools. Having an edited page also proves that the editor
    // exists, so the Frame case below can use its pointer without a check.
    if (!info || info->bNoMenu() || m_downloading || !m_toolsEnabled || !editedPage())
        return false;
    switch (tool) {
    case Tool::Frame:
        // Needs a selected frame; a negative index means none, while index 0 is a valid frame.
        return m_dvdMenuEditorCtrl->getSeleteFrameIndex() >= 0;
    case Tool::Music:
    case Tool::Picture:
    case Tool::Text:
        return true;
    }
    return false;
}

void DVDMenuViewCtrl::syncTools()
{
    // The tool buttons are created together with the view, so there is nothing to update before.
    if (!m_view)
        return;
    _picButton->setEnabled(isToolEnabled(Tool::Picture));
    _musicButton->setEnabled(isToolEnabled(Tool::Music));
    _textButton->setEnabled(isToolEnabled(Tool::Text));
    _frameButton->setEnabled(isToolEnabled(Tool::Frame));
}

// Hands the callback each title page and then a valid main page, leaving out the edited one, which
// already holds the new values. Pages are compared as objects and not by content.
void DVDMenuViewCtrl::copyToOtherPages(const Trennic::MenuPageRef& edited,
                                       const std::function<void(const Trennic::MenuPageRef&)>& copy) const
{
    const Trennic::DVDMenuInfoRef info = dvdMenuInfo();
    if (!info)
        return;
    const Host::Array pages = info->titlePages();
    for (int i = 0; pages && i < pages.count(); ++i) {
        const Trennic::MenuPageRef page = pages.objectAt<Trennic::MenuPage>(i);
        if (page && page != edited)
            copy(page);
    }
    if (info->bMainPageValid() && info->mainPage() && info->mainPage() != edited)
        copy(info->mainPage());
}

void DVDMenuViewCtrl::clickMusicBtn()
{
    // Reported ahead of the checks, so a click that leads nowhere is reported too.
    ZRTGaCollectManager::collectMenuInfoAction(QStringLiteral("clickBGMusic"));
    const Trennic::MenuPageRef page = editedPage();
    if (!page || !isToolEnabled(Tool::Music))
        return;
    const MusicDialogAnswer answer = runMusicDialog(page);
    // Response 1 is the one that accepts; with another answer no page is touched.
    if (answer.response != 1)
        return;
    // The chosen saver serves the edited page and the others alike, so a replacement sees each
    // write.
    const auto save = m_toolWindows.saveMusic ? m_toolWindows.saveMusic : &MenuPageMusic::saveCurPageMusic;
    save(page, answer.music);
    // The pages are written one by one from the same answer. saveCurPageMusic creates an option
    // for a page that has none, so the pages are not made to share one dictionary.
    if (answer.applyToAll)
        copyToOtherPages(page, [&](const Trennic::MenuPageRef& other) { save(other, answer.music); });
    // Called after the last page is written, so the listener finds the final music on all of them.
    if (m_menuLengthChanged)
        m_menuLengthChanged();
}

Lumivane::TextAttributes DVDMenuViewCtrl::newTextAttributes() const
{
    // The same "custext" prefix is found by toolsFontPrefix for an added text, so its starting
    // look and its later default agree.
    return toolsTemplateLook(toolTemplateSetting(), QStringLiteral("custext")).value_or(toolsFallbackLook());
}

void DVDMenuViewCtrl::clickTextBtn()
{
    ZRTGaCollectManager::collectMenuInfoAction(QStringLiteral("clickAddText"));
    if (!isToolEnabled(Tool::Text))
        return;
    const Lumivane::TextAttributes look = newTextAttributes();
    m_dvdMenuEditorCtrl->addCusText(Host::localizedString(QStringLiteral("Text")), look.toDictionary(),
                                    look.fontName(), QRectF());
}

DVDMenuViewCtrl::MusicDialogAnswer DVDMenuViewCtrl::runMusicDialog(const Trennic::MenuPageRef& page)
{
    if (m_toolWindows.runMusicDialog)
        return m_toolWindows.runMusicDialog(page);
    BGMWndCtrl dialog;
    dialog.setDicMusic(MenuPageMusic::getCurPageMusicDic(page));
    const int response = dialog.runModal();
    // Returned whatever the response is; clickMusicBtn decides whether the values are used.
    return {response, dialog.applyToAll(), dialog.dicMusic()};
}

// One editor window serves two tools. clickPicBtn passes -2 for the page background, and
// clickFrameBtn passes the index of the selected frame.
int DVDMenuViewCtrl::runBackgroundEditor(int frameIndex)
{
    // Without a view the rectangle is empty, and the editor still runs.
    const QRect parentFrame = m_view ? m_view->window()->frameGeometry() : QRect();
    const Trennic::MenuPageRef page = editedPage();
    if (m_toolWindows.runBackgroundEditor)
        return m_toolWindows.runBackgroundEditor(page, frameIndex, parentFrame);
    MenuVideoEditWinCtrl editor;
    editor.setModifyMenuPage(page);
    editor.setModifyFrameIndex(frameIndex);
    return editor.runModalWithParentRect(parentFrame);
}

void DVDMenuViewCtrl::clickPicBtn()
{
    ZRTGaCollectManager::collectMenuInfoAction(QStringLiteral("clickBGPic"));
    const Trennic::MenuPageRef page = editedPage();
    if (!page || !isToolEnabled(Tool::Picture))
        return;
    if (runBackgroundEditor(-2) == 1) {
        // Read after the editor has closed, so it holds what was just changed. Unlike music, an
        // accepted background goes to all other pages without a further question.
        const Host::Dictionary source = page->customerBGMediaOption();
        copyToOtherPages(page, [&](const Trennic::MenuPageRef& other) { appMenuPage(other, source); });
    }
    // Done for a cancelled editor as well, so the page shown is rebuilt from the model in either
    // case.
    refreshUIAtPageIndex(m_pageIndex);
}

void DVDMenuViewCtrl::clickFrameBtn()
{
    ZRTGaCollectManager::collectMenuInfoAction(QStringLiteral("clickFrame"));
    if (!isToolEnabled(Tool::Frame))
        return;
    // The result is not needed: a frame's picture is not copied to other pages, and the refresh
    // follows either way.
    runBackgroundEditor(m_dvdMenuEditorCtrl->getSeleteFrameIndex());
    refreshUIAtPageIndex(m_pageIndex);
}

// Copies the background choice from one page's dictionary into another page. Which keys go along
// depends on the media type and on the snip flag; without a page or a source nothing is done.
void DVDMenuViewCtrl::appMenuPage(const Trennic::MenuPageRef& page, const Host::Dictionary& source)
{
    if (!page || !source)
        return;
    Host::Dictionary target = page->customerBGMediaOption();
    // A page without an option gets a dictionary of its own. Attaching the source itself would tie
    // the two pages together, and a later edit on one would show on the other.
    if (!target) {
        target = Host::Dictionary::make();
        page->setCustomerBGMediaOption(target);
    }
    using namespace Trennic;
    copyToolsKey(target, source, menu_cusMediaFile);
    // For type 1 the snip flag is cleared whatever the source says, and neither snip nor trim
    // values are copied.
    if (Host::integerValue(source.value(menu_cusMediaType)) == 1) {
        target.setValue(menu_cusMediaSnipFrame, false);
        target.setValue(menu_cusMediaType, qint64(1));
    } else if (source.boolValue(menu_cusMediaSnipFrame)) {
        // With the snip flag set, the path and time of the snip are taken over, and the target's
        // trim values stay as they were.
        target.setValue(menu_cusMediaSnipFrame, true);
        copyToolsKey(target, source, menu_cusMediaSnipFramePath);
        copyToolsKey(target, source, menu_cusMediaSnipFrameTime);
        target.setValue(menu_cusMediaType, qint64(0));
    } else {
        // Without the flag the trim range is mirrored, along with the snip path.
        target.setValue(menu_cusMediaSnipFrame, false);
        copyToolsKey(target, source, menu_cusMediaSnipFramePath);
        copyToolsKey(target, source, menu_cusMediaTrimBegin);
        copyToolsKey(target, source, menu_cusMediaTrimLength);
        target.setValue(menu_cusMediaType, qint64(0));
    }
}

// ---- the template's fonts ------------------------------------------------------------

Host::Dictionary DVDMenuViewCtrl::toolTemplateSetting() const
{
    // The setting held with the model comes first; the catalogue is asked just when there is none.
    if (const Host::Dictionary setting = templateSetting())
        return setting;
    return templateManager().getTemplateSettingWithTemplateID(templateID());
}

namespace {

// Where a text dictionary's template font is, by identity: a key prefix, or
// empty when the text is none of the model's.
QString toolsFontPrefix(const Trennic::DVDMenuInfoRef& info, const Host::Dictionary& text)
{
    if (!info || !text)
        return {};
    const QString ratio =
        info->ratioType() == Trennic::DVDMenuInfo::Ratio4x3 ? QStringLiteral("4:3") : QStringLiteral("16:9");
    // Page keys bring their own leading dot, so the parts simply join: "4:3", ".mainpage" and
    // ".playtext" give "4:3.mainpage.playtext".
    const auto onPage = [&](const Trennic::MenuPageRef& page, const QString& pageKey) -> QString {
        if (!page)
            return {};
        if (text == page->txtPlay())
            return ratio + pageKey + QStringLiteral(".playtext");
        if (text == page->txtScenes())
            return ratio + pageKey + QStringLiteral(".scenestext");
        if (text == page->txtMyDisc())
            return ratio + pageKey + QStringLiteral(".disctext");
        // Added texts share one prefix without ratio or page, so their template font is the same
        // everywhere.
        const Host::Array custom = page->cusTexts();
        for (int i = 0; custom && i < custom.count(); ++i) {
            if (custom.dictionaryAt(i) == text)
                return QStringLiteral("custext");
        }
        return {};
    };
    // A main page that is not valid is passed over even if it holds the text. Title pages follow,
    // and the first match ends the search.
    if (info->bMainPageValid()) {
        const QString prefix = onPage(info->mainPage(), QStringLiteral(".mainpage"));
        if (!prefix.isEmpty())
            return prefix;
    }
    const Host::Array pages = info->titlePages();
    for (int i = 0; pages && i < pages.count(); ++i) {
        const QString prefix = onPage(pages.objectAt<Trennic::MenuPage>(i), QStringLiteral(".titlepage"));
        if (!prefix.isEmpty())
            return prefix;
    }
    return {};
}

} // namespace

QString DVDMenuViewCtrl::textDefaultFontName(const Host::Dictionary& text) const
{
    const QString prefix = toolsFontPrefix(dvdMenuInfo(), text);
    // An empty prefix skips the lookup, since ".fontname" alone would not name a text's font.
    const QString name = prefix.isEmpty()
                             ? QString()
                             : ToolsTM::stringAt(toolTemplateSetting(), prefix + QStringLiteral(".fontname"));
    return name.isEmpty() ? kToolsFallbackFont : name;
}

// Uses the same prefix and the same fallback as textDefaultFontName, so that the name and the full
// look agree for one text.
Lumivane::TextAttributes DVDMenuViewCtrl::textDefaultFontAttributes(const Host::Dictionary& text) const
{
    const QString prefix = toolsFontPrefix(dvdMenuInfo(), text);
    if (prefix.isEmpty())
        return toolsFallbackLook();
    return toolsTemplateLook(toolTemplateSetting(), prefix).value_or(toolsFallbackLook());
}

// The view's dictionary must be the one held by the model, because the font is found by identity;
// a copy would get the fallback font. No view gives no answer at all.
std::optional<QString> DVDMenuViewCtrl::getTextDefaultFontNameWithTextItemView(TextItemView* view)
{
    return view ? std::optional<QString>(textDefaultFontName(view->userObj())) : std::nullopt;
}

std::optional<Host::Dictionary>
DVDMenuViewCtrl::getTextDefaultFontAttributeWithTextItemView(TextItemView* view)
{
    return view ? std::optional<Host::Dictionary>(textDefaultFontAttributes(view->userObj()).toDictionary())
                : std::nullopt;
}
