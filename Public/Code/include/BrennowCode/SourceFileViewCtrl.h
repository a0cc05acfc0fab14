#pragma once

// The source page: the title list on the left; on the right the focus
// title's picture, the video and slideshow players and the control bar
// (play or pause, stop, previous, next, progress, times, volume). While the
// list is empty a guide view with a drop area and an Add button covers the
// page. The page opens the registered editors and marks the project edited
// after a saved edit.
//
// Where a title must stop before the next one starts, the page waits for the
// player's stop report instead of a fixed time.
//
// Main thread only.

#include "BrennowCode/DragView.h"
#include "BrennowCode/FileTableViewController.h"
#include "BrennowCode/MediaPlayerProgressIndicator.h"
#include "BrennowCode/PJSlideshowPlayer.h"
#include "BrennowCode/ShellScene.h"

#include "Vornack/OY_EffectPlayer.h"

#include "Host/NotificationCenter.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class BackgroundView;
class MGHoverButton;
class PJSlideShowView;
class QLabel;
class SourceFileViewCtrl;
class SlideShowWndController;
class SourcePictureView;

// The main window's side: told at every button update so that it can redraw
// the capacity display. Not owned by the page.
class SourceFileViewCtrlDelegate
{
public:
    virtual ~SourceFileViewCtrlDelegate() = default;
    virtual void fileChanged(SourceFileViewCtrl* page) {}
};

class SourceFileViewCtrl : public QObject,
                           public ShellScene,
                           private FileTableViewControllerDelegate,
                           private OY_PlayerDelegate,
                           private PJSlideshowPlayerDelegate,
                           private MediaPlayerProgressIndicatorDelegate,
                           private DragViewDelegate
{
    Q_OBJECT

public:
    explicit SourceFileViewCtrl(QObject* parent = nullptr);
    ~SourceFileViewCtrl() override;

    QWidget* view() override { return m_view; }
    double totalFileLength() const override { return m_list->totalFileLength(); }
    void clickStop() override;

    void setDelegate(SourceFileViewCtrlDelegate* delegate) { m_delegate = delegate; }
    SourceFileViewCtrlDelegate* delegate() const { return m_delegate; }
    FileTableViewController* fileTableViewController() const { return m_list.get(); }

    // Actions.
    void clickAddFile();
    void clickPlay();
    void clickPause();
    void clickNext() { stepFocus(1); }
    void clickPrevious() { stepFocus(-1); }
    void clickVolume();
    // The bar's action with the event type of MediaPlayerProgressIndicator.
    void clickProgress(int eventType);
    void resetThumImageView();
    // Plays the row when it is one of this page's rows.
    void doubleClickPlay(const void* row);
    // Opens the registered editor of the node.
    void editFile(const MediaNodeRef& node);

    // For tests and the gallery.
    OY_EffectPlayer* videoPlayer() const { return m_videoPlayer.get(); }
    PJSlideshowPlayer* slideshowPlayer() const { return m_slideshowPlayer.get(); }
    BackgroundView* guidView() const { return m_guidView; }
    DragView* guidDragView() const { return m_guidDragView; }
    QWidget* videoPlayView() const { return m_videoPlayView; }
    PJSlideShowView* sliderPlayView() const { return m_sliderPlayView; }
    QWidget* thumImageView() const;
    QPixmap thumImage() const;
    MGHoverButton* playButton() const { return m_playButton; }
    MGHoverButton* stopButton() const { return m_stopButton; }
    MGHoverButton* preButton() const { return m_preButton; }
    MGHoverButton* nextButton() const { return m_nextButton; }
    MGHoverButton* addButton() const { return m_addButton; }
    MediaPlayerProgressIndicator* progressIndicator() const { return m_progressIndicator; }
    QLabel* playedTimeLabel() const { return m_playedTimeLabel; }
    QLabel* durationLabel() const { return m_durationLabel; }
    MediaPlayerProgressIndicator* volumeSlider() const { return m_volumeSlider; }
    // True while the play button shows its play state (false: pause).
    bool playButtonShowsPlay() const { return m_playState; }

private:
    void buildView();
    void updateBtns(bool play, bool pre, bool next);
    void setPlayButtonStateON(bool on);
    void playSlideshowNode(const MediaNodeRef& node);
    void stepFocus(int step);
    // Stops the video player and runs then once it has reported the stop
    // (at once when it was not playing).
    void stopVideoThen(std::function<void()> then);
    void resetBar();
    void openSlideShowForNode(const MediaNodeRef& node);

    // FileTableViewControllerDelegate
    void isSaveByWin(bool notEmpty) override;
    // OY_PlayerDelegate
    void playerDidStartPlay(OY_EffectPlayer* player) override;
    void playerDidChangedProgress(OY_EffectPlayer* player) override;
    void playerDidStop(OY_EffectPlayer* player) override;
    // PJSlideshowPlayerDelegate
    void slideshowWillStart(PJSlideshowPlayer* player) override;
    void slideshowProgress(PJSlideshowPlayer* player) override;
    void slideshowDidStop(PJSlideshowPlayer* player) override;
    // MediaPlayerProgressIndicatorDelegate
    void progressIndicatorDidEndToDrag() override;
    // DragViewDelegate
    void dragViewDidDragEnd(DragView* sender, const QStringList& files) override;

    QPointer<QWidget> m_view;
    std::unique_ptr<FileTableViewController> m_list;
    SourceFileViewCtrlDelegate* m_delegate = nullptr;
    QWidget* m_fileBox = nullptr;
    std::unique_ptr<OY_EffectPlayer> m_videoPlayer;
    QWidget* m_videoPlayView = nullptr;
    std::unique_ptr<PJSlideshowPlayer> m_slideshowPlayer;
    PJSlideShowView* m_sliderPlayView = nullptr;
    SourcePictureView* m_thumImageView = nullptr;
    MGHoverButton* m_playButton = nullptr;
    MGHoverButton* m_stopButton = nullptr;
    MGHoverButton* m_preButton = nullptr;
    MGHoverButton* m_nextButton = nullptr;
    MGHoverButton* m_addButton = nullptr;
    MediaPlayerProgressIndicator* m_progressIndicator = nullptr;
    QLabel* m_playedTimeLabel = nullptr;
    QLabel* m_durationLabel = nullptr;
    QLabel* m_btnVolume = nullptr;
    MediaPlayerProgressIndicator* m_volumeSlider = nullptr;
    BackgroundView* m_playBgView = nullptr;
    BackgroundView* m_playControlView = nullptr;
    BackgroundView* m_guidView = nullptr;
    DragView* m_guidDragView = nullptr;
    bool m_pausing = false;
    bool m_draggingProgressBar = false;
    bool m_playState = true;
    std::function<void()> m_afterVideoStop;
    std::unique_ptr<SlideShowWndController> m_slideShowWnd;
    std::vector<Host::NotificationObserver> m_observers;
};
