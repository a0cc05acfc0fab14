#pragma once

// The process-wide component manager: schedules the automatic update checks
// from the user's choice ("GeneralCheckForUpdata") and the Info.plist switches
// ("DisableUpdate"; an empty "UpdateFeedURL" counts as disabled as well),
// re-applies the schedule whenever that choice changes, starts the check the
// user asks for, and answers the web pages the shell opens. The shared
// instance is made once from any thread and lives on the main thread; all
// else runs there, except supportUrl(), a plain read.

#include "BrennowCode/Updater.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace Host {
class UserDefaults;
}

class QVComponentManager : public QObject
{
    Q_OBJECT
public:
    static inline const QString kScheduleKey = QStringLiteral("GeneralCheckForUpdata");
    static inline const QString kFirstOpenFlagKey = QStringLiteral("FirstOpenFlag");

    // The Info.plist values the schedule depends on.
    struct Switches
    {
        QVariant disableUpdate; // invalid when missing
        QString updateFeedURL;
        static Switches fromInfoPlist();
    };

    static QVComponentManager& share();
    // A manager of its own over the given updater (tests); the shared one uses
    // a FeedUpdater on the Info.plist feed and the standard user defaults.
    QVComponentManager(Updater& updater, Host::UserDefaults& defaults, const Switches& switches,
                       QObject* parent = nullptr);
    ~QVComponentManager() override;

    // "DisableUpdate" read as a boolean: a boolean, a number (non-zero), or the
    // text "1", "YES" or "true" (any case) disables updates; missing or
    // anything else leaves them enabled.
    static bool isUpdateDisabled(const QVariant& value);
    // True when the Info.plist leaves updates off: "DisableUpdate" read as a
    // boolean is true (missing: false), or there is no feed address. The one
    // rule for the schedule, the menu item and the preferences tab.
    static bool disableCheckUpdateModule(const Switches& switches);
    bool disableCheckUpdateModule() const { return disableCheckUpdateModule(m_switches); }

    void initCheckUpdateFirstTime();
    void initCheckUpdate();

    // A check started by the user; the answer is shown as a message.
    void openCheckUpdates(QObject* sender = nullptr);
    void checkForUpdates(QObject* sender = nullptr);
    void updaterWillRelaunchApplication();

    // Hooks kept for their callers; they do nothing.
    void autoSaveUpdateReserveHelp() {}
    void startHelper() {}
    void stopHelper() {}

    Updater& updater() const { return m_updater; }

    // The customer-support web address from Info.plist ("SupportURL"); may be empty.
    QString supportUrl() const;
    // Open the named page in the browser; nothing when its address is not set.
    void openSupportURL(QObject* sender = nullptr);
    void openCustomerServiceURL(QObject* sender = nullptr);
    void openHomePageURL(QObject* sender = nullptr);
    void openHelpOnlineURL(QObject* sender = nullptr);
    void openProductPageURL(QObject* sender = nullptr);
    void openSurveyURL(QObject* sender = nullptr);
    void openNewFeatureRequestURL(QObject* sender = nullptr);

private:
    QVComponentManager();

    Updater& m_updater;
    Host::UserDefaults& m_defaults;
    Switches m_switches;
};

class MGMessageBox;

// The answer of an update check as a message box (not shown yet): a newer
// version names itself and links to its page; the others say the
// application is up to date or that the check failed.
MGMessageBox* makeUpdateMessage(const UpdateCheck& result, QWidget* parent = nullptr);

// True when the folder at path, or its "VIDEO_TS" subfolder, holds a regular
// file VIDEO_TS.IFO; false for files and missing paths.
bool IsDVDFolder(const QString& path);
