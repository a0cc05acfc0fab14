#include "Foundation/CommonFunUI.h"

#include "Foundation/CommonFunctions.h"
#include "UtilityText.h"

#include "Host/Bundle.h"
#include "Host/LocalizedString.h"
#include "Host/Paths.h"
#include "Host/StringFormat.h"
#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

QVariant CommonFunUI::mainBundleInfoForKey(const QString& key)
{
    const QVariant localized = ValueForKeyInLocalizedInfoDictionary(key);
    return localized.isValid() ? localized : bundleForKey(key);
}

QVariant CommonFunUI::bundleForKey(const QString& key)
{
    return ValueForKeyInInfoPlist(key);
}

QString CommonFunUI::bundleDisplayName()
{
    return mainBundleInfoForKey(QStringLiteral("MainMenuDisplayName")).toString();
}

QString CommonFunUI::localLanguage()
{
    // The bundle's localizations are its "<language>.lproj" folders; the
    // first of the user's languages that has one wins, else the first folder.
    const QString resources = Host::Bundle::mainBundle().resourcePath();
    if (resources.isEmpty())
        return {};
    QStringList available;
    const QStringList folders =
        QDir(resources).entryList({QStringLiteral("*.lproj")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& folder : folders)
        available << folder.chopped(6).toLower();
    if (available.isEmpty())
        return {};
    for (const QString& language : QLocale().uiLanguages()) {
        const QString code = language.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        if (available.contains(code))
            return code;
        const QString base = code.section(QLatin1Char('-'), 0, 0);
        if (available.contains(base))
            return base;
    }
    return available.contains(QStringLiteral("en")) ? QStringLiteral("en") : available.first();
}

QString CommonFunUI::convertSizeToString(double bytes)
{
    return UtilityText::sizeString(bytes, 1024.0);
}

QString CommonFunUI::samsungToSamSung(const QString& text)
{
    return QString(text).replace(QStringLiteral("samsung"), QStringLiteral("Samsung"));
}

void CommonFunUI::setWinAnimationBehavior(QWidget* window)
{
    // Window animations are the window manager's business on Linux.
    Q_UNUSED(window);
}

bool CommonFunUI::createDir(const QString& path)
{
    return MakeSureFolderExist(path);
}

bool CommonFunUI::deleteFile(const QString& path)
{
    const QFileInfo info(path);
    if (!UtilityText::itemExists(path))
        return true;
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

bool CommonFunUI::isCpc()
{
    return ValueForKeyInLocalizedInfoDictionary(QStringLiteral("PID")).toString().trimmed() ==
           QLatin1String("1730");
}

QRect CommonFunUI::centerRectFromWindow(const QWidget* window, const QWidget* inWindow)
{
    if (!window || !inWindow)
        return {};
    const QRect outer = inWindow->geometry();
    const QSize size = window->size();
    return QRect(outer.x() + (outer.width() - size.width()) / 2,
                 outer.y() + (outer.height() - size.height()) / 2, size.width(), size.height());
}

void CommonFunUI::centerWindow(QWidget* window, const QWidget* inWindow)
{
    if (!window || !inWindow)
        return;
    window->setGeometry(centerRectFromWindow(window, inWindow));
    window->update();
}

float CommonFunUI::randomFloatBetween(float smaller, float larger)
{
    const double steps = std::trunc(double(larger) * 10000) - std::trunc(double(smaller) * 10000);
    // An empty range has nothing to draw from: the bound itself.
    if (!(steps >= 1) || !std::isfinite(steps))
        return smaller;
    const qint64 k = QRandomGenerator::global()->bounded(static_cast<qint64>(std::min(steps, 9.0e18)));
    return smaller + static_cast<float>(k) / 10000.0f;
}

QString CommonFunUI::filePathWithExistFile(const QString& path)
{
    if (!UtilityText::itemExists(path))
        return path;
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString name = info.completeBaseName();
    const QString extension = info.suffix();
    const QString stem = folder + QLatin1Char('/') + name + QLatin1Char(' ');
    const QString tail = QLatin1Char('.') + extension;
    return UtilityText::firstFreePath(1, [&](int n) { return stem + QString::number(n) + tail; });
}

QString CommonFunUI::getNoExistsFileName(const QString& name, const QString& folder, const QString& suffix)
{
    if (name.isEmpty() || folder.isEmpty())
        return {};
    const QString suffixPart = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    const QString stem = QDir(folder).filePath(name);
    if (!UtilityText::itemExists(stem + suffixPart))
        return stem + suffixPart;
    return UtilityText::firstFreePath(
        1, [&](int n) { return stem + QLatin1Char(' ') + QString::number(n) + suffixPart; });
}

namespace {

bool hasType(const QString& path, const QStringList& lowerTypes)
{
    return lowerTypes.contains(QFileInfo(path).suffix().toLower());
}

QStringList lowered(const QStringList& types)
{
    QStringList lower;
    for (const QString& type : types)
        lower << type.toLower();
    return lower;
}

// Files below folder in name order, depth first; links to folders are not
// entered, so a loop of links cannot trap the walk.
void collectFiles(const QString& folder, const QStringList& lowerTypes, QStringList& found)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            collectFiles(entry.filePath(), lowerTypes, found);
        else if (!entry.isDir() && hasType(entry.filePath(), lowerTypes))
            found << entry.filePath();
    }
}

} // namespace

QStringList CommonFunUI::getFilesFromDirectory(const QString& folder, const QStringList& types)
{
    if (!QFileInfo(folder).isDir() || types.isEmpty())
        return {};
    QStringList found;
    collectFiles(folder, lowered(types), found);
    std::reverse(found.begin(), found.end());
    return found;
}

QStringList CommonFunUI::getFilesFromArrayURL(const QStringList& items, const QStringList& types,
                                              bool* hasDir)
{
    if (hasDir)
        *hasDir = false;
    const QStringList lowerTypes = lowered(types);
    QStringList found;
    for (const QString& item : items) {
        const QString path = item.startsWith(QLatin1String("file:")) ? QUrl(item).toLocalFile() : item;
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.isDir()) {
            found += getFilesFromDirectory(path, types);
            if (hasDir)
                *hasDir = true;
        } else if (hasType(path, lowerTypes)) {
            found << path;
        }
    }
    return found;
}

QString CommonFunUI::deviceNameWithKey(const QString& key)
{
    static const QHash<QString, QString> names = {
        {"iPhone1,1", "iPhone 1G"},
        {"iPhone1,2", "iPhone 3G"},
        {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4"},
        {"iPhone3,2", "iPhone 4 Verizon"},
        {"iPhone3,3", "iPhone 4 CDMA"},
        {"iPhone4,1", "iPhone 4S"},
        {"iPhone5,1", "iPhone 5"},
        {"iPhone5,2", "iPhone 5"},
        {"iPhone5,3", "iPhone 5C (GSM)"},
        {"iPhone5,4", "iPhone 5C"},
        {"iPhone6,1", "iPhone 5S (GSM)"},
        {"iPhone6,2", "iPhone 5S"},
        {"iPhone7,1", "iPhone 6 Plus"},
        {"iPhone7,2", "iPhone 6"},
        {"iPhone8,1", "iPhone 6S"},
        {"iPhone8,2", "iPhone 6S Plus"},
        {"iPhone8,4", "iPhone SE"},
        {"iPhone9,1", "iPhone 7"},
        {"iPhone9,2", "iPhone 7 Plus"},
        {"iPod1,1", "iPod Touch 1G"},
        {"iPod2,1", "iPod Touch 2G"},
        {"iPod3,1", "iPod Touch 3G"},
        {"iPod4,1", "iPod Touch 4G"},
        {"iPod5,1", "iPod Touch 5G"},
        {"iPad1,1", "iPad"},
        {"iPad2,1", "iPad 2 (WiFi)"},
        {"iPad2,2", "iPad 2 (GSM)"},
        {"iPad2,3", "iPad 2 (CDMA)"},
        {"iPad2,5", "iPad mini (WiFi)"},
        {"iPad2,6", "iPad mini (GSM)"},
        {"iPad2,7", "iPad mini"},
        {"iPad3,1", "iPad 3 (WiFi)"},
        {"iPad3,2", "iPad 3 (CDMA)"},
        {"iPad3,3", "iPad 3"},
        {"iPad3,4", "iPad 4 (WiFi)"},
        {"iPad3,5", "iPad 4 (GSM)"},
        {"iPad3,6", "iPad 4"},
        {"iPad4,1", "iPad Air (WiFi)"},
        {"iPad4,2", "iPad Air (Celluar)"},
        {"iPad4,4", "iPad mini 2 (WiFi)"},
        {"iPad4,5", "iPad mini 2 (Cellular)"},
        {"iPad4,8", "iPad mini 3 (Cellular)"},
        {"iPad5,3", "iPad Air 2 (WiFi)"},
    };
    return names.value(key, key);
}

QString CommonFunUI::fetchStr(const QString& text, const QString& leftStr, const QString& rightStr)
{
    // An empty marker is never found.
    if (text.isEmpty() || leftStr.isEmpty() || rightStr.isEmpty() || text == leftStr || text == rightStr)
        return {};
    const qsizetype left = text.indexOf(leftStr, 0, Qt::CaseInsensitive);
    const qsizetype right = text.indexOf(rightStr, 0, Qt::CaseInsensitive);
    if (left < 0 || right < 0)
        return {};
    const qsizetype start = left + leftStr.size();
    // A right marker that starts before the left one ends encloses nothing.
    if (right < start)
        return {};
    return text.mid(start, right - start);
}

QString CommonFunUI::formatYoutobeDuration(const QString& duration)
{
    const QString hours = fetchStr(duration, QStringLiteral("PT"), QStringLiteral("H"));
    QString minutes = fetchStr(duration, QStringLiteral("H"), QStringLiteral("M"));
    if (minutes.isNull())
        minutes = fetchStr(duration, QStringLiteral("PT"), QStringLiteral("M"));
    const QString seconds = fetchStr(duration, QStringLiteral("M"), QStringLiteral("S"));
    if (seconds.isNull())
        return duration;
    const int s = UtilityText::intValue(seconds);
    if (!hours.isNull())
        return Host::stringWithFormat(QStringLiteral("%02d:%02d:%02d"), UtilityText::intValue(hours),
                                      UtilityText::intValue(minutes), s);
    if (!minutes.isNull())
        return Host::stringWithFormat(QStringLiteral("%02d:%02d"), UtilityText::intValue(minutes), s);
    return Host::stringWithFormat(QStringLiteral("00:%02d"), s);
}

QString CommonFunUI::formatYoutobeViews(qint64 views)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(views);
}

QString CommonFunUI::uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString CommonFunUI::temporaryPath()
{
    // Below the desktop's Music folder (XDG), beside the user's music.
    const QString path =
        Host::stringWithFormat(QStringLiteral("%@/%@/Temporary/%@/"), Host::Paths::musicFolder(),
                               Host::Bundle::mainBundle().bundleName(), uuid());
    if (!MakeSureFolderExist(path))
        OY_Logger::share().logError(QStringLiteral("%s:%@"), "temporaryPath",
                                    QStringLiteral("cannot create %1").arg(path));
    return path;
}

qint64 CommonFunUI::calcBitrate(qint64 bytes, double seconds)
{
    if (seconds == 0)
        return 128000;
    const float rate = static_cast<float>(bytes / seconds);
    if (rate < 32000)
        return 128000;
    if (rate < 40000)
        return 256000;
    if (rate < 50000)
        return 320000;
    const float bitrate = rate * 12800 / 16703;
    // A NaN or a rate beyond 64 bits has no integer form.
    if (!(bitrate < 9.2e18f))
        return 128000;
    return static_cast<qint64>(bitrate);
}
