// The drive watcher on a fake backend and on recorded udisks trees, the
// auto-load panel and the commercial-DVD notice (offscreen).

#include "BrennowCode/AutoLoadDVDCtr.h"
#include "BrennowCode/ComDVDWarningWndCtrl.h"
#include "BrennowCode/UIDVDRomDetect.h"
#include "DataModule/UDisksDriveBackend.h"

#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"
#include "Host/NotificationCenter.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The backend tests drive by hand.
class FakeBackend : public DVDDriveBackend
{
public:
    explicit FakeBackend(Events** events) : m_events(events) {}
    // Hands the watcher's event sink to the test through the pointer given at construction. From
    // then on the test calls the sink itself, in place of a real drive.
    void start(Events* events) override { *m_events = events; }

private:
    Events** m_events;
};

struct Recorder : UIDVDRomDetectDelegate
{
    QStringList newDiscs;
    QStringList quits;
    // Shared by several recorders to log who was called first; left null where the order does not
    // matter.
    QStringList* order = nullptr;
    QString name;

    void dvdRomDetectorDidDetectNewDVD(const QString& mountPath) override
    {
        newDiscs.append(mountPath);
        if (order)
            order->append(name);
    }
    void dvdRomDetectorDidDetectDVDQuit(const QString& mountPath) override { quits.append(mountPath); }
};

// A watcher on a fake backend, its listener and the "dvdIsOut" posts.
struct Watched
{
    // Declared before the watcher on purpose. The backend stores the sink here, and members are
    // set up in the order of declaration, so a later nullptr initialiser could wipe it out.
    DVDDriveBackend::Events* events = nullptr;
    UIDVDRomDetect watcher{std::make_unique<FakeBackend>(&events)};
    Recorder listener;
    QStringList ejected;
    Host::NotificationObserver observer = Host::NotificationCenter::defaultCenter().addObserverForName(
        QStringLiteral("dvdIsOut"), nullptr, [this](const Host::Notification& n) {
            ejected.append(n.userInfo.value(QStringLiteral("DVDPath")).toString());
        });

    Watched() { watcher.setDelegate(&listener); }
    // The listener is declared after the watcher and is therefore destroyed before it. Clearing
    // the delegate keeps the watcher from holding a pointer to a dead listener.
    ~Watched() { watcher.setDelegate(nullptr); }
};

const DRDevice driveA{QStringLiteral("/drives/A"), QStringLiteral("SERIAL-A"), true, QStringLiteral("sr0")};
const DRDevice driveB{QStringLiteral("/drives/B"), QStringLiteral("SERIAL-B"), false, QStringLiteral("sr1")};

DRDeviceStatus transition()
{
    return {false, DRDeviceMediaState::InTransition, {}, {}};
}
DRDeviceStatus present(const QString& path, bool busy = false)
{
    return {busy, DRDeviceMediaState::MediaPresent, path, QStringLiteral("DISC")};
}
// An empty drive is the default status, so these tests rely on the defaults of DRDeviceStatus.
DRDeviceStatus none()
{
    return {};
}

// One call on the event sink. The status counts only for the kind Status; the other two kinds
// leave it at its default.
struct Step
{
    enum Kind { Appear, Status, Gone } kind;
    DRDevice device;
    DRDeviceStatus status = {};
};

struct WatchCase
{
    const char* name;
    std::vector<Step> steps;
    // What must have come of the steps: discs announced and discs gone, as the delegate heard
    // them, then the paths posted as "dvdIsOut", and last the discs still listed at the end.
    QStringList newDiscs, quits, ejected, list;
};

const QString pathA = QStringLiteral("/media/user/DISC_A");
const QString pathB = QStringLiteral("/media/user/DISC_B");

Step appear(const DRDevice& d)
{
    return {Step::Appear, d};
}
Step status(const DRDevice& d, const DRDeviceStatus& s)
{
    return {Step::Status, d, s};
}
Step gone(const DRDevice& d)
{
    return {Step::Gone, d};
}

} // namespace

TEST(DriveWatcher, ReportsEachInsertionAndEjectOnce)
{
    // The four lists of a case stand in the order of WatchCase. An eject gives both a quit and a
    // "dvdIsOut" post, while a vanished drive gives the quit alone. A repeated state, a busy
    // drive, a disc without a mount path and a drive that never appeared give nothing.
    const std::vector<WatchCase> cases = {
        {"insert: transition, present, present again",
         {appear(driveA), status(driveA, transition()), status(driveA, present(pathA)),
          status(driveA, present(pathA))},
         {pathA},
         {},
         {},
         {pathA}},
        {"eject, seen twice",
         {appear(driveA), status(driveA, transition()), status(driveA, present(pathA)),
          status(driveA, none()), status(driveA, none())},
         {pathA},
         {pathA},
         {pathA},
         {}},
        {"insert again after an eject",
         {appear(driveA), status(driveA, present(pathA)), status(driveA, none()),
          status(driveA, transition()), status(driveA, present(pathA))},
         {pathA, pathA},
         {pathA},
         {pathA},
         {pathA}},
        {"a disc without a mount path",
         {appear(driveA), status(driveA, transition()), status(driveA, present({}))},
         {},
         {},
         {},
         {}},
        {"an eject of a disc never recorded",
         {appear(driveA), status(driveA, transition()), status(driveA, none())},
         {},
         {},
         {},
         {}},
        {"a busy drive's events", {appear(driveA), status(driveA, present(pathA, true))}, {}, {}, {}, {}},
        {"an unknown drive's status", {appear(driveA), status(driveB, present(pathB))}, {}, {}, {}, {}},
        {"an unknown drive's eject leaves drive A's disc",
         {appear(driveA), status(driveA, present(pathA)), status(driveB, none())},
         {pathA},
         {},
         {},
         {pathA}},
        {"a vanished drive",
         {appear(driveA), status(driveA, present(pathA)), gone(driveA)},
         {pathA},
         {pathA},
         {},
         {}},
        {"two drives, in order of arrival",
         {appear(driveB), appear(driveA), status(driveA, present(pathA)), status(driveB, present(pathB))},
         {pathA, pathB},
         {},
         {},
         {pathA, pathB}},
    };
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new watcher for each case, so no drive or disc is carried over.
        Watched w;
        // The steps call through this pointer, so a watcher that never started its backend has to
        // stop the test here.
        ASSERT_NE(w.events, nullptr);
        for (const Step& step : c.steps) {
            if (step.kind == Step::Appear)
                w.events->deviceAppeared(step.device);
            else if (step.kind == Step::Status)
                w.events->deviceStatusChanged(step.device, step.status);
            else
                w.events->deviceDisappeared(step.device);
        }
        EXPECT_EQ(w.listener.newDiscs, c.newDiscs);
        EXPECT_EQ(w.listener.quits, c.quits);
        EXPECT_EQ(w.ejected, c.ejected);
        EXPECT_EQ(w.watcher.getDVDList(), c.list);
    }
}

TEST(DriveWatcher, KeepsDrivesAndAnswersTheirDiscs)
{
    Watched w;
    w.events->deviceAppeared(driveA);
    // The same drive again and, after it, a device without any identity: neither may add an entry,
    // so the count below stays at 1.
    w.events->deviceAppeared(driveA);
    w.events->deviceAppeared(DRDevice{});
    w.events->deviceStatusChanged(driveA, present(pathA));
    EXPECT_EQ(w.watcher.devices().size(), 1u);
    EXPECT_EQ(w.watcher.getDVDPath(driveA), pathA);
    EXPECT_EQ(w.watcher.getDVDName(driveA), QStringLiteral("DISC"));
    EXPECT_TRUE(w.watcher.getDVDPath(driveB).isEmpty());
    w.events->deviceDisappeared(driveA);
    EXPECT_EQ(w.watcher.devices().size(), 1u); // the list never shrinks
}

TEST(DriveWatcher, ListenersHearInOrderThenTheDelegate)
{
    Watched w;
    QStringList order;
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    // All three append to one list, which is what makes the order between separate objects
    // visible.
    first->order = second->order = w.listener.order = &order;
    first->name = QStringLiteral("first");
    second->name = QStringLiteral("second");
    w.listener.name = QStringLiteral("delegate");
    w.watcher.addDVDDelegate(first);
    w.watcher.addDVDDelegate(second);
    w.events->deviceAppeared(driveA);
    w.events->deviceStatusChanged(driveA, present(pathA));
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("delegate")}));

    // After its removal the first listener must miss the eject, while the second still hears it.
    w.watcher.removeDvdDelegate(first);
    w.events->deviceStatusChanged(driveA, none());
    EXPECT_TRUE(first->quits.isEmpty());
    EXPECT_EQ(second->quits, QStringList{pathA});
}

// ---- udisks

namespace {

const QString udisksDrive = QStringLiteral("/org/freedesktop/UDisks2/drives/HL_DT_ST_DVDRAM_GH24NSD1_K8Q95");
const QString udisksBlock = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sr0");

// The tree as GetManagedObjects sends it for one optical drive (and a disk
// that is no optical drive).
UDisksObjects udisksTree(bool mediaAvailable, const QByteArray& mountPoint = {}, bool job = false,
                         const QString& serial = QStringLiteral("K8Q95"),
                         const QString& bus = QStringLiteral("sata"))
{
    UDisksObjects tree;
    // MediaCompatibility tells what the drive can take and stays the same without a disc, whereas
    // Optical follows the disc inside. An empty drive can therefore be known as optical only by
    // the former.
    tree[udisksDrive][QStringLiteral("org.freedesktop.UDisks2.Drive")] = {
        {QStringLiteral("MediaAvailable"), mediaAvailable},
        {QStringLiteral("MediaCompatibility"),
         QStringList{QStringLiteral("optical_cd"), QStringLiteral("optical_dvd")}},
        {QStringLiteral("Optical"), mediaAvailable},
        {QStringLiteral("Serial"), serial},
        {QStringLiteral("ConnectionBus"), bus},
    };
    // udisks sends paths as bytes with a closing NUL, so the length is 9 for the eight characters
    // of /dev/sr0.
    tree[udisksBlock][QStringLiteral("org.freedesktop.UDisks2.Block")] = {
        {QStringLiteral("Device"), QByteArray("/dev/sr0", 9)},
        {QStringLiteral("Drive"), udisksDrive},
        {QStringLiteral("IdLabel"), mediaAvailable ? QStringLiteral("HOLIDAY") : QString()},
    };
    // An empty drive has no Filesystem interface at all. A disc that is not mounted has one with
    // an empty list, and both forms must be read as having no mount path.
    if (mediaAvailable)
        tree[udisksBlock][QStringLiteral("org.freedesktop.UDisks2.Filesystem")] = {
            {QStringLiteral("MountPoints"),
             QVariant::fromValue(mountPoint.isEmpty() ? QByteArrayList{}
                                                      : QByteArrayList{mountPoint + '\0'})},
        };
    // Has a medium but no optical compatibility, so it must be left out. The test's count of one
    // drive depends on that.
    const QString disk = QStringLiteral("/org/freedesktop/UDisks2/drives/Samsung_SSD_870_S5");
    tree[disk][QStringLiteral("org.freedesktop.UDisks2.Drive")] = {
        {QStringLiteral("MediaAvailable"), true},
        {QStringLiteral("MediaCompatibility"), QStringList{}},
        {QStringLiteral("Optical"), false},
        {QStringLiteral("Serial"), QStringLiteral("S5")},
    };
    // The job names the block device and not the drive, so the busy state has to be traced from
    // the block back to its drive.
    if (job)
        tree[QStringLiteral("/org/freedesktop/UDisks2/jobs/7")]
            [QStringLiteral("org.freedesktop.UDisks2.Job")] = {
                {QStringLiteral("Operation"), QStringLiteral("filesystem-mount")},
                {QStringLiteral("Objects"), QStringList{udisksBlock}},
            };
    return tree;
}

} // namespace

TEST(DriveWatcher, MapsUdisksTreesToDriveStates)
{
    struct Case
    {
        const char* name;
        UDisksObjects tree;
        DRDeviceMediaState state;
        QString path, label, serial;
        bool isBusy, isInternal;
    };
    const QString mount = QStringLiteral("/media/user/HOLIDAY");
    // A disc that is not mounted counts as in transition, and its label stays out of the status
    // although the tree has it. A drive without a serial uses its object path instead. The bus
    // decides isInternal: true for sata, false for usb.
    const std::vector<Case> cases = {
        {"empty drive",
         udisksTree(false),
         DRDeviceMediaState::None,
         {},
         {},
         QStringLiteral("K8Q95"),
         false,
         true},
        {"disc not mounted",
         udisksTree(true),
         DRDeviceMediaState::InTransition,
         {},
         {},
         QStringLiteral("K8Q95"),
         false,
         true},
        {"disc mounted", udisksTree(true, mount.toUtf8()), DRDeviceMediaState::MediaPresent, mount,
         QStringLiteral("HOLIDAY"), QStringLiteral("K8Q95"), false, true},
        {"a job on its block device",
         udisksTree(true, {}, true),
         DRDeviceMediaState::InTransition,
         {},
         {},
         QStringLiteral("K8Q95"),
         true,
         true},
        {"USB drive without a serial",
         udisksTree(false, {}, false, {}, QStringLiteral("usb")),
         DRDeviceMediaState::None,
         {},
         {},
         udisksDrive,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<UDisksDrive> drives = udisksOpticalDrives(c.tree);
        // Exactly one, because the hard disk in the same tree must not be listed; first() below
        // needs it too.
        ASSERT_EQ(drives.size(), 1);
        const UDisksDrive& d = drives.first();
        EXPECT_EQ(d.device.id, udisksDrive);
        EXPECT_EQ(d.device.bsdName, QStringLiteral("sr0"));
        EXPECT_EQ(d.device.serialNumber, c.serial);
        EXPECT_EQ(d.device.isInternal, c.isInternal);
        EXPECT_EQ(d.status.mediaState, c.state);
        EXPECT_EQ(d.status.volumePath, c.path);
        EXPECT_EQ(d.status.volumeName, c.label);
        EXPECT_EQ(d.status.isBusy, c.isBusy);
    }
}

TEST(DriveWatcher, UdisksChangesReachTheListenersOnce)
{
    Watched w;
    // One object for all the trees: it remembers the last state and passes on what changed, so the
    // order of the updates matters.
    UDisksDriveDiff diff;
    const QByteArray mount("/media/user/HOLIDAY");
    const QString path = QString::fromUtf8(mount);
    // Insert, udisks mounts after a job, a repeated tree, unmount and eject,
    // insert and mount again, then the drive is unplugged.
    for (const UDisksObjects& tree :
         {UDisksObjects{}, udisksTree(false), udisksTree(true), udisksTree(true, {}, true),
          udisksTree(true, mount, true), udisksTree(true, mount), udisksTree(true, mount), udisksTree(true),
          udisksTree(false), udisksTree(true, mount)})
        diff.update(tree, *w.events);
    // The fifth tree has the mount while the job still runs, which makes the drive busy, so the
    // first announcement waits for the sixth. The seventh repeats it and adds nothing. The eject
    // then ends that disc, and the tenth tree announces the path a second time.
    EXPECT_EQ(w.listener.newDiscs, (QStringList{path, path}));
    EXPECT_EQ(w.ejected, QStringList{path});
    EXPECT_EQ(w.watcher.getDVDList(), QStringList{path});

    // A tree without the drive means that it was unplugged with its disc still mounted, so a
    // second quit follows.
    diff.update(UDisksObjects{}, *w.events);
    EXPECT_EQ(w.listener.quits, (QStringList{path, path}));
    EXPECT_EQ(w.ejected, QStringList{path}); // unplugging posts no eject
    EXPECT_TRUE(w.watcher.getDVDList().isEmpty());
}

// ---- the auto-load panel

namespace {

// Records what the panel asks of its owner: offers to load with their module, discs that left, and
// the paths finally chosen.
struct PanelDelegate : AutoLoadDVDCtrDelegate
{
    QList<int> offers;
    QStringList quits;
    QList<std::pair<QString, int>> loads;

    void shouldLoadDvd(int module) override { offers.append(module); }
    void dvdAutoLoadDVDCtrDidDetectDVDQuit(const QString& mountPath) override { quits.append(mountPath); }
    void dvdAutoLoadDVDCtrAutoLoadDVDpath(const QString& path, int module) override
    {
        loads.append({path, module});
    }
};

// Answers at once in place of a file dialog; an empty answer stands for a cancelled one. The start
// folder goes to a variable of the test, because the controller takes ownership of the panel.
class ChoosingPanel : public DVDOpenPanel
{
public:
    ChoosingPanel(QString answer, QString* startFolder)
        : m_answer(std::move(answer)), m_startFolder(startFolder)
    {}
    QString chooseDVD(QWidget*, const QString& startFolder) override
    {
        *m_startFolder = startFolder;
        return m_answer;
    }

private:
    QString m_answer;
    QString* m_startFolder;
};

} // namespace

TEST(AutoLoadPanel, OffersALoadOnlyForASingleDisc)
{
    // No disc, one disc and two discs present before the panel starts.
    for (int discs = 0; discs <= 2; ++discs) {
        SCOPED_TRACE(discs);
        Watched w;
        for (int i = 0; i < discs; ++i) {
            const DRDevice drive = i == 0 ? driveA : driveB;
            w.events->deviceAppeared(drive);
            w.events->deviceStatusChanged(drive, present(i == 0 ? pathA : pathB));
        }
        // Frees the delegate's place, so that the check after autoLoadDVD() shows the panel
        // putting itself there.
        w.watcher.setDelegate(nullptr);
        PanelDelegate delegate;
        AutoLoadDVDCtr panel(&w.watcher);
        panel.setDelegate(&delegate);
        panel.autoLoadDVD();
        // With a single disc there is no doubt about what to load. With none there is nothing to
        // offer, and with two the user has to choose.
        EXPECT_EQ(delegate.offers, discs == 1 ? QList<int>{AutoLoadDVDCtr::ModuleProject} : QList<int>{});
        EXPECT_EQ(w.watcher.delegate(), &panel);

        // Later discs are offered one by one; a leaving disc is passed on.
        w.events->deviceAppeared(driveB);
        w.events->deviceStatusChanged(driveB, present(QStringLiteral("/media/user/LATE")));
        w.events->deviceStatusChanged(driveB, none());
        // The later disc adds one offer in each round: 1 + 1 after a single disc, 0 + 1 otherwise.
        EXPECT_EQ(delegate.offers.size(), discs == 1 ? 2 : 1);
        // In the round with two discs, drive B already held another path. The new one takes its
        // place, so only the later path is reported as leaving.
        EXPECT_EQ(delegate.quits, QStringList{QStringLiteral("/media/user/LATE")});
    }
}

TEST(AutoLoadPanel, LoadsTheChosenItemNotTheStartFolder)
{
    PanelDelegate delegate;
    // The panel works without a watcher when the discs are passed in by hand.
    AutoLoadDVDCtr panel(nullptr);
    panel.setDelegate(&delegate);
    QString startFolder;
    panel.setOpenPanel(
        std::make_unique<ChoosingPanel>(QStringLiteral("/home/user/Movies/film.iso"), &startFolder));
    panel.showLoadDvdPannel({pathA, pathB});
    // The dialog starts at the first disc of the list. The load must carry the chosen file and not
    // this folder.
    EXPECT_EQ(startFolder, pathA);
    ASSERT_EQ(delegate.loads.size(), 1);
    // The 2 is the tag of the project button, which is on from the start; the next test checks
    // both.
    EXPECT_EQ(delegate.loads.first(), std::make_pair(QStringLiteral("/home/user/Movies/film.iso"), 2));

    panel.setOpenPanel(std::make_unique<ChoosingPanel>(QString(), &startFolder));
    panel.showLoadDvdPannel({pathB});
    EXPECT_EQ(delegate.loads.size(), 1); // cancelled
}

TEST(AutoLoadPanel, TheCopyModuleHidesTheContentBox)
{
    AutoLoadDVDCtr panel(nullptr);
    QDialog* window = panel.window();
    window->show();
    // Measured while the content box still shows, as the base for the heights compared below.
    const int fullHeight = window->height();
    const int top = window->geometry().top();
    const int boxHeight = panel.loadDVDContentBox()->height();
    MGCheckButton* project = panel.loadTypeMatrix().at(0);
    MGCheckButton* copy = panel.loadTypeMatrix().at(1);
    EXPECT_EQ(project->property("tag").toInt(), 2);
    EXPECT_EQ(copy->property("tag").toInt(), 32);
    EXPECT_EQ(project->state(), 1);

    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(copy->state(), 1);
    EXPECT_EQ(project->state(), 0);
    EXPECT_TRUE(panel.loadDVDContentBox()->isHidden());
    // The window shrinks by exactly the height of the box. Its top edge stays in place, so only
    // the lower edge moves up.
    EXPECT_EQ(window->height(), fullHeight - boxHeight);
    EXPECT_EQ(window->geometry().top(), top);
    // The OK button has to move up with the lower edge: still below the last choice, yet inside
    // the smaller window.
    EXPECT_GT(panel.btnOK()->geometry().bottom(), panel.loadTypeMatrix().last()->geometry().bottom());
    EXPECT_LE(panel.btnOK()->geometry().bottom(), window->height());

    QTest::mouseClick(copy, Qt::LeftButton); // again: no change
    // A second click on the active button must not take the height of the box off again.
    EXPECT_EQ(window->height(), fullHeight - boxHeight);
    QTest::mouseClick(project, Qt::LeftButton);
    EXPECT_FALSE(panel.loadDVDContentBox()->isHidden());
    EXPECT_EQ(window->height(), fullHeight);
    EXPECT_EQ(panel.btnOK()->accessibleName(), QStringLiteral("OK"));
    // Reads the name the way a screen reader gets it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(copy);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Copy the disc"));
}

// ---- the notice

TEST(CommercialDVDNotice, StartsUntickedCentresOnItsParentAndEndsOnOKOrClose)
{
    ComDVDWarningWndCtrl notice;
    EXPECT_EQ(notice.chkbDontShow()->state(), 0);
    EXPECT_EQ(notice.chkbDontShow()->text(), QStringLiteral("Don't show again"));
    EXPECT_TRUE(notice.lblMsg()->text().startsWith(QStringLiteral("The content obtained by you")));
    // The notice may not close before it has been answered; after the OK below the same call gives
    // true.
    EXPECT_FALSE(notice.windowShouldClose());

    QWidget parent;
    // The centre of this parent is at (600, 500). A notice of 400 by 200 centred there has its
    // corner at (600 - 200, 500 - 100), which is the (400, 400) expected below.
    parent.setGeometry(100, 100, 1000, 800);
    notice.window()->resize(400, 200);
    QPoint placedAt;
    // runModal() blocks until the notice ends, so the clicks are queued first and run once its
    // event loop turns. The position is read there too, while the notice is on the screen.
    QTimer::singleShot(0, notice.window(), [&] {
        placedAt = notice.window()->pos();
        QTest::mouseClick(notice.chkbDontShow(), Qt::LeftButton);
        QTest::mouseClick(notice.btnOK(), Qt::LeftButton);
    });
    EXPECT_EQ(notice.runModal(&parent), 1);
    EXPECT_EQ(placedAt, QPoint(400, 400));
    EXPECT_EQ(notice.chkbDontShow()->state(), 1); // the caller reads it and decides
    EXPECT_TRUE(notice.windowShouldClose());
    EXPECT_FALSE(notice.window()->isVisible());

    // Escape and the window's close confirm it as well.
    QTimer::singleShot(0, notice.window(), [&] { QTest::keyClick(notice.window(), Qt::Key_Escape); });
    // The same object is run again, now without a parent, so an earlier answer must not end the
    // new run. Escape gives the same result as OK.
    EXPECT_EQ(notice.runModal(nullptr), 1);
    QTimer::singleShot(0, notice.window(), [&] { notice.window()->close(); });
    EXPECT_EQ(notice.runModal(nullptr), 1);
    EXPECT_FALSE(notice.window()->isVisible());
}

// ---- udisks over a private bus

namespace {

using WireInterfaces = QMap<QString, QVariantMap>;
using WireTree = QMap<QDBusObjectPath, WireInterfaces>;

// udisks' object manager, answering with a tree in its wire types.
class FakeUdisks : public QDBusVirtualObject
{
public:
    // Public, so that a test can swap it between two calls; each reply sends the tree as it is at
    // that moment.
    WireTree tree;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false makes Qt answer the caller with a D-Bus error, so other calls do not
        // wait for a reply in vain.
        if (message.member() != QLatin1String("GetManagedObjects"))
            return false;
        connection.send(message.createReply(QVariant::fromValue(tree)));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

// The same drive as above in the types that travel over the bus, always with a disc inside; only
// the mount point varies.
WireTree wireTree(bool mounted)
{
    WireTree tree;
    tree[QDBusObjectPath(udisksDrive)][QStringLiteral("org.freedesktop.UDisks2.Drive")] = {
        {QStringLiteral("MediaAvailable"), true},
        {QStringLiteral("MediaCompatibility"), QStringList{QStringLiteral("optical_dvd")}},
        {QStringLiteral("Serial"), QStringLiteral("K8Q95")},
        {QStringLiteral("ConnectionBus"), QStringLiteral("usb")},
    };
    const QDBusObjectPath block(udisksBlock);
    // Here the drive is a D-Bus object path, where the tree above holds a plain string, so the
    // backend has to bring the two forms together.
    tree[block][QStringLiteral("org.freedesktop.UDisks2.Block")] = {
        {QStringLiteral("Device"), QByteArray("/dev/sr0", 9)},
        {QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(udisksDrive))},
        {QStringLiteral("IdLabel"), QStringLiteral("HOLIDAY")},
    };
    // The mount point is sent as 19 bytes without a closing NUL, unlike in udisksTree(), and must
    // still be read as the same path.
    tree[block][QStringLiteral("org.freedesktop.UDisks2.Filesystem")] = {
        {QStringLiteral("MountPoints"),
         QVariant::fromValue(mounted ? QByteArrayList{QByteArray("/media/user/HOLIDAY", 19)}
                                     : QByteArrayList{})},
    };
    return tree;
}

} // namespace

TEST(DriveWatcher, ReadsUdisksOverTheBus)
{
    QProcess daemon;
    // A bus of the test's own, so neither the machine's real drives nor its udisks can take part.
    // The daemon writes its address to standard output, where the test reads it.
    daemon.start(
        QStringLiteral("/usr/bin/dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000))
        GTEST_SKIP() << "no dbus-daemon";
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    // Has to be set before the process first opens the system bus, since that connection is then
    // kept and shared.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    // Qt can put these nested types into a message, or take them out of one, only once they are
    // registered, so this comes before the first call.
    qDBusRegisterMetaType<QByteArrayList>();
    qDBusRegisterMetaType<WireInterfaces>();
    qDBusRegisterMetaType<WireTree>();

    // A second, named connection plays the service, apart from the one through which the backend
    // listens.
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("fake-udisks"));
    ASSERT_TRUE(service.isConnected());
    FakeUdisks udisks;
    udisks.tree = wireTree(false);
    // Object and name are both in place before the watcher is made, so its first request already
    // finds an answer.
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/UDisks2"), &udisks));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.UDisks2")));

    {
        // The inner scope ends the watcher and its backend while the bus is still running.
        UIDVDRomDetect watcher(std::make_unique<UDisksDriveBackend>());
        Recorder listener;
        watcher.setDelegate(&listener);
        // The drive arrives with an asynchronous reply, so events are pumped until it is listed.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return watcher.devices().size() == 1; }));
        EXPECT_EQ(watcher.devices().front().serialNumber, QStringLiteral("K8Q95"));
        EXPECT_FALSE(watcher.devices().front().isInternal);

        // The tree is changed before the signal goes out. The signal itself carries no values, so
        // the new mount can reach the listener only if the backend reads the tree again.
        udisks.tree = wireTree(true);
        service.send(QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/UDisks2/block_devices/sr0"),
                                                QStringLiteral("org.freedesktop.DBus.Properties"),
                                                QStringLiteral("PropertiesChanged")));
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !listener.newDiscs.isEmpty(); }));
        EXPECT_EQ(listener.newDiscs, QStringList{QStringLiteral("/media/user/HOLIDAY")});
        EXPECT_EQ(watcher.getDVDName(watcher.devices().front()), QStringLiteral("HOLIDAY"));
        // The listener is destroyed before the watcher, so it has to be taken out first.
        watcher.setDelegate(nullptr);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-udisks"));
    daemon.kill();
    // Waits for the killed daemon, so that no running process is left when its QProcess is
    // destroyed.
    daemon.waitForFinished();
}
