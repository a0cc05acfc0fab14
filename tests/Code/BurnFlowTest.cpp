// The whole flow as a user goes through it, on a private X server: two
// videos and three pictures added on the Source page, the Menu tab's default
// menu, then the Burn tab writing a DVD folder and an ISO image. The discs are
// read back by lsdvd and played through libdvdnav's navigation machine; the
// project stays as it was and nothing temporary is left. The desktop services
// are stand-ins on private D-Bus daemons: the power-save inhibit is held
// while each job runs and released after it, and "Open Folder" hands the
// file manager the output's address.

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

#include "MainWindowFlow.h"
#include "PackageTestSupport.h"

#include "fixtures/MediaFixtures.h"
#include "support/DvdNavigation.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <QUrl>

using TestEnvironment::processEventsUntil;

namespace {

// The titles, their media items and slides, archived: equal archives, an
// unchanged project.
QByteArray projectArchive()
{
    const auto nodes = Host::KeyedArchiver::archivedData(QVariant::fromValue(MediaNodeManager::share().arrFile_()),
                                                         Host::PropertyList::Format::Xml);
    EXPECT_TRUE(nodes.ok()) << nodes.error().toString().toStdString();
    return nodes.ok() ? nodes.value() : QByteArray();
}

// UTF-32 text as media records store paths.
QByteArray wide(const QString& text)
{
    const QList<uint> units = text.toUcs4();
    return QByteArray(reinterpret_cast<const char*>(units.constData()),
                      units.size() * qsizetype(sizeof(uint)));
}

// A resolved archive with a media path moved: in texts, and in the
// fixed-size UTF-32 path fields of media records (the rest of the field is
// zeros, so the record keeps its size and layout).
QVariant moved(const QVariant& value, const QString& from, const QString& to)
{
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant& entry : list)
            entry = moved(entry, from, to);
        return list;
    }
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = moved(it.value(), from, to);
        return map;
    }
    if (value.typeId() == QMetaType::QString)
        return value.toString() == from ? to : value.toString();
    if (value.typeId() == QMetaType::QByteArray) {
        QByteArray bytes = value.toByteArray();
        const QByteArray oldText = wide(from) + QByteArray(4, 0);
        const QByteArray newText = wide(to);
        const qsizetype at = bytes.indexOf(oldText);
        if (at < 0 || at + qMax(oldText.size(), newText.size() + 4) > bytes.size())
            return bytes;
        bytes.replace(at, oldText.size() - 4, QByteArray(oldText.size() - 4, 0));
        bytes.replace(at, newText.size(), newText);
        return bytes;
    }
    return value;
}

// A resolved archive less what reloading media changes by design: the
// "thumbnailPath" of media items and the "thumbnail" of the titles' edit
// dictionaries name cache pictures in the run's temporary folder, made again
// under new names, and no trims ("trimArry" of the edit dictionaries,
// "trimSections" of media items) come back as one section over the whole
// video, as reloading applies an empty trim list (the test checks that on
// the items).
QVariant comparable(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant& entry : list)
            entry = comparable(entry);
        return list;
    }
    if (value.typeId() != QMetaType::QVariantMap)
        return value;
    QVariantMap map = value.toMap();
    map.remove(QStringLiteral("thumbnailPath")); // a media item's cache picture
    map.remove(QStringLiteral("trimSections"));  // a media item's trims
    for (auto it = map.begin(); it != map.end(); ++it) {
        it.value() = comparable(it.value());
        if (it.key() == QLatin1String("videoDict")) {
            QVariantMap edits = it.value().toMap();
            edits.remove(QStringLiteral("thumbnail"));
            edits.remove(QStringLiteral("trimArry"));
            it.value() = edits;
        }
    }
    return map;
}

// The document's menu, archived.
QByteArray menuArchive()
{
    const Trennic::DVDMenuInfoRef menu = PJDocument::defaultDocument().dvdMenuInfo();
    const auto archive =
        Host::KeyedArchiver::archivedData(Host::fromObject(menu), Host::PropertyList::Format::Xml);
    EXPECT_TRUE(archive.ok()) << archive.error().toString().toStdString();
    return archive.ok() ? archive.value() : QByteArray();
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

using MainWindowFlow::FixedPanel;
using MainWindowFlow::FolderPanels;
using MainWindowFlow::JobSeen;

class BurnFlow : public MainWindowFlow::Fixture
{
};

} // namespace

TEST_F(BurnFlow, SourcePageToFolderAndImageThroughTheMainWindow)
{
    // Every value set into the menu model must be archivable, checked where
    // it is set (Host::ModelCheck).
    const Host::ModelCheck::Recorder modelCheck;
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
    main.openNewProj(); // as the guide's "New Project" does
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
    EXPECT_TRUE(modelCheck.messages().isEmpty())
        << modelCheck.messages().join(QLatin1Char('\n')).toStdString();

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

    EXPECT_TRUE(modelCheck.messages().isEmpty())
        << modelCheck.messages().join(QLatin1Char('\n')).toStdString();

    // Save after the burns: the package is written, and the project reopened
    // through the main window, its media reloaded, is the one saved.
    PJDocument& document = PJDocument::defaultDocument();
    const QString package = TestEnvironment::makeScratchDir(QStringLiteral("flow-project")) +
                            QStringLiteral("/Holiday.vorelproj");
    const Host::Result<void> saved = document.saveAs(package);
    ASSERT_TRUE(saved) << saved.error().message.toStdString();
    using PackageTestSupport::firstDifference;
    using PackageTestSupport::resolvedArchive;
    // Reopened, the videos are read from their links in the package.
    QVariant savedTitles = comparable(resolvedArchive(projectArchive()));
    QVariant savedMenus = comparable(resolvedArchive(menuArchive()));
    ASSERT_TRUE(savedTitles.isValid() && savedMenus.isValid());
    for (const QString& video : videos) {
        const QString linked = QDir(package).filePath(QFileInfo(video).fileName());
        ASSERT_TRUE(QFileInfo::exists(linked));
        savedTitles = moved(savedTitles, video, linked);
        savedMenus = moved(savedMenus, video, linked);
    }
    main.openOldProj(package);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const QList<MediaNodeRef> reopened = list.arrCoreData_();
            return !list.isImporting() && reopened.count() == 3 && reopened[0]->mediaItem() &&
                   reopened[1]->mediaItem();
        },
        60'000));
    for (int i : {0, 1})
        ASSERT_TRUE(processEventsUntil([&] { return !list.arrCoreData_()[i]->videoThunbailPath().isEmpty(); },
                                       20'000));
    ASSERT_TRUE(main.clickTab(MainWindowCtrl::MenuTab));
    for (int i : {0, 1}) {
        const Pelliform::OY_MediaItemRef item = list.arrCoreData_()[i]->mediaItem();
        ASSERT_EQ(item->trimSections().size(), 1u) << "title " << i + 1;
        EXPECT_EQ(item->trimSections()[0]->start(), 0);
        EXPECT_NEAR(item->trimSections()[0]->end(), lengths[i], 0.01);
    }
    const QString titlesDiffer = firstDifference(comparable(resolvedArchive(projectArchive())), savedTitles);
    EXPECT_TRUE(titlesDiffer.isEmpty()) << titlesDiffer.toStdString();
    const QString menusDiffer = firstDifference(comparable(resolvedArchive(menuArchive())), savedMenus);
    EXPECT_TRUE(menusDiffer.isEmpty()) << menusDiffer.toStdString();

    // Nothing unarchivable entered the menu model on the way.
    EXPECT_TRUE(modelCheck.messages().isEmpty())
        << modelCheck.messages().join(QLatin1Char('\n')).toStdString();
}
