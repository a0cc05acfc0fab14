/*
 * Converts text, sizes, times and colours for display or parsing, keeps custom values in a
 * property list, and resolves web addresses in the background. Custom values are read from the
 * user's file if it exists, else from the bundle's; writes go to the user's file alone. Nothing is
 * cached between those calls, so each one reads the file again. The entity table and the default
 * pictures, by contrast, are loaded on first use and kept for the process.
 */
#include "Foundation/GolobFun.h"
#include "Foundation/ImageFunctions.h"

#include "Foundation/CommonFunctions.h"
#include "UtilityText.h"

#include "Host/Bundle.h"
#include "Host/LocalizedString.h"
#include "Host/Paths.h"
#include "Host/PropertyList.h"
#include "Host/StringFormat.h"
#include "Host/Value.h"
#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

constexpr int kMaxFileNameBytes = 255;

// Entities in the order they are replaced: sorted, then those whose
// replacement holds "&" or ";" ("&amp;"), so that "&amp;lt;" becomes "&lt;"
// and is never decoded twice.
const QList<std::pair<QString, QString>>& entityTable()
{
    // Filled once, on the first call; if the list is missing or unreadable then, the table stays
    // empty for the rest of the process.
    static const QList<std::pair<QString, QString>> table = [] {
        QList<std::pair<QString, QString>> entries;
        const QString path =
            Host::Bundle::mainBundle().pathForResource(QStringLiteral("htmltrans"), QStringLiteral("plist"));
        if (path.isEmpty())
            return entries;
        const auto plist = Host::PropertyList::readFile(path);
        if (!plist)
            return entries;
        const Host::Dictionary dictionary = Host::toDictionary(*plist);
        QList<std::pair<QString, QString>> last;
        for (const QString& key : dictionary.keys()) {
            if (key.isEmpty())
                continue;
            const QString replacement = Host::stringValue(dictionary.value(key));
            const bool makesEntities =
                replacement.contains(QLatin1Char('&')) || replacement.contains(QLatin1Char(';'));
            (makesEntities ? last : entries) << std::pair{key, replacement};
        }
        // Joined in this order, "&amp;lt;" passes the "&lt;" entry without a match and becomes
        // "&lt;" only at the end.
        return entries + last;
    }();
    return table;
}

QString userCustomPlistPath()
{
    return Host::Paths::applicationSupportFolder() + QStringLiteral("/custom.plist");
}

QString bundleCustomPlistPath()
{
    return Host::Bundle::mainBundle().pathForResource(QStringLiteral("custom"), QStringLiteral("plist"));
}

// The user's copy when there is one, else the bundle's.
QString readableCustomPlistPath()
{
    const QString user = userCustomPlistPath();
    return QFileInfo::exists(user) ? user : bundleCustomPlistPath();
}

Host::Dictionary readCustomValues(const QString& path)
{
    if (path.isEmpty())
        return {};
    const auto plist = Host::PropertyList::readFile(path);
    return plist ? Host::toDictionary(*plist) : Host::Dictionary();
}

} // namespace

// Replaces nine reserved characters with "_" and limits the length twice, because characters and
// bytes differ: a name of 200 Chinese characters passes the first test but takes 600 bytes in
// UTF-8. An empty name stays empty.
QString GolobFun::validFileName(const QString& name)
{
    QString result = name;
    for (const QChar c : {u'*', u'|', u':', u'"', u'<', u'>', u'?', u'\\', u'/'})
        result.replace(c, QLatin1Char('_'));
    if (result.size() >= 255) {
        qsizetype cut = 249;
        // Never keep half of a surrogate pair.
        if (result.at(cut - 1).isHighSurrogate())
            --cut;
        result.truncate(cut);
    }
    result = Host::utf8Prefix(result, kMaxFileNameBytes);
    // Both names stand for folders, the current one and its parent, and cannot name a file.
    if (result == QLatin1String(".") || result == QLatin1String(".."))
        return QStringLiteral("_");
    return result;
}

// Each unit is rounded from the rounded one below it, and a larger unit is used from 2 upwards:
// 1499000 gives "1499 KB/S", 1500000 gives "2 MB/S". Negative speeds count as 0.
QString GolobFun::speed(qint64 bytesPerSecond)
{
    const auto kb =
        static_cast<qint64>(static_cast<double>(std::max<qint64>(bytesPerSecond, 0)) / 1000 + 0.5);
    const auto mb = static_cast<qint64>(static_cast<double>(kb) / 1000 + 0.5);
    const auto gb = static_cast<qint64>(static_cast<double>(mb) / 1000 + 0.5);
    if (gb >= 2)
        return Host::stringWithFormat(QStringLiteral("%lld %@/S"), gb, QStringLiteral("GB"));
    // For an integer, the precision in "%.1lld" is a minimum number of digits, so no decimals are
    // printed.
    if (mb >= 2)
        return Host::stringWithFormat(QStringLiteral("%.1lld %@/S"), mb, QStringLiteral("MB"));
    return Host::stringWithFormat(QStringLiteral("%.1lld %@/S"), kb, QStringLiteral("KB"));
}

// Picks the largest unit that reaches 1, so 90 gives 1.5 minutes and 5400 gives 1.5 hours. Zero
// and negative values also read "1 second".
QString GolobFun::ConvertTimeToString(qint64 seconds)
{
    if (seconds < 2)
        return Host::localizedString(QStringLiteral("1 second"));
    const double hours = static_cast<double>(seconds) / 3600;
    if (hours >= 1)
        return Host::localizedFormat(QStringLiteral("%.1f hours"), hours);
    const double minutes = static_cast<double>(seconds) / 60;
    if (minutes >= 1)
        return Host::localizedFormat(QStringLiteral("%.1f minutes"), minutes);
    return Host::localizedFormat(QStringLiteral("%lld seconds"), seconds);
}

QString GolobFun::convertSizeToString(qint64 bytes)
{
    return UtilityText::sizeString(static_cast<double>(bytes), 1000.0);
}

// Each field multiplies the total so far by 60 and adds itself: "1:02:03" runs 1, 62, 3723. Any
// number of fields works, and one without digits adds 0.
qint64 GolobFun::convertStringToTime(const QString& text)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    qint64 total = 0;
    for (const QString& part : text.split(QLatin1Char(':'))) {
        qint64 next = 0;
        // A total of 0 cannot overflow here, so the sign of the total tells which limit was
        // passed.
        if (__builtin_mul_overflow(total, qint64(60), &next) ||
            __builtin_add_overflow(next, qint64(UtilityText::intValue(part)), &next))
            return total < 0 ? kMin : kMax;
        total = next;
    }
    return total;
}

QString GolobFun::replacePercentString(const QString& text)
{
    // Replaced in table order with "%25" first, so text escaped twice is fully decoded: "%253A"
    // becomes "%3A" and then ":". Matching is case-sensitive, so "%3a" stays as it is.
    static const std::pair<const char*, const char*> kEscapes[] = {
        {"%25", "%"},  {"%25", "%"}, {"%3A", ":"}, {"%3B", ";"}, {"%2C", ","},  {"%27", "'"}, {"%28", "("},
        {"%29", ")"},  {"%2A", "*"}, {"%21", "!"}, {"%7E", "~"}, {"%2B", "+"},  {"%2F", "/"}, {"%20", " "},
        {"%09", "\t"}, {"%3D", "="}, {"%3F", "?"}, {"%26", "&"}, {"%22", "\""},
    };
    QString result = text;
    for (const auto& [escape, character] : kEscapes)
        result.replace(QLatin1String(escape), QLatin1String(character));
    return result;
}

QString GolobFun::convertHtml(const QString& text)
{
    // Text with neither character holds no entity, so the table is not even loaded for it.
    if (text.isEmpty() || (!text.contains(QLatin1Char('&')) && !text.contains(QLatin1Char(';'))))
        return text;
    QString result = text;
    for (const auto& [entity, replacement] : entityTable())
        result.replace(entity, replacement);
    return result;
}

// Takes the number after the first "*" and returns the nearest listed height: "1280*800" is 80
// away from 720 and 280 from 1080, so it gives 720. Text without "*" gives 0.
int GolobFun::covertStringToResolution(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('*'));
    if (parts.size() < 2)
        return 0;
    const qint64 height = UtilityText::intValue(parts.at(1));
    static const int kHeights[] = {0, 240, 360, 480, 720, 1080, 1440, 2160};
    int best = kHeights[0];
    for (const int candidate : kHeights) {
        // The strict comparison keeps the lower height on a tie, so 300 gives 240. With height
        // held in 64 bits, the subtraction cannot overflow.
        if (std::llabs(candidate - height) < std::llabs(best - height))
            best = candidate;
    }
    return best;
}

// Accepts six digits, bare or after "0x" or "#"; any other length gives white. "#FF8000" gives red
// 255, green 128, blue 0, fully opaque.
QColor GolobFun::colorWithHexString(const QString& text)
{
    QString hex = text.trimmed().toUpper();
    if (hex.size() < 6)
        return Qt::white;
    if (hex.startsWith(QLatin1String("0X")))
        hex.remove(0, 2);
    else if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    if (hex.size() != 6)
        return Qt::white;
    // Like a scanner of hex numbers: a pair that is no number reads as 0.
    const auto pair = [&](int at) {
        bool ok = false;
        const int value = hex.mid(at, 2).toInt(&ok, 16);
        return ok ? value : 0;
    };
    return QColor::fromRgbF(pair(0) / 255.0f, pair(2) / 255.0f, pair(4) / 255.0f, 1.0f);
}

// Counts from the steady clock, which does not jump when the system time is set. Only the
// difference between two calls has a meaning; the value is no date.
qint64 GolobFun::timeGetTime()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// This check and the five after it return a fixed true without asking the system.
bool GolobFun::isOSOfSnowLeopard()
{
    return true;
}

bool GolobFun::isOSOfLion()
{
    return true;
}

bool GolobFun::isOSOfMountainLion()
{
    return true;
}

bool GolobFun::isMavericksOS()
{
    return true;
}

bool GolobFun::isHighCapitanOS()
{
    return true;
}

bool GolobFun::isHighSierraOS()
{
    return true;
}

QImage GolobFun::defaultThumbnail()
{
    // Loaded on the first call. QImage shares its pixels until someone writes, so returning it by
    // value is cheap and a caller's changes do not reach this copy.
    static const QImage image = bundlePicture(QStringLiteral("defaultThumbnail"));
    return image;
}

QImage GolobFun::defaultWebIcon()
{
    static const QImage image = bundlePicture(QStringLiteral("defaultWebIcon"));
    return image;
}

bool GolobFun::isYouTubeURL(const QString& address)
{
    // Searches the whole text without parsing it as a URL, so an address lacking a scheme matches
    // too.
    const QString lower = address.toLower();
    return lower.contains(QLatin1String("youtube.com")) || lower.contains(QLatin1String("youtu.be"));
}

bool GolobFun::isInstallVLC()
{
    return true;
}

QVariant GolobFun::infoValueForKey(const QString& key)
{
    const Host::Dictionary values = readCustomValues(readableCustomPlistPath());
    return values ? values.value(key) : QVariant();
}

// Writes the whole dictionary, not just the one key. The first write therefore carries the
// bundle's values over into the user's file, which from then on is read in place of the bundle's.
bool GolobFun::setInfoValue(const QVariant& value, const QString& key)
{
    Host::Dictionary values = readCustomValues(readableCustomPlistPath());
    values = values ? values.copy() : Host::Dictionary::make();
    values.setValue(key, value);
    const QString path = userCustomPlistPath();
    if (!MakeSureFolderExist(QFileInfo(path).path()))
        return false;
    const auto written =
        Host::PropertyList::writeFile(path, QVariant::fromValue(values), Host::PropertyList::Format::Xml);
    if (!written)
        OY_Logger::share().logError(QStringLiteral("setInfoValue %@ failed: %@"), key,
                                    written.error().message);
    return written.ok();
}

// With the user's file gone, reads fall back to the bundle's values. A missing file is not an
// error.
void GolobFun::removeCustomPlist()
{
    const QString path = userCustomPlistPath();
    if (!UtilityText::itemExists(path))
        return;
    QFile file(path);
    if (!file.remove())
        OY_Logger::share().logError(QStringLiteral("==>>removeCustomPlist Failed:%@!!!"), file.errorString());
}

namespace {

struct Answer
{
    int status = 0;
    QString finalAddress;
};

// One synchronous request on the calling (pool) thread, which has no other
// event loop.
Answer requestOnce(const QUrl& url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Aborts a transfer that stalls for 30 seconds; the reply then still emits finished, which
    // ends the loop below.
    request.setTransferTimeout(30000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the reply is already finished, its signal will not come again and the loop would never
    // quit.
    if (!reply->isFinished())
        loop.exec();
    Answer answer;
    // Without an HTTP answer the attribute is missing and the status reads 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // After redirects the reply holds the address it ended at, not the one requested.
    answer.finalAddress = reply->url().toString();
    delete reply;
    return answer;
}

} // namespace

// Resolves the address in the global thread pool and passes the final address to block, or a fixed
// error text if two attempts both fail to give status 200. The block runs on the pool thread, so
// work on widgets must be handed to the GUI thread. For an empty, invalid or relative address it
// returns without calling block.
void GolobFun::nqpResponstString(const QString& address, std::function<void(const QString&)> block)
{
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid() || url.isRelative())
        return;
    QThreadPool::globalInstance()->start([url, block = std::move(block)] {
        const Answer first = requestOnce(url);
        QString result;
        if (first.status == 200) {
            result = first.finalAddress;
        } else {
            const Answer second = requestOnce(url);
            result =
                second.status == 200 ? second.finalAddress : QStringLiteral("___RError____RError__RError");
        }
        if (block)
            block(result);
        // Logs the first attempt, even when the second one supplied the result.
        OY_Logger::share().logInfo(QStringLiteral("%d  %@"), first.status, first.finalAddress);
    });
}
