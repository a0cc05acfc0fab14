/*
 * Runs the modal window that chooses what a menu background or one menu frame shows: a portion of
 * a video or slideshow, a still frame of it, or a picture. Opening fills the widgets from the
 * page's dictionary and keeps a copy of it. OK gathers the choice into m_pendingStill, asks for a
 * still and writes the page once that still arrives; a picture is written at once. Cancel puts the
 * copy back. The ways out meet in finishWithResult, which detaches the players, so prepareWindow
 * has to attach them again before each run.
 */
#include "BrennowCode/MenuVideoEditWinCtrl.h"

#include "BrennowCode/MediaNode.h"
#include "BrennowCode/NSString+Player.h"
#include "BrennowCode/PJSlideShowView.h"
#include "BrennowCode/TrimTimeFields.h"

#include "Foundation/BackgroundView.h"
#include "Foundation/CallbackDialog.h"
#include "Foundation/CommonFunUI.h"
#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Foundation/NSWindow+Common.h"
#include "Foundation/OpenFilePanel.h"
#include "Foundation/ShellLook.h"
#include "Foundation/TextFieldCell.h"

#include "Host/LocalizedString.h"
#include "Host/Paths.h"
#include "Host/TemporaryFolders.h"
#include "Host/UserDefaults.h"
#include "Lumivane/PictureHelpers.h"
#include "Quillon/OY_Logger.h"
#include "Trennic/MenuPageKeys.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

// The window has a fixed size and awakeFromNib places its children by absolute coordinates, so
// these must change together: 20 of margin, 560 of content and 20 of margin make the 600.
constexpr int kMvEditWidth = 600;
constexpr int kMvEditHeight = 604;
// Settings keys under which rememberFolder keeps the folder of the last chosen video and picture;
// the open panels start there next time.
const QString kMvEditVideoFolderKey = QStringLiteral("kDefaultMenuVideoPathKey");
const QString kMvEditImageFolderKey = QStringLiteral("kDefaultMenuImgPathKey");

QString mvEditLoc(const char* key)
{
    return Host::localizedString(QString::fromUtf8(key));
}

// Whole seconds of a time made from rates: a product that should be a whole
// number may come out a hair below it.
qint64 mvEditWholeSeconds(double seconds)
{
    // Converting a NaN, an infinity or another value out of range to an integer is undefined, so
    // what is not finite is turned into 0 first, as are negative times.
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    // 2.9999999 gives 3 and 2.5 gives 2: the small addition lifts a rounding error over the whole
    // number without rounding real fractions up.
    return qint64(std::floor(seconds + 1e-6));
}

// A custom file entry of 4 characters or fewer counts as none.
bool mvEditHasCustomFile(const Host::Dictionary& dictionary)
{
    return dictionary && dictionary.string(Trennic::menu_cusMediaFile).length() > 4;
}

bool mvEditIsVideoPath(const QString& path)
{
    // Used for template backgrounds, which carry no media type of their own. A custom file is told
    // apart by its stored menu_cusMediaType instead, so a chosen mov or avi file does not depend
    // on this test.
    return QFileInfo(path).suffix().toLower() == QLatin1String("mp4");
}

// The picture view: the picture aspect-fitted on black.
class MenuVideoEditPictureView : public QWidget
{
public:
    using QWidget::QWidget;

    void setImage(const QImage& image)
    {
        m_image = image;
        update();
    }
    QImage image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (m_image.isNull())
            return;
        // Scales small pictures up as well as large ones down. In a 560 x 315 view a 400 x 400
        // picture becomes 315 x 315 and is drawn at x = (560 - 315) / 2 = 122, y = 0, with black
        // left at both sides.
        const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

// The radio flag only picks the look. The two source radios are kept opposite to each other by
// setSourceRadios, not by the buttons.
MGCheckButton* mvEditCheck(QWidget* parent, const QString& name, const QString& title, qint64 style,
                           bool radio)
{
    auto* button = new MGCheckButton(parent);
    button->setObjectName(name);
    button->setPJButtonStyle(style);
    if (radio)
        button->setCheckBoxStyle(MGCheckButton::Radio);
    button->setText(title);
    button->setTextColor(ShellLook::textGrey);
    return button;
}

MGHoverButton* mvEditButton(QWidget* parent, const QString& name, const QString& title, qint64 style)
{
    auto* button = new MGHoverButton(parent);
    button->setObjectName(name);
    button->setPJButtonStyle(style);
    button->setTitle(title);
    return button;
}

MGHoverButton* mvEditSliceButton(QWidget* parent, const QString& name, const QString& tip)
{
    auto* button = new MGHoverButton(parent);
    button->setObjectName(name);
    button->setDrawMode(0);
    button->setImageName(QStringLiteral("MainSlice"));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

// Takes four slices with consecutive numbers in the order normal, hover, pressed, disabled: a
// first of 695 uses id2-695_ to id2-698_.
void mvEditSetSlices(MGHoverButton* button, int first)
{
    const auto slice = [](int n) { return QStringLiteral("id2-%1_").arg(n); };
    button->setNormalSliceName(slice(first));
    button->setHoverSliceName(slice(first + 1));
    button->setDownSliceName(slice(first + 2));
    button->setDisableSliceName(slice(first + 3));
    button->update();
}

QLabel* mvEditLabel(QWidget* parent, const QString& text, const QColor& colour = ShellLook::textGrey)
{
    return TrimTimeFields::makeLabel(parent, text, colour);
}

} // namespace

// ---- the application's panels ------------------------------------------------------------

QString MenuVideoEditWinCtrl::Panels::chooseFile(QWidget* parent, const QString& startFolder,
                                                 const QStringList& extensions)
{
    return OpenFilePanel::chooseFile(parent, QStringLiteral("MenuVideoEditOpenPanel"), startFolder, extensions);
}

void MenuVideoEditWinCtrl::Panels::message(QWidget* parent, const QString& text)
{
    // Without a parent the rectangle stays null, so the message box gets no frame to place itself
    // by.
    const QRect rect = parent ? parent->frameGeometry() : QRect();
    MGMessageBox::message(text, QString(), QString(), mvEditLoc("OK"), QPixmap(), rect);
}

// ---- set-up --------------------------------------------------------------------------------

MenuVideoEditWinCtrl::MenuVideoEditWinCtrl(QObject* parent)
    : QObject(parent), _trimSection(Pelliform::TrimSection::initWithStart(0, kMaxPortionSeconds))
{
    awakeFromNib();
}

// The window's widgets are still alive while this body runs, so the players, the thumbnail center
// and the trim bar are first told to forget this object.
MenuVideoEditWinCtrl::~MenuVideoEditWinCtrl()
{
    detachPlayers();
    Pelliform::ThumbnailCenter::defaultThumbnailCenter().cancelThumbnails(this);
    if (slideAudioEditProcessView_)
        slideAudioEditProcessView_->setDelegate(nullptr);
}

// Builds the window once, from the constructor. What changes from run to run is reset in
// prepareWindow, not here.
void MenuVideoEditWinCtrl::awakeFromNib()
{
    // Escape is Cancel.
    auto dialog = std::make_unique<CallbackDialog>();
    dialog->onReject = [this] { clickCancel(); };
    // Leaving by the close control drops a save that is still waiting for its picture. With
    // m_pendingStill emptied, a thumbnail answer that comes late is ignored by onThumbnailEnd.
    dialog->onClose = [this] {
        // The close control ends the run without saving or restoring.
        m_stillTimer->stop();
        Pelliform::ThumbnailCenter::defaultThumbnailCenter().cancelThumbnails(this);
        m_pendingStill = {};
        _okBtn->setEnabled(true);
        finishWithResult();
    };
    m_window = std::move(dialog);
    QDialog* window = m_window.get();
    window->setObjectName(QStringLiteral("MenuVideoEditWin"));
    window->setWindowTitle(CommonFunUI::bundleDisplayName());
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setFixedSize(kMvEditWidth, kMvEditHeight);
    ShellLook::paintDialog(window, ShellLook::groundGrey);
    window->setFont(ShellLook::font(12));
    NSWindowCommon::zoomButtonHidden(window, true);
    NSWindowCommon::miniButtonHidden(window, true);

    // The picture: video, slideshow and picture views over one black ground.
    _playerBgView = new NoMoveBackgroundView(window);
    _playerBgView->setObjectName(QStringLiteral("playerBg"));
    _playerBgView->setBackgroundColor(Qt::black);
    _playerBgView->setGeometry(20, 20, 560, 315);
    // Coordinates inside _playerBgView. The three picture views cover the same 16:9 rectangle (560
    // / 16 * 9 = 315), so showing one means hiding the others.
    const QRect pictureRect(0, 0, 560, 315);
    _playView = new QWidget(_playerBgView);
    _playView->setObjectName(QStringLiteral("playView"));
    _playView->setGeometry(pictureRect);
    // A child widget does not paint its palette's window colour by itself; without this the black
    // set below would not show.
    _playView->setAutoFillBackground(true);
    QPalette black = _playView->palette();
    black.setColor(QPalette::Window, Qt::black);
    _playView->setPalette(black);
    _sliderPlayView = new PJSlideShowView(_playerBgView);
    _sliderPlayView->setObjectName(QStringLiteral("sliderPlayView"));
    _sliderPlayView->setGeometry(pictureRect);
    _sliderPlayView->hide();
    _imageView = new MenuVideoEditPictureView(_playerBgView);
    _imageView->setObjectName(QStringLiteral("imageView"));
    _imageView->setGeometry(pictureRect);
    _imageView->hide();

    // Play controls under the picture.
    _playContrlBgView = new NoMoveBackgroundView(window);
    _playContrlBgView->setObjectName(QStringLiteral("playControlBg"));
    _playContrlBgView->setBackgroundColor(Qt::black);
    _playContrlBgView->setGeometry(20, 335, 560, 40);
    _playButton = mvEditSliceButton(_playContrlBgView, QStringLiteral("play"), mvEditLoc("Play"));
    _playButton->setGeometry(8, 4, 32, 32);
    _stopButton = mvEditSliceButton(_playContrlBgView, QStringLiteral("stop"), mvEditLoc("Stop"));
    _stopButton->setGeometry(44, 4, 32, 32);
    mvEditSetSlices(_stopButton, 706);
    connect(_stopButton, &QAbstractButton::clicked, this, [this] { clickStop(); });
    _progressView = new QWidget(_playContrlBgView);
    _progressView->setObjectName(QStringLiteral("progressView"));
    const int barHeight = SlideAudioEditProcessView::barHeight();
    // Centres the bar in the 40 pixel high control strip, whatever height the bar class reports.
    _progressView->setGeometry(88, (40 - barHeight) / 2, 320, barHeight);
    slideAudioEditProcessView_ = new SlideAudioEditProcessView(QRect(0, 0, 320, 0), _progressView);
    slideAudioEditProcessView_->setObjectName(QStringLiteral("trimBar"));
    slideAudioEditProcessView_->setDelegate(this);
    slideAudioEditProcessView_->setShowText(false);
    SlideAudioEditProcessView::setStyle(1);
    _playedTimeLabel = mvEditLabel(_playContrlBgView, QStringLiteral("00:00:00"), Qt::white);
    _playedTimeLabel->setObjectName(QStringLiteral("playedTime"));
    _playedTimeLabel->setGeometry(420, 10, 62, 20);
    _playedTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* slash = mvEditLabel(_playContrlBgView, QStringLiteral("/"), Qt::white);
    slash->setGeometry(484, 10, 8, 20);
    _durationLabel = mvEditLabel(_playContrlBgView, QStringLiteral("00:00:00"), Qt::white);
    _durationLabel->setObjectName(QStringLiteral("duration"));
    _durationLabel->setGeometry(492, 10, 62, 20);

    // Sources.
    _winBgView = new NoMoveBackgroundView(window);
    _winBgView->setObjectName(QStringLiteral("sourcePanel"));
    _winBgView->setBackgroundColor(ShellLook::panelGrey);
    _winBgView->setCornerRadius(8);
    _winBgView->setBoundsToMask(15);
    _winBgView->setBoundsLineColor(ShellLook::raisedGrey, false);
    _winBgView->setGeometry(20, 391, 560, 156);

    // The source panel has two groups: a video with its portion or still frame, and a picture. The
    // radios at the left choose between them, and setEnableVideoSet enables one group while it
    // disables the other.
    _useframeBtn =
        mvEditCheck(_winBgView, QStringLiteral("useVideo"), mvEditLoc("Use the frame of video"), 0, true);
    _useframeBtn->setGeometry(16, 14, 196, 24);
    _videoPathField = TrimTimeFields::makeField(_winBgView, QStringLiteral("videoPath"));
    _videoPathField->setReadOnly(true); // only the open panel changes it
    _videoPathField->setAccessibleName(mvEditLoc("Use the frame of video"));
    _videoPathField->setGeometry(216, 12, 296, 28);
    _videoPathBtn = new MGHoverButton(_winBgView);
    _videoPathBtn->setObjectName(QStringLiteral("chooseVideo"));
    _videoPathBtn->setPJPathSeleteButton();
    _videoPathBtn->setToolTip(mvEditLoc("Choose a video"));
    _videoPathBtn->setAccessibleName(mvEditLoc("Choose a video"));
    _videoPathBtn->setGeometry(518, 12, 28, 28);

    _lblPortionTitle = mvEditLabel(_winBgView, mvEditLoc("Use the portion of the video"));
    _lblPortionTitle->setGeometry(42, 48, 250, 20);
    // A plain check button and not a third source: it decides whether the video gives a still
    // frame or a portion, and its state is read again in clickOk.
    _useVideoframeBtn = mvEditCheck(_winBgView, QStringLiteral("useStillFrame"),
                                    mvEditLoc("Use the frame of the video"), 3, false);
    _useVideoframeBtn->setGeometry(316, 46, 230, 24);
    _lblStartTitle = mvEditLabel(_winBgView, mvEditLoc("Start Point:"));
    _lblStartTitle->setGeometry(42, 78, 78, 28);
    // The first callback takes in the group that was edited. The other two fill the fields again
    // from _trimSection, which drops whatever was typed but not applied.
    const TrimTimeRules rules{[this](int group) { applyGroup(group); }, [this] { flushInterface(); },
                              [this] { flushInterface(); }};
    // The numbers 0 for start and 1 for end are the tags that applyGroup and groupSeconds test, so
    // the three places must agree.
    QWidget* startGroup =
        TrimTimeFields::makeGroup(this, _winBgView, 0, mvEditLoc("Start Point:"), _edtTrimStart, rules);
    startGroup->move(120, 78);
    _lblEndTitle = mvEditLabel(_winBgView, mvEditLoc("End Point:"));
    _lblEndTitle->setGeometry(316, 78, 74, 28);
    QWidget* endGroup =
        TrimTimeFields::makeGroup(this, _winBgView, 1, mvEditLoc("End Point:"), _edtTrimEnd, rules);
    endGroup->move(390, 78);

    _useImageBtn = mvEditCheck(_winBgView, QStringLiteral("useImage"), mvEditLoc("Use other image"), 1, true);
    _useImageBtn->setGeometry(16, 118, 196, 24);
    _imagePathField = TrimTimeFields::makeField(_winBgView, QStringLiteral("imagePath"));
    _imagePathField->setReadOnly(true);
    _imagePathField->setAccessibleName(mvEditLoc("Use other image"));
    _imagePathField->setGeometry(216, 116, 296, 28);
    _imagePathBtn = new MGHoverButton(_winBgView);
    _imagePathBtn->setObjectName(QStringLiteral("chooseImage"));
    _imagePathBtn->setPJPathSeleteButton();
    _imagePathBtn->setToolTip(mvEditLoc("Choose a picture"));
    _imagePathBtn->setAccessibleName(mvEditLoc("Choose a picture"));
    _imagePathBtn->setGeometry(518, 116, 28, 28);

    // The window's own buttons.
    _applyToAllBtn =
        mvEditCheck(window, QStringLiteral("applyToAll"), mvEditLoc("Apply to all pages"), 3, false);
    _applyToAllBtn->setGeometry(20, 564, 200, 24);
    _defaultBtn = mvEditButton(window, QStringLiteral("default"), mvEditLoc("Default"), 1);
    _defaultBtn->setGeometry(236, 560, 104, 32);
    _cancleBtn = mvEditButton(window, QStringLiteral("cancel"), mvEditLoc("Cancel"), 2);
    _cancleBtn->setGeometry(352, 560, 108, 32);
    _okBtn = mvEditButton(window, QStringLiteral("ok"), mvEditLoc("OK"), 2);
    _okBtn->setGeometry(472, 560, 108, 32);
    _okBtn->setDefault(true);

    connect(_useframeBtn, &QAbstractButton::clicked, this, [this] { clickUseVideoFrame(); });
    connect(_useImageBtn, &QAbstractButton::clicked, this, [this] { clickUseImage(); });
    connect(_useVideoframeBtn, &QAbstractButton::clicked, this, [this] { clickUseSeekFrame(); });
    connect(_videoPathBtn, &QAbstractButton::clicked, this, [this] { clickChangedVideo(); });
    connect(_imagePathBtn, &QAbstractButton::clicked, this, [this] { clickChangeImage(); });
    connect(_defaultBtn, &QAbstractButton::clicked, this, [this] { clickDefault(); });
    connect(_okBtn, &QAbstractButton::clicked, this, [this] { clickOk(); });
    connect(_cancleBtn, &QAbstractButton::clicked, this, [this] { clickCancel(); });

    // Tab walks the window top to bottom, left to right.
    QWidget* order[] = {_playButton,
                        _stopButton,
                        slideAudioEditProcessView_,
                        _useframeBtn,
                        _videoPathField,
                        _videoPathBtn,
                        _useVideoframeBtn,
                        _edtTrimStart[0],
                        _edtTrimStart[1],
                        _edtTrimStart[2],
                        _edtTrimEnd[0],
                        _edtTrimEnd[1],
                        _edtTrimEnd[2],
                        _useImageBtn,
                        _imagePathField,
                        _imagePathBtn,
                        _applyToAllBtn,
                        _defaultBtn,
                        _cancleBtn,
                        _okBtn};
    // Each call places one widget after the one before it, so the pairs must be linked in list
    // order for the chain to hold together.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // The players are made after the views because each is handed the view it draws in. Their
    // delegate is this object, which receives the start, progress and stop reports below.
    _videoPlayer = std::make_unique<OY_Player>(QRectF(pictureRect), _playView);
    _videoPlayer->setRepeatPlayMode(false);
    _videoPlayer->setSilentMode(false);
    _videoPlayer->setDelegate(this);
    _sliderShowPlay = std::make_unique<PJSlideshowPlayer>();
    _sliderShowPlay->setImgv(_sliderPlayView);
    _sliderShowPlay->setDelegate(this);

    // Limits the wait for a video thumbnail. requestStill starts it, an answer stops it, and
    // running out counts as a failed still.
    m_stillTimer = new QTimer(this);
    m_stillTimer->setSingleShot(true);
    connect(m_stillTimer, &QTimer::timeout, this, [this] { stillFailed(); });

    // The play button was not connected with the others: this call gives it its first click
    // handler as well as its look.
    setPlayButtonStateON(true);
}

// Switches the one button between Play and Pause: its click handler, texts and slices. True means
// that a click would start playing, not that something is playing.
void MenuVideoEditWinCtrl::setPlayButtonStateON(bool on)
{
    // Removes the handler set by the previous call. Without it the handlers would pile up and one
    // click would run both clickPlay and clickPause.
    _playButton->disconnect(this);
    if (on) {
        connect(_playButton, &QAbstractButton::clicked, this, [this] { clickPlay(); });
        _playButton->setToolTip(mvEditLoc("Play"));
        _playButton->setAccessibleName(mvEditLoc("Play"));
        mvEditSetSlices(_playButton, 695);
    } else {
        connect(_playButton, &QAbstractButton::clicked, this, [this] { clickPause(); });
        _playButton->setToolTip(mvEditLoc("Pause"));
        _playButton->setAccessibleName(mvEditLoc("Pause"));
        mvEditSetSlices(_playButton, 855);
    }
}

// ---- placement -----------------------------------------------------------------------------

QPoint MenuVideoEditWinCtrl::originInParentRect(const QRect& parentYUp, const QSize& windowSize)
{
    // Centres in coordinates whose y grows upwards. For a parent of 1000 x 800 at (100, 130) and a
    // window of 600 x 604 the result is (100 + 200, 130 + 98) = (300, 228), the window's lower
    // left corner.
    const int dx = parentYUp.width() - windowSize.width();
    const int dy = parentYUp.height() - windowSize.height();
    return QPoint(parentYUp.x() + dx / 2, parentYUp.y() + dy / 2);
}

QPoint MenuVideoEditWinCtrl::topLeftInParentFrame(const QRect& parentFrame, const QSize& windowSize,
                                                  int screenHeight)
{
    // Flips the frame into upward coordinates, centres there and flips back. On a screen 1080
    // high, a frame at (100, 150) of 1000 x 800 has its lower edge at 1080 - 950 = 130; the
    // centred origin is y = 228, and 1080 - (228 + 604) = 248 is the top. If the spare height is
    // odd, the extra pixel ends up above the window.
    const QRect parentYUp(parentFrame.x(), screenHeight - (parentFrame.y() + parentFrame.height()),
                          parentFrame.width(), parentFrame.height());
    const QPoint origin = originInParentRect(parentYUp, windowSize);
    return QPoint(origin.x(), screenHeight - (origin.y() + windowSize.height()));
}

// ---- opening ---------------------------------------------------------------------------------

void MenuVideoEditWinCtrl::prepareWindow(const QRect& parentFrame)
{
    QDialog* window = m_window.get();
    isPlaySlider_ = false;
    // finishWithResult leaves this set after a run; if it stayed true, the next run could not be
    // ended.
    m_closing = false;
    m_pendingStill = {};
    m_videoIsTitle = false;
    // detachPlayers took the delegates away when the last run ended.
    _videoPlayer->setDelegate(this);
    _sliderShowPlay->setDelegate(this);

    _videoPathField->clear();
    _imagePathField->clear();
    for (CellTextField* field : {_edtTrimStart[0], _edtTrimStart[1], _edtTrimStart[2], _edtTrimEnd[0],
                                 _edtTrimEnd[1], _edtTrimEnd[2]})
        field->setText(QStringLiteral("00"));
    _applyToAllBtn->setState(0);
    _useVideoframeBtn->setState(0);
    // The portion starts as the longest one allowed, from 0. resetTrimInfo replaces it if the page
    // holds a valid portion, and updateTrimProgress shortens it to the length of the video.
    _trimSection->setStart(0);
    _trimSection->setLength(kMaxPortionSeconds);
    setPlayButtonStateON(true);
    _okBtn->setEnabled(true);
    // Null stands for "nothing to bring back". clickCancel relies on that for the background, so a
    // copy from an earlier run must not survive.
    _copyCusDic = Host::Dictionary();

    // A negative index means the page's background is edited; from 0 up it is the index into the
    // page's frames.
    if (_modifyFrameIndex < 0)
        initMeunBg();
    else
        initMenuFrame();

    if (parentFrame.isNull()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        window->move(area.x() + (area.width() - window->width()) / 2,
                     area.y() + (area.height() - window->height()) / 2);
    } else {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // The screen height cancels out of topLeftInParentFrame, so the 0 used without a screen
        // gives the same position.
        const int screenHeight = screen ? screen->geometry().height() : 0;
        window->move(topLeftInParentFrame(parentFrame, window->size(), screenHeight));
    }

    // Fades in while exec() runs; no wait of its own. Platforms without
    // window opacity (offscreen) show it at once.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    // Made transparent before exec() shows the window, so that it does not flash at full opacity
    // before the fade begins.
    window->setWindowOpacity(0);
    auto* fade = new QPropertyAnimation(window, "windowOpacity", window);
    fade->setDuration(250);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

int MenuVideoEditWinCtrl::runModalWithParentRect(const QRect& parentFrame)
{
    prepareWindow(parentFrame);
    m_window->raise();
    // Blocks until finishWithResult calls done(), and returns the code chosen there.
    return m_window->exec();
}

// Gives the dictionary that is edited: the background option or the frame at _modifyFrameIndex.
// Callers write through the result without setting it on the page again. It is null without a
// page, without a background option or with an index out of range, so they test it first.
Host::Dictionary MenuVideoEditWinCtrl::editedDictionary() const
{
    if (!_modifyMenuPage)
        return {};
    if (_showType == 0)
        return _modifyMenuPage->customerBGMediaOption();
    const Host::Array frames = _modifyMenuPage->frames();
    if (frames.isNull() || _modifyFrameIndex < 0 || _modifyFrameIndex >= frames.count())
        return {};
    return frames.dictionaryAt(_modifyFrameIndex);
}

// Opens on the background. A custom file decides the source by its media type; without one, the
// template background does. Where the source not in use can be taken from the template, it is
// filled in too, so that switching the radios has something to show.
void MenuVideoEditWinCtrl::initMeunBg()
{
    _showType = 0;
    if (!_modifyMenuPage)
        return;
    Host::Dictionary option = _modifyMenuPage->customerBGMediaOption();
    if (!option) {
        // Attached to the page at once so that OK has a dictionary to write into. _copyCusDic
        // stays null here, which makes Cancel take the new dictionary off the page again.
        option = Host::Dictionary::make();
        _modifyMenuPage->setCustomerBGMediaOption(option);
    } else if (!option.isEmpty()) {
        _copyCusDic = option.copy();
    }
    const QString templatePath = _modifyMenuPage->bgMediaPath();
    const bool templateIsVideo = mvEditIsVideoPath(templatePath);
    bool videoSource = false;
    if (mvEditHasCustomFile(option)) {
        const QString custom = option.string(Trennic::menu_cusMediaFile);
        // Type 0 is a video and 1 a picture, as writeSave and clickOk store them. A missing type
        // counts as a video.
        if (option.integer(Trennic::menu_cusMediaType, 0) == 0) {
            // The stored portion has to be read before the video is set up, because
            // updateTrimProgress fits _trimSection to the length of the video and shows it.
            resetTrimInfo(option);
            refreshVideoInfo(custom, option);
            if (!templateIsVideo)
                refreshImageInfo(templatePath);
            videoSource = true;
        } else {
            refreshImageInfo(custom);
            if (templateIsVideo) {
                resetTrimInfo(option);
                refreshVideoInfo(templatePath, option);
            }
        }
    } else if (templateIsVideo) {
        resetTrimInfo(option);
        refreshVideoInfo(templatePath, option);
        videoSource = true;
    } else {
        refreshImageInfo(templatePath);
    }
    // Comes last because loading a video shows the play view even when a picture is the source;
    // these calls decide which view is really visible.
    if (videoSource) {
        clickUseVideoFrame();
        showVideoFirstFrame();
    } else {
        clickUseImage();
    }
    setPlayButtonStateON(true);
    _applyToAllBtn->setState(0);
    _applyToAllBtn->show();
}

// Opens on one frame. Unlike the background there is no template: without a custom video, the
// empty path makes refreshVideoInfo fall back to the title that belongs to the frame.
void MenuVideoEditWinCtrl::initMenuFrame()
{
    _showType = 1;
    const Host::Dictionary frame = editedDictionary();
    if (!frame)
        return;
    _copyCusDic = frame.copy();
    bool videoSource = true;
    if (mvEditHasCustomFile(frame) && frame.integer(Trennic::menu_cusMediaType, 0) == 1) {
        refreshImageInfo(frame.string(Trennic::menu_cusMediaFile));
        resetTrimInfo(frame);
        // The picture is the source, but the title's own video is loaded as well, so the video
        // radio can be chosen without picking a file.
        refreshVideoInfo(QString(), frame);
        videoSource = false;
    } else if (mvEditHasCustomFile(frame)) {
        resetTrimInfo(frame);
        refreshVideoInfo(frame.string(Trennic::menu_cusMediaFile), frame);
    } else {
        resetTrimInfo(frame);
        refreshVideoInfo(QString(), frame);
    }
    if (videoSource) {
        clickUseVideoFrame();
        showVideoFirstFrame();
    } else {
        clickUseImage();
    }
    setPlayButtonStateON(true);
    // Apply to all pages is offered for backgrounds only.
    _applyToAllBtn->hide();
}

void MenuVideoEditWinCtrl::showVideoFirstFrame()
{
    if (isPlaySlider_) {
        // Playing and pausing at once leaves the slideshow paused, so clickPlay later resumes it.
        // The cover of the title, or of the first child of a group, is then put on the view.
        _sliderShowPlay->play();
        _sliderShowPlay->pause();
        if (const MediaNodeRef node =
                mediaNodeFromValue(editedDictionary().value(Trennic::menu_itemUserObject))) {
            const MediaNodeRef shown = node->iFlag_() == MediaNode::KindGroup && node->childAtIndex(0)
                                           ? node->childAtIndex(0)
                                           : node;
            if (!shown->imgCover_().isNull())
                _sliderPlayView->setImage(shown->imgCover_());
        }
    } else if (_videoPlayer->mediaItem()) {
        // Muted so that the short play is not heard; clickPlay raises the volume again.
        _videoPlayer->setVolume(0);
        _videoPlayer->play();
        _videoPlayer->pause();
        // A paused player draws only what a seek asks for.
        _videoPlayer->seekRealPlayTime(0);
    }
}

// Leaves isPlaySlider_ alone. clickChangedVideo and clickDefault, which may come from a slideshow,
// clear it before calling this, since that flag decides which player the other methods talk to.
void MenuVideoEditWinCtrl::loadVideo(const QString& path)
{
    _playView->show();
    _imageView->hide();
    _sliderPlayView->hide();
    _videoPathField->setText(path);
    _videoPlayer->prepareForSetPlayFile();
    _videoPlayer->setPlayFilePath(path);
}

void MenuVideoEditWinCtrl::refreshVideoInfo(const QString& path, const Host::Dictionary& info)
{
    m_videoIsTitle = false;
    // For a background even an empty path is loaded as a video. For a frame an empty path means
    // the title's own media, taken from the node; a group stands for its first child.
    if (!path.isEmpty() || _showType == 0) {
        loadVideo(path);
    } else {
        MediaNodeRef node = mediaNodeFromValue(info.value(Trennic::menu_itemUserObject));
        if (node && node->iFlag_() == MediaNode::KindGroup)
            node = node->childAtIndex(0);
        // Makes writeSave leave out the custom file entry, so the frame keeps following its title.
        m_videoIsTitle = true;
        if (node && node->iFlag_() == MediaNode::KindSlideshow) {
            isPlaySlider_ = true;
            _playView->hide();
            _imageView->hide();
            _sliderPlayView->show();
            _videoPathField->setText(node->strSlideName_());
            _sliderShowPlay->setSlideMusic(node->dicSlideMusic());
            _sliderShowPlay->setSlides(node->arrSlide());
            sliderLen = float(node->fileLenght());
        } else if (node) {
            loadVideo(node->filePath());
        } else {
            OY_Logger::share().write(OY_Logger::Level::Info,
                                     QStringLiteral("Menu frame %1 has no title").arg(_modifyFrameIndex));
        }
    }
    // A stored still frame ticks the switch, and clickUseSeekFrame then disables the time fields.
    // The trim bar is brought up to date in clickUseVideoFrame when there is a path.
    if (info && info.boolValue(Trennic::menu_cusMediaSnipFrame)) {
        _useVideoframeBtn->setState(1);
        clickUseSeekFrame();
    } else {
        updateTrimProgress();
    }
}

// An empty path sets a null picture, which the view paints as plain black.
void MenuVideoEditWinCtrl::refreshImageInfo(const QString& path)
{
    _imagePathField->setText(path);
    static_cast<MenuVideoEditPictureView*>(_imageView)
        ->setImage(path.isEmpty() ? QImage() : Lumivane::loadMenuPicture(path));
}

// Takes over a stored portion only if it is complete: a length above 0 and a begin of 0 or more,
// with a missing begin read as -1. Otherwise the portion set in prepareWindow stays.
void MenuVideoEditWinCtrl::resetTrimInfo(const Host::Dictionary& info)
{
    if (!info || !info.contains(Trennic::menu_cusMediaTrimLength))
        return;
    const qint64 start =
        info.contains(Trennic::menu_cusMediaTrimBegin) ? info.integer(Trennic::menu_cusMediaTrimBegin) : -1;
    const qint64 length = info.integer(Trennic::menu_cusMediaTrimLength);
    if (start < 0 || length <= 0)
        return;
    _trimSection->setStart(double(start));
    _trimSection->setLength(double(length));
    flushInterface();
}

// ---- sources -------------------------------------------------------------------------------------

bool MenuVideoEditWinCtrl::isVideoSource() const
{
    return _useframeBtn->state() == 1;
}

void MenuVideoEditWinCtrl::setSourceRadios(bool video)
{
    _useframeBtn->setState(video ? 1 : 0);
    _useImageBtn->setState(video ? 0 : 1);
}

// Makes the video the source. The view is shown here because setEnableVideoSet(true) hides the
// picture but shows neither video view.
void MenuVideoEditWinCtrl::clickUseVideoFrame()
{
    setEnableVideoSet(true);
    setSourceRadios(true);
    if (isPlaySlider_)
        _sliderPlayView->show();
    else
        _playView->show();
    if (!videoPathText().isEmpty())
        updateTrimProgress();
    else
        setEnableVideoAction(false);
}

// Makes the picture the source. Whatever plays is paused first, because its view and its controls
// are about to be hidden or disabled.
void MenuVideoEditWinCtrl::clickUseImage()
{
    if (_sliderShowPlay->isPlay() && !_sliderShowPlay->isPause())
        _sliderShowPlay->pause();
    if (_videoPlayer->isPlay())
        _videoPlayer->pause();
    setEnableVideoSet(false);
    setSourceRadios(false);
    setPlayButtonStateON(true);
    if (imagePathText().isEmpty())
        static_cast<MenuVideoEditPictureView*>(_imageView)->setImage(QImage());
}

void MenuVideoEditWinCtrl::setTrimBarEnabled(bool on)
{
    slideAudioEditProcessView_->setEnabled(on);
    // The portion's handles show whenever the bar can be used.
    slideAudioEditProcessView_->setEditEnabled(on);
    // The bar draws its own colours: a disabled one is dimmed as a whole.
    if (on) {
        // Taking the effect off also deletes it: a widget owns its graphics effect, and setting a
        // new one deletes the old in the same way.
        _progressView->setGraphicsEffect(nullptr);
        return;
    }
    auto* dim = new QGraphicsOpacityEffect(_progressView);
    dim->setOpacity(0.5);
    _progressView->setGraphicsEffect(dim);
}

// Turns the whole video group on or off and gives the picture group the opposite state. Switching
// on does not show a video view; that is left to the caller, which knows which one.
void MenuVideoEditWinCtrl::setEnableVideoSet(bool on)
{
    _videoPathBtn->setEnabled(on);
    _useVideoframeBtn->setEnabled(on);
    setTrimBarEnabled(on);
    _playButton->setEnabled(on);
    _stopButton->setEnabled(on);
    if (!on) {
        _playView->hide();
        _sliderPlayView->hide();
    }
    _imagePathBtn->setEnabled(!on);
    _imagePathField->setEnabled(!on);
    _imageView->setVisible(!on);
    // The time fields follow the still-frame switch while they are usable.
    clickUseSeekFrame();
}

// Covers the controls that need a loaded video. Unlike setEnableVideoSet it touches neither the
// video path button nor the picture group.
void MenuVideoEditWinCtrl::setEnableVideoAction(bool on)
{
    _useVideoframeBtn->setEnabled(on);
    setTrimBarEnabled(on);
    _playButton->setEnabled(on);
    _stopButton->setEnabled(on);
    if (!on) {
        _playView->hide();
        _sliderPlayView->hide();
    }
    // Must follow the change to _useVideoframeBtn above, because it reads whether that switch is
    // enabled.
    clickUseSeekFrame();
}

// Click handler of the still-frame switch, and also called after its enabled state changes. The
// time fields and their labels are usable only while the switch is enabled and not ticked: a still
// frame has no start and end.
void MenuVideoEditWinCtrl::clickUseSeekFrame()
{
    const bool still = _useVideoframeBtn->state() == 1;
    const bool fields = !still && _useVideoframeBtn->isEnabled();
    for (int i = 0; i < 3; ++i) {
        _edtTrimStart[i]->setEnabled(fields);
        _edtTrimEnd[i]->setEnabled(fields);
    }
    for (QLabel* label : {_lblPortionTitle, _lblStartTitle, _lblEndTitle})
        label->setEnabled(fields);
}

QString MenuVideoEditWinCtrl::videoPathText() const
{
    return _videoPathField->text();
}

QString MenuVideoEditWinCtrl::imagePathText() const
{
    return _imagePathField->text();
}

void MenuVideoEditWinCtrl::rememberFolder(const QString& key, const QString& file)
{
    defaults().setString(QFileInfo(file).absolutePath(), key);
    // Writes the setting out right away instead of leaving it for later.
    defaults().synchronize();
}

// A settings object given through m_defaults takes the place of the standard one.
Host::UserDefaults& MenuVideoEditWinCtrl::defaults() const
{
    return m_defaults ? *m_defaults : Host::UserDefaults::standardUserDefaults();
}

MenuVideoEditWinCtrl::Panels& MenuVideoEditWinCtrl::panels()
{
    // Created on first use and kept until the program ends, so the returned reference stays valid.
    // Panels given through m_panels take precedence.
    static Panels application;
    return m_panels ? *m_panels : application;
}

void MenuVideoEditWinCtrl::clickChangedVideo()
{
    const QString start = defaults().stringForKey(kMvEditVideoFolderKey, Host::Paths::moviesFolder());
    const QString chosen = panels().chooseFile(
        m_window.get(), start, {QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("avi")});
    // No choice changes nothing: the current video, its portion and the remembered folder stay as
    // they are.
    if (chosen.isEmpty())
        return;
    if (_videoPlayer->mediaItem())
        _videoPlayer->stop();
    if (isPlaySlider_ && _sliderShowPlay->isPlay())
        _sliderShowPlay->stop();
    // Both flags change before the new file is loaded. updateTrimProgress and showVideoFirstFrame
    // pick the player by isPlaySlider_, and a set m_videoIsTitle would make writeSave leave out
    // the chosen path.
    isPlaySlider_ = false;
    m_videoIsTitle = false;
    loadVideo(chosen);
    // Needs the new video to be loaded, because the portion already set is fitted to its length.
    updateTrimProgress();
    showVideoFirstFrame();
    setPlayButtonStateON(true);
    setEnableVideoAction(true);
    _playView->show();
    clickUseSeekFrame();
    rememberFolder(kMvEditVideoFolderKey, chosen);
}

void MenuVideoEditWinCtrl::clickChangeImage()
{
    const QString start = defaults().stringForKey(kMvEditImageFolderKey, Host::Paths::picturesFolder());
    const QString chosen = panels().chooseFile(
        m_window.get(), start,
        {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
         QStringLiteral("gif"), QStringLiteral("ico"), QStringLiteral("tif"), QStringLiteral("tiff")});
    if (chosen.isEmpty())
        return;
    // Loaded before anything is changed, so an unreadable file leaves the previous path and
    // picture in place.
    const QImage picture = Lumivane::loadMenuPicture(chosen);
    if (picture.isNull()) {
        OY_Logger::share().write(OY_Logger::Level::Info,
                                 QStringLiteral("Unreadable menu picture %1").arg(chosen));
        return;
    }
    _imagePathField->setText(chosen);
    static_cast<MenuVideoEditPictureView*>(_imageView)->setImage(picture);
    rememberFolder(kMvEditImageFolderKey, chosen);
}

// ---- trim bar and time fields -----------------------------------------------------------------

double MenuVideoEditWinCtrl::shownLength() const
{
    if (isPlaySlider_)
        return sliderLen;
    return _videoPlayer->mediaItem() ? _videoPlayer->length() : 0;
}

// Fits bar, portion and labels to the media now shown. It has to run after the media changes,
// since videoLong_ is what the other methods use to turn bar rates into seconds.
void MenuVideoEditWinCtrl::updateTrimProgress()
{
    videoLong_ = shownLength();
    slideAudioEditProcessView_->setAudioLong(float(videoLong_), kMaxPortionSeconds);
    // Without a length there are no rates to compute, and the division is skipped.
    if (videoLong_ > 0) {
        slideAudioEditProcessView_->setRateForAudioTrim(_trimSection->start() / videoLong_,
                                                        _trimSection->end() / videoLong_);
        // The portion never passes the end of what is shown.
        const qint64 begin = mvEditWholeSeconds(slideAudioEditProcessView_->trimBeginRate() * videoLong_);
        const qint64 end = mvEditWholeSeconds(slideAudioEditProcessView_->trimEndRate() * videoLong_);
        // The bar's answer is taken only if it ends earlier than the portion. For a portion from
        // 10 to 40 s in a 25 s video the rates are 0.4 and 1.6; if the bar holds the end at 1.0,
        // the portion becomes 10 s with a length of 15. One that fits keeps its own values.
        if (end < mvEditWholeSeconds(_trimSection->end())) {
            _trimSection->setStart(double(begin));
            _trimSection->setLength(double(end - begin));
        }
    }
    _durationLabel->setText(NSStringPlayer::stringWithMediaLength(videoLong_));
    flushInterface();
}

// Shows _trimSection in the time fields and replaces whatever they held.
void MenuVideoEditWinCtrl::flushInterface()
{
    TrimTimeFields::show(_edtTrimStart, qint32(mvEditWholeSeconds(_trimSection->start())));
    TrimTimeFields::show(_edtTrimEnd, qint32(mvEditWholeSeconds(_trimSection->end())));
}

qint64 MenuVideoEditWinCtrl::groupSeconds(int tag) const
{
    return TrimTimeFields::seconds(tag == 0 ? _edtTrimStart : _edtTrimEnd);
}

// Turns a typed time into a portion: the seconds become a rate, the bar takes the rates, and what
// the bar then reports is stored in _trimSection and shown again. The fields can therefore end up
// with other values than were typed.
void MenuVideoEditWinCtrl::applyGroup(int tag)
{
    if (videoLong_ <= 0) {
        flushInterface();
        return;
    }
    // The typed handle stays where it was typed; the other one follows
    // within the bar's shortest and longest portion.
    const double rate = std::clamp(double(groupSeconds(tag)) / videoLong_, 0.0, 1.0);
    // One second as a share of the video. For a video shorter than a second this would pass 1, so
    // it is held at the whole length.
    const double shortest = std::min(1.0, 1.0 / videoLong_);
    const double longest = kMaxPortionSeconds / videoLong_;
    if (tag == 0) {
        slideAudioEditProcessView_->setRateForAudioTrim(rate, slideAudioEditProcessView_->trimEndRate());
    } else {
        // Moves the begin so that the portion is neither too long nor too short. In a 100 s video
        // with the begin at 20 s, typing 5 s as the end gives an upper limit of 0.05 - 0.01 =
        // 0.04, so the begin goes to 4 s. The inner max keeps the upper limit from falling below
        // the lower one, which std::clamp does not allow.
        const double begin =
            std::max(0.0, std::clamp(slideAudioEditProcessView_->trimBeginRate(), rate - longest,
                                     std::max(rate - longest, rate - shortest)));
        slideAudioEditProcessView_->setRateForAudioTrim(begin, rate);
    }
    const double begin = slideAudioEditProcessView_->trimBeginRate() * videoLong_;
    const double end = slideAudioEditProcessView_->trimEndRate() * videoLong_;
    _trimSection->setStart(double(mvEditWholeSeconds(begin)));
    // The length is the difference of two whole seconds, not a rounded difference, so begin and
    // end stay as shown: 3.6 to 10.4 s is stored as 3 with length 7, ending at 10, where rounding
    // 6.8 down would end at 9.
    _trimSection->setLength(double(mvEditWholeSeconds(end) - mvEditWholeSeconds(begin)));
    flushInterface();
}

// Called while a handle is dragged. The portion goes straight into the time fields, which is where
// clickOk reads it, and the picture follows the handle being moved.
void MenuVideoEditWinCtrl::trimDidChange(SlideAudioEditProcessView* view)
{
    TrimTimeFields::show(_edtTrimStart, qint32(mvEditWholeSeconds(view->trimBeginRate() * videoLong_)));
    TrimTimeFields::show(_edtTrimEnd, qint32(mvEditWholeSeconds(view->trimEndRate() * videoLong_)));
    const double rate = view->isDragTrimLeft() ? view->trimBeginRate() : view->trimEndRate();
    view->setPlayRate(rate);
    setPlayTime(rate);
}

void MenuVideoEditWinCtrl::processDidChange(SlideAudioEditProcessView* view)
{
    setPlayTime(view->playRate());
}

void MenuVideoEditWinCtrl::setPlayTime(double rate)
{
    // A rate above 1 is held at the end of the media; a rate of 0.25 in 80 s seeks to 20 s.
    const double seconds = std::min(videoLong_, videoLong_ * rate);
    if (isPlaySlider_)
        _sliderShowPlay->seek(seconds);
    else if (_videoPlayer->mediaItem())
        _videoPlayer->seekRealPlayTime(seconds);
}

// ---- playback ------------------------------------------------------------------------------------

void MenuVideoEditWinCtrl::clickPlay()
{
    slideAudioEditProcessView_->setEditEnabled(true);
    if (isPlaySlider_) {
        if (_sliderShowPlay->isPause()) {
            _sliderShowPlay->resume();
            setPlayButtonStateON(false);
        } else {
            // The button is not changed here; slideshowWillStart sets it from the player's state
            // once the slideshow starts.
            _sliderShowPlay->play();
        }
        return;
    }
    _playView->show();
    // Needed because showVideoFirstFrame set the volume to 0.
    _videoPlayer->setVolume(80);
    if (_videoPlayer->isPause())
        _videoPlayer->resume();
    else
        _videoPlayer->play();
    setPlayButtonStateON(false);
}

void MenuVideoEditWinCtrl::clickPause()
{
    if (isPlaySlider_) {
        if (_sliderShowPlay->isPlay() && !_sliderShowPlay->isPause())
            _sliderShowPlay->pause();
    } else if (_videoPlayer->isPlay()) {
        _videoPlayer->pause();
    }
    setPlayButtonStateON(true);
}

// Stop is a pause followed by a jump back to 0.1 s. The player is not stopped, so its file stays
// loaded and clickPlay can go on from there.
void MenuVideoEditWinCtrl::clickStop()
{
    setPlayButtonStateON(true);
    clickPause();
    slideAudioEditProcessView_->setPlayRate(0);
    if (isPlaySlider_)
        _sliderShowPlay->seek(0.1);
    else if (_videoPlayer->mediaItem())
        _videoPlayer->seekRealPlayTime(0.1);
}

void MenuVideoEditWinCtrl::playerDidStartPlay(OY_EffectPlayer* player)
{
    // The report is queued: a play paused at once (the first frame shown on
    // opening) must keep the Play look.
    setPlayButtonStateON(!player->isPlay());
    _durationLabel->setText(NSStringPlayer::stringWithMediaLength(player->length()));
}

// Moves the bar and the played time along with the video. The rate set here is also the one from
// which clickOk takes the time of a still frame.
void MenuVideoEditWinCtrl::playerDidChangedProgress(OY_EffectPlayer* player)
{
    const double length = player->length();
    const double now = player->realProgressTime();
    // A length of 0 would make the division meaningless, so the bar then keeps its position while
    // the label is still updated.
    if (length > 0)
        slideAudioEditProcessView_->setPlayRate(now / length);
    _playedTimeLabel->setText(NSStringPlayer::stringWithMediaLength(now));
}

// At the end of the video, goes back near the start and pauses there, the same resting state that
// clickStop leaves.
void MenuVideoEditWinCtrl::playerDidStop(OY_EffectPlayer* player)
{
    OY_Logger::share().write(OY_Logger::Level::Info, QStringLiteral("playerDidStop Enter"));
    player->seekRealPlayTime(0.1);
    player->pause();
    setPlayButtonStateON(true);
}

void MenuVideoEditWinCtrl::slideshowWillStart(PJSlideshowPlayer* player)
{
    // A paused slideshow still counts as playing for isPlay(), so both are asked. After the play
    // and pause of showVideoFirstFrame the button keeps its Play look.
    setPlayButtonStateON(!player->isPlay() || player->isPause());
    _durationLabel->setText(NSStringPlayer::stringWithMediaLength(player->length()));
}

void MenuVideoEditWinCtrl::slideshowProgress(PJSlideshowPlayer* player)
{
    // The slideshow player reports its progress as a rate already, so no division by the length is
    // needed.
    slideAudioEditProcessView_->setPlayRate(player->progress());
    _playedTimeLabel->setText(NSStringPlayer::stringWithMediaLength(player->time()));
}

void MenuVideoEditWinCtrl::slideshowDidStop(PJSlideshowPlayer* player)
{
    OY_Logger::share().write(OY_Logger::Level::Info, QStringLiteral("slideshowDidStop Enter"));
    // Starts the slideshow again and pauses it 100 ms later, which leaves it paused near its
    // beginning instead of stopped at its end.
    player->play();
    // Given this as context, the call is dropped if the controller is gone by then. The state is
    // checked again because the user may have paused in the meantime.
    QTimer::singleShot(100, this, [this] {
        if (_sliderShowPlay->isPlay() && !_sliderShowPlay->isPause())
            _sliderShowPlay->pause();
    });
    _stopButton->setEnabled(false);
    setPlayButtonStateON(true);
}

// The delegate goes before the stop: a stop report would otherwise run playerDidStop or
// slideshowDidStop, which seek or start the player that is being shut down.
void MenuVideoEditWinCtrl::detachPlayers()
{
    if (_videoPlayer) {
        _videoPlayer->setDelegate(nullptr);
        _videoPlayer->stop();
        _videoPlayer->prepareForSetPlayFile();
    }
    if (_sliderShowPlay) {
        _sliderShowPlay->setDelegate(nullptr);
        _sliderShowPlay->stop();
    }
}

// ---- still frames and saving ---------------------------------------------------------------------

void MenuVideoEditWinCtrl::requestStill(double seconds)
{
    if (isPlaySlider_) {
        // A name of its own for every still: the page keeps the path, and
        // the package save copies the file from the run's folder.
        const auto run = Host::TemporaryFolders::runFolder();
        QString path;
        if (run) {
            path = QDir(run.value())
                       .filePath(QStringLiteral("slidershow-%1.png")
                                     .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
            _sliderShowPlay->snapToFile(path, seconds);
        }
        // The file itself is the proof of success: neither a missing run folder nor a snapshot
        // that wrote nothing leaves one.
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            stillFailed();
            return;
        }
        stillArrived(path);
        return;
    }
    // Thumbnails are asked for by whole second. A still time of 12.7 asks for second 12, which is
    // noted so that the answer can be matched, while writeSave stores 12.7.
    const int whole = int(mvEditWholeSeconds(seconds));
    m_pendingStill.stillSeconds = whole;
    // No second OK while the answer is awaited. stillArrived, stillFailed and clickCancel enable
    // it again.
    _okBtn->setEnabled(false);
    // Started before the request, so that even an answer given during the call would find a
    // running timer to stop.
    m_stillTimer->start(std::max(0, m_stillWaitLimitMs));
    Pelliform::ThumbnailCenter::defaultThumbnailCenter().thumbnailWithMediaPath(
        m_pendingStill.videoPath, this, whole, _videoPlayer->shownPictureSize());
}

void MenuVideoEditWinCtrl::onThumbnailEnd(const QString& mediaPath, int thumbnailTime, int programID)
{
    // Passes over answers that do not belong to the waiting save: those for another file or
    // second, and those that come after a cancel or a timeout has emptied m_pendingStill.
    if (!m_pendingStill.active || mediaPath != m_pendingStill.videoPath ||
        thumbnailTime != m_pendingStill.stillSeconds)
        return;
    m_stillTimer->stop();
    const QString still = Pelliform::ThumbnailCenter::defaultThumbnailCenter().pickThumbnailWithMediaPath(
        mediaPath, thumbnailTime, programID);
    if (still.isEmpty()) {
        stillFailed();
        return;
    }
    stillArrived(still);
}

// The order matters: writeSave reads m_pendingStill, so it is emptied only afterwards, and the
// window closes last.
void MenuVideoEditWinCtrl::stillArrived(const QString& stillPath)
{
    writeSave(stillPath);
    m_pendingStill = {};
    _okBtn->setEnabled(true);
    finishWithResult();
}

// Reached when the timer runs out, when the thumbnail is empty or when a slideshow snapshot is
// missing. writeSave has not run at that point, so the page keeps its values, and the window stays
// open for another try.
void MenuVideoEditWinCtrl::stillFailed()
{
    m_stillTimer->stop();
    Pelliform::ThumbnailCenter::defaultThumbnailCenter().cancelThumbnails(this);
    // Logged before the reset below, which clears the path and time it names.
    OY_Logger::share().write(OY_Logger::Level::Info, QStringLiteral("No still frame of %1 at %2 s")
                                                         .arg(m_pendingStill.videoPath)
                                                         .arg(m_pendingStill.stillTime));
    m_pendingStill = {};
    _okBtn->setEnabled(true);
    panels().message(m_window.get(),
                     mvEditLoc("The frame of the video could not be read. Nothing was changed."));
}

// Puts the waiting save into the page's dictionary. For a still frame the stored portion is left
// as it was. For a portion, the still of its first second is stored along with begin and length.
void MenuVideoEditWinCtrl::writeSave(const QString& stillPath)
{
    Host::Dictionary target = editedDictionary();
    if (!target)
        return;
    const PendingSave& save = m_pendingStill;
    target.setValue(Trennic::menu_cusMediaType, qint64(0));
    // The title's own video (or slideshow) and the template background are
    // not the user's file.
    QString ownPath;
    if (_showType == 0) {
        ownPath = _modifyMenuPage->bgMediaPath();
    } else if (const MediaNodeRef node = mediaNodeFromValue(target.value(Trennic::menu_itemUserObject))) {
        ownPath = node->filePath();
    }
    // With no custom file entry, the next opening falls back to the title or the template; storing
    // their own path would mark it as a file chosen by the user.
    if (m_videoIsTitle || save.videoPath == ownPath)
        target.remove(Trennic::menu_cusMediaFile);
    else
        target.setValue(Trennic::menu_cusMediaFile, save.videoPath);
    if (save.useStill) {
        target.setValue(Trennic::menu_cusMediaSnipFrame, true);
        target.setValue(Trennic::menu_cusMediaSnipFramePath, stillPath);
        target.setValue(Trennic::menu_cusMediaSnipFrameTime, float(save.stillTime));
    } else {
        target.setValue(Trennic::menu_cusMediaSnipFrame, false);
        target.setValue(Trennic::menu_cusMediaSnipFramePath, stillPath);
        target.setValue(Trennic::menu_cusMediaTrimBegin, save.trimBegin);
        target.setValue(Trennic::menu_cusMediaTrimLength, save.trimLength);
    }
}

void MenuVideoEditWinCtrl::clickOk()
{
    // A save is already waiting for its picture; a second one would overwrite it.
    if (m_pendingStill.active)
        return;
    const bool video = isVideoSource();
    const QString path = video ? videoPathText() : imagePathText();
    // With nothing chosen for the selected source there is nothing to save, so OK acts as Cancel
    // and brings the old values back.
    if (path.isEmpty()) {
        clickCancel();
        return;
    }
    // A picture needs no still, so it is written and the window closed straight away.
    if (!video) {
        if (Host::Dictionary target = editedDictionary()) {
            target.setValue(Trennic::menu_cusMediaSnipFrame, false);
            target.setValue(Trennic::menu_cusMediaFile, path);
            target.setValue(Trennic::menu_cusMediaType, qint64(1));
        }
        finishWithResult();
        return;
    }
    PendingSave save;
    save.active = true;
    save.videoPath = isPlaySlider_ ? QString() : path;
    save.useStill = _useVideoframeBtn->state() == 1;
    if (save.useStill) {
        // The still is taken where the play position stands on the bar: a rate of 0.25 in 80 s
        // gives 20 s.
        save.stillTime = slideAudioEditProcessView_->playRate() * shownLength();
    } else {
        // Read from the fields, not from _trimSection, because dragging the bar writes its result
        // there.
        const qint64 start = groupSeconds(0);
        const qint64 end = groupSeconds(1);
        save.trimBegin = start;
        // An end not after the start (a one-digit entry never applied) keeps
        // the bar's shortest portion.
        save.trimLength = std::clamp<qint64>(end - start, 1, qint64(kMaxPortionSeconds));
        save.stillTime = double(start);
    }
    if (isPlaySlider_)
        save.videoPath = path;
    // Kept in the member because a video's picture arrives after this method has returned;
    // onThumbnailEnd and writeSave read it from there.
    m_pendingStill = save;
    requestStill(save.stillTime);
}

// Drops a waiting save, then puts the page back as it was on opening. It serves the Cancel button,
// Escape and an OK with nothing chosen.
void MenuVideoEditWinCtrl::clickCancel()
{
    if (m_pendingStill.active) {
        m_stillTimer->stop();
        Pelliform::ThumbnailCenter::defaultThumbnailCenter().cancelThumbnails(this);
        m_pendingStill = {};
        _okBtn->setEnabled(true);
    }
    if (_modifyMenuPage) {
        if (_showType == 1) {
            if (Host::Dictionary frame = editedDictionary()) {
                // Emptied and refilled in place rather than replaced, so the page's frame list
                // goes on holding the same dictionary. Clearing first also removes keys that were
                // added during the edit.
                frame.clear();
                if (_copyCusDic)
                    for (const QString& key : _copyCusDic.keys())
                        frame.setValue(key, _copyCusDic.value(key));
            }
        } else if (!_copyCusDic) {
            _modifyMenuPage->setCustomerBGMediaOption(Host::Dictionary());
        } else {
            Host::Dictionary option = _modifyMenuPage->customerBGMediaOption();
            if (!option) {
                option = Host::Dictionary::make();
                _modifyMenuPage->setCustomerBGMediaOption(option);
            }
            option.clear();
            for (const QString& key : _copyCusDic.keys())
                option.setValue(key, _copyCusDic.value(key));
        }
    }
    // finishWithResult builds the result for a background from this box, so a cancelled edit must
    // not report Apply to all pages.
    _applyToAllBtn->setState(0);
    finishWithResult();
}

// Goes back to the template background or to the title's own media. The custom file entry is
// removed from the page right away, not on OK; Cancel can still bring it back from the copy.
void MenuVideoEditWinCtrl::clickDefault()
{
    Host::Dictionary target = editedDictionary();
    if (target)
        target.remove(Trennic::menu_cusMediaFile);
    if (_videoPlayer->isPlay())
        _videoPlayer->pause();
    if (_showType == 0) {
        const QString templatePath = _modifyMenuPage ? _modifyMenuPage->bgMediaPath() : QString();
        if (mvEditIsVideoPath(templatePath)) {
            // Cleared before loading so that the length and the first frame are taken from the
            // video player.
            isPlaySlider_ = false;
            loadVideo(templatePath);
            updateTrimProgress();
            clickUseVideoFrame();
            showVideoFirstFrame();
        } else {
            refreshImageInfo(templatePath);
            clickUseImage();
        }
        _applyToAllBtn->show();
    } else {
        // With the custom file gone, the empty path selects the media of the frame's own title.
        refreshVideoInfo(QString(), target);
        clickUseVideoFrame();
        showVideoFirstFrame();
        _applyToAllBtn->hide();
    }
    setPlayButtonStateON(true);
}

void MenuVideoEditWinCtrl::finishWithResult()
{
    // Ending the dialog can bring its callbacks back here, so only the first call of a run goes
    // through. prepareWindow opens the way again.
    if (m_closing)
        return;
    m_closing = true;
    detachPlayers();
    // A frame returns kStopResponse after OK and Cancel alike. A background returns 1 if it is to
    // be applied to all pages, else 0.
    const int code = _showType == 1 ? kStopResponse : (_applyToAllBtn->state() == 1 ? 1 : 0);
    m_window->done(code);
}
