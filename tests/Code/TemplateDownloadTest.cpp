// Templates from the template server over loopback HTTPS: the extra-catalogue
// check, template downloads with retries, priority and delegate calls, and
// the server setting that turns it all off.

#include "LoopbackHttps.h"
#include "TemplateArchives.h"
#include "TemplateFixtures.h"

#include "BrennowCode/ResDownloadMgr.h"
#include "BrennowCode/TemplateManager.h"

#include "Host/PropertyList.h"
#include "Lumivane/TextAttributes.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>

#include <functional>

using namespace TemplateArchives;
using namespace TemplateFixtures;

namespace {

// Serves both as the key under which cases put the catalogue document into Start::served and as
// the entry they expect in paths(), so it must match the request path exactly, leading slash
// included.
const QString kCataloguePath = QStringLiteral("/002/817/ExtraTemplate.json");

// An archive of these entries, names exactly as given.
QByteArray zipOfEntries(const QString& path, const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    int error = 0;
    // ZIP_TRUNCATE drops whatever an archive already at this path holds, so only the given entries
    // end up in the result.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, data] : entries) {
        // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees
        // it and reads it only in zip_close. The entries must therefore stay alive and unchanged
        // until then, which the reference parameter ensures.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        EXPECT_GE(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    // The file is written here and not by the adds above, so reading it back has to come after
    // this call.
    EXPECT_EQ(zip_close(archive), 0);
    return TestEnvironment::readFile(path);
}

// Keeps the manager's delegate calls in the order they arrive, so that cases can compare whole
// lists. The manager gets a plain pointer to it; each case declares its record before the manager
// exists, so the record outlives it.
struct DelegateRecord : TemplateManagerDelegate
{
    QStringList downloaded;
    QStringList failed;
    // Template id and value, on a scale of 0 to 100, unlike the 0 to 1 of a ResDownloadMgr item's
    // progress().
    QList<std::pair<QString, float>> progress;

    void downloadedTemplateWithManager(TemplateManager*, const QString& id) override
    {
        downloaded.append(id);
    }
    void downloadingWithManager(TemplateManager*, const QString& id, float value) override
    {
        progress.append({id, value});
    }
    void downloadFailedWithManager(TemplateManager*, const QString& id) override { failed.append(id); }
};

// One start against the server: a tree, files the server holds by path
// (a missing path is a 404; an empty body a 500), and the requests made.
struct Start
{
    Tree tree;
    LoopbackHttps server;
    QMap<QString, QByteArray> served;

    // The handler captures this and looks into served at the time of each request. Cases can
    // therefore fill or change served after construction, even between two runs, but a Start must
    // stay where it was built.
    explicit Start(const QString& name) : tree(makeTree(name))
    {
        server.setHandler([this](const LoopbackHttps::Request& request) {
            LoopbackHttps::Answer answer;
            // An iterator is used instead of value() because an absent path and a present but
            // empty body must differ: served["/Fails.zip"] = QByteArray() answers 500, while a
            // path never set answers 404.
            const auto it = served.constFind(request.path);
            if (it == served.cend())
                answer.status = 404;
            else if (it->isEmpty())
                answer.status = 500;
            else
                answer.body = *it;
            return answer;
        });
        // Points the tree's settings at the server root, so a catalogue url such as "Aurora.zip"
        // is requested as "/Aurora.zip". run() hands these folders to the manager, so a case that
        // wants another address must change it before run().
        tree.folders.templateServerURL = server.url(QStringLiteral("/")).toString();
        QDir().mkpath(tree.user5x());
    }

    // Lists the requests in the order they were made with repeats kept, which is how the retry
    // cases count their attempts.
    QStringList paths() const
    {
        QStringList list;
        for (const LoopbackHttps::Request& request : server.requests())
            list.append(request.path);
        return list;
    }
    // Keeps the paths that contain ".zip", which leaves out the catalogue check's JSON request.
    QStringList archivePaths() const { return paths().filter(QStringLiteral(".zip")); }

    // Announces downloadable templates in the extra catalogue (localpath
    // "5.x/<name>", url "<name>.zip", a thumbnail in the user template folder).
    void announce(const QStringList& names, const QMap<QString, QString>& urls = {})
    {
        QVariantList list;
        for (const QString& name : names) {
            Host::Dictionary entry = announcement(name, QStringLiteral("Extra"));
            entry.setValue(QStringLiteral("thumbnail"), name + QStringLiteral(".png"));
            entry.setValue(QStringLiteral("localpath"), QStringLiteral("5.x/") + name);
            // The default applies only to names missing from urls. With {{"Urlless", ""}}, Urlless
            // gets an empty url while Aurora gets "Aurora.zip".
            entry.setValue(QStringLiteral("url"), urls.value(name, name + QStringLiteral(".zip")));
            writePicture(tree.userTemplates() + QLatin1Char('/') + name + QStringLiteral(".png"));
            list.append(QVariant::fromValue(entry));
        }
        // Version "1" is what the server's catalogue is measured against: "1" there fetches
        // nothing, "1.2" fetches the archive. announce({}) is thus a way to set up a local version
        // with no templates in it.
        writePlist(tree.user5x() + QStringLiteral("/ExtraTemplate.plist"),
                   QVariantMap{{QStringLiteral("Version"), QStringLiteral("1")},
                               {QStringLiteral("Templates"), list}});
    }

    // Constructs the manager (which checks the catalogue) and waits for it.
    std::unique_ptr<TemplateManager> run(DelegateRecord* record = nullptr, bool download = false,
                                         const std::function<void(TemplateManager&)>& before = {})
    {
        auto manager = std::make_unique<TemplateManager>(tree.folders);
        // Set before downloads are asked for, so that their reports reach the record.
        manager->setDelegate(record);
        if (download)
            manager->downloadTemplates();
        // Runs after the downloads are queued but before any event is processed here, which lets a
        // case reorder the queue ahead of the first request.
        if (before)
            before(*manager);
        // Both conditions are needed, since the catalogue check and the template downloads end
        // independently. A timeout after 30 seconds fails the expectation but still returns the
        // manager, so the case's own checks run as well.
        EXPECT_TRUE(TestEnvironment::processEventsUntil(
            [&manager] {
                return !manager->isCheckingExtraCatalogue() && manager->pendingDownloadCount() == 0;
            },
            30000));
        return manager;
    }
};

// Builds a flat JSON object with every value as a string: {{"Version", "2"}, {"SupportVersion",
// "5.0"}} becomes {"SupportVersion": "5.0", "Version": "2"}, in key order. Nothing is escaped, so
// keys and values must not contain quotes or backslashes.
QByteArray catalogueDocument(const QVariantMap& fields)
{
    QStringList pairs;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        pairs.append(QStringLiteral("\"%1\": \"%2\"").arg(it.key(), it->toString()));
    return QStringLiteral("{%1}").arg(pairs.join(QStringLiteral(", "))).toUtf8();
}

// An extra-catalogue archive announcing one template with its thumbnail.
QByteArray extraCatalogueArchive(const QString& scratch, const QString& version, const QString& name)
{
    const QString folder = TestEnvironment::makeScratchDir(scratch + QStringLiteral("-extra"));
    Host::Dictionary entry = announcement(name, QStringLiteral("Extra"));
    // The picture travels inside the archive beside the plist and lands with it in the 5.x folder,
    // hence the prefix. announce() writes its pictures one level higher and so leaves the prefix
    // out.
    entry.setValue(QStringLiteral("thumbnail"), QStringLiteral("5.x/") + name + QStringLiteral(".png"));
    writePicture(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    writePlist(folder + QStringLiteral("/ExtraTemplate.plist"),
               QVariantMap{{QStringLiteral("Version"), version},
                           {QStringLiteral("SupportVersion"), QStringLiteral("5.0")},
                           {QStringLiteral("Templates"), QVariantList{QVariant::fromValue(entry)}}});
    return zipOfFolder(folder);
}

} // namespace

// Each case fills the served files, runs one or more managers on its own Start, and then judges by
// the requests made, the delegate calls and the files on disk. The request list matters most, as
// it shows what was skipped as well as what was fetched.
TEST(TemplateDownload, EdgeCasesOfTheCatalogueCheckAndTheDownloads)
{
    const struct
    {
        const char* name;
        std::function<void(Start&)> check;
    } cases[] = {
        {"support version newer than the application: nothing fetched",
         [](Start& s) {
             // Only SupportVersion stands in the way: the version is new and the archive really is
             // served, so a fetch made by mistake would succeed and show both as a request and as
             // a plist. A later case with "5.9" is fetched, so "5.11" has to rank above "5.9"
             // although it sorts below it as text.
             s.served[kCataloguePath] = catalogueDocument({{"Version", "9"},
                                                           {"SupportVersion", "5.11"},
                                                           {"url", s.server.url("/extra.zip").toString()}});
             s.served["/extra.zip"] = extraCatalogueArchive(s.tree.root, "9", "Fresh");
             s.run();
             EXPECT_EQ(s.paths(), QStringList{kCataloguePath});
             EXPECT_FALSE(QFileInfo::exists(s.tree.user5x() + "/ExtraTemplate.plist"));
         }},
        {"equal version: nothing fetched",
         [](Start& s) {
             s.announce({});
             // No archive is served, yet a mistaken fetch would still be noticed, because requests
             // answered with 404 are recorded too.
             s.served[kCataloguePath] = catalogueDocument({{"Version", "1"},
                                                           {"SupportVersion", "5.10"},
                                                           {"url", s.server.url("/extra.zip").toString()}});
             s.run();
             EXPECT_EQ(s.paths(), QStringList{kCataloguePath});
         }},
        {"newer version: fetched, listed from the next start",
         [](Start& s) {
             s.announce({});
             s.served[kCataloguePath] = catalogueDocument({{"Version", "1.2"},
                                                           {"SupportVersion", "5.9"},
                                                           {"url", s.server.url("/extra.zip").toString()}});
             s.served["/extra.zip"] = extraCatalogueArchive(s.tree.root, "1.2", "Fresh");
             const auto first = s.run();
             EXPECT_EQ(s.paths(), (QStringList{kCataloguePath, "/extra.zip"}));
             // The running manager keeps the catalogue it started with; the fetched one is only on
             // disk so far.
             EXPECT_FALSE(first->getTemplateSettingWithTemplateID("Fresh"));
             // The second start's check now ends in a 404, so what it lists can only come from the
             // files the first start left behind.
             s.served.remove(kCataloguePath);
             const auto next = s.run();
             EXPECT_TRUE(next->getTemplateSettingWithTemplateID("Fresh"));
             EXPECT_EQ(next->extraCatalogueVersion(), "1.2");
         }},
        {"no url: nothing fetched",
         [](Start& s) {
             // Version 2 with support from 5.0 would qualify for a fetch, so the missing url is
             // the only reason to stop.
             s.served[kCataloguePath] = catalogueDocument({{"Version", "2"}, {"SupportVersion", "5.0"}});
             s.run();
             EXPECT_EQ(s.paths(), QStringList{kCataloguePath});
         }},
        {"archive on another host: refused",
         [](Start& s) {
             QUrl elsewhere = s.server.url("/extra.zip");
             // Only the host name changes; scheme, port and path stay those of the test server.
             // The refusal must therefore come from comparing hosts.
             elsewhere.setHost("localhost");
             s.served[kCataloguePath] = catalogueDocument(
                 {{"Version", "2"}, {"SupportVersion", "5.0"}, {"url", elsewhere.toString()}});
             s.run();
             EXPECT_EQ(s.paths(), QStringList{kCataloguePath});
         }},
        {"archive without a readable catalogue: none left, templates kept",
         [](Start& s) {
             s.announce({});
             // Stands for a template downloaded earlier, next to the catalogue that is about to be
             // replaced. Dropping the catalogue must not take its neighbours along.
             writeBytes(s.tree.user5x() + "/Kept/MenuInfo.plist", "a download of an earlier start");
             const QString folder = TestEnvironment::makeScratchDir(s.tree.root + "-broken");
             // The archive itself unpacks properly; only the plist inside cannot be read.
             writeBytes(folder + "/ExtraTemplate.plist", "not a property list");
             s.served[kCataloguePath] = catalogueDocument({{"Version", "2"},
                                                           {"SupportVersion", "5.0"},
                                                           {"url", s.server.url("/extra.zip").toString()}});
             s.served["/extra.zip"] = zipOfFolder(folder);
             s.run();
             // One request for the document and one for the archive: unlike a template archive,
             // the catalogue archive is not tried again within a start.
             EXPECT_EQ(s.paths().size(), 2);
             // The version 1 catalogue written by announce() is gone too, not just the unreadable
             // new one.
             EXPECT_FALSE(QFileInfo::exists(s.tree.user5x() + "/ExtraTemplate.plist"));
             EXPECT_TRUE(QFileInfo::exists(s.tree.user5x() + "/Kept/MenuInfo.plist"));
         }},
        {"installed and url-less entries skipped; progress 0 to 100 for the name",
         [](Start& s) {
             s.announce({"Aurora", "Installed", "Urlless"}, {{"Urlless", ""}});
             // A Template.plist in the template's folder is enough for it to count as installed,
             // whatever the file contains.
             writeBytes(s.tree.user5x() + "/Installed/Template.plist", "legacy");
             s.served["/Aurora.zip"] = templateArchive(s.tree.root, "Aurora", "Aurora");
             DelegateRecord record;
             const auto manager = s.run(&record, true);
             EXPECT_EQ(s.archivePaths(), QStringList{"/Aurora.zip"});
             EXPECT_EQ(record.downloaded, QStringList{"Aurora"});
             EXPECT_TRUE(record.failed.isEmpty());
             // Must be an ASSERT, because last() below needs a list that is not empty. It leaves
             // only this lambda, so the remaining cases still run.
             ASSERT_FALSE(record.progress.isEmpty());
             for (const auto& [id, value] : record.progress) {
                 EXPECT_EQ(id, "Aurora");
                 EXPECT_TRUE(value >= 0 && value <= 100) << value;
             }
             EXPECT_EQ(record.progress.last().second, 100.0f);
             // Asks the same manager that did the download: an installed template takes effect at
             // once, whereas a new catalogue waits for the next start.
             const Host::Dictionary aurora = manager->getTemplateSettingWithTemplateID("Aurora");
             EXPECT_EQ(aurora.integer("menutype"), 3);
             EXPECT_EQ(aurora.string("prefixpath"), s.tree.user5x());
             // Installed now: a later call fetches nothing.
             manager->downloadTemplates();
             // Read without processing events in between, so a newly queued download would still
             // be counted.
             EXPECT_EQ(manager->pendingDownloadCount(), 0);
         }},
        {"the third of three chosen goes next, the others keep their order",
         [](Start& s) {
             s.announce({"One", "Two", "Three"});
             for (const QString name : {"One", "Two", "Three"})
                 s.served["/" + name + ".zip"] = templateArchive(s.tree.root, name, name);
             DelegateRecord record;
             // The queue holds One, Two, Three when the hook runs; moving Three to the front gives
             // Three, One, Two.
             s.run(&record, true, [](TemplateManager& m) { m.upperPriorityByID("Three"); });
             EXPECT_EQ(s.archivePaths(), (QStringList{"/Three.zip", "/One.zip", "/Two.zip"}));
             EXPECT_EQ(record.downloaded, (QStringList{"Three", "One", "Two"}));
         }},
        {"four failures: four requests, one failure report",
         [](Start& s) {
             s.announce({"Fails"});
             s.served["/Fails.zip"] = QByteArray();
             DelegateRecord record;
             s.run(&record, true);
             // One first try and three retries. The download has to stay pending between tries, or
             // run() would return before all four were made.
             EXPECT_EQ(s.archivePaths(), QStringList(4, QStringLiteral("/Fails.zip")));
             EXPECT_EQ(record.failed, QStringList{"Fails"});
             EXPECT_TRUE(record.downloaded.isEmpty());
         }},
        {"an archive of a template the catalogue does not know: fetched again, never reported installed",
         [](Start& s) {
             s.announce({"Known"});
             // The transfer succeeds and the archive is sound, but it holds the template Stranger
             // where the catalogue announced Known.
             s.served["/Known.zip"] = templateArchive(s.tree.root, "Known", "Stranger");
             DelegateRecord record;
             const auto manager = s.run(&record, true);
             // Unsuitable contents count as a failed try just like a server error, with the same
             // limit of four.
             EXPECT_EQ(s.archivePaths(), QStringList(4, QStringLiteral("/Known.zip")));
             EXPECT_TRUE(record.downloaded.isEmpty());
             EXPECT_EQ(record.failed, QStringList{"Known"});
             EXPECT_FALSE(QFileInfo::exists(s.tree.user5x() + "/Known"));
             // The default -7 comes back only when the entry has no menutype, which shows that the
             // announcement was not turned into an installed template. Aurora above has 3 there.
             EXPECT_EQ(manager->getTemplateSettingWithTemplateID("Known").integer("menutype", -7), -7);
         }},
        {"an archive with an entry that climbs out: refused, nothing written, given up",
         [](Start& s) {
             s.announce({"Climber"});
             // A proper menu info, so that the climbing entry is the only thing wrong with the
             // archive.
             const QByteArray info = Host::PropertyList::toData(QVariant::fromValue(menuInfo("Climber")),
                                                                Host::PropertyList::Format::Xml)
                                         .valueOr(QByteArray());
             // The harmless entry comes first on purpose. Unpacked into the 5.x folder,
             // "../escape.txt" would land in the user template folder above it, and the checks
             // below look for both entries: the whole archive must be refused, not just the bad
             // part.
             s.served["/Climber.zip"] = zipOfEntries(
                 s.tree.root + "/climber.zip", {{"Climber/MenuInfo.plist", info}, {"../escape.txt", "out"}});
             DelegateRecord record;
             s.run(&record, true);
             EXPECT_EQ(s.archivePaths().size(), 4);
             EXPECT_EQ(record.failed, QStringList{"Climber"});
             EXPECT_FALSE(QFileInfo::exists(s.tree.userTemplates() + "/escape.txt"));
             EXPECT_FALSE(QFileInfo::exists(s.tree.user5x() + "/Climber"));
         }},
    };
    int index = 0;
    // Each case gets a fresh server and a tree of its own, named edge-0, edge-1 and so on, so no
    // files or requests carry over. The download manager is shared by the whole process, which is
    // why its count is checked after every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start start(QStringLiteral("edge-%1").arg(index++));
        c.check(start);
        // Nothing is left in the run's download folder.
        EXPECT_TRUE(ResDownloadMgr::defaultManager().downloadCount() == 0);
    }
}

// Everything else invites requests: a newer catalogue is served, a template is announced and
// downloads are asked for. Only the server setting can keep the request list empty.
TEST(TemplateDownload, AServerSettingThatIsEmptyOrPlainHttpMakesNoRequest)
{
    for (const bool plain : {false, true}) {
        Start start(QStringLiteral("off-%1").arg(plain));
        start.announce({"Aurora"});
        start.served[kCataloguePath] = catalogueDocument({{"Version", "2"}, {"SupportVersion", "5.0"}});
        QUrl address = start.server.url(QStringLiteral("/"));
        address.setScheme(QStringLiteral("http"));
        // Replaces the address set by the Start constructor. The plain variant keeps the host and
        // port of the real server and changes only the scheme.
        start.tree.folders.templateServerURL = plain ? address.toString() : QString();
        DelegateRecord record;
        const auto manager = start.run(&record, true);
        // With nothing pending, run() can return at once. The condition is never true, so this
        // processes events for the full 300 milliseconds and gives a late request time to show up.
        TestEnvironment::processEventsUntil([] { return false; }, 300);
        EXPECT_TRUE(start.server.requests().isEmpty()) << plain;
        EXPECT_FALSE(manager->templateServerBase().isValid());
    }
}

// Checks a font that arrives inside a template archive. The lookup before the run shows that the
// name is unknown to this process, without which the lookup after it would prove nothing.
TEST(TemplateDownload, ADownloadedFontDrawsInThisProcessAndIsNotCopied)
{
    Start start(QStringLiteral("font"));
    start.announce({"Lettered"});
    // The font file carries a made-up family name, so no font already on the machine should answer
    // to it.
    start.served["/Lettered.zip"] = templateArchive(
        start.tree.root, "Lettered", "Lettered",
        {{QStringLiteral("Lettered/fonts/Glyphwise.ttf"), renamedFont(QStringLiteral("Glyphwise"))}});
    EXPECT_FALSE(Lumivane::TextAttributes::resolvedFont(QStringLiteral("Glyphwise")).installed);
    DelegateRecord record;
    start.run(&record, true);
    ASSERT_EQ(record.downloaded, QStringList{"Lettered"});
    EXPECT_TRUE(Lumivane::TextAttributes::resolvedFont(QStringLiteral("Glyphwise")).installed);
    // Being listed as installed is not enough; the text must really be drawn with the new font.
    EXPECT_TRUE(drawsUnlikeDejaVu(QStringLiteral("Glyphwise")));
    // On Linux this is the user's own font folder, where fonts become visible to other programs.
    // The template's font is to be used from where it was unpacked.
    EXPECT_FALSE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                   QStringLiteral("/fonts")));
}

// Exercises the download manager without templates, in four rounds: success, server error, success
// with callbacks, and cancelling. The rounds share the manager, the folder and the heard list, so
// each waits for the count to reach 0 and the list is cleared before the next.
TEST(ResDownloadMgr, EachItemReportsInOrderThroughNotificationsOrItsCallbacks)
{
    LoopbackHttps server([](const LoopbackHttps::Request& request) {
        LoopbackHttps::Answer answer;
        // The failing path sends the same 64 KiB body as the others, so only the status can make
        // it fail.
        answer.status = request.path == QLatin1String("/broken.zip") ? 500 : 200;
        answer.body = QByteArray(64 * 1024, 'z');
        return answer;
    });
    ResDownloadMgr& manager = ResDownloadMgr::defaultManager();
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("resdownload"));

    QList<std::pair<QString, bool>> heard; // name, kResDownloadFinished
    const auto record = [&heard](const Host::Notification& n) {
        if (!n.name.startsWith(QLatin1String("ResDownload")))
            return;
        // Progress repeats; its first is enough for the order.
        if (!heard.isEmpty() && heard.last().first == n.name)
            return;
        // The flag is false for start, progress and failure entries as well; only in the finish
        // entry does it tell success from failure.
        heard.append({n.name, n.userInfo.value(ResDownloadMgr::kResDownloadFinished).toBool()});
    };
    // An empty name subscribes to all notifications this manager sends, hence the prefix test in
    // record.
    Host::NotificationObserver observer =
        Host::NotificationCenter::defaultCenter().addObserverForName({}, &manager, record);

    const auto wait = [&manager] {
        EXPECT_TRUE(
            TestEnvironment::processEventsUntil([&manager] { return manager.downloadCount() == 0; }, 20000));
    };

    ResDownloadItemRef good = manager.startDownloadWithURL(server.url(QStringLiteral("/good.zip")), folder);
    wait();
    EXPECT_EQ(heard, (QList<std::pair<QString, bool>>{
                         {ResDownloadMgr::ResDownloadDidStartNotification, false},
                         {ResDownloadMgr::ResDownloadProgressNotification, false},
                         {ResDownloadMgr::ResDownloadDidFinishLoadingNotification, true}}));
    EXPECT_EQ(good->progress(), 1.0f);
    EXPECT_EQ(QFileInfo(good->filePath()).size(), 64 * 1024);
    // Later rounds download the same name into the same folder, so the file is cleared away first.
    QFile::remove(good->filePath());

    heard.clear();
    ResDownloadItemRef broken =
        manager.startDownloadWithURL(server.url(QStringLiteral("/broken.zip")), folder);
    wait();
    // An error status gives no start notification, but the finish notification still comes last,
    // so a listener can rely on it to end every item.
    EXPECT_EQ(heard, (QList<std::pair<QString, bool>>{
                         {ResDownloadMgr::ResDownloadDidFailNotification, false},
                         {ResDownloadMgr::ResDownloadDidFinishLoadingNotification, false}}));
    EXPECT_TRUE(broken->filePath().isEmpty());

    heard.clear();
    QStringList calls;
    // The callbacks are, in order, for response, progress, error and finish. Giving them replaces
    // the notifications for this item, as the empty heard list below shows.
    manager.startDownloadWithURL(server.url(QStringLiteral("/good.zip")), folder,
                                 {[&calls] { calls.append(QStringLiteral("response")); },
                                  [&calls](qint64, qint64, double, float) {
                                      // Folds repeated progress calls into one entry. last() needs
                                      // a list that is not empty, which holds because the response
                                      // callback comes before any progress.
                                      if (calls.last() != QLatin1String("progress"))
                                          calls.append(QStringLiteral("progress"));
                                  },
                                  [&calls](const QString&) { calls.append(QStringLiteral("error")); },
                                  [&calls](bool ok, const QString& path) {
                                      calls.append(ok ? QStringLiteral("complete")
                                                      : QStringLiteral("incomplete"));
                                      QFile::remove(path);
                                  }});
    wait();
    EXPECT_EQ(calls, (QStringList{"response", "progress", "complete"}));
    EXPECT_TRUE(heard.isEmpty());

    // Cancelled before they start: each fails and ends unsuccessfully.
    heard.clear();
    // Both are queued without processing events in between, so neither has sent a request when the
    // cancel comes.
    manager.startDownloadWithURL(server.url(QStringLiteral("/good.zip")), folder);
    manager.startDownloadWithURL(server.url(QStringLiteral("/good.zip")), folder);
    EXPECT_EQ(manager.downloadCount(), 2);
    manager.cancelAllDownloadsAndRemoveFiles(true);
    wait();
    // record drops a notification with the same name as the one before it. Two failures are
    // counted only because each item finishes before the next one fails: fail, finish, fail,
    // finish.
    EXPECT_EQ(heard.count({ResDownloadMgr::ResDownloadDidFailNotification, false}), 2);
    // The good, the broken and the callback download made one request each; the two cancelled ones
    // never reached the server.
    EXPECT_EQ(server.requests().size(), 3);
}
