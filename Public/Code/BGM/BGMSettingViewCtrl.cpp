/*
 * Builds and runs a settings panel for background music: choice of file, trim section, fades,
 * volume and playback. The settings live in _dicMusic; user actions write to it through small
 * helpers, which also pass changes on to a running player, while flushAudioEditInterface goes the
 * other way and rebuilds the widgets from it. A newly chosen file enters through flushMusicInfo,
 * which resets trim, fades and volume. playState_, _isAudioPreview and _player describe playback
 * together and have to change together. setDicMusic keeps a copy of what it was given, and Cancel
 * restores from that copy; OK leaves the edited dictionary as it is.
 */
#include "BrennowCode/BGMSettingViewCtrl.h"

#include "BrennowCode/NSString+Player.h"
#include "BrennowCode/TrimTimeFields.h"
#include "BrennowCode/VolumeAdjustWnd.h"

#include "Foundation/ImageFunctions.h"
#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Foundation/OpenFilePanel.h"
#include "Foundation/ShellLook.h"
#include "Foundation/TextFieldCell.h"

#include "Host/Bundle.h"
#include "Host/LocalizedString.h"
#include "Host/UserDefaults.h"
#include "Pelliform/HXDecoderMgr.h"
#include "Quillon/OY_Logger.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBgmWidth = 540;
constexpr int kBgmHeight = 344;
// The slider works in whole steps, so a level of 0 to 1 is multiplied by this: level 0.5 sits at
// 500.
constexpr int kBgmSliderSteps = 1000;
constexpr int kBgmUserItemTag = 1;
// Qt::UserRole itself holds the file path, which addItem and insertItem store there by default, so
// the tag needs a role of its own.
constexpr int kBgmTagRole = Qt::UserRole + 1;

QString bgmLoc(const char* key)
{
    return Host::localizedString(QString::fromUtf8(key));
}

Pelliform::HXDecoderMgr& bgmDecoder()
{
    return Pelliform::HXDecoderMgr::defaultHXDecoderMgr();
}

QLabel* bgmLabel(QWidget* parent, const QString& text, const QColor& colour = ShellLook::textGrey)
{
    return TrimTimeFields::makeLabel(parent, text, colour);
}

MGHoverButton* bgmButton(QWidget* parent, const QString& name, const QString& title, qint64 style)
{
    auto* button = new MGHoverButton(parent);
    button->setObjectName(name);
    button->setPJButtonStyle(style);
    button->setTitle(title);
    return button;
}

// The slices are normal, hover, down and disabled, in that order. A shorter or empty list is
// allowed, since QStringList::value returns an empty string past the end; the play and volume
// buttons rely on this and get their slices later from refreshPlayButton and showVolumeLevel.
MGHoverButton* bgmSliceButton(QWidget* parent, const QString& name, const QStringList& slices,
                              const QString& tip)
{
    auto* button = new MGHoverButton(parent);
    button->setObjectName(name);
    button->setDrawMode(0);
    button->setImageName(QStringLiteral("MainSlice"));
    button->setNormalSliceName(slices.value(0));
    button->setHoverSliceName(slices.value(1));
    button->setDownSliceName(slices.value(2));
    button->setDisableSliceName(slices.value(3));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

MGCheckButton* bgmCheck(QWidget* parent, const QString& name, const QString& title)
{
    auto* button = new MGCheckButton(parent);
    button->setObjectName(name);
    button->setPJButtonStyle(3);
    button->setText(title);
    button->setTextColor(ShellLook::textGrey);
    return button;
}

QComboBox* bgmPopUp(QWidget* parent, const QString& name, const QString& accessibleName)
{
    auto* popUp = new QComboBox(parent);
    popUp->setObjectName(name);
    popUp->setAccessibleName(accessibleName);
    popUp->setToolTip(accessibleName);
    popUp->setFont(ShellLook::font(12));
    return popUp;
}

// Whole seconds of a time shown in the fields: rounded, never negative.
qint32 bgmShownSeconds(double seconds)
{
    // Converting NaN or infinity to an integer is undefined in C++, so both are shown as 0, like
    // negative times.
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    // The value is positive here, so adding a half and cutting off rounds it: 12.4 gives 12 and
    // 12.5 gives 13.
    return qint32(seconds + 0.5);
}

} // namespace

// These name entries of the dictionary that setDicMusic receives, so they must match what its
// supplier uses. The last two, kFolderKey and kPlayMuteKey, are looked up in the user defaults
// instead.
const QString BGMSettingViewCtrl::kMusicPath = QStringLiteral("MusicPath");
const QString BGMSettingViewCtrl::kMusicTime = QStringLiteral("MusicTime");
const QString BGMSettingViewCtrl::kSlideAudioLong = QStringLiteral("SlideAudioLong");
const QString BGMSettingViewCtrl::kTrimBegin = QStringLiteral("TrimBegin");
const QString BGMSettingViewCtrl::kTrimEnd = QStringLiteral("TrimEnd");
const QString BGMSettingViewCtrl::kFadeIn = QStringLiteral("FadeIn");
const QString BGMSettingViewCtrl::kFadeOut = QStringLiteral("FadeOut");
const QString BGMSettingViewCtrl::kMusicVolume = QStringLiteral("MusicVolume");
const QString BGMSettingViewCtrl::kFolderKey = QStringLiteral("kDefaultMenuBGMPathKey");
const QString BGMSettingViewCtrl::kPlayMuteKey = QStringLiteral("PlayMute");

// ---- the application's panels ------------------------------------------------------------

QString BGMSettingViewCtrl::Panels::chooseFile(QWidget* parent, const QString& startFolder,
                                               const QStringList& extensions)
{
    return OpenFilePanel::chooseFile(parent, QStringLiteral("BGMOpenPanel"), startFolder, extensions,
                                     bgmLoc("Select"));
}

void BGMSettingViewCtrl::Panels::invalidMusic(QWidget* parent)
{
    // Without a parent widget the rectangle stays empty and the message gets no window to be
    // placed against.
    const QRect rect = parent && parent->window() ? parent->window()->frameGeometry() : QRect();
    MGMessageBox::message(bgmLoc("Invalid muisc"), QString(), QString(), bgmLoc("OK"), QPixmap(), rect);
}

// ---- set-up --------------------------------------------------------------------------------

BGMSettingViewCtrl::BGMSettingViewCtrl(QObject* parent) : QObject(parent), _dicMusic(Host::Dictionary::make())
{
    // _dicMusic must already exist at this point, because the set-up ends by reading and writing
    // it in flushAudioEditInterface.
    awakeFromNib();
}

BGMSettingViewCtrl::~BGMSettingViewCtrl()
{
    // The player goes first, while the widgets its delegate calls would touch still exist.
    stopPlayer();
    slideAudioEditProcessView_->setDelegate(nullptr);
    volumeSetView_->setDelegate(nullptr);
    slideMusicView_->setDelegate(nullptr);
    // A view that was placed inside a parent widget belongs to that parent, which deletes it; only
    // a view left on its own is deleted here.
    if (m_view && !m_view->parentWidget())
        delete m_view;
}

// Only songs found in the bundle as real files are returned, in the order of the table, so the
// list can be shorter than the table or empty.
QStringList BGMSettingViewCtrl::shippedSongs()
{
    static const char* const kSongs[] = {"Still Water.mp3", "Paper Lanterns.mp3", "Bright Steps.mp3"};
    QStringList songs;
    for (const char* song : kSongs) {
        const QString path =
            Host::Bundle::mainBundle().pathForResource(QString::fromUtf8(song), QString(), QStringLiteral("Music"));
        if (!path.isEmpty() && QFileInfo(path).isFile())
            songs << path;
    }
    return songs;
}

// Creates the widgets in code, connects them, and only then fills them from the dictionary. That
// order matters: the flush calls at the end reach nearly all the widgets, and they also expect the
// fade lists and the music menu to have their entries.
void BGMSettingViewCtrl::awakeFromNib()
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("BGMSettingView"));
    m_view->resize(kBgmWidth, kBgmHeight);
    ShellLook::paintDialog(m_view, ShellLook::groundGrey);
    m_view->setFont(ShellLook::font(12));

    // The music: the well, its choice and the time played.
    slideMusicView_ = new AdvanceImageView(m_view);
    slideMusicView_->setObjectName(QStringLiteral("musicWell"));
    slideMusicView_->setTag(2);
    slideMusicView_->setGeometry(20, 16, 88, 88);
    slideMusicView_->setDelegate(this);
    slideMusicView_->setImage(imageNamed(QStringLiteral("slideMusic.png")).toImage());
    slideMusicView_->setAccessibleName(bgmLoc("Background Music"));
    _lblBackgroundMusic = bgmLabel(m_view, bgmLoc("Background Music"));
    _lblBackgroundMusic->setGeometry(124, 16, 260, 20);
    _btnBGM = bgmPopUp(m_view, QStringLiteral("musicPopUp"), bgmLoc("Background Music"));
    _btnBGM->setGeometry(124, 40, 396, 28);
    _lblPlayTime = bgmLabel(m_view, NSStringPlayer::stringWithLength(0, 0), ShellLook::secondaryGrey);
    _lblPlayTime->setObjectName(QStringLiteral("playTime"));
    _lblPlayTime->setGeometry(124, 80, 200, 20);

    // Playback and the trim bar.
    auto* playPanel = new QWidget(m_view);
    playPanel->setObjectName(QStringLiteral("playPanel"));
    playPanel->setGeometry(20, 116, 500, 44);
    playPanel->setAutoFillBackground(true);
    QPalette panelPalette = playPanel->palette();
    panelPalette.setColor(QPalette::Window, ShellLook::panelGrey);
    playPanel->setPalette(panelPalette);
    // No slices or tip yet: refreshPlayButton sets both, as they depend on whether music is
    // playing.
    btnSlideAudioPlay_ = bgmSliceButton(playPanel, QStringLiteral("play"), {}, QString());
    btnSlideAudioPlay_->setGeometry(6, 6, 32, 32);
    btnSlideAudioStop_ = bgmSliceButton(playPanel, QStringLiteral("stop"),
                                        {QStringLiteral("id2-680_"), QStringLiteral("id2-681_"),
                                         QStringLiteral("id2-682_"), QStringLiteral("id2-683_")},
                                        bgmLoc("Stop the Music"));
    btnSlideAudioStop_->setGeometry(40, 6, 32, 32);
    btnPreviewForSlide_ = bgmSliceButton(playPanel, QStringLiteral("preview"),
                                         {QStringLiteral("id2-Preview-01"), QStringLiteral("id2-Preview-02"),
                                          QStringLiteral("id2-Preview-03"), QStringLiteral("id2-Preview-04")},
                                         bgmLoc("Preview the Trimmed Music"));
    btnPreviewForSlide_->setGeometry(74, 6, 32, 32);
    const int barHeight = SlideAudioEditProcessView::barHeight();
    imgAudioEditBack_ = new QWidget(playPanel);
    imgAudioEditBack_->setObjectName(QStringLiteral("trimBack"));
    // Centres the bar vertically in the panel, whose height is 44.
    imgAudioEditBack_->setGeometry(116, (44 - barHeight) / 2, 340, barHeight);
    SlideAudioEditProcessView::setStyle(0);
    slideAudioEditProcessView_ = new SlideAudioEditProcessView(imgAudioEditBack_->rect(), imgAudioEditBack_);
    slideAudioEditProcessView_->setObjectName(QStringLiteral("trimBar"));
    slideAudioEditProcessView_->setDelegate(this);
    btnVolumeSet_ = bgmSliceButton(playPanel, QStringLiteral("volumeButton"), {}, bgmLoc("Volume"));
    btnVolumeSet_->setGeometry(466, 10, 24, 24);

    // The volume pop-up: its content view holds the control.
    imgVloumeBack_ = new QWidget;
    imgVloumeBack_->setObjectName(QStringLiteral("volumeBack"));
    imgVloumeBack_->resize(36, 120);
    volumeSetView_ = new VolumeSetView(QRect(6, 8, 24, 104), imgVloumeBack_);
    volumeSetView_->setObjectName(QStringLiteral("volumeControl"));
    volumeSetView_->setDelegate(this);
    // Focus given to the pop-up's content goes on to the control inside it, so the keyboard
    // reaches the volume at once.
    imgVloumeBack_->setFocusProxy(volumeSetView_);
    imgVloumeBack_->hide();
    volumeAdjustWnd_ = std::make_unique<VolumeAdjustWnd>();
    volumeAdjustWnd_->setContentSize(imgVloumeBack_->size());
    volumeAdjustWnd_->setContentView(imgVloumeBack_);
    volumeAdjustWnd_->hide();

    // Trim times.
    _lblStartTime = bgmLabel(m_view, bgmLoc("Start Time"));
    _lblStartTime->setGeometry(20, 176, 84, 28);
    // Both time groups share these callbacks. The numbers given to makeGroup, 0 for the start and
    // 1 for the end, are the ones applyTimeGroup tells apart.
    const TrimTimeRules rules{[this](int group) { applyTimeGroup(group); }, [this] { flushTrim(); },
                              [this] { flushAudioEditInterface(); }};
    TrimTimeFields::makeGroup(this, m_view, 0, bgmLoc("Start Time"), _edtTrimStart, rules)->move(104, 176);
    _lblEndTime = bgmLabel(m_view, bgmLoc("End Time"));
    _lblEndTime->setGeometry(280, 176, 84, 28);
    TrimTimeFields::makeGroup(this, m_view, 1, bgmLoc("End Time"), _edtTrimEnd, rules)->move(364, 176);

    // Fades.
    btnFadeIn_ = bgmCheck(m_view, QStringLiteral("fadeIn"), bgmLoc("Fade In:"));
    btnFadeIn_->setGeometry(20, 218, 100, 24);
    popFadeInTime_ = bgmPopUp(m_view, QStringLiteral("fadeInTime"), bgmLoc("Fade In:"));
    popFadeInTime_->setGeometry(124, 216, 80, 28);
    btnFadeOut_ = bgmCheck(m_view, QStringLiteral("fadeOut"), bgmLoc("Fade Out:"));
    btnFadeOut_->setGeometry(280, 218, 100, 24);
    popFadeOutTime_ = bgmPopUp(m_view, QStringLiteral("fadeOutTime"), bgmLoc("Fade Out:"));
    popFadeOutTime_->setGeometry(384, 216, 80, 28);
    // Entry i stands for i + 1 seconds, as a fade of 0 is expressed by the unchecked box. Code
    // that turns an index into a length adds 1, and setAudioEditEnableForSlide subtracts it again.
    for (int i = 0; i < kFadeChoices; ++i) {
        popFadeInTime_->addItem(bgmLoc("%1 s").arg(i + 1));
        popFadeOutTime_->addItem(bgmLoc("%1 s").arg(i + 1));
    }

    // Volume.
    auto* volumeLabel = bgmLabel(m_view, bgmLoc("Volume"));
    volumeLabel->setGeometry(20, 256, 84, 24);
    _sldVolumn = new QSlider(Qt::Horizontal, m_view);
    _sldVolumn->setObjectName(QStringLiteral("volumeSlider"));
    _sldVolumn->setAccessibleName(bgmLoc("Volume"));
    _sldVolumn->setToolTip(bgmLoc("Volume"));
    _sldVolumn->setRange(0, kBgmSliderSteps);
    // A page step is 50 of the 1000 steps, which is 10 on the stored volume scale of 0 to 200.
    _sldVolumn->setPageStep(kBgmSliderSteps / 20);
    _sldVolumn->setGeometry(104, 256, 360, 24);
    // The track in the window's own colours rather than the style's blue.
    _sldVolumn->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
        "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
        "QSlider::sub-page:horizontal:disabled { background: %3; }"
        "QSlider::handle:horizontal { width: 12px; height: 12px; margin: -4px 0; border-radius: 6px; background: %4; }"
        "QSlider::handle:horizontal:focus { border: 2px solid %2; width: 10px; height: 10px; }"
        "QSlider::handle:horizontal:disabled { background: %3; }")
                                  .arg(ShellLook::raisedGrey.lighter(130).name(), ShellLook::accent.name(),
                                       ShellLook::secondaryGrey.name(), ShellLook::textGrey.name()));

    // The dialog's own buttons.
    _btnApplyToAll = bgmCheck(m_view, QStringLiteral("applyToAll"), bgmLoc("Apply to all pages"));
    _btnApplyToAll->setGeometry(20, 304, 172, 24);
    _btnDefault = bgmButton(m_view, QStringLiteral("default"), bgmLoc("Default"), 1);
    _btnDefault->setGeometry(196, 300, 104, 32);
    _btnCancel = bgmButton(m_view, QStringLiteral("cancel"), bgmLoc("Cancel"), 2);
    _btnCancel->setGeometry(308, 300, 100, 32);
    _btnOK = bgmButton(m_view, QStringLiteral("ok"), bgmLoc("OK"), 2);
    _btnOK->setGeometry(420, 300, 100, 32);
    _btnOK->setDefault(true);

    // activated comes only from a choice by the user, not from setCurrentIndex, so the menu
    // updates made in code do not come back here. The file chooser is recognised by being the last
    // entry, which fillMusicMenu and flushMusicMenu both preserve.
    connect(_btnBGM, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index == _btnBGM->count() - 1)
            clickBtnAddMusic();
        else
            clickBtnMusic(index);
    });
    connect(btnSlideAudioPlay_, &QAbstractButton::clicked, this, [this] { audioPlay(); });
    connect(btnSlideAudioStop_, &QAbstractButton::clicked, this, [this] { audioStop(); });
    connect(btnPreviewForSlide_, &QAbstractButton::clicked, this, [this] { audioPreview(); });
    connect(btnVolumeSet_, &QAbstractButton::clicked, this, [this] { clickVolumeButton(); });
    connect(btnFadeIn_, &QAbstractButton::clicked, this, [this] { fadeInSet(); });
    connect(btnFadeOut_, &QAbstractButton::clicked, this, [this] { fadeOutSet(); });
    connect(popFadeInTime_, qOverload<int>(&QComboBox::activated), this, [this](int i) { fadeInChoose(i); });
    connect(popFadeOutTime_, qOverload<int>(&QComboBox::activated), this, [this](int i) { fadeOutChoose(i); });
    // sliderMoved reports dragging only; keys, wheel and clicks on the track are handled by the
    // next connection.
    connect(_sldVolumn, &QSlider::sliderMoved, this,
            [this](int value) { slideAudioVolumn(double(value) / kBgmSliderSteps); });
    // Qt sends actionTriggered before the slider's value has been updated. The queued call runs
    // after that, so value() then gives the new position rather than the old one. Dragging is left
    // out because sliderMoved has already dealt with it.
    connect(_sldVolumn, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            QMetaObject::invokeMethod(
                this, [this] { slideAudioVolumn(double(_sldVolumn->value()) / kBgmSliderSteps); },
                Qt::QueuedConnection);
    });
    connect(_btnApplyToAll, &QAbstractButton::clicked, this, [this] { clickApplyToAll(); });
    connect(_btnDefault, &QAbstractButton::clicked, this, [this] { clickBtnDefault(); });
    connect(_btnOK, &QAbstractButton::clicked, this, [this] { clickBtnOk(); });
    connect(_btnCancel, &QAbstractButton::clicked, this, [this] { clickBtnCancel(); });

    // The order in which Tab visits the controls, roughly from top to bottom. A new control has to
    // be added here to take its place in the chain.
    QWidget* order[] = {slideMusicView_,     _btnBGM,          btnSlideAudioPlay_, btnSlideAudioStop_,
                        btnPreviewForSlide_, slideAudioEditProcessView_, btnVolumeSet_,  _edtTrimStart[0],
                        _edtTrimStart[1],    _edtTrimStart[2], _edtTrimEnd[0],     _edtTrimEnd[1],
                        _edtTrimEnd[2],      btnFadeIn_,       popFadeInTime_,     btnFadeOut_,
                        popFadeOutTime_,     _sldVolumn,       _btnApplyToAll,     _btnDefault,
                        _btnCancel,          _btnOK};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // The menu must be filled before flushAudioEditInterface, which selects an entry in it.
    fillMusicMenu();
    // With no music, flushAudioEditInterface leaves the volume widgets alone, so they get their
    // starting position here: 100 of 200, the middle.
    flushVolume(100);
    flushAudioEditInterface();
    _btnApplyToAll->setState(0);
    _btnBGM->setFocus();
}

// The positions carry meaning: "None" is entry 0 and has no path, the songs follow with their
// paths as data, then a separator, and "Other" comes last. With three songs that is 0, then 1 to
// 3, 4 and 5.
void BGMSettingViewCtrl::fillMusicMenu()
{
    _btnBGM->clear();
    _btnBGM->addItem(bgmLoc("None"));
    for (const QString& song : shippedSongs())
        _btnBGM->addItem(QFileInfo(song).fileName(), song);
    _btnBGM->insertSeparator(_btnBGM->count());
    _btnBGM->addItem(QStringLiteral("Other"));
}

// ---- the dictionary ---------------------------------------------------------------------------

void BGMSettingViewCtrl::setDicMusic(const Host::Dictionary& dictionary)
{
    // A null dictionary is replaced by an empty one, so the remaining code can read and write
    // without checking.
    _dicMusic = dictionary ? dictionary : Host::Dictionary::make();
    // The copy has to be taken before the flush below, which fills in missing entries and may
    // empty the path; otherwise Cancel would restore those changes instead of the state that was
    // handed in.
    _dicMusicCpy = _dicMusic.deepCopy();
    flushAudioEditInterface();
}

// Brings the widgets in line with the dictionary and completes the dictionary on the way. Stored
// trim, fades and volume are kept, unlike in flushMusicInfo, which starts a new file afresh.
void BGMSettingViewCtrl::flushAudioEditInterface()
{
    QString path = _dicMusic.string(kMusicPath);
    // The length is measured from the file each time; the stored kSlideAudioLong is only written,
    // not relied on.
    audioLong_ = path.isEmpty() ? 0 : bgmDecoder().getMediaLong(path);
    if (!path.isEmpty() && audioLong_ <= 0) {
        // No length: nothing to trim or play, so it is no music.
        OY_Logger::share().write(OY_Logger::Level::Info,
                                 QStringLiteral("menu music without length, taken as none: %1").arg(path));
        path.clear();
        _dicMusic.setValue(kMusicPath, QString());
    }
    if (!path.isEmpty()) {
        _dicMusic.setValue(kSlideAudioLong, float(audioLong_));
        // The begin entry stands for the pair: if it is absent, both ends are written and the trim
        // covers the whole file. A caller that wants another trim must therefore set kTrimBegin
        // too, as clickBtnDefault does.
        if (!_dicMusic.contains(kTrimBegin)) {
            _dicMusic.setValue(kTrimBegin, 0.0f);
            _dicMusic.setValue(kTrimEnd, float(audioLong_));
        }
        if (!_dicMusic.contains(kFadeIn)) {
            _dicMusic.setValue(kFadeIn, qint64(0));
            _dicMusic.setValue(kFadeOut, qint64(0));
        }
        slideAudioEditProcessView_->setAudioLong(float(audioLong_), audioLong_);
        flushTrimFromBegin(_dicMusic.doubleValue(kTrimBegin), _dicMusic.doubleValue(kTrimEnd));
        flushVolume(int(_dicMusic.integer(kMusicVolume, 100)));
        // Must follow the fade defaults above, because it sets the fade boxes and lists from the
        // dictionary.
        setAudioEditEnableForSlide(true);
    } else {
        _dicMusic.setValue(kSlideAudioLong, 0.0f);
        audioLong_ = 0;
        slideAudioEditProcessView_->setAudioLong(0, 0);
        slideAudioEditProcessView_->setRateForAudioTrim(0, 0);
        showTrimFields(0, 0);
        // The fades are cleared before the controls are disabled, since setAudioEditEnableForSlide
        // would switch a fade's controls on again for a stored length above 0.
        _dicMusic.setValue(kFadeIn, qint64(0));
        _dicMusic.setValue(kFadeOut, qint64(0));
        setAudioEditEnableForSlide(false);
        // Without music the trim is stored as begin 0 and end -1, an end that no real trim has.
        writeTrimValue(0, -1);
    }
    slideAudioEditProcessView_->setAudioLong(float(audioLong_), audioLong_);
    // The local path is used, which was emptied above if the file has no length, so the menu then
    // shows "None".
    flushMusicMenu(path);
}

// Selects the entry for a path and adds one for a file that is not listed yet. At most one such
// added entry exists at a time; the tag marks it so that the next one can replace it.
void BGMSettingViewCtrl::flushMusicMenu(const QString& path)
{
    if (path.isEmpty()) {
        _btnBGM->setCurrentIndex(0);
        return;
    }
    const int found = _btnBGM->findData(path);
    // findData gives -1 for no match, and entry 0 is "None", so a real song is found above 0. A
    // file added earlier is found here as well and keeps its entry.
    if (found > 0) {
        _btnBGM->setCurrentIndex(found);
        return;
    }
    // Counting down keeps the indices still to be visited valid when an entry is removed.
    for (int i = _btnBGM->count() - 1; i >= 0; --i) {
        if (_btnBGM->itemData(i, kBgmTagRole).toInt() == kBgmUserItemTag)
            _btnBGM->removeItem(i);
    }
    // Computed only after the removal, as that changes the count. With three songs there are 6
    // entries, so the file goes in at 5 and "Other" moves to 6, still the last.
    const int at = _btnBGM->count() - 1; // just before "Other"
    _btnBGM->insertItem(at, QFileInfo(path).fileName(), path);
    _btnBGM->setItemData(at, kBgmUserItemTag, kBgmTagRole);
    _btnBGM->setCurrentIndex(at);
}

// Ends playback, resets the fade controls, then sets them from the dictionary and enables or
// disables the editing controls. Callers must have written the fade lengths and audioLong_
// beforehand, because both are read here.
void BGMSettingViewCtrl::setAudioEditEnableForSlide(bool enabled)
{
    // This runs when the music or the whole dictionary changes, so a player still busy with the
    // previous state is ended. stopPlayer does not touch the state fields, hence the two resets.
    if (playState_ != Stopped) {
        stopPlayer();
        playState_ = Stopped;
        _isAudioPreview = false;
    }
    // Everything starts as switched off; the loop further down turns on just the fades that have a
    // length. A list is usable only while its box is checked.
    for (QComboBox* popUp : {popFadeInTime_, popFadeOutTime_}) {
        popUp->setEnabled(false);
        popUp->setCurrentIndex(0);
    }
    for (MGCheckButton* check : {btnFadeIn_, btnFadeOut_}) {
        check->setEnabled(enabled);
        check->setState(0);
    }
    const std::pair<MGCheckButton*, QComboBox*> fades[] = {{btnFadeIn_, popFadeInTime_},
                                                            {btnFadeOut_, popFadeOutTime_}};
    const qint64 lengths[] = {_dicMusic.integer(kFadeIn), _dicMusic.integer(kFadeOut)};
    for (int i = 0; i < 2; ++i) {
        if (lengths[i] <= 0)
            continue;
        fades[i].first->setState(1);
        fades[i].first->setEnabled(true);
        fades[i].second->setEnabled(true);
        // A length of 2 selects entry 1. Lengths beyond the list show its last entry, while the
        // dictionary keeps the larger value until the user changes it.
        fades[i].second->setCurrentIndex(int(std::min<qint64>(lengths[i], kFadeChoices)) - 1);
    }
    _lblPlayTime->setText(NSStringPlayer::stringWithLength(enabled ? qint32(std::lround(audioLong_)) : 0, 0));
    slideAudioEditProcessView_->setEditEnabled(enabled);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             slideAudioEditProcessView_, btnSlideAudioPlay_, btnSlideAudioStop_, btnPreviewForSlide_,
             btnVolumeSet_, _edtTrimStart[0], _edtTrimStart[1], _edtTrimStart[2], _edtTrimEnd[0],
             _edtTrimEnd[1], _edtTrimEnd[2], _sldVolumn})
        widget->setEnabled(enabled);
    refreshPlayButton();
    if (!enabled)
        _isAudioPreview = false;
}

bool BGMSettingViewCtrl::isEditEnabled() const
{
    return slideAudioEditProcessView_->editEnabled();
}

// ---- choosing music ---------------------------------------------------------------------------

void BGMSettingViewCtrl::clickBtnMusic(int index)
{
    // An invalid index yields an empty path and so ends in selectNone, the same as choosing
    // "None".
    const QString path = index >= 0 ? _btnBGM->itemData(index).toString() : QString();
    if (!path.isEmpty()) {
        // The file is handed to the well rather than straight to flushMusicInfo, so a choice in
        // the menu and one from the file panel take the same way.
        slideMusicView_->setMusicPath(path);
        return;
    }
    // A separator has neither path nor text. Entry 0 is exempt, so "None" always goes on to
    // selectNone.
    if (index >= 0 && _btnBGM->itemText(index).isEmpty() && index != 0)
        return; // the separator
    selectNone();
}

// flushMusicInfo with an empty path clears the settings, stops playback and disables the editing
// controls; the well's picture is put back separately, since that method does not touch it.
void BGMSettingViewCtrl::selectNone()
{
    _btnBGM->setCurrentIndex(0);
    flushMusicInfo(QString(), QString());
    slideMusicView_->setImage(imageNamed(QStringLiteral("slideMusic.png")).toImage());
}

// Leaving the panel without a file counts as choosing "None", which also drops music chosen
// earlier. The "Other" entry itself therefore does not stay selected.
void BGMSettingViewCtrl::clickBtnAddMusic()
{
    // The remembered folder may have been removed or be on a drive that is gone, so it is checked
    // and the home folder is used instead.
    QString start = defaults().stringForKey(kFolderKey);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    const QString path = panels().chooseFile(m_view, start, {QStringLiteral("mp3"), QStringLiteral("m4a")});
    if (path.isEmpty())
        return selectNone();
    // The folder is remembered before the file is tested, so the next attempt opens in the same
    // place even if this file is rejected.
    defaults().setString(QFileInfo(path).absolutePath(), kFolderKey);
    defaults().synchronize();
    // The file must be recognised as audio and also have a length, because trim rates are computed
    // by dividing by it.
    if (bgmDecoder().isRightAudio(path) && bgmDecoder().getMediaLong(path) > 0) {
        slideMusicView_->setMusicPath(path);
        return;
    }
    panels().invalidMusic(m_view);
    selectNone();
}

// Takes over a new file, or none for an empty path, and gives it fresh settings: no fades, volume
// 100 and a trim from 0 to at most kNewTrimSeconds. The dictionary is written before
// setAudioEditEnableForSlide, which reads the fades from it.
void BGMSettingViewCtrl::flushMusicInfo(const QString& givenPath, const QString& musicLength)
{
    QString path = givenPath;
    const double length = path.isEmpty() ? 0 : bgmDecoder().getMediaLong(path);
    if (length <= 0)
        path.clear(); // a file without length is not music
    _dicMusic.setValue(kFadeIn, qint64(0));
    _dicMusic.setValue(kFadeOut, qint64(0));
    _dicMusic.setValue(kMusicPath, path);
    _dicMusic.setValue(kMusicTime, path.isEmpty() ? QString() : musicLength);
    slideAudioEditProcessView_->setPlayRate(0);
    double trimEnd = 0;
    if (path.isEmpty()) {
        _dicMusic.setValue(kSlideAudioLong, 0.0f);
        audioLong_ = 0;
        writeTrimValue(0, -1);
        setAudioEditEnableForSlide(false);
    } else {
        // flushVolume moves the widgets but stores nothing, which is why kMusicVolume is written
        // separately below.
        flushVolume(100);
        audioLong_ = length;
        _dicMusic.setValue(kSlideAudioLong, float(audioLong_));
        _dicMusic.setValue(kMusicVolume, qint64(100));
        // A 200 s file starts with a trim of 0 to 15 s, while an 8 s file is taken whole, 0 to 8
        // s.
        trimEnd = std::min(kNewTrimSeconds, audioLong_);
        writeTrimValue(0, trimEnd);
        setAudioEditEnableForSlide(true);
    }
    flushMusicMenu(path);
    slideAudioEditProcessView_->setPlayRate(0);
    slideAudioEditProcessView_->setAudioLong(float(audioLong_), audioLong_);
    slideAudioEditProcessView_->setShowText(false);
    // Runs for the case without music as well; audioLong_ is then 0 and the call just sets the
    // time fields to zero.
    flushTrimFromBegin(0, trimEnd);
}

void BGMSettingViewCtrl::deleteContents()
{
    selectNone();
}

// ---- trim -------------------------------------------------------------------------------------

void BGMSettingViewCtrl::writeTrimValue(double begin, double end)
{
    // The times are in seconds from the start of the file. setFadeForSlide then passes the new
    // trim to a running player, as the fade-out is placed relative to the trim's end.
    _dicMusic.setValue(kTrimBegin, float(begin));
    _dicMusic.setValue(kTrimEnd, float(end));
    setFadeForSlide();
}

// A negative argument means "leave this fade as it is", which lets the fade-in and fade-out
// handlers each change their own value. 0 is a real value and turns the fade off.
void BGMSettingViewCtrl::writeFadeValue(qint64 fadeIn, qint64 fadeOut)
{
    if (fadeIn >= 0)
        _dicMusic.setValue(kFadeIn, fadeIn);
    if (fadeOut >= 0)
        _dicMusic.setValue(kFadeOut, fadeOut);
    setFadeForSlide();
}

void BGMSettingViewCtrl::showTrimFields(double begin, double end)
{
    const qint32 times[] = {bgmShownSeconds(begin), bgmShownSeconds(end)};
    TrimTimeFields::show(_edtTrimStart, times[0]);
    TrimTimeFields::show(_edtTrimEnd, times[1]);
}

// Takes seconds and gives the bar fractions of the length: for a 200 s file, 0 to 15 s becomes 0
// to 0.075. The fields then show what the bar reports back, so the two agree even if the bar holds
// other rates than were asked for.
void BGMSettingViewCtrl::flushTrimFromBegin(double begin, double end)
{
    // Without a length there is nothing to divide by, so the fields are simply zeroed.
    if (audioLong_ <= 0) {
        showTrimFields(0, 0);
        return;
    }
    slideAudioEditProcessView_->setRateForAudioTrim(begin / audioLong_, end / audioLong_);
    showTrimFields(slideAudioEditProcessView_->trimBeginRate() * audioLong_,
                   slideAudioEditProcessView_->trimEndRate() * audioLong_);
}

// Fills the fields from the stored trim, replacing anything typed that has not been applied.
void BGMSettingViewCtrl::flushTrim()
{
    showTrimFields(_dicMusic.doubleValue(kTrimBegin), _dicMusic.doubleValue(kTrimEnd));
}

// Reacts to a change of the trim on the bar: the rates become seconds, go into the dictionary if
// there is music, and are shown in the fields. The bar itself is not set again, as the change came
// from there.
void BGMSettingViewCtrl::trimDidChange(SlideAudioEditProcessView* view)
{
    const double begin = view->trimBeginRate() * audioLong_;
    const double end = view->trimEndRate() * audioLong_;
    if (!_dicMusic.string(kMusicPath).isEmpty())
        writeTrimValue(begin, end);
    showTrimFields(begin, end);
    // A running preview is paused and moved to the new start; dragWillRelease resumes it when the
    // handle is let go.
    if (_isAudioPreview && _player) {
        _player->pause();
        _player->seekRealPlayTime(begin);
        OY_Logger::share().write(OY_Logger::Level::Info, QStringLiteral("seek at trim begin %1").arg(begin));
    }
}

// Carries typed times to the bar, then reads both ends back and stores those, so the bar has the
// last word on the range. For a 200 s file, typing 50 s as the start sets a rate of 0.25. Tag 0 is
// the start, anything else the end.
void BGMSettingViewCtrl::applyTimeGroup(int tag)
{
    if (audioLong_ <= 0)
        return;
    const double seconds = double(TrimTimeFields::seconds(tag == 0 ? _edtTrimStart : _edtTrimEnd));
    if (tag == 0)
        slideAudioEditProcessView_->setTrimBeginRate(seconds / audioLong_);
    else
        slideAudioEditProcessView_->setTrimEndRate(seconds / audioLong_);
    const double begin = slideAudioEditProcessView_->trimBeginRate() * audioLong_;
    const double end = slideAudioEditProcessView_->trimEndRate() * audioLong_;
    writeTrimValue(begin, end);
    flushTrimFromBegin(begin, end);
}

// ---- fades ------------------------------------------------------------------------------------

void BGMSettingViewCtrl::fadeInSet()
{
    const bool on = btnFadeIn_->state() != 0;
    popFadeInTime_->setEnabled(on);
    // Going back to entry 0 means that checking the box again starts with a fade of 1 second.
    if (!on)
        popFadeInTime_->setCurrentIndex(0);
    // The list index is one less than the seconds: entry 2 stores a fade of 3 s, and an unchecked
    // box stores 0. The -1 leaves the fade-out alone.
    writeFadeValue(on ? popFadeInTime_->currentIndex() + 1 : 0, -1);
}

void BGMSettingViewCtrl::fadeOutSet()
{
    const bool on = btnFadeOut_->state() != 0;
    popFadeOutTime_->setEnabled(on);
    if (!on)
        popFadeOutTime_->setCurrentIndex(0);
    writeFadeValue(-1, on ? popFadeOutTime_->currentIndex() + 1 : 0);
}

void BGMSettingViewCtrl::fadeInChoose(int index)
{
    // Has no effect after a choice by the user, but keeps the list right when the method is called
    // from code. It does not send activated, so nothing loops.
    popFadeInTime_->setCurrentIndex(index);
    writeFadeValue(index + 1, -1);
}

void BGMSettingViewCtrl::fadeOutChoose(int index)
{
    popFadeOutTime_->setCurrentIndex(index);
    writeFadeValue(-1, index + 1);
}

// Passes the stored trim and fades to a player in use. When stopped there is nothing to do,
// because playMusic reads the same values itself at the next start.
void BGMSettingViewCtrl::setFadeForSlide()
{
    if (!_player || playState_ == Stopped)
        return;
    const double begin = _dicMusic.doubleValue(kTrimBegin);
    const double end = _dicMusic.doubleValue(kTrimEnd);
    const double fadeIn = double(_dicMusic.integer(kFadeIn));
    const double fadeOut = double(_dicMusic.integer(kFadeOut));
    // A preview's fade-out runs one second past the trim's end, as it did.
    _player->setFadeInStartTime(begin, fadeIn, end - fadeOut, _isAudioPreview ? fadeOut + 1 : fadeOut);
}

// ---- volume -----------------------------------------------------------------------------------

void BGMSettingViewCtrl::showVolumeLevel(double level)
{
    const int step = level <= 0.001 ? 3 : level <= 1.0 / 3 ? 0 : level <= 2.0 / 3 ? 1 : 2;
    m_volumeSlice = QStringLiteral("id2-Volumn%1_").arg(step);
    btnVolumeSet_->setNormalSliceName(m_volumeSlice);
    btnVolumeSet_->setHoverSliceName(m_volumeSlice);
    btnVolumeSet_->setDownSliceName(m_volumeSlice);
    btnVolumeSet_->setDisableSliceName(m_volumeSlice);
    btnVolumeSet_->update();
}

int BGMSettingViewCtrl::playerVolume() const
{
    // Muting affects just what the player gets; the stored volume and the widgets keep their
    // value, so it is there again when muting ends.
    return defaults().boolForKey(kPlayMuteKey) ? 0 : int(_dicMusic.integer(kMusicVolume, 100));
}

// Path for the slider: it updates the pop-up control first, then leaves storing, button, slider
// and player to setAudioVolume.
void BGMSettingViewCtrl::slideAudioVolumn(double level)
{
    level = std::clamp(level, 0.0, 1.0);
    volumeSetView_->setVolumeRate(float(level));
    setAudioVolume(float(level));
}

void BGMSettingViewCtrl::setAudioVolume(float level)
{
    const double v = std::clamp(double(level), 0.0, 1.0);
    showVolumeLevel(v);
    // The stored scale runs from 0 to 200 with 100 in the middle, so level 0.5 is stored as 100.
    // It must be written before playerVolume below, which reads it back.
    _dicMusic.setValue(kMusicVolume, qint64(v * 200));
    // The slider only mirrors the level here, so its change signals are held back until the end of
    // the block.
    const QSignalBlocker block(_sldVolumn);
    _sldVolumn->setValue(int(std::lround(v * kBgmSliderSteps)));
    if (_player && playState_ != Stopped)
        _player->setVolume(playerVolume());
}

void BGMSettingViewCtrl::volumeSetMouseUp()
{
    volumeAdjustWnd_->hideWindow();
}

void BGMSettingViewCtrl::clickVolumeButton()
{
    // The control is set from the dictionary before it appears; a stored 100 puts it at 0.5.
    volumeSetView_->setVolumeRate(float(_dicMusic.integer(kMusicVolume, 100)) / 200.0f);
    volumeAdjustWnd_->popUpUnder(btnVolumeSet_);
}

// Shows a volume on the 0 to 200 scale in the widgets and gives it to an existing player, but does
// not store it; callers that want it kept write kMusicVolume themselves.
void BGMSettingViewCtrl::flushVolume(int percent)
{
    percent = std::clamp(percent, 0, 200);
    const double level = percent / 200.0;
    volumeSetView_->setVolumeRate(float(level));
    showVolumeLevel(level);
    const QSignalBlocker block(_sldVolumn);
    _sldVolumn->setValue(int(std::lround(level * kBgmSliderSteps)));
    // Uses the argument rather than playerVolume, because the dictionary may still hold the old
    // value, as it does when flushMusicInfo calls this.
    if (_player)
        _player->setVolume(defaults().boolForKey(kPlayMuteKey) ? 0 : percent);
}

// ---- playback ---------------------------------------------------------------------------------

void BGMSettingViewCtrl::stopPlayer()
{
    // Calling this without a player is allowed, so callers need not check. playState_ and
    // _isAudioPreview are left unchanged and are the caller's to reset.
    if (!_player)
        return;
    // The delegate is taken away first so that stopping does not come back into playerDidStop,
    // which would change the state while the caller is still working with it.
    _player->setDelegate(nullptr);
    _player->stop();
    _player->prepareForSetPlayFile();
    _player.reset();
}

// Starts a new player each time. trimMode plays only the stored section, as the preview does;
// otherwise the whole file plays. An empty path returns before the old player is touched, so
// callers check _player afterwards to learn whether playback started.
void BGMSettingViewCtrl::playMusic(const QString& path, bool trimMode)
{
    if (path.isEmpty())
        return;
    stopPlayer();
    _player = std::make_unique<OY_EffectPlayer>(QRectF(), nullptr, false);
    _player->setDelegate(this);
    _player->setPlayFilePath(path);
    _player->setVolume(playerVolume());
    const double begin = _dicMusic.doubleValue(kTrimBegin);
    const double end = _dicMusic.doubleValue(kTrimEnd);
    const double fadeIn = double(_dicMusic.integer(kFadeIn));
    const double fadeOut = double(_dicMusic.integer(kFadeOut));
    if (trimMode) {
        // The section goes in before the engine takes the item, so that it
        // starts at the trim rather than at the file's start.
        if (const Pelliform::OY_MediaItemRef item = _player->mediaItem()) {
            item->removeAllTrimSections();
            // The second argument is a length, not an end: a trim from 10 s to 25 s is passed as
            // 10 and 15.
            item->addTrimSectionStart(begin, end - begin);
            _player->setMediaItem(item);
        }
        _player->setTrimsPlayMode(true);
        // The fade-out is given by its starting point: with an end at 25 s and a fade of 3 s it
        // begins at 22 s.
        _player->setFadeInStartTime(begin, fadeIn, end - fadeOut, fadeOut);
    } else {
        _player->setTrimsPlayMode(false);
        // Here the fades belong to the ends of the file: 200 s with a fade-out of 3 s starts
        // fading at 197 s.
        _player->setFadeInStartTime(0, fadeIn, audioLong_ - fadeOut, fadeOut);
    }
    _player->play();
}

void BGMSettingViewCtrl::audioPlay()
{
    // Pressing play during a preview does not pause it: the preview ends, and the switch below,
    // now at Stopped, starts the whole file.
    if (_isAudioPreview) {
        stopPlayer();
        playState_ = Stopped;
        _isAudioPreview = false;
    }
    switch (playState_) {
    case Stopped:
        playMusic(_dicMusic.string(kMusicPath), false);
        // The state follows the player, since playMusic creates none for an empty path.
        playState_ = _player ? Playing : Stopped;
        break;
    case Playing:
        if (_player)
            _player->pause();
        playState_ = Paused;
        break;
    case Paused:
        if (_player)
            _player->resume();
        playState_ = Playing;
        break;
    }
    refreshPlayButton();
}

void BGMSettingViewCtrl::audioStop()
{
    if (playState_ == Stopped)
        return;
    // Ends full playback and preview alike and keeps the settings; the bar and the time label
    // return to the beginning.
    stopPlayer();
    playState_ = Stopped;
    _isAudioPreview = false;
    slideAudioEditProcessView_->setPlayRate(0);
    _lblPlayTime->setText(NSStringPlayer::stringWithLength(qint32(std::lround(audioLong_)), 0));
    refreshPlayButton();
}

void BGMSettingViewCtrl::audioPreview()
{
    // Done here as well as in playMusic, which returns early for an empty path. Without it an old
    // player would remain and the lines below would report a preview that never started.
    stopPlayer();
    playMusic(_dicMusic.string(kMusicPath), true);
    playState_ = _player ? Playing : Stopped;
    _isAudioPreview = _player != nullptr;
    refreshPlayButton();
}

void BGMSettingViewCtrl::refreshPlayButton()
{
    // Paused and stopped look the same, as a press starts the sound in both cases.
    const bool playing = playState_ == Playing;
    const QStringList slices =
        playing ? QStringList{QStringLiteral("id2-690_1"), QStringLiteral("id2-691_2"), QStringLiteral("id2-692_3"),
                              QStringLiteral("id2-693_4")}
                : QStringList{QStringLiteral("id2-674_"), QStringLiteral("id2-675_"), QStringLiteral("id2-676_"),
                              QStringLiteral("id2-677_")};
    btnSlideAudioPlay_->setNormalSliceName(slices[0]);
    btnSlideAudioPlay_->setHoverSliceName(slices[1]);
    btnSlideAudioPlay_->setDownSliceName(slices[2]);
    btnSlideAudioPlay_->setDisableSliceName(slices[3]);
    const QString tip = playing ? bgmLoc("Pause the Music") : bgmLoc("Play the Music");
    btnSlideAudioPlay_->setToolTip(tip);
    btnSlideAudioPlay_->setAccessibleName(tip);
    btnSlideAudioPlay_->update();
}

QString BGMSettingViewCtrl::playTimeText() const
{
    return _lblPlayTime->text();
}

void BGMSettingViewCtrl::playerDidChangedProgress(OY_EffectPlayer* player)
{
    // A call from a player that has since been replaced is ignored, and a length of 0 would make
    // the division below meaningless.
    if (player != _player.get() || audioLong_ <= 0)
        return;
    const double played = player->realProgressTime();
    slideAudioEditProcessView_->setPlayRate(played / audioLong_);
    // The total is rounded but the played time is cut off, so a second is shown only once it has
    // fully passed: 59.9 s played shows as 59.
    _lblPlayTime->setText(NSStringPlayer::stringWithLength(qint32(std::lround(audioLong_)), qint32(played)));
}

// Playback ended without audioStop. The player object is kept, as the call comes from it; the next
// playMusic or stopPlayer releases it.
void BGMSettingViewCtrl::playerDidStop(OY_EffectPlayer* player)
{
    if (player != _player.get())
        return;
    slideAudioEditProcessView_->setPlayRate(0);
    _lblPlayTime->setText(NSStringPlayer::stringWithLength(qint32(std::lround(audioLong_)), 0));
    playState_ = Stopped;
    _isAudioPreview = false;
    refreshPlayButton();
}

// The play position was moved on the bar. setPlayTime seeks and pauses the player, so normal
// playback is marked Paused to match; dragWillRelease starts it again. A preview keeps its state,
// because dragWillRelease resumes it by _isAudioPreview alone.
void BGMSettingViewCtrl::processDidChange(SlideAudioEditProcessView* view)
{
    setPlayTime(view->playRate());
    if (!_isAudioPreview && playState_ == Playing) {
        playState_ = Paused;
        refreshPlayButton();
    }
}

void BGMSettingViewCtrl::setPlayTime(double rate)
{
    if (_dicMusic.string(kMusicPath).isEmpty() || !_player)
        return;
    // The rate is a fraction of the whole file: 0.25 of 200 s seeks to 50 s.
    _player->seekRealPlayTime(rate * audioLong_);
    if (!_player->isPause())
        _player->pause();
}

// Second half of a drag: resumes what processDidChange or trimDidChange paused. Outside a preview
// this applies only to a drag of the play position, so letting go of a trim handle does not start
// paused music.
void BGMSettingViewCtrl::dragWillRelease(SlideAudioEditProcessView* view)
{
    if (!_player)
        return;
    if (_isAudioPreview) {
        _player->resume();
    } else if (playState_ == Paused && view->dragType() == SlideAudioEditProcessView::DragPlay) {
        _player->resume();
        playState_ = Playing;
        refreshPlayButton();
    }
}

// ---- ending -----------------------------------------------------------------------------------

void BGMSettingViewCtrl::closeView()
{
    stopPlayer();
    playState_ = Stopped;
    _isAudioPreview = false;
    refreshPlayButton();
    volumeAdjustWnd_->hideWindow();
}

void BGMSettingViewCtrl::closeWindow()
{
    // The callback is optional; calling an empty std::function would throw.
    if (m_closeWindow)
        m_closeWindow();
}

void BGMSettingViewCtrl::clickBtnOk()
{
    closeView();
    // Set before closeWindow, so the result is already in place when the callback runs. Cancel
    // sets 0 in the same position.
    _retCode = 1;
    closeWindow();
}

void BGMSettingViewCtrl::clickBtnCancel()
{
    closeView();
    // The entries are put back one by one into the same _dicMusic, after clearing it so that keys
    // added during editing disappear. If setDicMusic was never called there is no copy and the
    // dictionary ends up empty.
    _dicMusic.clear();
    if (_dicMusicCpy)
        _dicMusicCpy.forEach([this](const QString& key, const QVariant& value) { _dicMusic.setValue(key, value); });
    // The flag lies outside this object and is reached through an optional pointer; Cancel
    // withdraws a choice that clickApplyToAll has already written there.
    if (_applyToAll)
        *_applyToAll = false;
    _retCode = 0;
    closeWindow();
}

void BGMSettingViewCtrl::clickApplyToAll()
{
    if (_applyToAll)
        *_applyToAll = _btnApplyToAll->state() != 0;
}

// Keeps the chosen file and resets the rest. The path and its length are read first because
// clear() removes them.
void BGMSettingViewCtrl::clickBtnDefault()
{
    const QString path = _dicMusic.string(kMusicPath);
    const double length = path.isEmpty() ? 0 : bgmDecoder().getMediaLong(path);
    _dicMusic.clear();
    _dicMusic.setValue(kMusicPath, path);
    _dicMusic.setValue(kFadeIn, qint64(0));
    _dicMusic.setValue(kFadeOut, qint64(0));
    // Both trim entries must be written here; with kTrimBegin absent, flushAudioEditInterface
    // would take the whole file as the trim.
    _dicMusic.setValue(kTrimBegin, 0.0f);
    // 15 s, or the whole of a shorter file: an end past the file is no trim.
    _dicMusic.setValue(kTrimEnd, float(length > 0 ? std::min(kNewTrimSeconds, length) : kNewTrimSeconds));
    _dicMusic.setValue(kMusicVolume, qint64(100));
    _btnApplyToAll->setState(0);
    if (_applyToAll)
        *_applyToAll = false;
    // Brings the widgets up to date and writes kSlideAudioLong again, which clear() removed.
    flushAudioEditInterface();
}

// ---- seams ------------------------------------------------------------------------------------

Host::UserDefaults& BGMSettingViewCtrl::defaults() const
{
    // A set m_defaults takes the place of the application's own settings; without one the standard
    // defaults are used.
    return m_defaults ? *m_defaults : Host::UserDefaults::standardUserDefaults();
}

BGMSettingViewCtrl::Panels& BGMSettingViewCtrl::panels()
{
    // Created on first use and shared by all controllers that have no panels of their own set.
    static Panels applicationPanels;
    return m_panels ? *m_panels : applicationPanels;
}
