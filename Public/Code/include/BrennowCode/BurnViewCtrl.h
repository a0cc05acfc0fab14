#pragma once

// The Burn page: the target (disc, DVD folder, ISO image, ".DVDMedia"
// folder), the disc label, the burner, the TV standard, the playback mode,
// the output folder and, in one-click mode, the aspect ratio. Burn checks the
// label, refuses titles that would fail the job (BurnPreflight), lists the
// titles whose media did not load and goes on without them only after the
// user's yes, checks the free space, refuses an output that is or holds one
// of the project's files and asks before replacing any other, saves the
// choices, builds a menu-less model when the disc has no menu, holds the
// no-display-sleep inhibit and runs the job window until it closes.
//
// GUI thread only.

#include "BrennowCode/BurnJobSettings.h"
#include "BrennowCode/BurnProgressWndCtrl.h"
#include "BrennowCode/ShellScene.h"
#include "Foundation/MGPullDownButton.h"

#include "DiscRecording/DiscRecording.h"
#include "Trennic/DVDMenuInfo.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BackgroundView;
class CellTextField;
class MGCheckButton;
class MGHoverButton;
class MediaNode;
class MediaNodeManager;
class QLabel;

inline const QString BurnViewCtrlClickPreviewNotification = QStringLiteral("BurnViewCtrlClickPreviewNotification");

// User-defaults keys of the page.
inline const QString KUDKeyBurnOutputFolder = QStringLiteral("DVDOutputFolder");
inline const QString KUDKeyBurnTVBtnNTSC = QStringLiteral("BurnTVBtnNTSC");
inline const QString KUDKeyBurnPlaybackMode = QStringLiteral("DVDPlaybackMode");
inline const QString KUDKeyBurnAspectRatio = QStringLiteral("DVDAspectRatio");

class BurnViewCtrl : public QObject, public ShellScene, private MGPullDownButtonDelegate
{
    Q_OBJECT

public:
    using Target = BurnTarget;
    using enum BurnTarget;

    // Runs the job modally over parent and returns when it has ended.
    using JobRunner = std::function<void(const BurnJobSettings& settings, QWidget* parent)>;

    // What whoever makes the page lends it.
    struct Services
    {
        // Without one the page runs the job window with windowServices.
        JobRunner runJob;
        BurnProgressWndCtrl::Services windowServices;
    };

    // The questions and messages the page puts to the user. The application's
    // are message boxes and Qt's own folder dialog; tests answer themselves.
    class Panels
    {
    public:
        virtual ~Panels() = default;
        // One "OK" button; warning: the warning icon.
        virtual void message(QWidget* parent, const QString& text, const QString& title, bool warning);
        // true for "Continue".
        virtual bool askReplace(QWidget* parent, const QString& text);
        // true for the button titled yes; the other is "Cancel".
        virtual bool askToGoOn(QWidget* parent, const QString& text, const QString& yes);
        // A folder chosen from startPath; empty on Cancel.
        virtual QString chooseFolder(QWidget* parent, const QString& startPath);
    };

    explicit BurnViewCtrl(Services services = {});
    ~BurnViewCtrl() override;

    QWidget* view() override;

    // Not owned; null restores the application's panels.
    void setPanels(Panels* panels) { m_panels = panels; }
    // Takes (false) and releases (true) the inhibit; HXCommon's by default.
    void setPowerSaveSwitch(std::function<void(bool enable)> powerSave) { m_powerSave = std::move(powerSave); }

    // ---- the main window's calls ----
    void setVBitrate(int quality) override { m_settings.vBitrate = quality; }
    int vBitrate() const { return m_settings.vBitrate; }
    void setDVDMeniInfo(const Trennic::DVDMenuInfoRef& info) override;
    Trennic::DVDMenuInfoRef dvdMenuInfo() const { return _dvdMenuInfo; }

    // ---- one-click mode ----
    void setDisplayOneClick();
    bool isOneClickMode() const { return _isOneClickMode; }
    // Not owned; the one-click window's title list.
    void setMediaNodeManage(MediaNodeManager* manager) { _mediaNodeManager = manager; }
    bool isOutPut169() const;

    // ---- actions ----
    void clickToDisc();
    void clickToISO();
    void clickToFolder();
    void clickToDVDMedia();
    // Lists the burners again: the scan runs off the main thread; meanwhile
    // the burner pull-down says it searches and is disabled, and Burn to
    // disc does nothing. burnersListed() follows the list.
    void refreshBurner();
    void chooseOutputPath();
    void setOutput169();
    void setOutput43();
    void clickBurn();
    void clickPreview();

    // ---- running times (seconds) ----
    double totalFileLength() const override;
    double totalSlideShowLength() const;
    static double lengthByFileItem(const MediaNode& node);
    // What a Burn estimates its size from: the titles plus, when the held
    // model has menus, each menu page's background music (15 s without).
    double burnLength() const;

    // ---- pure rules of a Burn ----
    // The label names one file of the output folder once the target's
    // suffix is added: not empty, no '/' or NUL, not "." or "..", at most
    // 255 bytes of UTF-8.
    static bool isValidLabel(const QString& label, const QString& suffix);
    // Megabytes of a disc of that length at the quality value.
    static double sizeEstimateMB(qint32 quality, double seconds);
    // Missing megabytes of temporary (first) and output (second) space for
    // an estimate S with H free at the temporary folder and O at the output
    // folder; 0 where enough is free.
    struct Shortfall
    {
        double temporary = 0;
        double output = 0;
    };
    static Shortfall spaceShortfall(Target target, double estimateMB, double tempFreeMB, double outputFreeMB);
    // The page's output folder when none is stored.
    static QString defaultOutputFolder();

    // ---- state, for the window's users and tests ----
    Target target() const { return m_settings.target; }
    // The choices as the widgets show them; Burn completes and hands on a copy.
    const BurnJobSettings& settings() const { return m_settings; }
    QStringList burnerTitles() const;
    bool isSearchingBurners() const { return m_isSearchingBurners; }
    QString selectedBurnerAddress() const;
    MGCheckButton* radio(Target target) const;
    MGCheckButton* radio169() const { return _rgbox169; }
    MGCheckButton* radio43() const { return _rgbox43; }
    CellTextField* discLabelField() const { return _txtDiscLabel; }
    CellTextField* outputFolderField() const { return _txtOutputFolder; }
    MGPullDownButton* burnerButton() const { return _pbtnBurner; }
    MGPullDownButton* tvStandardButton() const { return _pbtnTVStandard; }
    MGPullDownButton* playModeButton() const { return _pbtnPlayMode; }
    MGHoverButton* burnButton() const { return _burnBtn; }
    MGHoverButton* oneClickBurnButton() const { return _oneClickBtn; }
    MGHoverButton* refreshButton() const { return _btnRefreshBurner; }
    MGHoverButton* outputPathButton() const { return _outputPathBtn; }
    QWidget* burnBox() const { return _burnBox; }
    QWidget* oneClickBox() const { return _oneClickBox; }

signals:
    // A scan's burner list is shown (main thread).
    void burnersListed();

private:
    void awakeFromNib();
    void titleDidChange(const Host::Notification& notification) override;
    void fillBurners(const QList<DiscRecording::DriveRef>& drives);
    void chooseTarget(Target target, bool rereadBurners = true);
    void setBurnEnabled(bool enabled);
    bool checkSpace(double estimateMB);
    double menuLength() const;
    Trennic::DVDMenuInfoRef buildMenulessInfo(qint32 ratioType);
    MediaNodeManager& nodeManager() const;
    Panels& panels();
    QWidget* window() const;

    Trennic::DVDMenuInfoRef _dvdMenuInfo;
    bool _isOneClickMode = false;
    MediaNodeManager* _mediaNodeManager = nullptr;
    BurnJobSettings m_settings;
    QStringList m_burnerAddresses; // parallel to the burner items
    bool m_isSearchingBurners = false;
    quint64 m_burnerScan = 0;      // the latest scan asked for
    QString m_rememberedBurner;    // the burner selected when the search began
    bool m_isTargetPicked = false; // by the user; the first scan then keeps it

    BackgroundView* _bgView = nullptr; // owned; deleted with the page
    BackgroundView* _burnBgView = nullptr;
    MGCheckButton* _rgboxToDisc = nullptr;
    MGCheckButton* _rgboxToISO = nullptr;
    MGCheckButton* _rgboxToFolder = nullptr;
    MGCheckButton* _rgboxToDVDMedia = nullptr;
    MGCheckButton* _rgbox169 = nullptr;
    MGCheckButton* _rgbox43 = nullptr;
    CellTextField* _txtDiscLabel = nullptr;
    CellTextField* _txtOutputFolder = nullptr;
    MGPullDownButton* _pbtnBurner = nullptr;
    MGPullDownButton* _pbtnTVStandard = nullptr;
    MGPullDownButton* _pbtnPlayMode = nullptr;
    QLabel* _lblBurnSetting = nullptr;
    QLabel* _lblAspectRatio = nullptr;
    MGHoverButton* _outputPathBtn = nullptr;
    MGHoverButton* _burnBtn = nullptr;
    MGHoverButton* _btnRefreshBurner = nullptr;
    MGHoverButton* _oneClickBtn = nullptr;
    MGHoverButton* _previewBtn = nullptr;
    QWidget* _burnBox = nullptr;
    QWidget* _oneClickBox = nullptr;

    Panels* m_panels = nullptr;
    std::unique_ptr<Panels> m_defaultPanels;
    std::function<void(bool)> m_powerSave;
    Services m_services;
};
