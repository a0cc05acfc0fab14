// The whole flow as a user goes through it, on a private X server: two
// videos and three pictures added on the Source page, the Menu tab's default
// menu, then the Burn tab writing a DVD folder and an ISO image. The discs are
// read back by lsdvd and played through libdvdnav's navigation machine; the
// project stays as it was and nothing temporary is left. The desktop services
// are stand-ins on private D-Bus daemons: the power-save inhibit is held
// while each job runs and released after it, and "Open Folder" hands the
// file manager the output's address.

#include "../Foundation/StandInBus.h"

#include "BrennowCode/BurnViewCtrl.h"
#include "BrennowCode/FileTableViewController.h"
#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/SourceFileViewCtrl.h"

#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Foundation/TextFieldCell.h"

#include "Host/KeyedArchiver.h"
#include "Host/TemporaryFolders.h"

#include "fixtures/MediaFixtures.h"
#include "support/DvdNavigation.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <QUrl>

using TestEnvironment::processEventsUntil;

namespace {

const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

// The import sheet's file panel, answering at once with fixed paths.
class FixedPanel : public MediaOpenPanel
{
public:
    explicit FixedPanel(QStringList paths) : m_paths(std::move(paths)) {}
    void beginSheet(QWidget*, const Options&, std::function<void(QStringList)> done) override { done(m_paths); }

private:
    QStringList m_paths;
};

// The Burn page's folder panel picks the output folder; any message is kept.
struct FolderPanels : BurnViewCtrl::Panels
{
    QString folder;
    QStringList messages;
    void message(QWidget*, const QString& text, const QString&, bool) override { messages << text; }
    bool askReplace(QWidget*, const QString& text) override
    {
        messages << text;
        return false;
    }
    QString chooseFolder(QWidget*, const QString&) override { return folder; }
};

// The titles, their media items and slides, archived: equal archives, an
// unchanged project.
QByteArray projectArchive()
{
    const auto nodes = Host::KeyedArchiver::archivedData(QVariant::fromValue(MediaNodeManager::share().arrFile_()),
                                                         Host::PropertyList::Format::Xml);
    EXPECT_TRUE(nodes.ok()) << nodes.error().toString().toStdString();
    return nodes.ok() ? nodes.value() : QByteArray();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList runFolderEntries()
{
    const auto run = Host::TemporaryFolders::runFolder();
    return run ? entries(*run) : QStringList();
}

// What one job showed the test while it ran.
struct JobSeen
{
    bool inhibitHeld = false; // when its window first showed
    bool finished = false;
    QStringList boxes; // messages of boxes put up meanwhile
};

class BurnFlow : public StandInBusTest
{
protected:
    void SetUp() override
    {
        StandInBusTest::SetUp();
        m_screenSaver = serve(sessionBus(), kScreenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"),
                              [](const QDBusMessage& call) {
                                  return call.member() == QLatin1String("Inhibit")
                                             ? call.createReply(QVariant::fromValue(uint(7)))
                                             : call.createReply();
                              });
        m_login = serveLogin();
        m_fileManager = serve(sessionBus(), kFileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                              [](const QDBusMessage& call) { return call.createReply(); });
        MediaNodeManager::share().removeAllData();
        PJDocument::defaultDocument().setIsEdited(false);
    }

    void TearDown() override
    {
        MediaNodeManager::share().removeAllData();
        PJDocument::defaultDocument().setIsEdited(false);
        StandInBusTest::TearDown();
    }

    // The screen saver's inhibit taken and not given back; the login
    // manager's descriptor still open.
    bool inhibitHeld() const
    {
        const QStringList screenSaver = m_screenSaver->members();
        return !screenSaver.isEmpty() && screenSaver.last() == QLatin1String("Inhibit") &&
               m_login->members().count(QStringLiteral("Inhibit")) == screenSaver.count(QStringLiteral("Inhibit")) &&
               !inhibitPipeClosed();
    }
    bool inhibitReleased() const
    {
        const QStringList screenSaver = m_screenSaver->members();
        return screenSaver.count(QStringLiteral("Inhibit")) == screenSaver.count(QStringLiteral("UnInhibit")) &&
               inhibitPipeClosed();
    }

    // Presses Burn and follows the job window: "Do nothing" at the end, and
    // "Open Folder" once it says "Successfully". Boxes the job puts up are
    // kept and closed, so that a failure ends the run instead of hanging it.
    JobSeen burn(BurnViewCtrl& page)
    {
        JobSeen seen;
        bool shown = false;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<MGMessageBox*>(modal)) {
                seen.boxes << box->messageTextField()->text();
                box->done(1);
                return;
            }
            if (!modal || modal->objectName() != QLatin1String("BurnProgressWnd"))
                return;
            if (!shown) {
                shown = true;
                seen.inhibitHeld = inhibitHeld();
                auto* action = modal->findChild<QComboBox*>(QStringLiteral("finishAction"));
                action->setCurrentIndex(action->findText(QStringLiteral("Do nothing")));
            }
            const QString status = modal->findChild<QLabel*>(QStringLiteral("status"))->text();
            if (status == QLatin1String("Successfully") && !seen.finished) {
                seen.finished = true;
                modal->findChild<MGHoverButton*>(QStringLiteral("burnOther"))->click();
            }
        });
        tick.start(50);
        page.burnButton()->click(); // returns once the job window has closed
        return seen;
    }

    StandIn* m_screenSaver = nullptr;
    StandIn* m_login = nullptr;
    StandIn* m_fileManager = nullptr;
};

} // namespace

TEST_F(BurnFlow, SourcePageToFolderAndImageThroughTheMainWindow)
{
    QStringList videos;
    for (const double seconds : {2.0, 3.0}) {
        MediaFixtures::VideoSpec spec;
        spec.durationSeconds = seconds;
        spec.toneHz = 300 + 100 * seconds;
        videos << MediaFixtures::video(spec);
    }
    QStringList pictures;
    for (int i = 0; i < 3; ++i) {
        MediaFixtures::PictureSpec spec;
        spec.width = 400 + 8 * i; // a different picture each
        pictures << MediaFixtures::picture(spec);
    }
    ASSERT_FALSE(videos.contains(QString()) || pictures.contains(QString()));

    MainWindowCtrl main;
    main.setQuitHandler([] {});
    main.show();
    ASSERT_TRUE(main.clickTab(MainWindowCtrl::SourceTab));

    // Source page: the videos, then the pictures as one slideshow title.
    auto* source = dynamic_cast<SourceFileViewCtrl*>(main.sceneForTag(MainWindowCtrl::SourceTab));
    ASSERT_TRUE(source);
    FileTableViewController& list = *source->fileTableViewController();
    for (const QStringList& paths : {videos, pictures}) {
        list.setOpenPanel(std::make_shared<FixedPanel>(paths));
        source->clickAddFile();
        ASSERT_TRUE(processEventsUntil([&] { return !list.isImporting(); }, 60'000));
    }
    const QList<MediaNodeRef> nodes = list.arrCoreData_();
    ASSERT_EQ(nodes.count(), 3);
    EXPECT_EQ(nodes[0]->iFlag_(), MediaNode::KindVideo);
    EXPECT_EQ(nodes[1]->iFlag_(), MediaNode::KindVideo);
    EXPECT_EQ(nodes[2]->iFlag_(), MediaNode::KindSlideshow);
    EXPECT_EQ(nodes[2]->arrSlide().count(), 3);
    // The rows' pictures come a little later and are part of the project.
    for (int i : {0, 1})
        ASSERT_TRUE(processEventsUntil([&] { return !nodes[i]->videoThunbailPath().isEmpty(); }, 20'000));
    QList<double> lengths;
    for (const MediaNodeRef& node : nodes)
        lengths << node->fileLenght();

    // Menu tab: the default template's menu.
    ASSERT_TRUE(main.clickTab(MainWindowCtrl::MenuTab));
    const Trennic::DVDMenuInfoRef menu = PJDocument::defaultDocument().dvdMenuInfo();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->bNoMenu());

    // Burn tab: a folder, then an image, into a folder chosen on the page.
    ASSERT_TRUE(main.clickTab(MainWindowCtrl::BurnTab));
    auto* page = dynamic_cast<BurnViewCtrl*>(main.sceneForTag(MainWindowCtrl::BurnTab));
    ASSERT_TRUE(page);
    FolderPanels panels;
    panels.folder = TestEnvironment::makeScratchDir(QStringLiteral("flow-output"));
    page->setPanels(&panels);
    page->chooseOutputPath();
    ASSERT_EQ(page->outputFolderField()->text(), panels.folder);
    page->discLabelField()->setText(QStringLiteral("Holiday"));

    const QByteArray before = projectArchive();
    ASSERT_FALSE(before.isEmpty());
    const QStringList runBefore = runFolderEntries();
    struct Target
    {
        BurnViewCtrl::Target target;
        QString output;
    };
    QStringList outputs;
    for (const Target& target : {Target{BurnViewCtrl::ToFolder, QStringLiteral("Holiday")},
                                 Target{BurnViewCtrl::ToISO, QStringLiteral("Holiday.iso")}}) {
        SCOPED_TRACE(target.output.toStdString());
        page->radio(target.target)->click();
        ASSERT_EQ(page->target(), target.target);
        const int revealsBefore = int(m_fileManager->calls().size());
        const JobSeen seen = burn(*page);
        ASSERT_TRUE(seen.finished) << (seen.boxes + panels.messages).join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(seen.boxes.isEmpty()) << seen.boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(panels.messages.isEmpty()) << panels.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(seen.inhibitHeld);
        EXPECT_TRUE(inhibitReleased());
        EXPECT_TRUE(page->burnButton()->isEnabled());

        const QString disc = QDir(panels.folder).filePath(target.output);
        outputs << target.output;
        outputs.sort();
        EXPECT_EQ(entries(panels.folder), outputs);
        EXPECT_EQ(runFolderEntries(), runBefore);
        EXPECT_EQ(projectArchive(), before);

        // "Open Folder" shows the output in the file manager.
        ASSERT_TRUE(processEventsUntil([&] { return m_fileManager->calls().size() > revealsBefore; }));
        const Call reveal = m_fileManager->calls().last();
        EXPECT_EQ(reveal.member, QStringLiteral("ShowItems"));
        EXPECT_EQ(reveal.arguments.value(0).toStringList(),
                  QStringList{QString::fromLatin1(QUrl::fromLocalFile(disc).toEncoded())});

        const QList<double> discLengths = OutsideReaders::lsdvdLengths(disc);
        ASSERT_EQ(discLengths.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(discLengths[i], lengths[i], 1.0) << "title " << i + 1;

        const DvdNavigation::MenuPages menus = DvdNavigation::explore(disc);
        EXPECT_TRUE(menus.failures.isEmpty()) << menus.failures.join(QStringLiteral("; ")).toStdString();
        QSet<int> reached;
        for (const QList<DvdNavigation::Place>& leads : menus.leads)
            for (const DvdNavigation::Place& lead : leads)
                if (lead.title > 0)
                    reached.insert(lead.title);
        EXPECT_EQ(reached, (QSet<int>{1, 2, 3}));
    }
    EXPECT_EQ(m_screenSaver->members().count(QStringLiteral("Inhibit")), 2);
}
