#pragma once

// The preferences window: a General tab (what happens when a burn ends, how
// the burned disc plays, and the usage-statistics consent when the build names
// an analytics host) and an Update tab (the automatic update schedule and the
// decoder switch). The settings are read once, when the window is made, and
// all written back whenever it closes; the schedule takes effect through the
// settings' change signal. The decoder switch is written at once. GUI thread.

#include <QDialog>

class MGCheckButton;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace Host {
class UserDefaults;
}

class PreferenceWndController : public QDialog
{
    Q_OBJECT
public:
    // Schedule tags (the settings key "GeneralCheckForUpdata").
    enum Schedule { EveryWeek = 0, EveryDay = 1, EveryMonth = 2, Never = 3 };

    // defaults: the application's settings unless given (tests).
    explicit PreferenceWndController(QWidget* parent = nullptr, Host::UserDefaults* defaults = nullptr);
    ~PreferenceWndController() override;

    // Tag 0 the General tab, 1 the Update tab; others change nothing.
    void showCatalog(int tag);
    int currentCatalog() const;
    bool isUpdateTabShown() const;
    bool isConsentShown() const;

    void setWindowContentView(QWidget* view);
    // Writes every key (the window's closing).
    void windowWillClose();

    // The controls, for the owner's tests and pictures.
    MGCheckButton* shutdownButton() const { return _btnShutdown; }
    MGCheckButton* revealButton() const { return _btnReveal; }
    MGCheckButton* autoPlayButton() const { return _btnAutoPlay; }
    MGCheckButton* sequencePlayButton() const { return _btnSequencePlay; }
    MGCheckButton* consentButton() const { return consentBtn_; }
    MGCheckButton* decoderButton() const { return useOldAvdecModeBtn_; }
    QLabel* decodeTip() const { return txtDecodeTip_; }
    QComboBox* schedulePopUp() const { return autoUpdatePopupBtn_; }

    bool autoShutdown = false;
    bool revealFinder = false;
    bool autoPlayFirst = false;
    bool playSequence = false;
    bool playMute = false;
    bool autoCheck = false; // neither loaded nor saved
    qint64 duration = 0;
    qint64 checkInterval = 0;

    // Whether the build offers updates: "DisableUpdate" does not switch them
    // off and "UpdateFeedURL" is set.
    static bool updatesOffered();
    // Whether the build names an analytics host ("AnalyticsHost").
    static bool analyticsOffered();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void decodeModeChange();

    Host::UserDefaults& defaults_;
    QPushButton* generalTab_ = nullptr;
    QPushButton* updateTab_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* generalView_ = nullptr;
    QWidget* updateView_ = nullptr;
    MGCheckButton* _btnShutdown = nullptr;
    MGCheckButton* _btnReveal = nullptr;
    MGCheckButton* _btnAutoPlay = nullptr;
    MGCheckButton* _btnSequencePlay = nullptr;
    MGCheckButton* consentBtn_ = nullptr;
    MGCheckButton* useOldAvdecModeBtn_ = nullptr;
    QLabel* txtDecodeTip_ = nullptr;
    QComboBox* autoUpdatePopupBtn_ = nullptr;
};
