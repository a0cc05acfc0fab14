/*
 * Follows analytics events from the ZRTGaCollectManager calls through GaCollectManager to what
 * would leave the machine. Tests of the wire format use a real collector that posts to a local
 * HTTPS server and run the event loop until the request arrives. The others use
 * RecordingCollector, which keeps the event lists in memory. useForTesting() makes the static
 * calls reach a test's own collector, and has to be reset to nullptr before that collector goes
 * out of scope. Consent, the client id and the file of pending events live in a scratch folder.
 */
#include "LoopbackHttps.h"
#include "support/TestEnvironment.h"

#include "BrennowCode/GaCollectManager.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/ZRTGaCollectManager.h"

#include "Host/PropertyList.h"
#include "Host/UserDefaults.h"
#include "Quillon/OY_Logger.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Hits = QList<QUrlQuery>;

// A body holds one query string per hit, separated by CRLF. A trailing separator would appear as
// an extra empty hit, and an empty body still gives one entry.
Hits hitsOf(const QByteArray& body)
{
    Hits hits;
    for (const QString& line : QString::fromUtf8(body).split(QStringLiteral("\r\n")))
        hits.append(QUrlQuery(line));
    return hits;
}

// Decodes percent escapes fully, so that values can be compared with the original text. A plus
// sign is left as it is.
QString value(const QUrlQuery& hit, const QString& key)
{
    return hit.queryItemValue(key, QUrl::FullyDecoded);
}

// GoogleTest builds a new fixture object for each test, so server and settings objects are not
// shared between them.
class Analytics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = TestEnvironment::makeScratchDir(QStringLiteral("analytics"));
        defaults = std::make_unique<Host::UserDefaults>(folder + QStringLiteral("/d.ini"));
        // Consent is given up front because without it a collector is disabled and the tests would
        // see no traffic.
        defaults->setBool(true, GaCollectManager::kConsentKey);
    }

    // The fields are filled by position. The settings are passed as a raw pointer and stay owned
    // by the fixture, so two collectors made in one test see the same stored values, which is how
    // a second run is imitated.
    GaCollectManager::Config config(const QString& host, const QString& property = QStringLiteral("UA-TEST-1")) const
    {
        return {host, property, QString(), QStringLiteral("0.1.0"), folder + QStringLiteral("/support"), defaults.get()};
    }

    QString folder;
    std::unique_ptr<Host::UserDefaults> defaults;
    LoopbackHttps server;
};

// Records what each sending would post, in order.
struct RecordingCollector : GaCollectManager
{
    using GaCollectManager::GaCollectManager;
    // One inner list per attempted sending, so both the number of requests and their grouping can
    // be checked.
    QList<QList<GaEvent>> sent;
    // Takes the place of posting, so nothing reaches the network and results are there as soon as
    // the call returns.
    void sendDataToGoogleAnalytics(const QList<GaEvent>& events) override
    {
        // Consent and configuration still count: a disabled collector records nothing.
        if (isEnabled())
            sent.append(events);
    }
};

} // namespace

TEST_F(Analytics, FirstConsentedRunSendsFiveHitsLaterRunsOneWithTheSameRandomId)
{
    {
        // The inner scope ends the first collector before the second is made, as if the
        // application had been closed in between.
        GaCollectManager collector(config(server.hostAndPort()));
        GaCollectManager::useForTesting(&collector);
        ZRTGaCollectManager::collectAppStart();
        // Done before the collector is destroyed, since the static calls would otherwise keep a
        // pointer to a dead object.
        GaCollectManager::useForTesting(nullptr);
        // The hit is posted asynchronously. The collector has to stay alive during this wait,
        // which is why it sits inside the scope.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return server.requests().size() == 1; }, 20000));
    }
    const LoopbackHttps::Request first = server.requests().at(0);
    EXPECT_EQ(first.method, "POST");
    // Several events travel in one request to /batch; the single event of the later run goes to
    // /collect.
    EXPECT_EQ(first.path, QStringLiteral("/batch"));
    const Hits hits = hitsOf(first.body);
    ASSERT_EQ(hits.size(), 5);
    // Four separators for five hits, so there is none after the last.
    EXPECT_EQ(first.body.count("\r\n"), 4);
    const QString cid = defaults->stringForKey(GaCollectManager::kClientIdKey);
    // A string that is no valid UUID parses to the null one.
    EXPECT_FALSE(QUuid::fromString(cid).isNull());
    // The identifier must not be derived from the user name. If USER is not set, the fallback is a
    // control character, because searching for an empty string would always succeed.
    EXPECT_FALSE(cid.contains(qEnvironmentVariable("USER", QStringLiteral("\x01"))));
    // In the order in which the hits are expected: the start of the application first, then four
    // facts about the computer.
    const QStringList actions = {QStringLiteral("Open"), QStringLiteral("SysScreenSize"), QStringLiteral("SysCountry"),
                                 QStringLiteral("SysOS"), QStringLiteral("SysLanguage")};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(value(hits[i], "v"), QStringLiteral("1"));
        EXPECT_EQ(value(hits[i], "tid"), QStringLiteral("UA-TEST-1"));
        EXPECT_EQ(value(hits[i], "cid"), cid);
        EXPECT_EQ(value(hits[i], "cd1"), QStringLiteral("Buy"));
        EXPECT_EQ(value(hits[i], "cd2"), QStringLiteral("0.1.0"));
        EXPECT_EQ(value(hits[i], "cd3"), QStringLiteral("998"));
        EXPECT_EQ(value(hits[i], "t"), QStringLiteral("event"));
        EXPECT_EQ(value(hits[i], "ea"), actions[i]);
        // The start has a category of its own; the computer facts share "PC".
        EXPECT_EQ(value(hits[i], "ec"), i == 0 ? QStringLiteral("PJStart") : QStringLiteral("PC"));
        EXPECT_EQ(value(hits[i], "ev"), QStringLiteral("1"));
    }
    // An event without a label carries the text "nil".
    EXPECT_EQ(value(hits[0], "el"), QStringLiteral("nil"));
    // Width and height joined by an asterisk, as in 1920*1080. The pattern leaves the numbers open
    // because they depend on the machine.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\*\\d+$")).match(value(hits[1], "el")).hasMatch());
    // The country is reported as the id of the system's time zone, not as a country name.
    EXPECT_EQ(value(hits[2], "el"), QString::fromUtf8(QTimeZone::systemTimeZoneId()));

    // Built on the same settings as the first collector, so it finds the stored client id and is
    // no longer a first run.
    GaCollectManager later(config(server.hostAndPort()));
    EXPECT_FALSE(later.isFirstTimeRunApp());
    GaCollectManager::useForTesting(&later);
    ZRTGaCollectManager::collectAppStart();
    GaCollectManager::useForTesting(nullptr);
    // The server keeps adding to its list, so the second request brings the count to 2.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return server.requests().size() == 2; }, 20000));
    EXPECT_EQ(server.requests().at(1).path, QStringLiteral("/collect"));
    const Hits again = hitsOf(server.requests().at(1).body);
    ASSERT_EQ(again.size(), 1);
    // The id made in the first run is used again, and the computer facts are not sent a second
    // time.
    EXPECT_EQ(value(again[0], "cid"), cid);
    EXPECT_EQ(value(again[0], "ea"), QStringLiteral("Open"));
}

TEST_F(Analytics, LabelsArriveIntactAndSeveralEventsGoAsOneBatch)
{
    GaCollectManager collector(config(server.hostAndPort()));
    // Filled with characters that mean something in a query. An unescaped & would cut the label
    // short and start a new item, and the %20 must arrive as those three characters, not as a
    // space.
    const QString label = QStringLiteral("a&b=c+d é%20/?#");
    collector.sendCollect(QStringLiteral("AddSource"), QStringLiteral("FileName"), label);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return server.requests().size() == 1; }, 20000));
    EXPECT_EQ(server.requests().at(0).path, QStringLiteral("/collect"));
    Hits hits = hitsOf(server.requests().at(0).body);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(value(hits[0], "el"), label);
    // Six common fields (v, tid, cid and cd1 to cd3), the type t, and the event's ec, ea, el and
    // ev make 11. An extra item would mean that the label had been split.
    EXPECT_EQ(hits[0].queryItems().size(), 11);

    // Empty records make no hit but count for the endpoint.
    collector.sendAnalyticsWithEvents({GaCollectManager::getDicWith(QStringLiteral("A"), QStringLiteral("one")),
                                       GaEvent(),
                                       GaCollectManager::getDicWith(QString(), QStringLiteral("two"), label)});
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return server.requests().size() == 2; }, 20000));
    EXPECT_EQ(server.requests().at(1).path, QStringLiteral("/batch"));
    hits = hitsOf(server.requests().at(1).body);
    // Three records went in, but the empty one in the middle leaves no line in the body.
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(value(hits[1], "ea"), QStringLiteral("two"));
    // An empty category is left out altogether; it is not sent as an empty value or as "nil".
    EXPECT_FALSE(hits[1].hasQueryItem(QStringLiteral("ec")));
    EXPECT_EQ(value(hits[1], "el"), label);

    // An empty record alone makes no request.
    collector.sendAnalyticsWithEvent(GaEvent());
    // Absence can only be shown by waiting a little: the condition must still be false when the
    // time is up.
    EXPECT_FALSE(TestEnvironment::processEventsUntil([&] { return server.requests().size() > 2; }, 300));
}

TEST_F(Analytics, NothingIsMadeQueuedOrSentWithoutHostPropertyOrConsent)
{
    // Each row spoils one condition and leaves the others in order: no host, no property, consent
    // never given, consent refused, and a host that has a path attached.
    struct
    {
        QString host;
        QString property;
        // A QVariant because there are three states: an invalid one stands for a question not yet
        // answered and must count as a no.
        QVariant consent;
    } const cases[] = {
        {QString(), QStringLiteral("UA-TEST-1"), true},
        {server.hostAndPort(), QString(), true},
        {server.hostAndPort(), QStringLiteral("UA-TEST-1"), QVariant()},
        {server.hostAndPort(), QStringLiteral("UA-TEST-1"), false},
        {server.hostAndPort() + QStringLiteral("/elsewhere"), QStringLiteral("UA-TEST-1"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host.toStdString() + " " + c.property.toStdString() + " " + c.consent.toString().toStdString());
        // Overrides the consent given in SetUp() and has to come before the collector is made.
        defaults->setObject(c.consent, GaCollectManager::kConsentKey);
        GaCollectManager collector(config(c.host, c.property));
        EXPECT_FALSE(collector.isEnabled());
        GaCollectManager::useForTesting(&collector);
        // Three different entry points, covering start, a named event and closing. They can be
        // called without asking first whether collecting is enabled.
        ZRTGaCollectManager::collectAppStart();
        ZRTGaCollectManager::collectGuidStart(QStringLiteral("Brennow"));
        ZRTGaCollectManager::collectAppClose();
        GaCollectManager::useForTesting(nullptr);
        // Asks directly for the waiting events to be saved; with none waiting, no file may appear.
        collector.cacheData();
        EXPECT_TRUE(collector.waitingEvents().isEmpty());
        // Not even an identifier is created before there is leave to send.
        EXPECT_FALSE(defaults->contains(GaCollectManager::kClientIdKey));
        EXPECT_FALSE(QFile::exists(collector.pendingFilePath()));
    }
    // One wait after the loop covers all the rows, including requests that would arrive late.
    EXPECT_FALSE(TestEnvironment::processEventsUntil([&] { return !server.requests().isEmpty(); }, 500));
}

TEST_F(Analytics, FailedHitIsLoggedAsFailed)
{
    // The server does answer, but with status 500, so this is a refused hit and not a broken
    // connection.
    server.setHandler([](const LoopbackHttps::Request&) { return LoopbackHttps::Answer{500, "no", {}, false}; });
    GaCollectManager collector(config(server.hostAndPort()));
    // Empty until the signal arrives, which keeps "no answer yet" apart from "answered with
    // failure".
    std::optional<std::pair<int, bool>> outcome;
    QObject::connect(&collector, &GaCollectManager::hitsFinished,
                     [&](const QString&, int status, bool ok) { outcome = {status, ok}; });
    collector.sendCollect(QStringLiteral("PJStart"), QStringLiteral("Close"));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(outcome->first, 500);
    EXPECT_FALSE(outcome->second);
    // The status is expected in the log as well as in the signal.
    EXPECT_TRUE(TestEnvironment::readFile(Quillon::logPath()).contains("sendDataToGoogleAnalytics: Failed, HTTP status 500"));
}

// Plays through the life of the pending file: read and removed when a collector is made, written
// by cacheData(), and dropped when it cannot be parsed.
TEST_F(Analytics, PendingEventsSurviveInGaDataAndABadFileIsDropped)
{
    {
        // Here mainly to supply the path of the pending file. The .invalid ending is reserved and
        // never resolves, though the recorder does not connect anyway.
        RecordingCollector collector(config(QStringLiteral("recorder.invalid")));
        collector.sendAnalyticsWithEvents({}); // nothing
        // Waiting events are only those left by an earlier run's file.
        ASSERT_TRUE(TestEnvironment::writeFile(
            collector.pendingFilePath(),
            *Host::PropertyList::toData(QVariantList{QVariantMap{{"ec", "X"}, {"ea", "Y"}, {"el", "nil"}, {"ev", "1"}},
                                                     QVariant(5)},
                                        Host::PropertyList::Format::Xml)));
    }
    RecordingCollector collector(config(QStringLiteral("recorder.invalid")));
    // Making the collector takes the events into memory and removes the file, so they are not
    // loaded twice.
    EXPECT_FALSE(QFile::exists(collector.pendingFilePath()));
    // The list held two entries; the plain number 5 is not a record and is skipped without losing
    // the other.
    ASSERT_EQ(collector.waitingEvents().size(), 1);
    collector.cacheData();
    // Saving writes the file again but does not empty the waiting list, as the sending below
    // shows.
    EXPECT_TRUE(QFile::exists(collector.pendingFilePath()));
    collector.sendCollect(QStringLiteral("PJStart"), QStringLiteral("Close"));
    ASSERT_EQ(collector.sent.size(), 1);
    // The waiting event and the new one leave together in one request, the older first.
    ASSERT_EQ(collector.sent[0].size(), 2);
    EXPECT_EQ(collector.sent[0][0].value("ea"), QStringLiteral("Y"));
    // Once handed over for sending, events no longer wait.
    EXPECT_TRUE(collector.waitingEvents().isEmpty());

    ASSERT_TRUE(TestEnvironment::writeFile(collector.pendingFilePath(), "not a property list"));
    // Unreadable contents give a collector with nothing waiting, and the bad file is removed so
    // that the next start does not meet it again.
    RecordingCollector again(config(QStringLiteral("recorder.invalid")));
    EXPECT_TRUE(again.waitingEvents().isEmpty());
    EXPECT_FALSE(QFile::exists(again.pendingFilePath()));
}

TEST_F(Analytics, NamedEventsCarryTheirCategoryActionAndLabel)
{
    RecordingCollector recorder(config(QStringLiteral("recorder.invalid")));
    GaCollectManager::useForTesting(&recorder);
    using Z = ZRTGaCollectManager;
    // Where the list is empty the call must send nothing: the numbers 3 and 64 as tools, and empty
    // names. For the burn target, leaving the label out gives "nil", while passing an empty one
    // suppresses the event.
    struct
    {
        // Held as a function so that the call happens inside the loop, after the record has been
        // cleared.
        std::function<void()> send;
        QStringList expected; // ec, ea, el; empty: nothing sent
    } const cases[] = {
        {[] { Z::collectAppClose(); }, {"PJStart", "Close", "nil"}},
        {[] { Z::collectToolBoxAction(Z::ISOBurner); }, {"Toolbox", "ISOBurner", "open"}},
        {[] { Z::collectToolBoxAction(3); }, {}},
        {[] { Z::collectToolBoxAction(64); }, {}},
        {[] { Z::collectToolBoxUsedAction(Z::DataDisc); }, {"Toolbox", "DataDisc", "used"}},
        {[] { Z::collectToolBoxUsedAction(Z::BurnDVD); }, {"Toolbox", "BurnDVD", "used"}},
        {[] { Z::collectGuidStart("OneClickBurn"); }, {"StartUp", "StartModules", "OneClickBurn"}},
        {[] { Z::collectGuidStart(QString()); }, {}},
        {[] { Z::collectGuidVideoEditorTab("Crop"); }, {"AddSource", "EditVideo", "Crop"}},
        {[] { Z::collectGuidSlideshowTab("Music"); }, {"AddSource", "EditSlideshow", "Music"}},
        {[] { Z::collectGuidBurnTitleCount("3"); }, {"AddSource", "TitleCount", "3"}},
        {[] { Z::collectGuidBurnTitleType("mp4"); }, {"AddSource", "FileType", "mp4"}},
        {[] { Z::collectSourceVideoBitrate("500-1000kbps"); }, {"AddSource", "Bitrate", "500-1000kbps"}},
        {[] { Z::collectSourceVideoFileName("a b.mov"); }, {"AddSource", "FileName", "a b.mov"}},
        {[] { Z::collecVideoEditAction("Trim"); }, {"Edit", "EditVideo", "Trim"}},
        {[] { Z::collecSliderShowEditAction("Tex"); }, {"Edit", "EditSlideshow", "Tex"}},
        {[] { Z::collectMenuInfoAction("clickBGMusic"); }, {"MenuAction", "clickBGMusic", "nil"}},
        {[] { Z::collectMenuInfoAction(QString()); }, {}},
        {[] { Z::collectBurnTarget("DVD Floder"); }, {"BurnInfo", "DVD Floder", "nil"}},
        {[] { Z::collectBurnTarget("TVType", "PAL"); }, {"BurnInfo", "TVType", "PAL"}},
        {[] { Z::collectBurnTarget("TVType", QString()); }, {}},
        {[] { Z::sendCollect("A", "B"); }, {"A", "B", "nil"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.join(u'/').toStdString());
        // Leaves just the events of the current row to be counted.
        recorder.sent.clear();
        c.send();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(recorder.sent.isEmpty());
            continue;
        }
        // Both counts are asserted because the lines below index into the lists.
        ASSERT_EQ(recorder.sent.size(), 1);
        ASSERT_EQ(recorder.sent[0].size(), 1);
        const GaEvent& event = recorder.sent[0][0];
        EXPECT_EQ(event.value("ec"), c.expected[0]);
        EXPECT_EQ(event.value("ea"), c.expected[1]);
        EXPECT_EQ(event.value("el"), c.expected[2]);
        EXPECT_EQ(event.value("ev"), QStringLiteral("1"));
    }
    // This call hands back a record for the caller to send; it is checked by its return value.
    const GaEvent load = Z::getDicWithLoadState(QStringLiteral("Failed"), QStringLiteral("x.avi"));
    EXPECT_EQ(load.value("ec"), QStringLiteral("Load_Info"));
    EXPECT_TRUE(recorder.sent.isEmpty() || recorder.sent.size() == 1);
    GaCollectManager::useForTesting(nullptr);
}

TEST_F(Analytics, DiscMenuIsDescribedEventByEvent)
{
    RecordingCollector recorder(config(QStringLiteral("recorder.invalid")));
    GaCollectManager::useForTesting(&recorder);
    // Empties the record into "action=label" strings in sending order, so that the next call
    // starts afresh. Each event is expected as a request of its own in the DVDMenuInfo category.
    // EXPECT is used because ASSERT cannot be used in a function that returns a value.
    auto labels = [&] {
        QStringList out;
        // as_const keeps the loop from detaching the shared Qt list.
        for (const QList<GaEvent>& request : std::as_const(recorder.sent)) {
            EXPECT_EQ(request.size(), 1);
            EXPECT_EQ(request[0].value("ec"), QStringLiteral("DVDMenuInfo"));
            out.append(request[0].value("ea") + u'=' + request[0].value("el"));
        }
        recorder.sent.clear();
        return out;
    };

    Trennic::DVDMenuInfoRef noMenu = Trennic::DVDMenuInfo::make();
    // The flag outweighs the template name set next: the report says NoMenu, not Classic.
    noMenu->setBNoMenu(true);
    noMenu->setTemplateName(QStringLiteral("Classic"));
    ZRTGaCollectManager::collectDVDMenuInfo(noMenu);
    // Without pages the title count is still sent as 0, while the media events and the counts by
    // kind are left out.
    EXPECT_EQ(labels(), QStringList({"DVDTemplate=NoMenu", "AddBGMusic=NO", "AddText=NO", "TitleCount=0"}));

    const QString picture = folder + QStringLiteral("/bg.png");
    // The file must exist, because media that is gone is not reported. Its contents are no real
    // picture, so existence is what counts.
    ASSERT_TRUE(TestEnvironment::writeFile(picture, "png"));
    // The type number decides what is reported, not the file ending: the same bg.png appears as
    // video with type 0 and as image with type 2.
    auto customMedia = [](const QString& file, int type) {
        Host::Dictionary d = Host::Dictionary::make();
        d.setValue(QStringLiteral("menu_cusMediaFile"), file);
        d.setValue(QStringLiteral("menu_cusMediaType"), type);
        return d;
    };
    // Builds a frame from the given media, or from a new dictionary when there is none, and
    // attaches a node whose flag holds the kind that the counts go by.
    auto frameOf = [&](qint32 kind, const Host::Dictionary& media) {
        Host::Dictionary frame = media.isNull() ? Host::Dictionary::make() : media;
        MediaNodeRef node = MediaNode::init();
        node->setIFlag_(kind);
        frame.setValue(Trennic::menu_itemUserObject, Host::fromObject(node));
        return frame;
    };
    // Used twice on the first page, as the disc title and in the list of custom texts. That list
    // then holds nothing beyond the title, so AddText stays NO.
    Host::Dictionary disc = Host::Dictionary::make();
    disc.setValue(QStringLiteral("text"), QStringLiteral("My Disc"));

    Trennic::MenuPageRef first = Trennic::MenuPage::make();
    first->setCustomerBGMediaOption(customMedia(folder + QStringLiteral("/deleted.png"), 2)); // gone: not reported
    first->setTxtMyDisc(disc);
    first->setCusTexts(Host::Array::fromVariantList({QVariant::fromValue(disc)})); // the disc title alone
    Host::Array frames = Host::Array::make();
    // The one frame with media of its own, and so the source of the single AddFrameMedia event.
    frames.append(QVariant::fromValue(frameOf(1, customMedia(picture, 0))));
    frames.append(QVariant::fromValue(frameOf(1, {})));
    frames.append(QVariant::fromValue(frameOf(2, {})));
    first->setFrames(frames);

    Trennic::MenuPageRef second = Trennic::MenuPage::make();
    // The background of this page exists, so it supplies the one addBGMedia event.
    second->setCustomerBGMediaOption(customMedia(picture, 2));
    Host::Dictionary music = Host::Dictionary::make();
    // The test creates no such file; the entry alone makes AddBGMusic YES, and one page having it
    // is enough.
    music.setValue(QStringLiteral("menu_musicFile"), QStringLiteral("/m.mp3"));
    second->setBgMusicOption(music);
    Host::Array more = Host::Array::make();
    more.append(QVariant::fromValue(frameOf(0, {})));
    second->setFrames(more);

    Trennic::DVDMenuInfoRef info = Trennic::DVDMenuInfo::make();
    info->setTemplateName(QStringLiteral("Classic"));
    info->setTitlePages(Host::Array::fromVariantList({Host::fromObject(first), Host::fromObject(second)}));
    ZRTGaCollectManager::collectDVDMenuInfo(info);
    // Counts run over both pages: 3 + 1 frames give TitleCount=4. The two frames of kind 1 make
    // VideoCount=2, and those of kinds 2 and 0 account for one each of the other two counts.
    EXPECT_EQ(labels(), QStringList({"DVDTemplate=Classic", "AddFrameMedia=video", "addBGMedia=image",
                                     "AddBGMusic=YES", "AddText=NO", "TitleCount=4", "SlideCount=1",
                                     "MergerCount=1", "VideoCount=2"}));
    GaCollectManager::useForTesting(nullptr);
}

TEST(AnalyticsComputer, LanguageCodesAndSystemReadings)
{
    // Regional forms are folded together, so es-419 becomes es, and both zh_TW and zh_HK become
    // hk. Japanese is sent as jp, and zh_CN and ko fall back to en_us.
    struct
    {
        const char* localization;
        const char* code;
    } const cases[] = {{"en", "en_us"}, {"fr", "fr"},    {"ar", "ar"},       {"es-419", "es"}, {"es", "es"},
                       {"zh_TW", "hk"}, {"zh_HK", "hk"}, {"zh_CN", "en_us"}, {"ja", "jp"},     {"ko", "en_us"}};
    for (const auto& c : cases)
        EXPECT_EQ(GaCollectManager::languageCode(QString::fromLatin1(c.localization)), QLatin1String(c.code));
    // These readings differ from machine to machine, so the test asks only that there is something
    // to report.
    EXPECT_FALSE(GaCollectManager::getCurMacType().isEmpty());
    EXPECT_FALSE(GaCollectManager::getCurMacSystemVersion().isEmpty());
    EXPECT_FALSE(GaCollectManager::getCountryFromTimeZone().isEmpty());
}
