/*
 * Draws the Burn page with and without a drive, for its targets and modes, in one captioned
 * column. For each sample withDrives sets up the drive list, and page builds a controller, waits
 * for its burner search, applies the sample's tweak and renders the view. The drive variable and
 * the user settings are shared by the whole process, so samples run one after another and both are
 * put back afterwards.
 */
#include "BurnSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/BurnViewCtrl.h"

#include "Foundation/TextFieldCell.h"

#include "DiscRecording/DiscRecording.h"
#include "Host/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <functional>
#include <thread>

namespace Gallery {

namespace {

// Scans as a window would, off the main thread.
void rescanDrivesAside()
{
    std::thread scan([] { DiscRecording::rescanDrives(); });
    // Waits for the scan, so the caller continues only once it has ended.
    scan.join();
}

// Pages drawn while the drive list holds one pseudo-drive, or none.
void withDrives(bool oneBurner, const std::function<void()>& draw)
{
    // Holds the pseudo-drive's image path, and is removed only after the last rescan has dropped
    // that drive.
    QTemporaryDir scratch;
    const QByteArray saved = qgetenv("BRENNOW_TEST_DRIVES");
    if (oneBurner)
        qputenv("BRENNOW_TEST_DRIVES", "stdio:" + QDir(scratch.path()).filePath(QStringLiteral("disc.img")).toUtf8());
    else
        qunsetenv("BRENNOW_TEST_DRIVES");
    rescanDrivesAside();
    draw();
    // A null value is taken as "was not set", so the variable is removed rather than left empty.
    if (saved.isNull())
        qunsetenv("BRENNOW_TEST_DRIVES");
    else
        qputenv("BRENNOW_TEST_DRIVES", saved);
    // Without this second scan the drive list would still reflect the sample's variable after it
    // was restored.
    rescanDrivesAside();
}

// Events are processed so the search can finish while this waits. After 20 seconds it gives up
// without an error, and the page is drawn as it stands.
void waitForBurners(const BurnViewCtrl& ctr)
{
    QElapsedTimer clock;
    clock.start();
    while (ctr.isSearchingBurners() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// listed: the page's burner list has come after the tweak (else it still searches).
QImage page(int scale, const std::function<void(BurnViewCtrl&)>& tweak, bool listed = true)
{
    BurnViewCtrl ctr;
    // The first wait lets the tweak act on a settled page. A tweak such as refreshBurner starts a
    // new search, so a second wait follows unless the sample wants the searching state.
    waitForBurners(ctr);
    ctr.discLabelField()->setText(QStringLiteral("Summer 2026"));
    // Samples without a tweak pass an empty function, and calling that would throw.
    if (tweak)
        tweak(ctr);
    if (listed)
        waitForBurners(ctr);
    ctr.view()->resize(820, 460);
    return rendered(*ctr.view(), scale);
}

// The page reads and writes its settings; the gallery leaves the user's as
// they were and makes no folder in the user's Movies folder.
class SettingsKept
{
public:
    explicit SettingsKept(const QString& outputFolder)
    {
        for (const QString& key : keys)
            m_saved.insert(key, defaults().objectForKey(key));
        // Comes after the saving loop; the other way round, the temporary folder would be restored
        // as the user's.
        defaults().setString(outputFolder, KUDKeyBurnOutputFolder);
    }
    ~SettingsKept()
    {
        for (const QString& key : keys)
            defaults().setObject(m_saved.value(key), key); // an invalid value removes the key
    }

private:
    static Host::UserDefaults& defaults() { return Host::UserDefaults::standardUserDefaults(); }
    // Only these keys are restored, so a further setting that the page writes must be added here.
    const QStringList keys = {KUDKeyBurnOutputFolder, KUDKeyBurnTVBtnNTSC, KUDKeyBurnPlaybackMode,
                              KUDKeyBurnAspectRatio};
    QHash<QString, QVariant> m_saved;
};

QImage burnPageSheet()
{
    // Declared before kept and so destroyed after it: the setting stops naming this folder before
    // the folder is removed.
    QTemporaryDir output;
    SettingsKept kept(QDir(output.path()).filePath(QStringLiteral("Orvantic")));
    QList<std::pair<QString, QImage>> rows;
    const auto add = [&](const QString& caption, bool oneBurner,
                         const std::function<void(BurnViewCtrl&)>& tweak, bool listed = true) {
        // One drive setup serves both scales, but page runs twice, so the tweak is applied to a
        // new controller each time.
        withDrives(oneBurner, [&] {
            for (int scale : {1, 2})
                rows.append({QStringLiteral("%1 (%2x)").arg(caption).arg(scale), page(scale, tweak, listed)});
        });
    };
    add(QStringLiteral("a burner: disc target"), true, {});
    add(
        QStringLiteral("searching for burners: burner choice and Burn disabled"), true,
        [](BurnViewCtrl& c) { c.refreshBurner(); }, false);
    add(QStringLiteral("DVD folder target"), true, [](BurnViewCtrl& c) { c.clickToFolder(); });
    add(QStringLiteral("no burner: folder preselected, burner choice disabled"), false, {});
    add(QStringLiteral("no burner, disc target: Burn disabled"), false, [](BurnViewCtrl& c) { c.clickToDisc(); });
    add(QStringLiteral("one-click mode, 4:3"), true, [](BurnViewCtrl& c) {
        c.setDisplayOneClick();
        c.setOutput43();
    });
    return column(QStringLiteral("Burn page"), rows);
}

} // namespace

QList<Sheet> burnSheets()
{
    return {{QStringLiteral("burnpage"), burnPageSheet}};
}

} // namespace Gallery
