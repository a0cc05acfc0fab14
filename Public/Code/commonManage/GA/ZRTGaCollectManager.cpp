/*
 * Turns things the application does into category, action and label events and passes them to the
 * shared GaCollectManager. The one-event methods end in sendOne, most of them through
 * sendLabelled, which decides whether there is anything to send. collectDVDMenuInfo is the larger
 * path: it walks the pages and frames of one menu, sends some events during the walk and the
 * totals after it. The ishave and isHave methods are the tests it uses on each page or frame.
 * Nothing is remembered here between calls.
 */
#include "BrennowCode/ZRTGaCollectManager.h"

#include "BrennowCode/MediaNode.h"

#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include <QFileInfo>

namespace {

GaCollectManager& collector()
{
    return GaCollectManager::shareGaCollectManager();
}

void sendOne(const QString& category, const QString& action, const QString& label)
{
    collector().sendAnalyticsWithEvent(GaCollectManager::getDicWith(category, action, label));
}

// Labelled events are dropped without a label.
void sendLabelled(const QString& category, const QString& action, const QString& label)
{
    // The test is for null, not for empty: a default QString() is dropped, while an empty but
    // non-null string still goes out as a label.
    if (!label.isNull())
        sendOne(category, action, label);
}

// Gives the action name for exactly one tool code. Any other value, a sum of several codes
// included, gives an empty string, which the callers take as "send nothing".
QString toolAction(int code)
{
    switch (code) {
    case ZRTGaCollectManager::BurnDVD: return QStringLiteral("BurnDVD");
    case ZRTGaCollectManager::SlideshowMaker: return QStringLiteral("SlideshowMaker");
    case ZRTGaCollectManager::VideoEditor: return QStringLiteral("VideoEditor");
    case ZRTGaCollectManager::ISOBurner: return QStringLiteral("ISOBurner");
    case ZRTGaCollectManager::CDBurner: return QStringLiteral("CDBurner");
    case ZRTGaCollectManager::DataDisc: return QStringLiteral("DataDisc");
    default: return {};
    }
}

// Says what custom media an option dictionary names: -1 for none, 1 for a snipped frame, otherwise
// the stored type. The file test comes first, so an option whose file is missing is -1 whatever
// its other keys say.
int customMedia(const Host::Dictionary& option)
{
    if (option.isNull())
        return -1;
    const QString file = option.string(QStringLiteral("menu_cusMediaFile"));
    // Looks at the disk at the time of the call: media that was chosen but has since been moved or
    // deleted counts as none.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return -1;
    // The snip flag wins over the stored type: an existing file with type 0 and the flag set gives
    // 1, which mediaLabel then calls "image" and not "video".
    if (option.boolValue(QStringLiteral("menu_cusMediaSnipFrame")))
        return 1;
    return static_cast<int>(option.integer(QStringLiteral("menu_cusMediaType")));
}

// Only 0 means video; every other number becomes "image", -1 too, so callers must sort out
// negative results before asking for a label.
QString mediaLabel(int result)
{
    return result == 0 ? QStringLiteral("video") : QStringLiteral("image");
}

} // namespace

void ZRTGaCollectManager::collectAppStart()
{
    GaCollectManager& ga = collector();
    QList<GaEvent> events = {GaCollectManager::getDicWith(QStringLiteral("PJStart"), QStringLiteral("Open"))};
    // The system parameters follow the Open event in the same list, so that both leave in one
    // call.
    events += ga.systemParam();
    ga.sendDataToGoogleAnalytics(events);
}

void ZRTGaCollectManager::collectAppClose()
{
    collector().sendAnalyticsWithEvents(
        {GaCollectManager::getDicWith(QStringLiteral("PJStart"), QStringLiteral("Close"))});
}

// The open and used events of a tool share category and action; the label alone tells them apart.
void ZRTGaCollectManager::collectToolBoxAction(int code)
{
    const QString action = toolAction(code);
    if (!action.isEmpty())
        sendOne(QStringLiteral("Toolbox"), action, QStringLiteral("open"));
}

void ZRTGaCollectManager::collectToolBoxUsedAction(int code)
{
    const QString action = toolAction(code);
    if (!action.isEmpty())
        sendOne(QStringLiteral("Toolbox"), action, QStringLiteral("used"));
}

void ZRTGaCollectManager::collectGuidStart(const QString& label)
{
    sendLabelled(QStringLiteral("StartUp"), QStringLiteral("StartModules"), label);
}

void ZRTGaCollectManager::collectGuidVideoEditorTab(const QString& label)
{
    sendLabelled(QStringLiteral("AddSource"), QStringLiteral("EditVideo"), label);
}

void ZRTGaCollectManager::collectGuidSlideshowTab(const QString& label)
{
    sendLabelled(QStringLiteral("AddSource"), QStringLiteral("EditSlideshow"), label);
}

void ZRTGaCollectManager::collectGuidBurnTitleCount(const QString& label)
{
    sendLabelled(QStringLiteral("AddSource"), QStringLiteral("TitleCount"), label);
}

void ZRTGaCollectManager::collectGuidBurnTitleType(const QString& label)
{
    sendLabelled(QStringLiteral("AddSource"), QStringLiteral("FileType"), label);
}

void ZRTGaCollectManager::collectSourceVideoBitrate(const QString& label)
{
    sendLabelled(QStringLiteral("AddSource"), QStringLiteral("Bitrate"), label);
}

void ZRTGaCollectManager::collectSourceVideoFileName(const QString& label)
{
    sendLabelled(QStringLiteral("AddSource"), QStringLiteral("FileName"), label);
}

void ZRTGaCollectManager::collecVideoEditAction(const QString& label)
{
    sendLabelled(QStringLiteral("Edit"), QStringLiteral("EditVideo"), label);
}

void ZRTGaCollectManager::collecSliderShowEditAction(const QString& label)
{
    sendLabelled(QStringLiteral("Edit"), QStringLiteral("EditSlideshow"), label);
}

void ZRTGaCollectManager::collectMenuInfoAction(const QString& action)
{
    // Calls sendOne directly because the event has no label: sendLabelled would drop it for its
    // null label.
    if (!action.isNull())
        sendOne(QStringLiteral("MenuAction"), action, {});
}

void ZRTGaCollectManager::collectBurnTarget(const QString& action)
{
    if (!action.isNull())
        sendOne(QStringLiteral("BurnInfo"), action, {});
}

// Here the label decides whether the event is sent, whereas the overload without a label tests the
// action.
void ZRTGaCollectManager::collectBurnTarget(const QString& action, const QString& label)
{
    sendLabelled(QStringLiteral("BurnInfo"), action, label);
}

// Only builds the event and sends nothing, so a caller can gather several and pass them to
// sendAnalyticsWithEvents together.
GaEvent ZRTGaCollectManager::getDicWithLoadState(const QString& action, const QString& label)
{
    return GaCollectManager::getDicWith(QStringLiteral("Load_Info"), action, label);
}

void ZRTGaCollectManager::sendAnalyticsWithEvents(const QList<GaEvent>& events)
{
    collector().sendAnalyticsWithEvents(events);
}

void ZRTGaCollectManager::sendCollect(const QString& category, const QString& action, const QString& label,
                                      const QString& value)
{
    collector().sendCollect(category, action, label, value);
}

// Judges by the stored path alone; unlike customMedia it does not ask whether the file exists.
bool ZRTGaCollectManager::ishaveBgMusic(const Trennic::MenuPageRef& page)
{
    return page && !page->bgMusicOption().isNull()
        && !page->bgMusicOption().string(QStringLiteral("menu_musicFile")).isEmpty();
}

// The page's own txtMyDisc may stand in cusTexts without counting as custom text. A list of just
// txtMyDisc gives false; txtMyDisc with one more entry, or a single other entry, gives true. A
// page without txtMyDisc gives false whatever the list holds.
bool ZRTGaCollectManager::ishaveCusText(const Trennic::MenuPageRef& page)
{
    if (!page || page->cusTexts().isNull() || page->cusTexts().isEmpty() || page->txtMyDisc().isNull())
        return false;
    const Host::Array texts = page->cusTexts();
    return !texts.contains(QVariant::fromValue(page->txtMyDisc())) || texts.count() > 1;
}

int ZRTGaCollectManager::isHaveCusBgPic(const Trennic::MenuPageRef& page)
{
    return page ? customMedia(page->customerBGMediaOption()) : -1;
}

int ZRTGaCollectManager::isHaveCusFramePic(const Host::Dictionary& frame)
{
    return customMedia(frame);
}

// Sends the template event first, then media events page by page, then the totals. Media events
// are not added up: three pages with a custom background send three addBGMedia events.
void ZRTGaCollectManager::collectDVDMenuInfo(const Trennic::DVDMenuInfoRef& info)
{
    if (!info)
        return;
    const QString category = QStringLiteral("DVDMenuInfo");
    sendOne(category, QStringLiteral("DVDTemplate"), info->bNoMenu() ? QStringLiteral("NoMenu") : info->templateName());
    bool music = false;
    bool text = false;
    int titles = 0;
    int merges = 0;
    int videos = 0;
    int slideshows = 0;
    const Host::Array pages = info->titlePages();
    // The null test sits in the loop condition, so a menu without a page list skips the walk but
    // still sends the closing events, with NO for music and text and 0 titles.
    for (int p = 0; !pages.isNull() && p < pages.count(); ++p) {
        const Trennic::MenuPageRef page = pages.objectAt<Trennic::MenuPage>(p);
        if (!page)
            continue;
        // Once one page has music or custom text, the answer stays true and later pages are no
        // longer asked.
        music = music || ishaveBgMusic(page);
        text = text || ishaveCusText(page);
        // -1 means no custom background; 0 and above are kinds that mediaLabel can name.
        if (const int background = isHaveCusBgPic(page); background >= 0)
            sendOne(category, QStringLiteral("addBGMedia"), mediaLabel(background));
        const Host::Array frames = page->frames();
        if (frames.isNull())
            continue;
        // Counts each entry of the frame list, also those skipped below. Four frames of which one
        // has no node give 4 titles, while merges, videos and slideshows add up to 3 at most.
        titles += frames.count();
        for (int f = 0; f < frames.count(); ++f) {
            const Host::Dictionary frame = frames.dictionaryAt(f);
            if (frame.isNull())
                continue;
            if (const int media = isHaveCusFramePic(frame); media >= 0)
                sendOne(category, QStringLiteral("AddFrameMedia"), mediaLabel(media));
            if (const auto node = frame.object<MediaNode>(Trennic::menu_itemUserObject)) {
                // A node with another flag is counted in the titles only.
                switch (node->iFlag_()) {
                case 0: ++merges; break;
                case 1: ++videos; break;
                case 2: ++slideshows; break;
                default: break;
                }
            }
        }
    }
    const QString yes = QStringLiteral("YES");
    const QString no = QStringLiteral("NO");
    sendOne(category, QStringLiteral("AddBGMusic"), music ? yes : no);
    sendOne(category, QStringLiteral("AddText"), text ? yes : no);
    sendOne(category, QStringLiteral("TitleCount"), QString::number(titles));
    // The three counts by kind are left out when they are 0, whereas TitleCount is sent even then.
    if (slideshows > 0)
        sendOne(category, QStringLiteral("SlideCount"), QString::number(slideshows));
    if (merges > 0)
        sendOne(category, QStringLiteral("MergerCount"), QString::number(merges));
    if (videos >= 1)
        sendOne(category, QStringLiteral("VideoCount"), QString::number(videos));
}
