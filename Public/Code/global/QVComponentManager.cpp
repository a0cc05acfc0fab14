/*
 * Turns two Info.plist entries and the stored schedule choice into the updater's settings, and
 * opens the product's web pages for the menu actions. Settings flow one way: construction and each
 * change of kScheduleKey run initCheckUpdate(), which writes the outcome to the updater. A
 * finished check comes back as a signal and becomes a message sheet. autoSaveUpdateReserveHelp()
 * runs before a requested check and again before a relaunch. The updater is held by reference and
 * must still exist when the manager is destroyed, because the destructor clears the hook installed
 * in it.
 */
#include "BrennowCode/QVComponentManager.h"

#include "BrennowCode/ToolFunction.h"

#include "Foundation/MGMessageBox.h"
#include "Host/Bundle.h"
#include "Host/LocalizedString.h"
#include "Host/UserDefaults.h"
#include "Trennic/ShellServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>

namespace {

// Tags of the schedule pop-up: (automatic checks, interval in seconds; 0 keeps it).
struct Schedule
{
    bool automatic;
    qint64 interval;
};

// The stored value is a pop-up tag, not a time: tag 1 gives a check every 86400 seconds, while tag
// 3 turns checks off. An unknown tag keeps checks on and leaves the interval as it is.
Schedule scheduleFor(qint64 value)
{
    switch (value) {
    case 0: return {true, 604800};
    case 1: return {true, 86400};
    case 2: return {true, 2592000};
    case 3: return {false, 0};
    default: return {true, 0};
    }
}

void openInfoPlistPage(const char* key)
{
    // A missing or empty entry makes the menu action do nothing.
    const QString address = Host::Bundle::mainBundle().infoString(QLatin1String(key));
    if (!address.isEmpty())
        ToolFunction::openWebLink(address);
}

} // namespace

QVComponentManager::Switches QVComponentManager::Switches::fromInfoPlist()
{
    // The disable entry stays a raw variant because a property list can hold it as a boolean, a
    // number or a string; isUpdateDisabled() sorts these out.
    const Host::Bundle& bundle = Host::Bundle::mainBundle();
    return {bundle.objectForInfoDictionaryKey(QStringLiteral("DisableUpdate")),
            bundle.infoString(QStringLiteral("UpdateFeedURL"))};
}

QVComponentManager& QVComponentManager::share()
{
    // The initialiser runs once, even if several threads make the first call together. The object
    // is never deleted, so callers may keep the reference until the process ends.
    static QVComponentManager* manager = [] {
        auto* made = new QVComponentManager;
        // The first call may come from a worker thread, to which the new object would then belong.
        // Moving it to the application's thread takes along the FeedUpdater, already its child by
        // now. The move has to happen here, as Qt lets only the thread that owns an object push it
        // to another.
        if (QCoreApplication::instance() && made->thread() != QCoreApplication::instance()->thread())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *manager;
}

QVComponentManager::QVComponentManager()
    : QVComponentManager(*new FeedUpdater(QUrl(Switches::fromInfoPlist().updateFeedURL),
                                          Host::Bundle::mainBundle().infoString(QStringLiteral("CFBundleVersion")),
                                          Host::UserDefaults::standardUserDefaults()),
                         Host::UserDefaults::standardUserDefaults(), Switches::fromInfoPlist())
{
    // The cast holds because this constructor created the updater itself. It was allocated before
    // the manager existed, so ownership can only be handed over now, through setParent().
    auto* feed = static_cast<FeedUpdater*>(&m_updater);
    feed->setParent(this);
    connect(feed, &FeedUpdater::checkFinished, this, [](const UpdateCheck& result, bool userInitiated) {
        // A background check speaks up only for a newer version; "up to date" and failures are
        // shown only to a user who asked.
        if (!userInitiated && result.outcome != UpdateCheck::Outcome::Newer)
            return;
        makeUpdateMessage(result)->beginSheet(QApplication::activeWindow());
    });
}

QVComponentManager::QVComponentManager(Updater& updater, Host::UserDefaults& defaults, const Switches& switches,
                                       QObject* parent)
    : QObject(parent)
    , m_updater(updater)
    , m_defaults(defaults)
    , m_switches(switches)
{
    // The hook captures this, so the destructor has to clear it: an updater passed in by a caller
    // can outlive the manager.
    m_updater.willRelaunchApplication = [this] { updaterWillRelaunchApplication(); };
    initCheckUpdate();
    // Applied once more now, as the observation would at registration, and
    // after every change of the schedule (the preferences write it on close).
    defaults.observe(kScheduleKey, this, [this] { initCheckUpdate(); });
    initCheckUpdate();
}

QVComponentManager::~QVComponentManager()
{
    m_updater.willRelaunchApplication = nullptr;
}

// A missing value, an unlisted type or an unknown word means "not disabled". Numbers and text
// differ: the number 2 disables updates, the string "2" does not.
bool QVComponentManager::isUpdateDisabled(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() != 0;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        return text == QLatin1String("1") || text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    default:
        return false;
    }
}

// A blank feed address switches the module off as well, since there is nothing to ask.
bool QVComponentManager::disableCheckUpdateModule(const Switches& switches)
{
    return switches.updateFeedURL.trimmed().isEmpty() || isUpdateDisabled(switches.disableUpdate);
}

void QVComponentManager::initCheckUpdateFirstTime()
{
    // The flag is only read here, so these defaults are applied on each pass until it holds
    // "true".
    if (m_defaults.stringForKey(kFirstOpenFlagKey) != QLatin1String("true")) {
        m_updater.setAutomaticallyChecksForUpdates(true);
        m_updater.setUpdateCheckInterval(604800);
    }
}

void QVComponentManager::initCheckUpdate()
{
    // This has to come first, because the stored choice overwrites it: with tag 1 the interval
    // goes from 604800 to 86400. With tag 3 or a disabled module, the weekly interval stays set
    // while checks are turned off.
    initCheckUpdateFirstTime();
    if (disableCheckUpdateModule()) {
        m_updater.setAutomaticallyChecksForUpdates(false);
        return;
    }
    const Schedule schedule = scheduleFor(m_defaults.integerForKey(kScheduleKey, 0));
    m_updater.setAutomaticallyChecksForUpdates(schedule.automatic);
    // An interval of 0 means "keep the present one" and must not reach the updater.
    if (schedule.automatic && schedule.interval > 0)
        m_updater.setUpdateCheckInterval(schedule.interval);
}

void QVComponentManager::openCheckUpdates(QObject* sender)
{
    checkForUpdates(sender);
}

void QVComponentManager::checkForUpdates(QObject*)
{
    // Runs even when updates are disabled; only the check itself depends on the switches.
    autoSaveUpdateReserveHelp();
    if (!disableCheckUpdateModule())
        m_updater.checkForUpdates();
}

void QVComponentManager::updaterWillRelaunchApplication()
{
    autoSaveUpdateReserveHelp();
}

QString QVComponentManager::supportUrl() const
{
    return Host::Bundle::mainBundle().infoString(QStringLiteral("SupportURL"));
}

void QVComponentManager::openSupportURL(QObject*) { openInfoPlistPage("SupportURL"); }
void QVComponentManager::openCustomerServiceURL(QObject*) { openInfoPlistPage("CustomerServiceURL"); }
void QVComponentManager::openHomePageURL(QObject*) { openInfoPlistPage("HomePageURL"); }
void QVComponentManager::openHelpOnlineURL(QObject*) { openInfoPlistPage("HelpOnlineURL"); }
void QVComponentManager::openProductPageURL(QObject*) { openInfoPlistPage("ProductPageURL"); }
void QVComponentManager::openSurveyURL(QObject*) { openInfoPlistPage("SurveyURL"); }
void QVComponentManager::openNewFeatureRequestURL(QObject*) { openInfoPlistPage("NewFeatureRequestURL"); }

MGMessageBox* makeUpdateMessage(const UpdateCheck& result, QWidget* parent)
{
    auto* box = new MGMessageBox(parent);
    box->setObjectName(QStringLiteral("updateMessage"));
    box->setBeginSheetMode();
    switch (result.outcome) {
    case UpdateCheck::Outcome::Newer:
        box->setMessage(Host::localizedFormat(QStringLiteral("Version %@ is available."), result.version));
        box->setTip(Host::localizedString(QStringLiteral("Read about the new version")));
        box->setTipUrl(result.page.toString());
        break;
    case UpdateCheck::Outcome::UpToDate:
        box->setMessage(Host::localizedString(QStringLiteral("You have the newest version.")));
        break;
    // A malformed answer and a failed request share one text, so the user cannot tell them apart.
    case UpdateCheck::Outcome::Malformed:
    case UpdateCheck::Outcome::Failed:
        box->setMessage(Host::localizedString(QStringLiteral("Could not check for updates. Please try again later.")));
        break;
    }
    box->setDefaultButton(Host::localizedString(QStringLiteral("OK")));
    box->setHiddenOtherButton();
    return box;
}

bool IsDVDFolder(const QString& path)
{
    return Trennic::IsDVDFolder(path);
}
