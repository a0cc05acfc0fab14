#pragma once

// One disc-menu page: its title frames, navigation buttons, texts, background
// and music, as menu page dictionaries (keys in MenuPageKeys.h).
//
// Every rectangle in the page's dictionaries is in the space of bgMediaSize,
// origin at the lower left. Text attributes are relative to uiSize.
//
// Containers are Host::Dictionary / Host::Array handles: a setter keeps the
// given container itself (shared with the caller), and a null handle means
// "none" (no such button, no music, ...). The two path setters store their own
// string. A new page has every field empty, zero or null.
//
// Every value in the containers is one a keyed archive writes and reads back
// (strings, numbers, rectangles, arrays, dictionaries, registered model
// objects): never a QFont, QColor or QImage. The setters adopt their
// container into Host::ModelCheck, which refuses such a value where it is set
// while the check is on (debug builds, tests).
//
// Keyed-archivable as "MenuPage"; the class is registered with
// Host::KeyedUnarchiver when the Trennic library loads (see
// Trennic::registerMenuModelClasses in DVDMenuInfo.h).
//
// Not thread-safe: the main thread builds and edits pages; an authoring job
// works on its own copy from its own threads once the application no longer
// touches that copy.

#include "Host/KeyedArchiver.h"
#include "Host/Value.h"

#include <QSizeF>
#include <QString>

#include <memory>

namespace Pelliform {
class OY_MediaItem;
}

namespace Trennic {

class MenuPage;
using MenuPageRef = std::shared_ptr<MenuPage>;

class MenuPage : public Host::Object
{
    struct PrivateTag
    {
    };

public:
    // Navigation layouts for setMenuPageType().
    enum PageType : int {
        FirstOfSeveral = 0,
        Middle = 1,
        Last = 2,
        Only = 3,
    };

    // A new page with every field empty.
    static MenuPageRef make();
    explicit MenuPage(PrivateTag);

    // ---- fields ---------------------------------------------------------------

    // Template texts; on title pages of text templates one title button each.
    Host::Array texts() const { return m_texts; }
    void setTexts(const Host::Array& texts) { adopt(m_texts = texts, "texts"); }
    // Texts the user added in the designer.
    Host::Array cusTexts() const { return m_cusTexts; }
    void setCusTexts(const Host::Array& texts) { adopt(m_cusTexts = texts, "cusTexts"); }
    // One frame dictionary per title button (or the main page's frame).
    Host::Array frames() const { return m_frames; }
    void setFrames(const Host::Array& frames) { adopt(m_frames = frames, "frames"); }

    // Button dictionaries (menu_buttonRect, menu_buttonImage); null = no button.
    Host::Dictionary btnHome() const { return m_btnHome; }
    void setBtnHome(const Host::Dictionary& button) { adopt(m_btnHome = button, "btnHome"); }
    Host::Dictionary btnPlay() const { return m_btnPlay; }
    void setBtnPlay(const Host::Dictionary& button) { adopt(m_btnPlay = button, "btnPlay"); }
    Host::Dictionary btnNext() const { return m_btnNext; }
    void setBtnNext(const Host::Dictionary& button) { adopt(m_btnNext = button, "btnNext"); }
    Host::Dictionary btnPre() const { return m_btnPre; }
    void setBtnPre(const Host::Dictionary& button) { adopt(m_btnPre = button, "btnPre"); }

    // Text dictionaries of the main page's text buttons and the disc title.
    Host::Dictionary txtPlay() const { return m_txtPlay; }
    void setTxtPlay(const Host::Dictionary& text) { adopt(m_txtPlay = text, "txtPlay"); }
    Host::Dictionary txtScenes() const { return m_txtScenes; }
    void setTxtScenes(const Host::Dictionary& text) { adopt(m_txtScenes = text, "txtScenes"); }
    Host::Dictionary txtMyDisc() const { return m_txtMyDisc; }
    void setTxtMyDisc(const Host::Dictionary& text) { adopt(m_txtMyDisc = text, "txtMyDisc"); }

    // Movie played once before the page; a null string = none.
    QString preMediaPath() const { return m_preMediaPath; }
    void setPreMediaPath(const QString& path) { m_preMediaPath = path; }
    float preMediaLength() const { return m_preMediaLength; } // seconds
    void setPreMediaLength(float seconds) { m_preMediaLength = seconds; }

    // The template's background medium; type 0 movie, 1 still picture.
    QString bgMediaPath() const { return m_bgMediaPath; }
    void setBgMediaPath(const QString& path) { m_bgMediaPath = path; }
    qint64 bgMediaType() const { return m_bgMediaType; }
    void setBgMediaType(qint64 type) { m_bgMediaType = type; }
    // Pixel size of the background: the space of every rectangle of the page.
    QSizeF bgMediaSize() const { return m_bgMediaSize; }
    void setBgMediaSize(const QSizeF& size) { m_bgMediaSize = size; }
    // Size of the editor view the texts were laid out in.
    QSizeF uiSize() const { return m_uiSize; }
    void setUiSize(const QSizeF& size) { m_uiSize = size; }

    // The user's own background (menu_cusMedia* keys); null or empty = the
    // template background.
    Host::Dictionary customerBGMediaOption() const { return m_customerBGMediaOption; }
    void setCustomerBGMediaOption(const Host::Dictionary& option)
    {
        adopt(m_customerBGMediaOption = option, "customerBGMediaOption");
    }
    // Background music (menu_music* keys); null or empty = none.
    Host::Dictionary bgMusicOption() const { return m_bgMusicOption; }
    void setBgMusicOption(const Host::Dictionary& option)
    {
        adopt(m_bgMusicOption = option, "bgMusicOption");
    }

    // ---- copies ---------------------------------------------------------------

    // The model's copy: the twelve containers are new containers holding the
    // same elements (frame and text dictionaries inside the arrays stay shared
    // with this page; the button, text and option dictionaries themselves are
    // new); strings, numbers and sizes are equal. Null containers stay null.
    MenuPageRef copyWithZone() const;

    // ---- layout -----------------------------------------------------------------

    // Appends a frame holding only menu_itemVideo = item (creating frames when
    // null), lays all frames out with autosetFrame() and returns the new frame.
    // A null item changes nothing and returns a null dictionary.
    Host::Dictionary addFrameWithItem(const std::shared_ptr<Pelliform::OY_MediaItem>& item);
    // Lays the frames out on a two-column grid of 120 x 90 frames: sets each
    // frame's memn_frameRect in page space and its menu_frameHotRect to
    // (10, 7, 100, 76), relative to the frame rectangle as every reader takes it.
    // Entries of frames that are not dictionaries are passed over.
    void autosetFrame();
    // Removes the first frame whose menu_itemVideo is that very item (identity,
    // not equality); true when one was removed. Does not lay out again.
    bool removeFrame(const std::shared_ptr<Pelliform::OY_MediaItem>& item);
    // Places btnPlay, btnNext and btnPre (50 x 50) for the page's position
    // among the title pages (PageType); a needed button that is null is made
    // empty first, an unneeded one is set to null. Other values set only
    // btnPlay.
    void setMenuPageType(int type);

    // ---- Host::Object -------------------------------------------------------------

    QString className() const override;
    // Keys in order: texts, cusTexts, frames, btnHome, btnPlay, btnNext, btnPre,
    // txtPlay, txtScenes, txtMyDisc, preMediaPath, preMediaLength (float),
    // bgMediaPath, bgMediaType (integer), bgMediaSize, uiSize (size strings
    // "{w, h}"), customerBGMediaOption, bgMusicOption.
    void encodeWithCoder(Host::KeyedArchiver& coder) const override;
    // Used by deep copies of containers: a page whose containers are deep
    // copies (Host::deepCopy), so nothing mutable is shared with this page.
    Host::ObjectRef copy() const override;
    // Reads an archived page; missing keys give null, 0 or an empty size. A
    // value of the wrong kind, an array entry of texts / cusTexts / frames that
    // is not a dictionary, or a length or size that is not finite fails the read.
    static Host::ObjectRef initWithCoder(Host::KeyedUnarchiver& coder);

private:
    MenuPageRef copied(bool deep) const;
    // Hands a container the page now holds to the model check (Host::ModelCheck).
    static void adopt(const Host::Array& container, const char* field);
    static void adopt(const Host::Dictionary& container, const char* field);
    Host::Array m_texts;
    Host::Array m_cusTexts;
    Host::Array m_frames;
    Host::Dictionary m_btnHome;
    Host::Dictionary m_btnPlay;
    Host::Dictionary m_btnNext;
    Host::Dictionary m_btnPre;
    Host::Dictionary m_txtPlay;
    Host::Dictionary m_txtScenes;
    Host::Dictionary m_txtMyDisc;
    QString m_preMediaPath;
    float m_preMediaLength = 0;
    QString m_bgMediaPath;
    qint64 m_bgMediaType = 0;
    QSizeF m_bgMediaSize{0, 0};
    QSizeF m_uiSize{0, 0};
    Host::Dictionary m_customerBGMediaOption;
    Host::Dictionary m_bgMusicOption;
};

} // namespace Trennic
