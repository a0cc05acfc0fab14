#pragma once

// The subtitle loader of the video editor's Subtitle tab: builds the subtitle
// pop-up menu of one media item ("No Subtitle", its subtitle streams, the
// subtitle files beside the video, "Add Subtitles"), finds those files,
// records the user's choice in the item, and runs the "Add Subtitles" file
// panel with its encoding menu. It records only; the pipeline reads and
// draws the chosen subtitles (and says why when it cannot).
//
// A path longer than the item's subtitle path field holds (1,023 characters)
// is refused rather than cut to another file's name; the choice stays as it
// was.
//
// Main thread. The item and the pop-up button are the caller's; the loader
// keeps them until clearSubTitleMenu (run by the destructor too).

#include "BrennowCode/EncodingPopUpButton.h"

#include "Pelliform/OY_MediaItem.h"

#include "Host/Result.h"
#include "Host/Value.h"

#include <QAction>
#include <QFileDialog>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

// Told after every change of the item's subtitle choice. Optional method;
// not owned: clearSubTitleMenu (or setDelegate(nullptr)) drops it.
class LoadSubtitleManagerDelegate
{
public:
    virtual ~LoadSubtitleManagerDelegate() = default;
    virtual void loadSubTitleDidChange() {}
};

class LoadSubtitleManager : public QObject
{
    Q_OBJECT

public:
    // Settings keys: the encoding number preselected and used for files from
    // the menu (absent reads as 0, Mac OS Roman), and the panel's last folder.
    static inline const QString kSubtitleDefaultEncoding = QStringLiteral("SubtitleDefaultEncoding");
    static inline const QString kDefaultOpenSubtitlePathKey = QStringLiteral("DefaultOpenSubtitlePathKey");
    // The item's value set once the user chose "No Subtitle".
    static inline const QString kIsNoSubtitleKey = QStringLiteral("isNoSubtitleKey");

    explicit LoadSubtitleManager(QObject* parent = nullptr);
    ~LoadSubtitleManager() override;

    LoadSubtitleManagerDelegate* delegate() const { return m_delegate; }
    void setDelegate(LoadSubtitleManagerDelegate* delegate) { m_delegate = delegate; }

    // The process-wide encoding list: the 60 values of the encodings table,
    // in menu order.
    static const QList<int>& encodingList();

    // Keeps the item and the button (dropping those held before), builds the
    // menu, gives it to the button and selects the current choice.
    void setSubTitleMenuWithMediaItemEx(const Pelliform::OY_MediaItemRef& item, EncodingPopUpButton* button);
    // Rebuilds the subtitle menu (owned by the loader; replaced on every
    // rebuild) and answers it; null when the item has no picture. May load a
    // subtitle file named like the video at once.
    QMenu* subTitleMenuEx();
    // The item's subtitle file list, filled from the video's folder when
    // empty: files of a supported type whose name without extension equals
    // the video's (case-sensitively), sorted case-insensitively.
    Host::Array externalSubtitle();
    // A new encoding menu: "Automatic" (tag -1), then one entry per value
    // with its localised name; the check mark on the SubtitleDefaultEncoding
    // setting's entry, else on "Automatic". The caller owns it.
    QMenu* subTitleEncodeMenuWithArray(const QList<int>& values);
    // The localised name of an encoding number; empty when unknown.
    static QString convertCFEncodingsToLocalNSString(int value);
    // The name recorded for an encoding number: empty for Automatic (-1) and
    // unknown numbers.
    static QString charsetNameForEncoding(int value);

    // Drops the delegate, the item, the selection and the menu, and takes
    // the menu off the button.
    void clearSubTitleMenu();

    // Menu actions.
    void clickInsetChangeSubtitleEx(QAction* item);
    void clickChangeExternalSubtitleEx(QAction* item);
    // Opens the window-modal file panel; its end runs loadSubtitlePanelDidEnd.
    void clickLoadSubtitleEx(QAction* item);
    // The file panel's end: the chosen files (empty: cancelled) and the
    // encoding pop-up's tag.
    void loadSubtitlePanelDidEnd(const QStringList& files, int encodingTag);
    bool worksWhenModal() const { return true; }

    // Records path as the item's subtitle file with the encoding name: used
    // and listed, no stream, not "No Subtitle". Refused (nothing changes)
    // without an item or when the path does not fit the item's field.
    Host::Result<void> loadExternalSubtitleFile(const QString& path, const QString& encodingName);

    // For tests and the panel: what is held.
    Pelliform::OY_MediaItemRef mediaItem() const { return m_mediaItem; }
    QAction* selectedItem() const { return m_selectedItemEx; }
    QMenu* subtitleMenu() const { return m_subTitleMenuEx.get(); }
    EncodingPopUpButton* loadSubtitleButton() const { return m_loadSubtitleButtonEx; }
    // The open file panel, null when none.
    QFileDialog* openPanel() const { return m_openPanel; }

private:
    void checkOnly(QAction* item);
    void tellDelegate();
    void reselectAfterPanel();
    QAction* addSubtitlesItem() const;

    Pelliform::OY_MediaItemRef m_mediaItem;
    std::unique_ptr<QMenu> m_subTitleMenuEx;
    QPointer<QAction> m_selectedItemEx;
    QPointer<EncodingPopUpButton> m_loadSubtitleButtonEx;
    LoadSubtitleManagerDelegate* m_delegate = nullptr;
    QPointer<QFileDialog> m_openPanel;
};
