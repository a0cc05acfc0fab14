#pragma once

// The controls and rules of the menu music dialog: the music choice (none,
// a shipped song, a file of the user's), the trim, fades and volume of the
// dialog's dictionary, and playback of the whole song or of the trimmed
// part with its fades through an effect player without a view.
//
// The dictionary (keys below) is edited in place; Cancel restores the deep
// copy taken when it was given. A file the decoder gives no length is not
// music: it is taken as no music.
//
// Main thread only. The dictionary, the apply-to-all flag, the panels and
// the user defaults are not owned.

#include "BrennowCode/AdvanceImageView.h"
#include "BrennowCode/SlideAudioEditProcessView.h"
#include "BrennowCode/VolumeSetView.h"

#include "Vornack/OY_EffectPlayer.h"

#include "Host/Value.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CellTextField;
class MGCheckButton;
class MGHoverButton;
class QComboBox;
class QLabel;
class QSlider;
class QWidget;
class VolumeAdjustWnd;

namespace Host {
class UserDefaults;
}

class BGMSettingViewCtrl : public QObject,
                           public SlideAudioEditProcessViewDelegate,
                           public VolumeSetViewDelegate,
                           public AdvanceImageViewDelegate,
                           public OY_PlayerDelegate
{
    Q_OBJECT

public:
    enum PlayState { Stopped = 0, Playing = 1, Paused = 2 };

    // The windows the dialog opens; replaceable in tests. Main thread.
    class Panels
    {
    public:
        virtual ~Panels() = default;
        // One file with one of the extensions (lower case, no dot), starting
        // in startFolder; empty on Cancel.
        virtual QString chooseFile(QWidget* parent, const QString& startFolder, const QStringList& extensions);
        // The refusal of a file that is not music.
        virtual void invalidMusic(QWidget* parent);
    };

    static const QString kMusicPath;
    static const QString kMusicTime;
    static const QString kSlideAudioLong;
    static const QString kTrimBegin;
    static const QString kTrimEnd;
    static const QString kFadeIn;
    static const QString kFadeOut;
    static const QString kMusicVolume;
    static const QString kFolderKey; // "kDefaultMenuBGMPathKey"
    static const QString kPlayMuteKey;
    static constexpr double kNewTrimSeconds = 15;
    static constexpr int kFadeChoices = 5;

    // initFromNib.
    explicit BGMSettingViewCtrl(QObject* parent = nullptr);
    ~BGMSettingViewCtrl() override;

    // The view, unowned by anyone until a window takes it (then the window's).
    QWidget* view() const { return m_view; }

    // The songs shipped with the application that exist, as paths.
    static QStringList shippedSongs();

    void setDicMusic(const Host::Dictionary& dictionary);
    Host::Dictionary dicMusic() const { return _dicMusic; }
    // The flag to write the user's apply-to-all choice into; null: none.
    void setApplyToAll(bool* flag) { _applyToAll = flag; }
    bool* applyToAll() const { return _applyToAll; }
    int retCode() const { return _retCode; }
    // Stops playback and hides the volume pop-up.
    void closeView();

    // Not owned; null restores the application's.
    void setPanels(Panels* panels) { m_panels = panels; }
    void setUserDefaults(Host::UserDefaults* defaults) { m_defaults = defaults; }
    // How OK and Cancel close the window that shows the view.
    void setCloseWindow(std::function<void()> close) { m_closeWindow = std::move(close); }

    // ---- actions --------------------------------------------------------------------
    void clickBtnMusic(int index);
    void clickBtnAddMusic();
    void audioPlay();
    void audioStop();
    void audioPreview();
    void fadeInSet();
    void fadeOutSet();
    void fadeInChoose(int index);
    void fadeOutChoose(int index);
    void slideAudioVolumn(double level);
    void clickApplyToAll();
    void clickBtnDefault();
    void clickBtnOk();
    void clickBtnCancel();
    void clickVolumeButton();

    // ---- delegates ------------------------------------------------------------------
    void trimDidChange(SlideAudioEditProcessView* view) override;
    void processDidChange(SlideAudioEditProcessView* view) override;
    void dragWillRelease(SlideAudioEditProcessView* view) override;
    void setPlayTime(double rate) override;
    void setAudioVolume(float level) override;
    void volumeSetMouseUp() override;
    void flushMusicInfo(const QString& path, const QString& musicLength) override;
    void deleteContents() override;
    void playerDidChangedProgress(OY_EffectPlayer* player) override;
    void playerDidStop(OY_EffectPlayer* player) override;

    // ---- what tests and the gallery look at --------------------------------------------
    int playState() const { return playState_; }
    bool isAudioPreview() const { return _isAudioPreview; }
    double audioLong() const { return audioLong_; }
    OY_EffectPlayer* player() const { return _player.get(); }
    QComboBox* musicPopUp() const { return _btnBGM; }
    SlideAudioEditProcessView* trimBar() const { return slideAudioEditProcessView_; }
    VolumeSetView* volumeControl() const { return volumeSetView_; }
    VolumeAdjustWnd* volumePopUp() const { return volumeAdjustWnd_.get(); }
    AdvanceImageView* musicWell() const { return slideMusicView_; }
    QSlider* volumeSlider() const { return _sldVolumn; }
    MGHoverButton* volumeButton() const { return btnVolumeSet_; }
    MGHoverButton* playButton() const { return btnSlideAudioPlay_; }
    QString volumeSliceName() const { return m_volumeSlice; }
    // The six fields: start hours, minutes, seconds, end hours, minutes, seconds.
    CellTextField* timeField(int index) const { return index < 3 ? _edtTrimStart[index] : _edtTrimEnd[index - 3]; }
    QString playTimeText() const;
    MGCheckButton* fadeInCheck() const { return btnFadeIn_; }
    MGCheckButton* fadeOutCheck() const { return btnFadeOut_; }
    QComboBox* fadeInPopUp() const { return popFadeInTime_; }
    QComboBox* fadeOutPopUp() const { return popFadeOutTime_; }
    MGCheckButton* applyToAllCheck() const { return _btnApplyToAll; }
    bool isEditEnabled() const;

private:
    void awakeFromNib();
    void fillMusicMenu();
    void flushAudioEditInterface();
    void flushMusicMenu(const QString& path);
    void setAudioEditEnableForSlide(bool enabled);
    void writeTrimValue(double begin, double end);
    void writeFadeValue(qint64 fadeIn, qint64 fadeOut);
    void flushTrimFromBegin(double begin, double end);
    void flushTrim();
    void showTrimFields(double begin, double end);
    void applyTimeGroup(int tag);
    void setFadeForSlide();
    void flushVolume(int percent);
    void showVolumeLevel(double level);
    void playMusic(const QString& path, bool trimMode);
    void stopPlayer();
    void refreshPlayButton();
    void selectNone();
    void closeWindow();
    int playerVolume() const;
    Host::UserDefaults& defaults() const;
    Panels& panels();

    Host::Dictionary _dicMusic;
    Host::Dictionary _dicMusicCpy;
    std::unique_ptr<OY_EffectPlayer> _player;
    int playState_ = Stopped;
    bool _isAudioPreview = false;
    double audioLong_ = 0;
    bool* _applyToAll = nullptr;
    int _retCode = 0;
    QString m_volumeSlice;
    Panels* m_panels = nullptr;
    Host::UserDefaults* m_defaults = nullptr;
    std::function<void()> m_closeWindow;

    QWidget* m_view = nullptr; // deleted with this controller unless a window took it
    QComboBox* _btnBGM = nullptr;
    AdvanceImageView* slideMusicView_ = nullptr;
    QLabel* _lblPlayTime = nullptr;
    MGHoverButton* btnSlideAudioPlay_ = nullptr;
    MGHoverButton* btnSlideAudioStop_ = nullptr;
    MGHoverButton* btnPreviewForSlide_ = nullptr;
    QWidget* imgAudioEditBack_ = nullptr;
    SlideAudioEditProcessView* slideAudioEditProcessView_ = nullptr;
    MGHoverButton* btnVolumeSet_ = nullptr;
    QWidget* imgVloumeBack_ = nullptr;
    VolumeSetView* volumeSetView_ = nullptr;
    std::unique_ptr<VolumeAdjustWnd> volumeAdjustWnd_;
    MGCheckButton* btnFadeIn_ = nullptr;
    MGCheckButton* btnFadeOut_ = nullptr;
    QComboBox* popFadeInTime_ = nullptr;
    QComboBox* popFadeOutTime_ = nullptr;
    MGHoverButton* _btnOK = nullptr;
    MGHoverButton* _btnCancel = nullptr;
    MGHoverButton* _btnDefault = nullptr;
    MGCheckButton* _btnApplyToAll = nullptr;
    QSlider* _sldVolumn = nullptr;
    CellTextField* _edtTrimStart[3] = {};
    CellTextField* _edtTrimEnd[3] = {};
    QLabel* _lblBackgroundMusic = nullptr;
    QLabel* _lblStartTime = nullptr;
    QLabel* _lblEndTime = nullptr;
};
