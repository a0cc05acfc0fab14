/*
 * Holds one menu page: its frames, texts, buttons, background and music, with the code that lays
 * it out, copies it and archives it. Adding a frame lays out the whole grid again, while
 * setMenuPageType places the navigation buttons that suit the page's position. Encoding and
 * decoding use the same keys, and decoding rejects the page when an entry has the wrong form or a
 * number is not finite. Coordinates grow upward, so a lower row has a smaller y.
 */
#include "Trennic/MenuPage.h"

#include "Trennic/MenuPageKeys.h"

#include "Pelliform/OY_MediaItem.h"

#include <QRectF>

#include <cmath>

namespace Trennic {

namespace {

const QString kMenuPageClassName = QStringLiteral("MenuPage");

// These names are stored in archives. Changing one would leave the matching field of existing
// archives unread.
const QString kTextsKey = QStringLiteral("texts");
const QString kCusTextsKey = QStringLiteral("cusTexts");
const QString kFramesKey = QStringLiteral("frames");
const QString kBtnHomeKey = QStringLiteral("btnHome");
const QString kBtnPlayKey = QStringLiteral("btnPlay");
const QString kBtnNextKey = QStringLiteral("btnNext");
const QString kBtnPreKey = QStringLiteral("btnPre");
const QString kTxtPlayKey = QStringLiteral("txtPlay");
const QString kTxtScenesKey = QStringLiteral("txtScenes");
const QString kTxtMyDiscKey = QStringLiteral("txtMyDisc");
const QString kPreMediaPathKey = QStringLiteral("preMediaPath");
const QString kPreMediaLengthKey = QStringLiteral("preMediaLength");
const QString kBgMediaPathKey = QStringLiteral("bgMediaPath");
const QString kBgMediaTypeKey = QStringLiteral("bgMediaType");
const QString kBgMediaSizeKey = QStringLiteral("bgMediaSize");
const QString kUiSizeKey = QStringLiteral("uiSize");
const QString kCustomerBGMediaOptionKey = QStringLiteral("customerBGMediaOption");
const QString kBgMusicOptionKey = QStringLiteral("bgMusicOption");

// Frame grid of autosetFrame, in page space.
constexpr double kGridWidth = 450;
// autosetFrame divides this area among its rows and columns, measuring down from the top edge at
// 340.
constexpr double kGridHeight = 250;
constexpr double kGridLeft = 150;
constexpr double kGridTop = 340;
constexpr double kFrameWidth = 120;
constexpr double kFrameHeight = 90;
// Relative to the frame's own corner: margins of 10 and 7 on both sides fill out the 120 by 90
// frame.
const QRectF kFrameHotRect(10, 7, 100, 76);

// Navigation buttons of setMenuPageType.
constexpr double kButtonSide = 50;
// Buttons are 50 wide and start 60 apart, which leaves gaps of 10. From left to right they are
// play, previous and next.
constexpr double kButtonY = 60;
constexpr double kPlayButtonX = 450;
constexpr double kPreButtonX = 510;
constexpr double kNextButtonX = 570;

// Null handles are archived as "$null", as a missing container is.
QVariant containerValue(const Host::Dictionary& d)
{
    return d.isNull() ? QVariant() : QVariant::fromValue(d);
}

// A container that exists but is empty is still archived as a container; only a null handle
// becomes a null value.
QVariant containerValue(const Host::Array& a)
{
    return a.isNull() ? QVariant() : QVariant::fromValue(a);
}

// Keeps a null string apart from an empty one in the archive.
QVariant stringValue(const QString& s)
{
    return s.isNull() ? QVariant() : QVariant(s);
}

// Checks each entry here because the rest of the class reads these arrays through dictionaryAt().
// The failure is recorded in the coder, and initWithCoder acts on it after reading the other
// fields.
Host::Array decodeDictionaryArray(Host::KeyedUnarchiver& coder, const QString& key)
{
    const Host::Array array = coder.decodeArrayForKey(key);
    for (int i = 0; i < array.count(); ++i) {
        if (array.dictionaryAt(i).isNull()) {
            coder.failWithError(
                QStringLiteral("MenuPage: \"%1\" holds an entry that is not a dictionary").arg(key));
            return {};
        }
    }
    return array;
}

// Takes the handle by reference so that a missing button can be created in the page itself. An
// existing button keeps its other entries, such as its image, and gets a new rectangle.
void placeButton(Host::Dictionary& button, double x)
{
    if (button.isNull())
        button = Host::Dictionary::make();
    button.setValue(menu_buttonRect, QRectF(x, kButtonY, kButtonSide, kButtonSide));
}

} // namespace

MenuPage::MenuPage(PrivateTag)
{}

MenuPageRef MenuPage::make()
{
    return std::make_shared<MenuPage>(PrivateTag{});
}

// Gives new containers whose inner dictionaries are still shared, so editing a frame through one
// page shows in the other. Use copy() for an independent page.
MenuPageRef MenuPage::copyWithZone() const
{
    return copied(false);
}

Host::ObjectRef MenuPage::copy() const
{
    return copied(true);
}

// The model's copy shares the dictionaries inside the page's containers; the
// deep one shares nothing.
MenuPageRef MenuPage::copied(bool deep) const
{
    // Both helpers apply the one flag, so a copy cannot end up deep in some fields and shallow in
    // others.
    const auto array = [deep](const Host::Array& a) { return deep ? a.deepCopy() : a.copy(); };
    const auto dictionary = [deep](const Host::Dictionary& d) { return deep ? d.deepCopy() : d.copy(); };
    MenuPageRef page = make();
    page->setTexts(array(m_texts));
    page->setCusTexts(array(m_cusTexts));
    page->setFrames(array(m_frames));
    page->setBtnHome(dictionary(m_btnHome));
    page->setBtnPlay(dictionary(m_btnPlay));
    page->setBtnNext(dictionary(m_btnNext));
    page->setBtnPre(dictionary(m_btnPre));
    page->setTxtPlay(dictionary(m_txtPlay));
    page->setTxtScenes(dictionary(m_txtScenes));
    page->setTxtMyDisc(dictionary(m_txtMyDisc));
    // Plain values are assigned directly, while the containers pass through their setters.
    page->m_preMediaPath = m_preMediaPath;
    page->m_preMediaLength = m_preMediaLength;
    page->m_bgMediaPath = m_bgMediaPath;
    page->m_bgMediaType = m_bgMediaType;
    page->m_bgMediaSize = m_bgMediaSize;
    page->m_uiSize = m_uiSize;
    page->setCustomerBGMediaOption(dictionary(m_customerBGMediaOption));
    page->setBgMusicOption(dictionary(m_bgMusicOption));
    return page;
}

// Registers a container under a name such as "MenuPage.btnPlay". The flag is tested first, so the
// name is not built when checking is off.
void MenuPage::adopt(const Host::Array& container, const char* field)
{
    if (Host::ModelCheck::isEnabled())
        Host::ModelCheck::adopt(container, QStringLiteral("MenuPage.") + QLatin1String(field));
}

void MenuPage::adopt(const Host::Dictionary& container, const char* field)
{
    if (Host::ModelCheck::isEnabled())
        Host::ModelCheck::adopt(container, QStringLiteral("MenuPage.") + QLatin1String(field));
}

// ---- layout ---------------------------------------------------------------------

Host::Dictionary MenuPage::addFrameWithItem(const std::shared_ptr<Pelliform::OY_MediaItem>& item)
{
    // Without an item the page stays unchanged and a null dictionary is returned.
    if (!item)
        return {};
    if (m_frames.isNull())
        setFrames(Host::Array::make());
    Host::Dictionary frame = Host::Dictionary::make();
    frame.setValue(menu_itemVideo, Host::fromObject(item));
    m_frames.append(QVariant::fromValue(frame));
    // One more frame can change the number of rows and columns, so the existing frames are moved
    // as well and positions set by hand are overwritten. The returned handle refers to the stored
    // dictionary and therefore already has its rectangle.
    autosetFrame();
    return frame;
}

void MenuPage::autosetFrame()
{
    const int n = m_frames.count();
    if (n == 0)
        return;
    // One frame gets a single cell, two share one row, and three or more use two rows of two. The
    // row count stops at 2, so cells do not shrink any further as frames are added.
    const int columns = n > 1 ? 2 : 1;
    const int rows = std::min((n - 1) / 2 + 1, 2);
    // The grid is computed in 32-bit floats; the positions are whole numbers
    // truncated toward zero, so frames past the fourth land below the page.
    const float columnWidth = static_cast<float>(kGridWidth / columns);
    const float rowHeight = static_cast<float>(kGridHeight / rows);
    // Half of the space left in a cell centres the frame. Four frames have cells of 225 by 125, so
    // dx is 52.5 and dy is 17.5.
    const float dx = static_cast<float>((columnWidth - kFrameWidth) * 0.5);
    const float dy = static_cast<float>((rowHeight - kFrameHeight) * 0.5);
    for (int i = 0; i < n; ++i) {
        Host::Dictionary frame = m_frames.dictionaryAt(i);
        // A null entry still uses up its cell, because the position follows from the index.
        if (frame.isNull())
            continue;
        const int column = i % columns;
        const int row = i / columns;
        // With four frames the columns start at 202.5 and 427.5, stored as 202 and 427. A single
        // frame has dx 165 and lands at 315.
        const int x = static_cast<int>(std::trunc(column * columnWidth + static_cast<float>(kGridLeft) + dx));
        // With four frames the rows lie at 232 and 107. A fifth frame is in row 2: 340 - 375 +
        // 17.5 is -17.5, stored as -17.
        const int y = static_cast<int>(std::trunc(static_cast<float>(kGridTop) - (row + 1) * rowHeight + dy));
        frame.setValue(memn_frameRect, QRectF(x, y, kFrameWidth, kFrameHeight));
        frame.setValue(menu_frameHotRect, kFrameHotRect);
    }
}

// Removes the first frame that holds this very item, compared by address. The remaining frames
// keep their rectangles until autosetFrame runs again.
bool MenuPage::removeFrame(const std::shared_ptr<Pelliform::OY_MediaItem>& item)
{
    if (!item)
        return false;
    const Host::Object* wanted = item.get();
    for (int i = 0; i < m_frames.count(); ++i) {
        const Host::ObjectRef video = m_frames.dictionaryAt(i).object(menu_itemVideo);
        if (video.get() == wanted) {
            m_frames.removeAt(i);
            return true;
        }
    }
    return false;
}

// The play button is placed for every type. Buttons that do not apply are dropped together with
// their settings, so changing the type back creates them with a rectangle only. An unknown type
// leaves the previous and next buttons as they are.
void MenuPage::setMenuPageType(int type)
{
    placeButton(m_btnPlay, kPlayButtonX);
    switch (type) {
    case FirstOfSeveral:
        placeButton(m_btnNext, kNextButtonX);
        m_btnPre = {};
        break;
    case Middle:
        placeButton(m_btnNext, kNextButtonX);
        placeButton(m_btnPre, kPreButtonX);
        break;
    case Last:
        placeButton(m_btnPre, kPreButtonX);
        m_btnNext = {};
        break;
    case Only:
        m_btnPre = {};
        m_btnNext = {};
        break;
    default:
        break;
    }
    // The switch writes the members directly, so the buttons are registered here once their final
    // handles are known.
    adopt(m_btnPlay, "btnPlay");
    adopt(m_btnNext, "btnNext");
    adopt(m_btnPre, "btnPre");
}

// ---- archive ----------------------------------------------------------------------

QString MenuPage::className() const
{
    return kMenuPageClassName;
}

// Each field needs the same key and the same kind of call here as in initWithCoder, so a new field
// has to be added to both, and to copied() as well.
void MenuPage::encodeWithCoder(Host::KeyedArchiver& coder) const
{
    coder.encodeObject(containerValue(m_texts), kTextsKey);
    coder.encodeObject(containerValue(m_cusTexts), kCusTextsKey);
    coder.encodeObject(containerValue(m_frames), kFramesKey);
    coder.encodeObject(containerValue(m_btnHome), kBtnHomeKey);
    coder.encodeObject(containerValue(m_btnPlay), kBtnPlayKey);
    coder.encodeObject(containerValue(m_btnNext), kBtnNextKey);
    coder.encodeObject(containerValue(m_btnPre), kBtnPreKey);
    coder.encodeObject(containerValue(m_txtPlay), kTxtPlayKey);
    coder.encodeObject(containerValue(m_txtScenes), kTxtScenesKey);
    coder.encodeObject(containerValue(m_txtMyDisc), kTxtMyDiscKey);
    coder.encodeObject(stringValue(m_preMediaPath), kPreMediaPathKey);
    coder.encodeFloat(m_preMediaLength, kPreMediaLengthKey);
    coder.encodeObject(stringValue(m_bgMediaPath), kBgMediaPathKey);
    coder.encodeInteger(m_bgMediaType, kBgMediaTypeKey);
    coder.encodeSize(m_bgMediaSize, kBgMediaSizeKey);
    coder.encodeSize(m_uiSize, kUiSizeKey);
    coder.encodeObject(containerValue(m_customerBGMediaOption), kCustomerBGMediaOptionKey);
    coder.encodeObject(containerValue(m_bgMusicOption), kBgMusicOptionKey);
}

// Builds the page field by field and returns null if any part is unusable, so the caller gets
// either a whole page or none.
Host::ObjectRef MenuPage::initWithCoder(Host::KeyedUnarchiver& coder)
{
    MenuPageRef page = make();
    page->setTexts(decodeDictionaryArray(coder, kTextsKey));
    page->setCusTexts(decodeDictionaryArray(coder, kCusTextsKey));
    page->setFrames(decodeDictionaryArray(coder, kFramesKey));
    page->setBtnHome(coder.decodeDictionaryForKey(kBtnHomeKey));
    page->setBtnPlay(coder.decodeDictionaryForKey(kBtnPlayKey));
    page->setBtnNext(coder.decodeDictionaryForKey(kBtnNextKey));
    page->setBtnPre(coder.decodeDictionaryForKey(kBtnPreKey));
    page->setTxtPlay(coder.decodeDictionaryForKey(kTxtPlayKey));
    page->setTxtScenes(coder.decodeDictionaryForKey(kTxtScenesKey));
    page->setTxtMyDisc(coder.decodeDictionaryForKey(kTxtMyDiscKey));
    page->m_preMediaPath = coder.decodeStringForKey(kPreMediaPathKey);
    page->m_preMediaLength = coder.decodeFloatForKey(kPreMediaLengthKey);
    page->m_bgMediaPath = coder.decodeStringForKey(kBgMediaPathKey);
    page->m_bgMediaType = coder.decodeIntegerForKey(kBgMediaTypeKey);
    page->m_bgMediaSize = coder.decodeSizeForKey(kBgMediaSizeKey);
    page->m_uiSize = coder.decodeSizeForKey(kUiSizeKey);
    page->setCustomerBGMediaOption(coder.decodeDictionaryForKey(kCustomerBGMediaOptionKey));
    page->setBgMusicOption(coder.decodeDictionaryForKey(kBgMusicOptionKey));
    // Tested once after all the reads, which covers an error recorded by any of them, and before
    // the number check so that the first error is not replaced.
    if (coder.hasError())
        return nullptr;
    // NaN or infinity would spread through the layout arithmetic. Zero and negative sizes pass
    // here; for the background, menuModelDefects reports them later.
    const auto finiteSize = [](const QSizeF& s) {
        return std::isfinite(s.width()) && std::isfinite(s.height());
    };
    if (!std::isfinite(page->m_preMediaLength) || !finiteSize(page->m_bgMediaSize) ||
        !finiteSize(page->m_uiSize)) {
        coder.failWithError(QStringLiteral("MenuPage: a length or size is not a finite number"));
        return nullptr;
    }
    return page;
}

} // namespace Trennic
