// The Menu tab and the template server: the download state as the
// catalogue's reports move it, downloads chosen in the browser and fetched
// over loopback HTTPS, a download that fails for good, and the new-templates
// notice on the tab's first showing.

#include "LoopbackHttps.h"
#include "PackageTestSupport.h"
#include "TemplateArchives.h"
#include "TemplateFixtures.h"

#include "BrennowCode/DVDMenuEditorViewCtrl.h"
#include "BrennowCode/DVDMenuViewCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateImageBrowserView.h"
#include "BrennowCode/TemplateManager.h"

#include "Foundation/MGMessageBox.h"
#include "Foundation/MGProgressIndicator.h"
#include "Foundation/NSCategoryView.h"

#include "Host/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QSignalSpy>

using namespace TemplateFixtures;

namespace {

// A catalogue with one present template, "Both", and announced ones that the
// loopback server holds as archives (a missing one answers 404; "hold" never
// answers, so that only the test's own reports move the screen).
class MenuDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree = makeTree(QStringLiteral("menu-download-%1").arg(++counter));
        PJDocument::defaultDocument().newOne();
        Host::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("DVDAspectRatio"));
        Host::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("PremiumTemplateShownVersion"));
        server.setHandler([this](const LoopbackHttps::Request& request) {
            LoopbackHttps::Answer answer;
            answer.silent = hold;
            const auto it = served.constFind(request.path);
            if (it == served.cend())
                answer.status = 404;
            else
                answer.body = *it;
            return answer;
        });
        tree.folders.templateServerURL = server.url(QStringLiteral("/")).toString();
        installShipped(tree, {menuInfo(QStringLiteral("Both"))});
        writePicture(tree.folders.noMenuEditorBackground);
    }

    void TearDown() override
    {
        screen.reset();
        window.reset();
    }

    // Announced by an extra catalogue of that Version (url "<name>.zip").
    void announce(const QStringList& names, const QString& version = QStringLiteral("1"))
    {
        QVariantList list;
        for (const QString& name : names) {
            Host::Dictionary entry = announcement(name, QStringLiteral("Extra"));
            entry.setValue(QStringLiteral("thumbnail"), name + QStringLiteral(".png"));
            entry.setValue(QStringLiteral("localpath"), QStringLiteral("5.x/") + name);
            entry.setValue(QStringLiteral("url"), name + QStringLiteral(".zip"));
            writePicture(tree.userTemplates() + QLatin1Char('/') + name + QStringLiteral(".png"));
            list.append(QVariant::fromValue(entry));
        }
        writePlist(tree.user5x() + QStringLiteral("/ExtraTemplate.plist"),
                   QVariantMap{{QStringLiteral("Version"), version}, {QStringLiteral("Templates"), list}});
    }

    // The screen in a window, "Both" applied over two titles, its first page shown.
    void showScreen(bool withNoticeRunner = true)
    {
        Host::Array titles = Host::Array::make();
        for (int i = 1; i <= 2; ++i) {
            const QString path = PackageTestSupport::makeMediaFile(tree.root + QStringLiteral("/media"),
                                                                   QStringLiteral("t%1.mp4").arg(i));
            titles.append(mediaNodeValue(PackageTestSupport::videoNode(path)));
        }
        PJDocument::defaultDocument().setMediaNodes(titles);
        screen = std::make_unique<DVDMenuViewCtrl>(std::make_unique<TemplateManager>(tree.folders));
        if (withNoticeRunner)
            screen->setPremiumNoticeRunner([this](QWidget* parent) { noticeParents.append(parent); });
        screen->setTemplateID(QStringLiteral("Both"));
        screen->setSelectedTemplateID(QStringLiteral("Both"));
        window = std::make_unique<QWidget>();
        window->resize(1000, 560);
        QWidget* view = screen->view();
        view->setParent(window.get());
        view->resize(window->size());
        window->show();
        screen->showDVDMenuView();
        screen->refreshUIAtPageIndex(0);
    }

    // A double click on the template browser's cell of that template.
    void doubleClick(const QString& templateID)
    {
        const int index = screen->getImageBrowserIndexWithTemplateID(templateID);
        ASSERT_GE(index, 0) << templateID.toStdString();
        screen->templateBrowser()->selectRow(index);
        screen->imageBrowserCellWasDoubleClicked(screen->templateBrowser(), index);
    }

    bool inDownloadState() const
    {
        return screen->isDownloading() && screen->downloadProgress()->isVisible() &&
               screen->pageList()->itemCount() == 0 && !screen->toolsEnabled() &&
               !screen->menuEditor()->getMenuPage();
    }

    // The template's menu page shown, no download under way.
    bool showsTemplate(const QString& templateID) const
    {
        return screen->templateID() == templateID && screen->selectedTemplateID() == templateID &&
               !screen->isDownloading() && !screen->downloadProgress()->isVisible() &&
               screen->pageList()->itemCount() > 0 && screen->menuEditor()->getMenuPage();
    }

    QList<MGMessageBox*> sheets() const
    {
        QList<MGMessageBox*> shown;
        for (MGMessageBox* box : window->findChildren<MGMessageBox*>())
            if (box->isVisible())
                shown.append(box);
        return shown;
    }

    Tree tree;
    LoopbackHttps server;
    QMap<QString, QByteArray> served;
    bool hold = false;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<DVDMenuViewCtrl> screen;
    QList<QWidget*> noticeParents;
    static inline int counter = 0;
};

} // namespace

TEST_F(MenuDownloadTest, TheCataloguesReportsMoveTheDownloadState)
{
    hold = true; // the test reports for the catalogue
    announce({QStringLiteral("Remote"), QStringLiteral("Other"), QStringLiteral("Gone")});
    showScreen();
    ASSERT_TRUE(showsTemplate(QStringLiteral("Both")));

    doubleClick(QStringLiteral("Remote"));
    EXPECT_TRUE(inDownloadState());
    EXPECT_EQ(screen->downloadProgress()->doubleValue(), 0);
    EXPECT_EQ(screen->templateID(), QStringLiteral("Both"));

    TemplateManager* catalogue = &screen->templateManager();
    screen->downloadingWithManager(catalogue, QStringLiteral("Remote"), 40.0f);
    EXPECT_EQ(screen->downloadProgress()->doubleValue(), 40);
    // Progress of a template not chosen is not the indicator's.
    screen->downloadingWithManager(catalogue, QStringLiteral("Other"), 90.0f);
    EXPECT_EQ(screen->downloadProgress()->doubleValue(), 40);

    // The applied template double-clicked mid-download: nothing changes.
    doubleClick(QStringLiteral("Both"));
    EXPECT_TRUE(inDownloadState());
    EXPECT_EQ(screen->selectedTemplateID(), QStringLiteral("Remote"));
    // The awaited one chosen again: raised again, its progress kept.
    doubleClick(QStringLiteral("Remote"));
    EXPECT_TRUE(inDownloadState());
    EXPECT_EQ(screen->downloadProgress()->doubleValue(), 40);

    // Another template's end only lifts its veil.
    const int other = screen->getImageBrowserIndexWithTemplateID(QStringLiteral("Other"));
    ASSERT_FALSE(screen->templateBrowser()->items().at(other)->bLocal());
    QSignalSpy redrawn(screen->templateBrowser()->browserModel(), &QAbstractItemModel::dataChanged);
    screen->downloadedTemplateWithManager(catalogue, QStringLiteral("Other"));
    EXPECT_TRUE(screen->templateBrowser()->items().at(other)->bLocal());
    ASSERT_EQ(redrawn.count(), 1);
    EXPECT_EQ(redrawn.first().at(0).toModelIndex().row(), other);
    EXPECT_TRUE(inDownloadState());
    // Its failure does not end the wait for another, and says nothing.
    screen->downloadFailedWithManager(catalogue, QStringLiteral("Other"));
    EXPECT_TRUE(inDownloadState());
    EXPECT_TRUE(sheets().isEmpty());

    // The chosen template arrives (installed as the catalogue installs it): applied.
    const QString folder = tree.user5x() + QStringLiteral("/Remote");
    const Host::Dictionary info = menuInfo(QStringLiteral("Remote"));
    writeFilesOf(info, tree.user5x());
    writePlist(folder + QStringLiteral("/menuinfo.plist"), QVariant::fromValue(info));
    ASSERT_EQ(catalogue->load5XTemplateWithTemplateFolder(tree.user5x(),
                                                          folder + QStringLiteral("/menuinfo.plist")),
              QStringLiteral("Remote"));
    screen->downloadedTemplateWithManager(catalogue, QStringLiteral("Remote"));
    EXPECT_TRUE(showsTemplate(QStringLiteral("Remote")));
    EXPECT_TRUE(screen->toolsEnabled());
    EXPECT_EQ(screen->templateBrowser()->selectedRow(),
              screen->getImageBrowserIndexWithTemplateID(QStringLiteral("Remote")));

    // A download that fails for good: the wait ends, the applied template
    // stays, and a sheet on the window says which one failed.
    doubleClick(QStringLiteral("Gone"));
    ASSERT_TRUE(inDownloadState());
    screen->downloadFailedWithManager(catalogue, QStringLiteral("Gone"));
    EXPECT_TRUE(showsTemplate(QStringLiteral("Remote")));
    EXPECT_TRUE(screen->toolsEnabled());
    ASSERT_EQ(sheets().size(), 1);
    EXPECT_TRUE(sheets().first()->messageString().contains(QStringLiteral("Gone")) ||
                sheets().first()->messageTextField()->text().contains(QStringLiteral("Gone")));
    sheets().first()->clickDefaultButton();
    TestEnvironment::processEventsUntil([this] { return sheets().isEmpty(); }, 5000);
    EXPECT_TRUE(sheets().isEmpty());

    // Chosen again, it is waited for again.
    doubleClick(QStringLiteral("Gone"));
    EXPECT_TRUE(inDownloadState());
}

TEST_F(MenuDownloadTest, ChosenTemplatesAreFetchedAndAppliedOrFailWithASheet)
{
    announce({QStringLiteral("Fetch"), QStringLiteral("Broken")});
    served[QStringLiteral("/Fetch.zip")] =
        TemplateArchives::templateArchive(tree.root, QStringLiteral("Fetch"), QStringLiteral("Fetch"));
    showScreen();
    // The downloads start on a later turn than the screen's construction.
    TemplateManager& catalogue = screen->templateManager();
    EXPECT_EQ(catalogue.pendingDownloadCount(), 0);
    ASSERT_TRUE(showsTemplate(QStringLiteral("Both")));

    doubleClick(QStringLiteral("Fetch"));
    EXPECT_TRUE(inDownloadState());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !screen->isDownloading(); }, 60000));
    EXPECT_TRUE(showsTemplate(QStringLiteral("Fetch")));
    EXPECT_TRUE(screen->templateBrowser()
                    ->items()
                    .at(screen->getImageBrowserIndexWithTemplateID(QStringLiteral("Fetch")))
                    ->bLocal());
    EXPECT_TRUE(sheets().isEmpty());

    // Every attempt at "Broken" gets a 404.
    doubleClick(QStringLiteral("Broken"));
    EXPECT_TRUE(inDownloadState());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !screen->isDownloading(); }, 60000));
    EXPECT_TRUE(showsTemplate(QStringLiteral("Fetch")));
    EXPECT_EQ(sheets().size(), 1);
    EXPECT_TRUE(server.requests().size() >= 2);
}

TEST_F(MenuDownloadTest, WithoutAServerAChosenTemplateFailsAtOnce)
{
    announce({QStringLiteral("Remote")});
    tree.folders.templateServerURL.clear();
    showScreen();
    doubleClick(QStringLiteral("Remote"));
    EXPECT_TRUE(inDownloadState());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !screen->isDownloading(); }, 5000));
    EXPECT_TRUE(showsTemplate(QStringLiteral("Both")));
    EXPECT_EQ(sheets().size(), 1);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(MenuDownloadTest, TheNewTemplatesNoticeRunsOnTheFirstShowingOnce)
{
    const struct
    {
        const char* name;
        bool extraCatalogue;
        int notices;
    } cases[] = {
        {"an extra catalogue that brought templates", true, 1},
        {"no extra catalogue", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        noticeParents.clear();
        hold = true;
        if (c.extraCatalogue)
            announce({QStringLiteral("Remote")}, QStringLiteral("7"));
        showScreen();
        // Not inside the showing itself.
        EXPECT_TRUE(noticeParents.isEmpty());
        TestEnvironment::processEventsUntil([this] { return !noticeParents.isEmpty(); }, 500);
        screen->view()->hide();
        screen->view()->show();
        TestEnvironment::processEventsUntil([] { return false; }, 200);
        EXPECT_EQ(noticeParents.size(), c.notices);
        if (c.notices)
            EXPECT_EQ(noticeParents.first(), window.get());
        TearDown();
    }
    // Once per catalogue Version: a later screen does not show it again.
    SetUp();
    hold = true;
    announce({QStringLiteral("Remote")}, QStringLiteral("7"));
    Host::UserDefaults::standardUserDefaults().setString(QStringLiteral("7"),
                                                         QStringLiteral("PremiumTemplateShownVersion"));
    showScreen();
    TestEnvironment::processEventsUntil([] { return false; }, 200);
    EXPECT_TRUE(noticeParents.isEmpty());
}
