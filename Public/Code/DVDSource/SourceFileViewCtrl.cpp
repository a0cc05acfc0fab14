/*
 * Builds the source page and runs playback from it: a file list, a preview area where thumbnail,
 * video and slideshow take turns, and a control bar. List notifications and button clicks reach
 * handlers that look up the list's current item and choose a player by its kind. The players
 * answer through delegate methods, which move the progress bar and put the controls back after a
 * stop. A video reports its stop later, so work that must follow it waits in m_afterVideoStop
 * until playerDidStop() runs it.
 */
#include "BrennowCode/SourceFileViewCtrl.h"

#include "SourceButtons.h"

#include "BrennowCode/FileItemView.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/PJSlideShowView.h"
#include "BrennowCode/SourceEditors.h"
#include "Foundation/ShellLook.h"

#include "Foundation/BackgroundView.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/UIManager.h"

#include "Pelliform/ThumbnailCenter.h"

#include "Quillon/OY_Logger.h"
#include "Quillon/QuillonUtilities.h"

#include "Host/LocalizedString.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

// The focus title's picture, scaled proportionally up or down (or drawn at
// its own size when scaling is off), centred on black.
class SourcePictureView : public QWidget
{
public:
    explicit SourcePictureView(QWidget* parent) : QWidget(parent)
    {
        // Clicks on the picture go to the preview area behind it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setPicture(const QPixmap& picture, bool scale)
    {
        m_picture = picture;
        m_scale = scale;
        update();
    }
    QPixmap picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (m_picture.isNull())
            return;
        // Logical size, not pixels: a 64 x 64 picture with a device pixel ratio of 2 is drawn 32 x
        // 32 when scaling is off. The source rectangle passed to drawPixmap() stays in pixels.
        QSizeF size = m_picture.deviceIndependentSize();
        // The largest size that fits while keeping the shape. A 1600 x 900 picture in an 800 x 600
        // view becomes 800 x 450, and centring it leaves black bands 75 high above and below.
        if (m_scale)
            size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(QRectF(rect()).center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, m_picture, m_picture.rect());
    }

private:
    QPixmap m_picture;
    bool m_scale = false;
};

namespace {

const QColor& kPanel = ShellLook::panelGrey;
const QColor& kGround = ShellLook::groundGrey;
const QColor& kText = ShellLook::textGrey;

// The number is that of the normal slice and the next three follow it: 674 gives "id2-674_" to
// "id2-677_".
MGHoverButton* mainSliceButton(QWidget* parent, const QString& name, int first, const QString& tip)
{
    return makeSourceButton(parent, name, QStringLiteral("MainSlice"),
                            fourSlices(QStringLiteral("id2-"), first), tip, 32);
}

QLabel* timeLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(Quillon::GetTimeString(0), parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kText);
    label->setPalette(palette);
    return label;
}

// Keeps the guide view over the whole page.
class CoverFilter : public QObject
{
public:
    // The cover is the parent, so the filter is deleted with it. The page must outlive neither,
    // since Qt drops a destroyed filter from the object it watched.
    CoverFilter(QWidget* page, QWidget* cover) : QObject(cover), m_cover(cover)
    {
        page->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_cover->setGeometry(QRect(QPoint(), static_cast<QResizeEvent*>(event)->size()));
        // False passes the event on, so the page still handles its own resize.
        return false;
    }

private:
    QWidget* m_cover;
};

} // namespace

// The list has to exist before buildView(), which puts its view into the layout and gives it the
// preview area. The observers come after that, because their handlers touch widgets made there.
// The closing updateBtns() call brings guide, thumbnail and buttons into line with the list as it
// stands.
SourceFileViewCtrl::SourceFileViewCtrl(QObject* parent)
    : QObject(parent), m_list(std::make_unique<FileTableViewController>())
{
    m_list->setDelegate(this);
    m_list->setCanEditNode(&SourceEditors::canEdit);
    buildView();
    Host::NotificationCenter& center = Host::NotificationCenter::defaultCenter();
    m_observers.push_back(
        center.addObserverForName(FileTableViewController::FileTableViewControllerUpdateBtnNotification,
                                  nullptr, [this](const Host::Notification& note) {
                                      updateBtns(note.userInfo.value(QStringLiteral("btnPlay")).toBool(),
                                                 note.userInfo.value(QStringLiteral("btnPre")).toBool(),
                                                 note.userInfo.value(QStringLiteral("btnNext")).toBool());
                                  }));
    m_observers.push_back(
        center.addObserverForName(FileTableViewController::FileTableViewControllerAccidentStopNotification,
                                  nullptr, [this](const Host::Notification&) { clickStop(); }));
    m_observers.push_back(center.addObserverForName(FileItemView::FileItemViewFileWillEditNotification,
                                                    nullptr, [this](const Host::Notification& note) {
                                                        // The notification centre is shared, so the node is
                                                        // looked up among this page's own rows and ignored
                                                        // when it is not there. The loop ends right after
                                                        // editFile(), whose later steps flush the very table
                                                        // being walked.
                                                        for (FileItemView* row : m_list->arrItems_()) {
                                                            if (row->fileItem_().get() == note.object) {
                                                                editFile(row->fileItem_());
                                                                return;
                                                            }
                                                        }
                                                    }));
    m_observers.push_back(
        center.addObserverForName(FileTableViewController::NeedRefshThumImageViewNotification, nullptr,
                                  [this](const Host::Notification&) { resetThumImageView(); }));
    m_observers.push_back(
        center.addObserverForName(FileTableView::FileTableViewDoubleClickWillPlayNotification, nullptr,
                                  [this](const Host::Notification& note) { doubleClickPlay(note.object); }));
    updateBtns(false, false, false);
}

// Tears down in a set order: first whatever could call back into this object, then the players,
// then the list, and the page widget last.
SourceFileViewCtrl::~SourceFileViewCtrl()
{
    // The observers' lambdas capture this and use the list and the views, so they go before either
    // does.
    m_observers.clear();
    // A pending follow-up would start playback again on an object that is going away.
    m_afterVideoStop = nullptr;
    if (m_videoPlayer) {
        // The delegates are cleared before stop(), or the stop report would run playerDidStop() in
        // the middle of the teardown.
        m_videoPlayer->setDelegate(nullptr);
        m_videoPlayer->setEffectDelegate(nullptr);
        m_videoPlayer->stop();
    }
    if (m_slideshowPlayer) {
        m_slideshowPlayer->setDelegate(nullptr);
        m_slideshowPlayer->stop();
    }
    m_progressIndicator->setDelegate(nullptr);
    m_guidDragView->setDelegate(nullptr);
    m_list->setDelegate(nullptr);
    // The video player was given m_videoPlayView to draw in, so it is released while that widget
    // still exists.
    m_videoPlayer.reset();
    m_slideshowPlayer.reset();
    m_list.reset(); // takes the list's view with it
    delete m_view.data();
}

// The order matters in places: the preview widgets come before the players that draw in them, and
// the controls before the connections and the opening state set at the end.
void SourceFileViewCtrl::buildView()
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("SourceFileViewCtrl"));
    m_view->setAutoFillBackground(true);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, kGround);
    m_view->setPalette(palette);
    auto* page = new QHBoxLayout(m_view);
    page->setContentsMargins(8, 8, 8, 8);
    page->setSpacing(8);

    m_fileBox = new QWidget(m_view);
    m_fileBox->setObjectName(QStringLiteral("fileBox"));
    m_fileBox->setFixedWidth(260);
    auto* box = new QVBoxLayout(m_fileBox);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_list->view());
    page->addWidget(m_fileBox);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    m_playBgView = new BackgroundView(m_view);
    m_playBgView->setObjectName(QStringLiteral("playBgView"));
    m_playBgView->setBackgroundColor(ShellLook::inkGrey);
    m_thumImageView = new SourcePictureView(m_playBgView);
    m_thumImageView->setObjectName(QStringLiteral("thumImageView"));
    m_videoPlayView = new QWidget(m_playBgView);
    m_videoPlayView->setObjectName(QStringLiteral("videoPlayView"));
    m_sliderPlayView = new PJSlideShowView(m_playBgView);
    m_sliderPlayView->setObjectName(QStringLiteral("sliderPlayView"));
    auto* stack = new QVBoxLayout(m_playBgView);
    stack->setContentsMargins(0, 0, 0, 0);
    // The three views share the preview area; one shows at a time.
    auto* grid = new QGridLayout;
    grid->addWidget(m_thumImageView, 0, 0);
    grid->addWidget(m_videoPlayView, 0, 0);
    grid->addWidget(m_sliderPlayView, 0, 0);
    stack->addLayout(grid);
    right->addWidget(m_playBgView, 1);
    // The list gets the whole preview area, not one of the three views stacked in it.
    m_list->setMainPlayView(m_playBgView);

    m_playControlView = new BackgroundView(m_view);
    m_playControlView->setObjectName(QStringLiteral("playControlView"));
    m_playControlView->setBackgroundColor(kPanel);
    m_playControlView->setFixedHeight(76);
    auto* controls = new QVBoxLayout(m_playControlView);
    controls->setContentsMargins(8, 4, 8, 4);
    auto* progressRow = new QHBoxLayout;
    m_playedTimeLabel = timeLabel(m_playControlView, QStringLiteral("playedTimeLabel"));
    m_progressIndicator = new MediaPlayerProgressIndicator(m_playControlView);
    m_progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    m_progressIndicator->setAccessibleName(Host::localizedString(QStringLiteral("Progress")));
    m_durationLabel = timeLabel(m_playControlView, QStringLiteral("durationLabel"));
    progressRow->addWidget(m_playedTimeLabel);
    progressRow->addWidget(m_progressIndicator, 1);
    progressRow->addWidget(m_durationLabel);
    controls->addLayout(progressRow);
    auto* buttonRow = new QHBoxLayout;
    m_preButton = mainSliceButton(m_playControlView, QStringLiteral("preButton"), 690,
                                  Host::localizedString(QStringLiteral("Previous")));
    m_playButton = mainSliceButton(m_playControlView, QStringLiteral("playButton"), 674,
                                   Host::localizedString(QStringLiteral("Play")));
    m_stopButton = mainSliceButton(m_playControlView, QStringLiteral("stopButton"), 680,
                                   Host::localizedString(QStringLiteral("Stop")));
    m_nextButton = mainSliceButton(m_playControlView, QStringLiteral("nextButton"), 685,
                                   Host::localizedString(QStringLiteral("Next")));
    m_btnVolume = new QLabel(m_playControlView);
    m_btnVolume->setObjectName(QStringLiteral("btnVolume"));
    m_btnVolume->setPixmap(UIManager::sliceNamedInMain(QStringLiteral("id2-Volumn1_")));
    // The same control as the progress bar, with a volume cell in place of its usual one. It runs
    // from 0 to 200 and starts at 100, and its value goes to the players as a whole number.
    m_volumeSlider =
        new MediaPlayerProgressIndicator(std::make_unique<MediaPlayerVolumeSliderCell>(), m_playControlView);
    m_volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    m_volumeSlider->setAccessibleName(Host::localizedString(QStringLiteral("Volume")));
    m_volumeSlider->setMinValue(0);
    m_volumeSlider->setMaxValue(200);
    m_volumeSlider->setDoubleValue(100);
    m_volumeSlider->setFixedWidth(90);
    buttonRow->addStretch(1);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_preButton, m_playButton, m_stopButton, m_nextButton})
        buttonRow->addWidget(widget);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_btnVolume);
    buttonRow->addWidget(m_volumeSlider);
    controls->addLayout(buttonRow);
    right->addWidget(m_playControlView);
    page->addLayout(right, 1);

    // The players.
    m_videoPlayer = std::make_unique<OY_EffectPlayer>(QRectF(QPointF(), QSizeF(m_videoPlayView->size())),
                                                      m_videoPlayView, false);
    // The player's picture follows the view's size.
    auto* fill = new QVBoxLayout(m_videoPlayView);
    fill->setContentsMargins(0, 0, 0, 0);
    // The player has already put its surfaces into the view as direct children, so this has to
    // follow its construction. A surface added later would not be picked up by the layout.
    for (QWidget* surface : m_videoPlayView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        fill->addWidget(surface);
    m_videoPlayer->setDelegate(this);
    m_videoPlayer->setEffectDelegate(this);
    m_videoPlayer->setRepeatPlayMode(false);
    m_videoPlayer->setSilentMode(false);
    m_videoPlayer->setBDisplay3DEffect(false);
    m_videoPlayer->setTrimsPlayMode(true);
    m_videoPlayView->hide();
    m_sliderPlayView->hide();
    // Its delegate is not set here but in playSlideshowNode(), before each fresh start.
    m_slideshowPlayer = std::make_unique<PJSlideshowPlayer>();
    m_progressIndicator->setDelegate(this);

    // The guide view over the page while the list is empty.
    m_guidView = new BackgroundView(m_view);
    m_guidView->setObjectName(QStringLiteral("guidView"));
    m_guidView->setBackgroundColor(kGround);
    auto* guide = new QVBoxLayout(m_guidView);
    m_guidDragView = new DragView(m_guidView);
    m_guidDragView->setObjectName(QStringLiteral("guidDragView"));
    // Both lists of types are joined, so the drop area takes videos as well as pictures.
    m_guidDragView->setSupportFileType(MediaLoaderCtr::g_VideoTypeArray() +
                                       MediaLoaderCtr::g_ImageTypeArray());
    m_guidDragView->setDelegate(this);
    auto* dropArea = new QVBoxLayout(m_guidDragView);
    dropArea->addStretch(1);
    auto* icon = new QLabel(m_guidDragView);
    icon->setObjectName(QStringLiteral("imgvDragIcon"));
    icon->setPixmap(UIManager::sliceNamedInUISlice1(QStringLiteral("id1-1x-17_")));
    icon->setAlignment(Qt::AlignCenter);
    auto* tip = new QLabel(Host::localizedString(QStringLiteral("Add pictures or videos")), m_guidDragView);
    tip->setObjectName(QStringLiteral("lblDragTip"));
    tip->setAlignment(Qt::AlignCenter);
    QPalette tipPalette = tip->palette();
    tipPalette.setColor(QPalette::WindowText, ShellLook::secondaryGrey);
    tip->setPalette(tipPalette);
    // The empty tip and the side of 0 make makeSourceButton() skip the tool tip and the square
    // size; the accessible name and a size of 120 x 32 are set below instead.
    m_addButton = makeSourceButton(m_guidDragView, QStringLiteral("addButton"), QStringLiteral("Slice1"),
                                   {QStringLiteral("id1-1x-25_"), QStringLiteral("id1-1x-27_"),
                                    QStringLiteral("id1-1x-29_"), QStringLiteral("id1-1x-31_")},
                                   {}, 0);
    // A stretchable face: it carries its title and the artwork's size.
    m_addButton->setTitle(Host::localizedString(QStringLiteral("Add Title")));
    m_addButton->setFixedSize(120, 32);
    m_addButton->setAccessibleName(Host::localizedString(QStringLiteral("Add Title")));
    dropArea->addWidget(icon);
    dropArea->addWidget(tip);
    dropArea->addWidget(m_addButton, 0, Qt::AlignHCenter);
    dropArea->addStretch(1);
    guide->addWidget(m_guidDragView);
    // The guide is in no layout of the page, so without this filter it would keep its first size
    // when the page is resized. Its parent, the guide, owns it.
    new CoverFilter(m_view, m_guidView);
    m_guidView->raise();

    connect(m_addButton, &QAbstractButton::clicked, this, [this] { clickAddFile(); });
    // One button does both jobs. m_playState is true while the button shows Play, so the flag
    // tells what the next click means.
    connect(m_playButton, &QAbstractButton::clicked, this, [this] {
        if (m_playState)
            clickPlay();
        else
            clickPause();
    });
    connect(m_stopButton, &QAbstractButton::clicked, this, [this] { clickStop(); });
    connect(m_preButton, &QAbstractButton::clicked, this, [this] { clickPrevious(); });
    connect(m_nextButton, &QAbstractButton::clicked, this, [this] { clickNext(); });
    connect(m_progressIndicator, &MediaPlayerProgressIndicator::action, this,
            [this](int eventType) { clickProgress(eventType); });
    connect(m_volumeSlider, &MediaPlayerProgressIndicator::action, this, [this] { clickVolume(); });

    // A null picture paints as plain black until the list supplies one.
    m_thumImageView->setPicture(QPixmap(), false);
    m_stopButton->setEnabled(false);
    setPlayButtonStateON(true);
    resetBar();
}

// Callers get a plain QWidget, as the picture view's class is defined in this source file; the
// picture itself is read through thumImage().
QWidget* SourceFileViewCtrl::thumImageView() const
{
    return m_thumImageView;
}

QPixmap SourceFileViewCtrl::thumImage() const
{
    return m_thumImageView->picture();
}

// ---- state ----------------------------------------------------------------------------

void SourceFileViewCtrl::updateBtns(bool play, bool pre, bool next)
{
    // The delegate hears of the change first, before the guide, the thumbnail and the buttons take
    // on the new state.
    if (m_delegate)
        m_delegate->fileChanged(this);
    const bool empty = m_list->coreData().isEmpty();
    // Acts just when the list has turned from empty to filled or back. With the first file the
    // guide goes; with the last one removed it returns on top. A change of focus in a filled list
    // matches neither branch, so the video view is left alone. isHidden() is asked rather than
    // isVisible(), which is also false while the window itself is not on screen.
    if (!m_guidView->isHidden() && !empty) {
        m_guidView->hide();
        m_videoPlayView->hide();
    } else if (empty && m_guidView->isHidden()) {
        m_guidView->show();
        m_guidView->raise();
        m_videoPlayView->hide();
    }
    resetThumImageView();
    m_thumImageView->show();
    m_playButton->setEnabled(play);
    m_preButton->setEnabled(pre);
    m_nextButton->setEnabled(next);
}

// True shows Play and false shows Pause. Face, tip and accessible name change together with the
// flag that the click handler reads, so the button's state should be changed through here and not
// piece by piece.
void SourceFileViewCtrl::setPlayButtonStateON(bool on)
{
    m_playState = on;
    const QString tip = Host::localizedString(on ? QStringLiteral("Play") : QStringLiteral("Pause"));
    const QStringList slices = on ? fourSlices(QStringLiteral("id2-"), 674)
                                  : QStringList{QStringLiteral("id2-690_1"), QStringLiteral("id2-691_2"),
                                                QStringLiteral("id2-692_3"), QStringLiteral("id2-693_4")};
    setSourceButtonSlices(m_playButton, QStringLiteral("MainSlice"), slices);
    setSourceButtonTip(m_playButton, tip);
}

void SourceFileViewCtrl::resetThumImageView()
{
    // An empty list keeps the last picture.
    if (m_list->coreData().isEmpty())
        return;
    // A video shows its stored thumbnail and a slideshow its cover, both scaled to the view. With
    // no current item, or one of another kind, the default picture appears at its own size.
    const MediaNodeRef node = m_list->currentItem();
    if (node && node->iFlag_() == MediaNode::KindVideo)
        m_thumImageView->setPicture(QPixmap(node->videoThunbailPath()), true); // empty when the file went
    else if (node && node->iFlag_() == MediaNode::KindSlideshow)
        m_thumImageView->setPicture(QPixmap::fromImage(node->imgCover_()), true);
    else
        m_thumImageView->setPicture(UIManager::sliceNamedInMain(QStringLiteral("playDefault")), false);
}

// Back to zero and disabled, so the bar cannot be dragged while nothing plays. The start reports
// of the two players set its range and enable it again.
void SourceFileViewCtrl::resetBar()
{
    m_progressIndicator->setDoubleValue(0);
    m_progressIndicator->setEnabled(false);
    m_playedTimeLabel->setText(Quillon::GetTimeString(0));
    m_durationLabel->setText(Quillon::GetTimeString(0));
}

void SourceFileViewCtrl::isSaveByWin(bool notEmpty)
{
    // The value is passed on as it is, so false clears the edited mark.
    PJDocument::defaultDocument().setIsEdited(notEmpty);
}

// ---- actions --------------------------------------------------------------------------

void SourceFileViewCtrl::clickAddFile()
{
    m_list->loaderFiles();
}

void SourceFileViewCtrl::dragViewDidDragEnd(DragView*, const QStringList& files)
{
    m_list->loaderDragFiles(files);
}

void SourceFileViewCtrl::clickPlay()
{
    const MediaNodeRef node = m_list->currentItem();
    // A title whose media did not load has nothing to play.
    if (node && node->iFlag_() == MediaNode::KindVideo && !node->mediaItem())
        return;
    // Enabled here for a start and a resume alike; the stop reports disable it again.
    m_stopButton->setEnabled(true);
    if (node && node->iFlag_() == MediaNode::KindVideo) {
        // A paused video goes on from where it stood. Falling through would hand the player its
        // item again and start it afresh.
        if (m_videoPlayer->isPause()) {
            m_videoPlayer->resume();
            setPlayButtonStateON(false);
            return;
        }
        // With the video view hidden as well below, the preview area shows just its background
        // until the first progress report arrives.
        m_sliderPlayView->hide();
        m_thumImageView->hide();
        m_videoPlayer->setMediaItem(node->mediaItem());
        m_videoPlayer->play();
        m_videoPlayView->hide(); // the first progress report shows it
        m_videoPlayer->setTrimsPlayMode(true);
        // Applied with each fresh start, so the new title plays at the slider's present position.
        m_videoPlayer->setVolume(int(m_volumeSlider->doubleValue()));
    } else if (node && node->iFlag_() == MediaNode::KindSlideshow) {
        if (m_slideshowPlayer->isPause()) {
            m_slideshowPlayer->resume();
            setPlayButtonStateON(false);
            return;
        }
        playSlideshowNode(node);
    }
    setPlayButtonStateON(false);
}

// Takes over the preview area and starts a slideshow from the node's slides and music. clickPlay()
// calls it after ruling out a paused slideshow, which is resumed instead.
void SourceFileViewCtrl::playSlideshowNode(const MediaNodeRef& node)
{
    m_videoPlayView->hide();
    m_thumImageView->hide();
    m_sliderPlayView->show();
    m_slideshowPlayer->setImgv(m_sliderPlayView);
    // Set before play(), so that slideshowWillStart() can reach this page; without that report the
    // bar would stay disabled with its old range.
    m_slideshowPlayer->setDelegate(this);
    m_slideshowPlayer->setSlideMusic(node->dicSlideMusic());
    m_slideshowPlayer->play(node->arrSlide());
    m_slideshowPlayer->setVolume(int(m_volumeSlider->doubleValue()));
}

// The current item's kind picks the player, and a player that is not playing is left as it is. The
// button turns to Play in either case, so the next click leads to clickPlay(), which resumes a
// paused title.
void SourceFileViewCtrl::clickPause()
{
    const MediaNodeRef node = m_list->currentItem();
    if (node && node->iFlag_() == MediaNode::KindVideo) {
        if (m_videoPlayer->isPlay())
            m_videoPlayer->pause();
    } else if (m_slideshowPlayer->isPlay()) {
        m_slideshowPlayer->pause();
    }
    setPlayButtonStateON(true);
}

// Stops both players whatever the current item is, since the focus may already have moved to a
// title of the other kind. The controls are put back here at once and again when a player reports
// its stop, so running the steps twice must stay harmless.
void SourceFileViewCtrl::clickStop()
{
    m_videoPlayer->stop();
    m_videoPlayer->setMediaItem(nullptr);
    m_videoPlayView->hide();
    m_slideshowPlayer->stop();
    m_sliderPlayView->hide();
    setPlayButtonStateON(true);
    m_stopButton->setEnabled(false);
    resetBar();
    m_thumImageView->show();
}

// Stops the video and runs the given step once the player is really done. An idle player has no
// stop to report, so the step runs at once. There is one slot for a waiting step: a second call
// made before the report replaces the first.
void SourceFileViewCtrl::stopVideoThen(std::function<void()> then)
{
    // Asked before stop(), which changes the answer.
    const bool active = !m_videoPlayer->isStop();
    m_videoPlayer->stop();
    m_videoPlayer->setMediaItem(nullptr);
    // Stored after stop() has returned, so this counts on the report coming later and not from
    // within that call.
    if (active)
        m_afterVideoStop = std::move(then); // runs on the stop report
    else if (then)
        then();
}

void SourceFileViewCtrl::stepFocus(int step)
{
    m_nextButton->setEnabled(false);
    m_preButton->setEnabled(false); // the next "FlushBtn" enables them again
    // The title being left, taken before the focus moves, because it decides which player has to
    // stop. Going from a playing video to a slideshow, title is the video: its player stops, and
    // clickPlay() then finds the slideshow as the current item and starts it.
    const MediaNodeRef title = m_list->currentItem();
    m_list->changeFocusByPlayView(step);
    if (title && title->iFlag_() == MediaNode::KindVideo) {
        if (!m_videoPlayer->isPlay() && !m_videoPlayer->isPause())
            return; // only the focus moved
        // Remembered now, because by the time the step runs the player has stopped and no longer
        // counts as paused.
        const bool wasPaused = m_videoPlayer->isPause();
        stopVideoThen([this, wasPaused] {
            // A title left while paused does not make the new one start by itself.
            if (wasPaused) {
                m_stopButton->setEnabled(false);
                m_videoPlayView->hide();
                return;
            }
            clickPlay();
        });
        return;
    }
    if (!m_slideshowPlayer->isPlay() && !m_slideshowPlayer->isPause()) {
        if (step > 0) {
            m_sliderPlayView->hide();
            m_stopButton->setEnabled(false);
        }
        return;
    }
    const bool wasPaused = m_slideshowPlayer->isPause();
    m_slideshowPlayer->stop(); // reports its stop at once
    if (step > 0)
        m_sliderPlayView->hide();
    if (wasPaused) {
        if (step > 0)
            m_stopButton->setEnabled(false);
        return;
    }
    // No waiting is needed here: the slideshow has already reported its stop, so its reset of the
    // controls cannot undo this start.
    clickPlay();
}

void SourceFileViewCtrl::doubleClickPlay(const void* row)
{
    bool ours = false;
    // The row is compared by address and never dereferenced, so a double click in some other table
    // matches nothing and is ignored.
    for (FileItemView* item : m_list->arrItems_())
        ours = ours || item == row;
    if (!ours)
        return;
    const bool active = !m_videoPlayer->isStop();
    clickStop();
    // An active video still owes its stop report, and playerDidStop() resets the bar, hides the
    // video view and shows Play. Starting before that would have the new playback's controls
    // undone, so the start waits for the report.
    if (active)
        m_afterVideoStop = [this] { clickPlay(); };
    else
        clickPlay();
}

// Both players get the value, so the volume holds when the next title is of the other kind. The
// fraction is cut off: 99.7 is passed as 99.
void SourceFileViewCtrl::clickVolume()
{
    const int volume = int(m_volumeSlider->doubleValue());
    m_videoPlayer->setVolume(volume);
    m_slideshowPlayer->setVolume(volume);
}

void SourceFileViewCtrl::clickProgress(int eventType)
{
    const MediaNodeRef node = m_list->currentItem();
    const double value = m_progressIndicator->doubleValue();
    // The bar's value is in the time scale that playerDidStartPlay() chose for its range. With a
    // length() of 60 and a virtualLength() of 40 in trims mode, the bar runs from 0 to 40 and its
    // value has to go to the virtual seek.
    auto seekVideo = [this, value] {
        if (m_videoPlayer->trimsPlayMode())
            m_videoPlayer->seekVirtualPlayTime(value);
        else
            m_videoPlayer->seekRealPlayTime(value);
    };
    if (node && node->iFlag_() == MediaNode::KindVideo) {
        if (eventType == MediaPlayerProgressIndicator::EventPress) {
            m_draggingProgressBar = true;
            m_videoPlayer->setSeeking(true);
            // Read before pause(), or it would be true each time and the video would never resume
            // after the drag. It is set on the press alone, as later drag events find the player
            // already paused by this handler.
            m_pausing = !m_videoPlayer->isPlay();
            m_videoPlayer->pause();
            seekVideo();
        } else if (eventType == MediaPlayerProgressIndicator::EventDrag) {
            seekVideo();
        }
        return;
    }
    m_draggingProgressBar = true;
    // A paused slideshow still counts as playing: only a stopped one stays put.
    m_pausing = !m_slideshowPlayer->isPlay();
    // Unlike the video branch, this one seeks on whatever event arrives and does not pause first.
    m_slideshowPlayer->seek(value);
}

void SourceFileViewCtrl::progressIndicatorDidEndToDrag()
{
    m_draggingProgressBar = false;
    const MediaNodeRef node = m_list->currentItem();
    if (node && node->iFlag_() == MediaNode::KindVideo) {
        // m_pausing holds what was noted during the drag: playback goes on if it was running then,
        // and otherwise stays at the new position.
        if (!m_pausing)
            m_videoPlayer->resume();
        m_videoPlayer->setSeeking(false);
    } else if (!m_pausing) {
        m_slideshowPlayer->resume();
    }
    OY_Logger::share().logDebug(QStringLiteral("[[ End To Drag ]]"));
}

// ---- player reports ---------------------------------------------------------------------

void SourceFileViewCtrl::playerDidStartPlay(OY_EffectPlayer* player)
{
    // In trims mode the bar and the duration label use the virtual length, matching the virtual
    // progress reported later and the seeks made from the bar.
    const double length = player->trimsPlayMode() ? player->virtualLength() : player->length();
    m_progressIndicator->setMinValue(0);
    m_progressIndicator->setMaxValue(length);
    m_progressIndicator->setDoubleValue(0);
    m_durationLabel->setText(Quillon::GetTimeString(length));
    m_progressIndicator->setEnabled(true);
}

void SourceFileViewCtrl::playerDidChangedProgress(OY_EffectPlayer* player)
{
    double progress = player->realProgressTime();
    if (player->trimsPlayMode()) {
        progress = player->virtualProgressTime();
        // The first report after a start brings up the view that clickPlay() hid. The isStop()
        // test keeps a late report from showing it again once the video has been stopped.
        if (m_videoPlayView->isHidden() && !player->isStop())
            m_videoPlayView->show();
    }
    if (player->realProgressTime() > m_progressIndicator->doubleValue() + 0.5) {
        m_playedTimeLabel->setText(Quillon::GetTimeString(progress));
        m_progressIndicator->setDoubleValue(progress);
    }
}

void SourceFileViewCtrl::playerDidStop(OY_EffectPlayer*)
{
    OY_Logger::share().logDebug(QStringLiteral("The source page's video stopped"));
    resetBar();
    m_stopButton->setEnabled(false);
    setPlayButtonStateON(true);
    m_videoPlayView->hide();
    m_thumImageView->show();
    // Last on purpose: the step may start the next title, and the resets above would undo that.
    // The slot is emptied before the call, so the step runs once and may itself leave a new one
    // behind.
    if (auto then = std::exchange(m_afterVideoStop, nullptr))
        then();
}

void SourceFileViewCtrl::slideshowWillStart(PJSlideshowPlayer* player)
{
    const MediaNodeRef node = m_list->currentItem();
    // The bar is left alone when the current item is not a slideshow, since its range would then
    // belong to another title.
    if (!node || node->iFlag_() != MediaNode::KindSlideshow)
        return;
    m_progressIndicator->setMinValue(0);
    m_progressIndicator->setMaxValue(player->length());
    m_progressIndicator->setDoubleValue(0);
    m_durationLabel->setText(Quillon::GetTimeString(player->length()));
    m_progressIndicator->setEnabled(true);
}

void SourceFileViewCtrl::slideshowProgress(PJSlideshowPlayer* player)
{
    // Small steps are skipped to spare repaints of the label and bar. With the bar at 5.0, a time
    // of 5.05 changes nothing and 5.12 moves it.
    if (player->time() > m_progressIndicator->doubleValue() + 0.1) {
        m_playedTimeLabel->setText(Quillon::GetTimeString(player->time()));
        m_progressIndicator->setDoubleValue(player->time());
    }
}

void SourceFileViewCtrl::slideshowDidStop(PJSlideshowPlayer*)
{
    resetBar();
    // Paints the emptied bar at once instead of waiting for the event loop, as a new start may
    // follow in the same call.
    m_progressIndicator->repaint();
    m_stopButton->setEnabled(false);
    setPlayButtonStateON(true);
    m_sliderPlayView->hide();
    m_thumImageView->show();
}

// ---- editors --------------------------------------------------------------------------

void SourceFileViewCtrl::editFile(const MediaNodeRef& node)
{
    // Playback ends before an editor opens, so the player has let go of the media item that is
    // about to be edited. This happens for a null node too.
    clickStop();
    if (!node)
        return;
    if (node->iFlag_() == MediaNode::KindSlideshow) {
        openSlideShowForNode(node);
        return;
    }
    const Pelliform::OY_MediaItemRef item = node->mediaItem();
    const SourceEditors::VideoEditorFactory& factory = SourceEditors::videoEditorFactory();
    // Editing a video takes a loaded media item and an installed factory; if either is missing the
    // call ends with playback stopped and nothing else changed.
    if (node->iFlag_() != MediaNode::KindVideo || !item || !factory)
        return;
    const int before = int(item->trimBegin());
    std::unique_ptr<EffectWindowController> editor = factory(1, 0);
    if (!editor)
        return;
    const QRect parentRect = m_view->window() ? m_view->window()->frameGeometry() : QRect();
    // The editor works on the item itself. A saved result marks the document as edited, while the
    // checks below run whatever the result was.
    if (editor->runModalWithMediaItem(item, 1, parentRect, false) == EffectWindowController::kSaved)
        PJDocument::defaultDocument().setIsEdited(true);
    editor.reset();
    const int after = int(item->trimBegin());
    // A new thumbnail is asked for when the start has moved by at least 2 after both values were
    // cut to whole numbers. From 3.9 to 5.1 compares 3 with 5 and asks for one; from 3.1 to 4.9
    // compares 3 with 4 and does not.
    if (std::abs(before - after) >= 2)
        Pelliform::ThumbnailCenter::defaultThumbnailCenter().thumbnailWithMediaPath(item->mediaPath(),
                                                                                    m_list.get(), 0, after);
    m_list->flushTable();
}

void SourceFileViewCtrl::openSlideShowForNode(const MediaNodeRef& node)
{
    const SourceEditors::SlideshowEditorFactory& factory = SourceEditors::slideshowEditorFactory();
    if (!node || !factory)
        return;
    // The member owns the window while the sheet is open; the plain pointer is kept to recognise
    // it later.
    m_slideShowWnd = factory(0);
    SlideShowWndController* window = m_slideShowWnd.get();
    if (!window)
        return;
    // Slides, music and node are handed over before flushWnd() and before the sheet opens.
    window->setArrSlides(node->arrSlide());
    window->setDicSlidesMusic(node->dicSlideMusic());
    window->setMediaNode(node);
    window->flushWnd();
    // The sheet may end after this page is gone, so the handler checks the guard before it touches
    // any member. The node is captured by value and stays available until then.
    QPointer<QObject> guard(this);
    window->beginSheet(m_view, [guard, this, node, window](int returnCode) {
        if (!guard)
            return;
        // An emptied slideshow keeps its old cover.
        const Host::Array slides = node->arrSlide();
        if (!slides.isNull() && !slides.isEmpty())
            node->setImgCover_(slides.dictionaryAt(0).value(QStringLiteral("Image")).value<QImage>());
        m_list->flushTable();
        if (returnCode == EffectWindowController::kSaved)
            PJDocument::defaultDocument().setIsEdited(true);
        // The window goes once its own call has returned.
        QMetaObject::invokeMethod(
            this,
            [this, window] {
                // Another slideshow may have been opened before this queued call runs. The member
                // then holds the newer window, which must stay.
                if (m_slideShowWnd.get() == window)
                    m_slideShowWnd.reset();
            },
            Qt::QueuedConnection);
    });
}
