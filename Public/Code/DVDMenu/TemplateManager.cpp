/*
 * Builds the catalogue of DVD menu templates and keeps it current while templates are downloaded.
 * Construction copies the shipped templates into the user's folder, merges several property-list
 * catalogues into one array, replaces entries with the fuller settings found on disk, registers
 * fonts and starts a check for a newer extra catalogue. Later a download run fetches archives for
 * entries whose folder holds no settings file, and each unpacked archive updates its entry in
 * place before the delegate is told. Entries are matched by their name, and the file names in them
 * are relative to their prefix path. The button and frame lists are derived from the catalogue on
 * first request and stay as they are until a reload method is called.
 */
#include "BrennowCode/TemplateManager.h"

#include "BrennowCode/HttpsClient.h"
#include "BrennowCode/ZipUnpacker.h"

#include "Quillon/OY_Logger.h"

#include "Host/Bundle.h"
#include "Host/LocalizedString.h"
#include "Host/Paths.h"
#include "Host/PropertyList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>

namespace {

const QString kName = QStringLiteral("name");
const QString kCategory = QStringLiteral("category");
const QString kPrefixPath = QStringLiteral("prefixpath");
const QString kMenuTypeKey = QStringLiteral("menutype");
const QString kThumbnail = QStringLiteral("thumbnail");
// Serves both as the fixed name of the entry and as the key for its localized category, so
// changing the text affects lookups by name as well as the translation.
const QString kNoMenu = QStringLiteral("No Menu");
const QString kTemplateUrlKey = QStringLiteral("url");
const QString kTemplateLocalPathKey = QStringLiteral("localpath");
const QString kExtraTemplateCataloguePath = QStringLiteral("002/817/ExtraTemplate.json");
constexpr int kExtraCatalogueTimeoutMs = 10000;
// Limits the JSON answer of the catalogue check. The archive that answer points to has its own,
// larger limit below.
constexpr qint64 kExtraCatalogueMaxBytes = 1024 * 1024;
// 256 shifted left by 20 is 268,435,456 bytes. The cast makes the shift happen in 64 bits.
constexpr qint64 kExtraCatalogueArchiveMaxBytes = qint64(256) << 20;

// Decides by the suffix alone, in any letter case, so "A.TTF" counts. Whether the content is a
// usable font shows later, when it is registered.
bool isFontFile(const QFileInfo& info)
{
    const QString suffix = info.suffix().toLower();
    return suffix == QLatin1String("ttf") || suffix == QLatin1String("ttc") || suffix == QLatin1String("otf");
}

// Copies through a temporary name beside the target and renames over it, so
// a failed copy never leaves the target missing or half written.
bool copyReplacing(const QString& source, const QString& target)
{
    const QString temporary = target + QStringLiteral(".partial");
    // QFile::copy refuses to overwrite, so a temporary file left by an interrupted run would make
    // every later copy of this file fail.
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary))
        return false;
    {
        // The copy keeps its source's time, so an unchanged copy is known
        // without reading it again at the next start.
        QFile copy(temporary);
        // Opening for reading and writing does not truncate the copy. If the time cannot be set
        // the copy still counts as made; its time then differs from the source and it is copied
        // again at the next start. The enclosing block closes the file before it is renamed.
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    }
    // QFile::rename gives up when the target exists, while the C function replaces it in one step
    // on POSIX systems.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// The path as the kernel resolves it: the canonical form of its nearest
// existing ancestor followed by the rest. Empty when a dangling link lies on
// the way, as its target cannot be judged.
QString resolvedPath(const QString& cleanPath)
{
    // Walks up from the full path until something exists, collecting the missing tail in rest.
    // With /a/link pointing to /b and x missing, "/a/link/x/y" climbs twice, rest becomes "x/y"
    // and the result is "/b/x/y".
    QString existing = cleanPath;
    QString rest;
    for (;;) {
        const QFileInfo info(existing);
        // A dangling link reports that it does not exist. Without the second test the loop would
        // climb past it and treat its name as an ordinary missing file.
        if (info.exists() || info.isSymLink()) {
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty())
                return {};
            return rest.isEmpty() ? canonical : canonical + QLatin1Char('/') + rest;
        }
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        // Reached when no slash is left or just the leading one, so no existing ancestor was found
        // below the root.
        if (slash <= 0)
            return {};
        rest = rest.isEmpty() ? existing.mid(slash + 1) : existing.mid(slash + 1) + QLatin1Char('/') + rest;
        existing = existing.left(slash);
    }
}

// The folder itself counts as inside. The folder must exist, since its canonical path is empty
// otherwise, but path may name something not yet made. Links are followed on both sides before
// comparing.
bool isInsideFolder(const QString& path, const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || path.isEmpty())
        return false;
    const QString resolved = resolvedPath(QDir::cleanPath(QDir(path).absolutePath()));
    // The added slash keeps a neighbour with the same beginning out: "/u/Template2" does not lie
    // inside "/u/Template".
    return resolved == root || resolved.startsWith(root + QLatin1Char('/'));
}

// Paths of a ratio dictionary that the menu builder and the browsers open.
QStringList relativePathsOfRatio(const Host::Dictionary& ratio)
{
    // Keys that are absent add null strings to the list, so callers have to pass over empty items.
    // A new file key that gets opened from a ratio dictionary belongs in this method too, or
    // entryStaysInside will not check it.
    QStringList paths{TemplateManager::stringAt(ratio, QStringLiteral("thumbnailpath"))};
    for (const QString& page : {QStringLiteral("mainpage"), QStringLiteral("titlepage")}) {
        for (const QString& key :
             {QStringLiteral("pagebgmedia"), QStringLiteral("pagepremedia"), QStringLiteral("editorbgimage"),
              QStringLiteral("frame.frameimage"), QStringLiteral("frame.framemask"),
              QStringLiteral("homebutton.image"), QStringLiteral("playbutton.image"),
              QStringLiteral("prevbutton.image"), QStringLiteral("nextbutton.image")})
            paths.append(TemplateManager::stringAt(ratio, page + QLatin1Char('.') + key));
    }
    Host::Array frames = TemplateManager::arrayAt(ratio, QStringLiteral("titlepage.framesetting.frames"));
    for (int i = 0; i < frames.count(); ++i) {
        Host::Dictionary frame = Host::toDictionary(frames.at(i));
        paths.append(TemplateManager::stringAt(frame, QStringLiteral("frameimage")));
        paths.append(TemplateManager::stringAt(frame, QStringLiteral("framemask")));
    }
    return paths;
}

// A user's template file that is there but unusable is logged, so that a
// template missing from the catalogue can be traced to its file.
Host::Dictionary readDictionaryFile(const QString& path)
{
    // A missing file is an ordinary case and gives a null dictionary without a log line; an
    // unreadable file or one of another type gives null as well, but is logged.
    if (!QFileInfo::exists(path))
        return {};
    const Host::Result<QVariant> read = Host::PropertyList::readFile(path);
    if (!read) {
        OY_Logger::share().logError(QStringLiteral("Template file %@ cannot be read: %@"), path,
                                    read.error().message);
        return {};
    }
    Host::Dictionary dictionary = Host::toDictionary(read.value());
    if (!dictionary)
        OY_Logger::share().logError(QStringLiteral("Template file %@ is not a dictionary"), path);
    return dictionary;
}

// The dictionaries of an array; anything else in it is passed over (and
// logged, naming the file it came from).
QList<Host::Dictionary> dictionariesOf(const Host::Array& array, const QString& source = {})
{
    // Order is kept. Without a source the skipped elements go unreported, which is how the legacy
    // frame list is read.
    QList<Host::Dictionary> list;
    int others = 0;
    for (int i = 0; i < array.count(); ++i) {
        if (Host::Dictionary entry = Host::toDictionary(array.at(i)))
            list.append(entry);
        else
            ++others;
    }
    if (others > 0 && !source.isEmpty())
        OY_Logger::share().logError(
            QStringLiteral("Template file %@: %d entries that are not dictionaries left out"), source,
            others);
    return list;
}

// The "Templates" list of a catalogue file; a file without one is logged.
Host::Array templatesListOf(const Host::Dictionary& catalogue, const QString& path)
{
    const Host::Array list = TemplateManager::arrayAt(catalogue, QStringLiteral("Templates"));
    // A null catalogue stays quiet here, because readDictionaryFile has either logged the reason
    // or found no file at all.
    if (catalogue && list.isNull())
        OY_Logger::share().logError(QStringLiteral("Template file %@ has no list under \"Templates\""), path);
    return list;
}

// Numeric-aware comparison of version texts: runs of digits compare as
// numbers ("5.9" < "5.10"), everything else as text, case-insensitively.
int compareVersions(const QString& a, const QString& b)
{
    // Splits a text into alternating runs, so "5.10" becomes "5", "." and "10", and the two texts
    // are compared run by run.
    static const QRegularExpression token(QStringLiteral("\\d+|\\D+"));
    QRegularExpressionMatchIterator left = token.globalMatch(a);
    QRegularExpressionMatchIterator right = token.globalMatch(b);
    while (left.hasNext() && right.hasNext()) {
        const QString x = left.next().captured();
        const QString y = right.next().captured();
        int order = 0;
        // The pattern used below finds the first digit that is not zero, or the last zero when
        // there is nothing else: "007" is cut to "7" and "000" to "0".
        if (x.front().isDigit() && y.front().isDigit()) {
            // Leading zeros aside, a longer run of digits is the larger number.
            const QString u = x.mid(x.indexOf(QRegularExpression(QStringLiteral("[^0]|0$"))));
            const QString v = y.mid(y.indexOf(QRegularExpression(QStringLiteral("[^0]|0$"))));
            // For "5.9" against "5.10" the last runs are "9" and "10"; one digit against two gives
            // -1 without converting to a number, so long runs cannot overflow. Runs of equal
            // length compare correctly as text.
            order = u.size() != v.size() ? (u.size() < v.size() ? -1 : 1) : u.compare(v);
        } else {
            order = x.compare(y, Qt::CaseInsensitive);
        }
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    // All shared runs were equal, so the text with runs left over is the larger: "5.1" comes
    // before "5.1.0".
    return left.hasNext() ? 1 : right.hasNext() ? -1 : 0;
}

// Compares host and port but not the path. A port that is not given counts as 443, so an address
// with ":443" and one without it agree.
bool isOnTemplateServer(const QUrl& address, const QUrl& server)
{
    return HttpsClient::isAcceptedAddress(address) &&
           address.host().compare(server.host(), Qt::CaseInsensitive) == 0 &&
           address.port(443) == server.port(443);
}

// The file of that lower-cased name directly in folder; empty when none.
QString templateFileNamedInFolder(const QString& folder, const QString& lowerName)
{
    // Lists the folder and compares lower-cased names, because a direct lookup would miss
    // "MenuInfo.plist" on a case-sensitive file system. The name passed in must already be lower
    // case.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        if (file.fileName().toLower() == lowerName)
            return file.filePath();
    }
    return {};
}

bool isSupportedVersion(const QString& supportVersion, const QString& applicationVersion)
{
    // A catalogue that states no version is accepted. The check of the extra catalogue on the
    // server is stricter and turns such an answer down.
    return supportVersion.isEmpty() || compareVersions(supportVersion, applicationVersion) <= 0;
}

QString nsStringFromSize(double width, double height)
{
    return Host::stringFromSize(QSizeF(width, height));
}

// One ratio dictionary of a legacy template; keys are the 16:9 or 4:3 names.
struct LegacyKeys
{
    // Names of the keys to read from the legacy dictionary, not values. One set exists for each
    // picture ratio, which lets a single conversion routine serve both.
    QString still, intro, loop, texts, frames, buttons;
    // Combined with the fixed height of 405: 720 gives 16:9 and 540 gives 4:3.
    double mediaWidth;
};

// Builds a new ratio dictionary in the current layout and leaves the legacy one unchanged. The
// meaning of the source keys depends on flag, which the caller also stores as the menu type.
Host::Dictionary convertLegacyRatio(const Host::Dictionary& legacy, qint64 flag, bool wide,
                                    const LegacyKeys& keys)
{
    // Keeps absent keys absent instead of storing null strings; a text that is present but empty
    // is still carried over. The target is taken by value and yet receives the change, so this
    // relies on dictionaries being shared handles.
    auto setIfText = [](Host::Dictionary target, const QString& key, const QString& value) {
        if (!value.isNull())
            target.setValue(key, value);
    };
    Host::Dictionary ratio = Host::Dictionary::make();
    Host::Dictionary titlePage = Host::Dictionary::make();
    // Stored before it is filled. The values set on titlePage further down reach ratio because
    // both refer to the same dictionary.
    ratio.setValue(QStringLiteral("titlepage"), QVariant::fromValue(titlePage));
    setIfText(ratio, QStringLiteral("thumbnailpath"),
              TemplateManager::stringAt(legacy, QStringLiteral("thumbnailName")));
    const QString still = TemplateManager::stringAt(legacy, keys.still);
    setIfText(titlePage, QStringLiteral("editorbgimage"), still);
    titlePage.setValue(QStringLiteral("mediasize"), nsStringFromSize(keys.mediaWidth, 405));

    // Flags 5 and 6 have a clip that plays before the background. With 5 the still picture then
    // serves as background, with 6 the loop video does. Flags 1 and 2 use just the still, and 3
    // and 4 leave pagebgmedia unset.
    if (flag == 5 || flag == 6) {
        setIfText(titlePage, QStringLiteral("pagepremedia"), TemplateManager::stringAt(legacy, keys.intro));
        const QVariant junction = legacy.value(QStringLiteral("junction"));
        // Copied as it stands and only when it is a number; otherwise the length key stays absent.
        if (Host::isNumber(junction))
            titlePage.setValue(QStringLiteral("pagepremedialength"), junction);
        setIfText(titlePage, QStringLiteral("pagebgmedia"),
                  flag == 5 ? still : TemplateManager::stringAt(legacy, keys.loop));
    } else if (flag == 1 || flag == 2 || (flag == 0 && !wide)) {
        setIfText(titlePage, QStringLiteral("pagebgmedia"), still);
    }

    Host::Array texts = Host::Array::make();
    Host::Array rects = TemplateManager::arrayAt(legacy, keys.texts);
    // Each element yields one text, even when it is not a string, so positions in texts match
    // those in the legacy list. The legacy list holds rectangles alone, so font, size and white
    // colour are filled in here.
    for (int i = 0; i < rects.count(); ++i) {
        Host::Dictionary text = Host::Dictionary::make();
        if (rects.at(i).typeId() == QMetaType::QString)
            text.setValue(QStringLiteral("area"), rects.at(i));
        text.setValue(QStringLiteral("fontname"), QStringLiteral("Lucida Grande"));
        text.setValue(QStringLiteral("fontsize"), qint64(20));
        text.setValue(QStringLiteral("fontcolor"), qint64(0xFFFFFF));
        texts.append(QVariant::fromValue(text));
    }
    titlePage.setValue(QStringLiteral("texts"), QVariant::fromValue(texts));

    // Flag 2 gets no framesetting at all, whereas any other flag gets one even if its list of
    // frames turns out empty.
    if (flag != 2) {
        Host::Array frames = Host::Array::make();
        for (Host::Dictionary old : dictionariesOf(TemplateManager::arrayAt(legacy, keys.frames))) {
            Host::Dictionary frame = Host::Dictionary::make();
            const QString area = TemplateManager::stringAt(old, QStringLiteral("frameRc"));
            setIfText(frame, QStringLiteral("area"), area);
            setIfText(frame, QStringLiteral("frameimage"),
                      TemplateManager::stringAt(old, QStringLiteral("frameImgName")));
            setIfText(frame, QStringLiteral("framemask"),
                      TemplateManager::stringAt(old, QStringLiteral("imgMaskPath")));
            // The hot area is relative to the frame, so it keeps the size and drops the position:
            // a frame at (10, 20) measuring 100 by 80 gives (0, 0) with 100 by 80.
            frame.setValue(QStringLiteral("hotarea"),
                           Host::stringFromRect(QRectF(QPointF(0, 0), Host::rectFromString(area).size())));
            // For these two flags the mask covers the whole frame. Without the key,
            // reloadFramelist reports an empty mask rectangle.
            if (flag == 5 || flag == 6)
                setIfText(frame, QStringLiteral("maskarea"), area);
            frames.append(QVariant::fromValue(frame));
        }
        Host::Dictionary setting = Host::Dictionary::make();
        setting.setValue(QStringLiteral("type"), qint64(1));
        setting.setValue(QStringLiteral("frames"), QVariant::fromValue(frames));
        titlePage.setValue(QStringLiteral("framesetting"), QVariant::fromValue(setting));
    }

    Host::Array buttons = TemplateManager::arrayAt(legacy, keys.buttons);
    const QStringList buttonKeys{QStringLiteral("playbutton"), QStringLiteral("prevbutton"),
                                 QStringLiteral("nextbutton")};
    // Position decides the role: element 0 is the play button, 1 the previous and 2 the next. An
    // element that is not a dictionary leaves its key unset without shifting the others.
    for (int i = 0; i < buttonKeys.size(); ++i) {
        Host::Dictionary old = Host::toDictionary(buttons.at(i));
        if (!old)
            continue;
        Host::Dictionary button = Host::Dictionary::make();
        setIfText(button, QStringLiteral("area"), TemplateManager::stringAt(old, QStringLiteral("btnFrame")));
        setIfText(button, QStringLiteral("image"),
                  TemplateManager::stringAt(old, QStringLiteral("btnImageName")));
        titlePage.setValue(buttonKeys[i], QVariant::fromValue(button));
    }
    return ratio;
}

} // namespace

// ---- folders --------------------------------------------------------------------

TemplateManager::Folders TemplateManager::Folders::standard()
{
    const Host::Bundle& bundle = Host::Bundle::mainBundle();
    Folders folders;
    // Left empty when there is no resource path, since the later steps test for an empty folder to
    // skip the shipped templates. Appending unconditionally would yield "/Template" at the root of
    // the disk.
    if (!bundle.resourcePath().isEmpty())
        folders.bundleTemplateFolder = bundle.resourcePath() + QStringLiteral("/Template");
    // Parent of the user's Template folder, and also the prefix path of converted legacy
    // templates.
    folders.productRoot = Host::Paths::applicationSupportFolder() + QStringLiteral("/Brennow");
    folders.noMenuThumbnail =
        bundle.pathForResource(QStringLiteral("NoMenuThumbnail"), QStringLiteral("png"));
    folders.noMenuEditorBackground = bundle.pathForResource(QStringLiteral("NoMenu"), QStringLiteral("png"));
    folders.applicationVersion = bundle.infoString(QStringLiteral("CFBundleVersion"));
    folders.templateServerURL = bundle.infoString(QStringLiteral("TemplateServerURL"));
    return folders;
}

TemplateManager::TemplateManager() : TemplateManager(Folders::standard())
{}

// Takes the folders from outside, so the manager can work on other places than the standard ones.
// The context object is the receiver for asynchronous answers and must exist before the last step
// below starts a request.
TemplateManager::TemplateManager(const Folders& folders)
    : m_folders(folders), m_templates(Host::Array::make()), m_context(std::make_unique<QObject>())
{
    // The order matters: the catalogue is read partly from the copies made here, so mirroring has
    // to come first. The server check comes last and answers after construction, without changing
    // the catalogue just built.
    mirrorShippedTemplates();
    buildCatalogue();
    installFont();
    detectNewTemplatePlist();
}

// The context is also the owner of the client used for the extra catalogue check, so a check still
// under way ends with the manager.
TemplateManager::~TemplateManager()
{
    // Transfers of queued items go on; their reports no longer reach us.
    m_context.reset();
}

QString TemplateManager::userTemplateFolder() const
{
    return m_folders.productRoot + QStringLiteral("/Template");
}

QString TemplateManager::user5xFolder() const
{
    return userTemplateFolder() + QStringLiteral("/5.x");
}

// ---- template dictionaries ------------------------------------------------------

QVariant TemplateManager::valueAtPath(const Host::Dictionary& dictionary, const QString& keyPath)
{
    // "4:3.titlepage.playbutton" gives three steps, as the colon does not separate. A key that
    // itself contains a dot cannot be reached this way.
    const QStringList steps = keyPath.split(QLatin1Char('.'));
    Host::Dictionary at = dictionary;
    for (int i = 0; i + 1 < steps.size(); ++i) {
        // Each step but the last must lead to a dictionary; a missing key or another type ends the
        // search with an invalid value.
        at = Host::toDictionary(at.value(steps[i]));
        if (!at)
            return {};
    }
    return at.value(steps.last());
}

// Does not convert: a number stored under the key gives a null string, just like a missing key.
// Callers can therefore tell absent (null) from present but empty.
QString TemplateManager::stringAt(const Host::Dictionary& dictionary, const QString& keyPath)
{
    const QVariant value = valueAtPath(dictionary, keyPath);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

Host::Dictionary TemplateManager::dictionaryAt(const Host::Dictionary& dictionary, const QString& keyPath)
{
    return Host::toDictionary(valueAtPath(dictionary, keyPath));
}

Host::Array TemplateManager::arrayAt(const Host::Dictionary& dictionary, const QString& keyPath)
{
    return Host::toArray(valueAtPath(dictionary, keyPath));
}

// The fallback covers a missing key as well as a value that is not a number, such as "5" stored as
// text.
qint64 TemplateManager::integerAt(const Host::Dictionary& dictionary, const QString& keyPath, qint64 fallback)
{
    const QVariant value = valueAtPath(dictionary, keyPath);
    return Host::isNumber(value) ? Host::integerValue(value, fallback) : fallback;
}

// Joins and tidies the path but does not confine it: "../x" still leads out of the prefix folder.
// entryStaysInside makes that check before an entry is offered.
QString TemplateManager::pathInTemplate(const Host::Dictionary& entry, const QString& relativePath)
{
    if (relativePath.isEmpty())
        return {};
    return QDir::cleanPath(stringAt(entry, kPrefixPath) + QLatin1Char('/') + relativePath);
}

// ---- start-up mirroring -----------------------------------------------------------

void TemplateManager::mirrorShippedTemplates()
{
    const QString user5x = user5xFolder();
    if (!QDir().mkpath(user5x))
        QDir().mkpath(user5x);
    const QString bundle5x = m_folders.bundleTemplateFolder + QStringLiteral("/5.x");
    // The user's folder is made before this test, because downloads and catalogue files go there
    // even when nothing is shipped.
    if (m_folders.bundleTemplateFolder.isEmpty() || !QFileInfo(bundle5x).isDir())
        return;
    const QDir bundleDir(bundle5x);
    QDirIterator walk(bundle5x, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo info = walk.fileInfo();
        const QString target = user5x + QLatin1Char('/') + bundleDir.relativeFilePath(info.filePath());
        // Folders are created as the walk meets them, before the files they hold, so a copy finds
        // its target folder in place. Empty folders are carried over too.
        if (info.isDir()) {
            QDir().mkpath(target);
            continue;
        }
        // An edited or missing copy is restored; an untouched one is left.
        const QFileInfo copy(target);
        // Compares size and modification time, not content, which works because copyReplacing
        // gives the copy its source's time. A link in place of the file is replaced by a real
        // file. The walk covers the bundle, so files that exist in the user's folder alone are
        // left as they are.
        if (copy.isSymLink() || !copy.isFile() || copy.size() != info.size() ||
            copy.lastModified() != info.lastModified())
            copyReplacing(info.filePath(), target);
    }
}

void TemplateManager::registerFontsBelow(const QString& folder)
{
    // The font database needs a GUI application; in a process without one the fonts are left
    // alone.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Files registered in this process; a second registration would list the
    // family twice.
    static QSet<QString> registered;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        // The canonical path makes a font reached through a link and the same font reached
        // directly count as one file.
        const QString path = walk.fileInfo().canonicalFilePath();
        if (!isFontFile(walk.fileInfo()) || path.isEmpty() || registered.contains(path))
            continue;
        // Noted before the attempt, so a font that fails is logged once and not tried again in
        // this process.
        registered.insert(path);
        if (QFontDatabase::addApplicationFont(path) < 0)
            OY_Logger::share().logError(QStringLiteral("Template font %@ cannot be used"), path);
    }
}

void TemplateManager::installFont()
{
    // The 5.x folder lies below this one, so a single walk reaches both kinds of template.
    registerFontsBelow(userTemplateFolder());
}

// ---- the catalogue ------------------------------------------------------------------

void TemplateManager::buildCatalogue()
{
    // Sources are added in a fixed order: vip, shipped, then extra. The steps that read settings
    // from disk only replace entries already listed, so they must come after. Lookups by name take
    // the first match, so of two entries with the same name the earlier source is the one that
    // gets replaced.
    const QString user5x = user5xFolder();

    // Vip catalogues.
    const QFileInfoList listing = QDir(user5x).entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    // Any plist with "viptemplate" somewhere in its name is taken. The listing is unsorted, so the
    // order among several such files is not fixed.
    for (const QFileInfo& file : listing) {
        if (!file.fileName().toLower().contains(QLatin1String("viptemplate")) ||
            file.suffix().toLower() != QLatin1String("plist"))
            continue;
        Host::Dictionary vip = readDictionaryFile(file.filePath());
        // An unreadable file passes this test, since its version text is empty, but then adds
        // nothing because it has no list.
        if (!isSupportedVersion(stringAt(vip, QStringLiteral("SupportVersion")),
                                m_folders.applicationVersion))
            continue;
        for (Host::Dictionary entry : dictionariesOf(templatesListOf(vip, file.filePath()), file.filePath()))
            m_templates.append(QVariant::fromValue(entry));
    }

    // Shipped catalogue.
    if (!m_folders.bundleTemplateFolder.isEmpty()) {
        const QString path = m_folders.bundleTemplateFolder + QStringLiteral("/MenuCategory.plist");
        const Host::Result<QVariant> shipped = Host::PropertyList::readFile(path);
        // The top level of this file is the list itself, unlike the other catalogues, which keep
        // theirs under "Templates".
        if (!shipped)
            OY_Logger::share().logError(QStringLiteral("Template file %@ cannot be read: %@"), path,
                                        shipped.error().message);
        else if (Host::toArray(shipped.value()).isNull())
            OY_Logger::share().logError(QStringLiteral("Template file %@ is not a list"), path);
        else
            for (Host::Dictionary entry : dictionariesOf(Host::toArray(shipped.value()), path))
                m_templates.append(QVariant::fromValue(entry));
    }

    // Extra catalogue, as one block in front of the first legacy name.
    const QString extraPath = user5x + QStringLiteral("/ExtraTemplate.plist");
    Host::Dictionary extra = readDictionaryFile(extraPath);
    // Stays at the end when no name contains a slash. Names with a slash have the form of the
    // folder paths that loadOldTemplate uses as identifiers.
    int insertAt = m_templates.count();
    for (int i = 0; i < m_templates.count(); ++i) {
        if (stringAt(m_templates.dictionaryAt(i), kName).contains(QLatin1Char('/'))) {
            insertAt = i;
            break;
        }
    }
    const QList<Host::Dictionary> extraEntries = dictionariesOf(templatesListOf(extra, extraPath), extraPath);
    if (!extraEntries.isEmpty())
        m_extraCatalogueVersion = stringAt(extra, QStringLiteral("Version"));
    for (Host::Dictionary entry : extraEntries) {
        // Must happen here, as the general default further down would point these entries at the
        // bundle instead of the user's folder.
        if (stringAt(entry, kPrefixPath).isEmpty())
            entry.setValue(kPrefixPath, userTemplateFolder());
        // Advancing the index keeps the order of the file: three entries inserted from position 4
        // end up at 4, 5 and 6.
        m_templates.insert(insertAt++, QVariant::fromValue(entry));
    }

    // Current-format templates, wherever they lie below the user 5.x folder.
    QDirIterator walk(user5x, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        // The 5.x folder is passed as prefix, not the folder of the file, so the paths in these
        // settings count from 5.x.
        if (walk.fileName().toLower() == QLatin1String("menuinfo.plist"))
            load5XTemplateWithTemplateFolder(user5x, walk.filePath());
    }

    // Runs after the current format, so when both files carry the name of one entry, the legacy
    // conversion is what remains.
    loadOldTemplate();

    // Entries replaced from disk or taken from the extra catalogue have a prefix by now; what is
    // left came from the vip or shipped lists and refers to the bundle.
    for (int i = 0; i < m_templates.count(); ++i) {
        Host::Dictionary entry = m_templates.dictionaryAt(i);
        if (stringAt(entry, kPrefixPath).isEmpty())
            entry.setValue(kPrefixPath, m_folders.bundleTemplateFolder);
    }

    // An entry the browser cannot show, or one that names files outside its
    // own folder, is not offered.
    for (int i = m_templates.count() - 1; i >= 0; --i) {
        Host::Dictionary entry = m_templates.dictionaryAt(i);
        const QString thumbnail = stringAt(entry, kThumbnail);
        const QString picture = pathInTemplate(
            entry, !thumbnail.isEmpty() ? thumbnail : stringAt(entry, QStringLiteral("4:3.thumbnailpath")));
        const QFileInfo info(picture);
        const QString name = stringAt(entry, kName);
        if (picture.isEmpty() || !info.exists() || info.isDir()) {
            OY_Logger::share().logError(
                QStringLiteral("Template %@ left out: its thumbnail %@ is not a file"), name,
                picture.isEmpty() ? QStringLiteral("(none named)") : picture);
            m_templates.removeAt(i);
        } else if (!entryStaysInside(entry)) {
            OY_Logger::share().logError(
                QStringLiteral("Template %@ left out: it names files outside its folder"), name);
            m_templates.removeAt(i);
        }
    }

    // Added after the filter, so it is not subject to the thumbnail and folder checks and stands
    // last in the catalogue as built here.
    Host::Dictionary noMenu = Host::Dictionary::make();
    noMenu.setValue(kName, kNoMenu);
    noMenu.setValue(kCategory, Host::localizedString(kNoMenu));
    noMenu.setValue(kMenuTypeKey, qint64(-1));
    noMenu.setValue(kThumbnail, m_folders.noMenuThumbnail);
    noMenu.setValue(QStringLiteral("editorbgimage"), m_folders.noMenuEditorBackground);
    noMenu.setValue(kPrefixPath, QString(QLatin1String("")));
    m_templates.append(QVariant::fromValue(noMenu));
}

// Two conditions: the prefix must lie in the bundle's template folder or below the product folder,
// and every named file must then lie inside that prefix. Files need not exist to pass; the
// location they would have is what counts.
bool TemplateManager::entryStaysInside(const Host::Dictionary& entry) const
{
    const QString prefix = stringAt(entry, kPrefixPath);
    const bool ownFolder = (!m_folders.bundleTemplateFolder.isEmpty() &&
                            isInsideFolder(prefix, m_folders.bundleTemplateFolder)) ||
                           isInsideFolder(prefix, m_folders.productRoot);
    if (!ownFolder)
        return false;
    QStringList relative{stringAt(entry, kThumbnail)};
    for (const QString& ratio : {QStringLiteral("4:3"), QStringLiteral("16:9")})
        relative += relativePathsOfRatio(dictionaryAt(entry, ratio));
    for (const QString& path : relative) {
        // Empty items stand for keys the template does not have. The test follows links, so a link
        // inside the folder that leads elsewhere makes the entry fail.
        if (!path.isEmpty() && !isInsideFolder(pathInTemplate(entry, path), prefix))
            return false;
    }
    return true;
}

// Compares exactly, including letter case, and returns the first match or -1. The index is valid
// until entries are inserted or removed.
int TemplateManager::indexOfTemplate(const QString& templateID) const
{
    for (int i = 0; i < m_templates.count(); ++i) {
        if (stringAt(m_templates.dictionaryAt(i), kName) == templateID)
            return i;
    }
    return -1;
}

// An unknown name gives a null dictionary, so callers can test the result directly.
Host::Dictionary TemplateManager::getTemplateSettingWithTemplateID(const QString& templateID) const
{
    const int index = indexOfTemplate(templateID);
    return index < 0 ? Host::Dictionary() : m_templates.dictionaryAt(index);
}

// Returns the name found in the file, or an empty string if nothing was replaced. That name
// selects the catalogue entry, so the folder the file lies in has no say. On failure the old entry
// stays as it was.
QString TemplateManager::load5XTemplateWithTemplateFolder(const QString& folder, const QString& plistFilePath)
{
    Host::Dictionary setting = readDictionaryFile(plistFilePath);
    if (!setting)
        return {};
    const QString name = stringAt(setting, kName);
    if (name.isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("Template file %@ has no name text"), plistFilePath);
        return {};
    }
    const int index = indexOfTemplate(name);
    if (index < 0) {
        OY_Logger::share().logInfo(QStringLiteral("Template %@ of %@ is not in the catalogue"), name,
                                   plistFilePath);
        return {};
    }
    // The category comes from the catalogue and overrides any in the file.
    setting.setValue(kCategory, m_templates.dictionaryAt(index).value(kCategory));
    setting.setValue(kPrefixPath, folder);
    if (!entryStaysInside(setting)) {
        OY_Logger::share().logError(QStringLiteral("Template %@ names files outside its folder: %@"), name,
                                    plistFilePath);
        return {};
    }
    // The file's dictionary takes the place of the whole entry. Apart from the category, keys of
    // the old entry such as url survive only if the file has them too.
    m_templates.replace(index, QVariant::fromValue(setting));
    return name;
}

// The legacy file supplies no name, so the caller passes the identifier. The new setting is
// complete before it replaces the entry, and a false result leaves the catalogue unchanged.
bool TemplateManager::loadOldTemplateWithTemplateID(const QString& templateID, const QString& plistFilePath)
{
    Host::Dictionary legacy = readDictionaryFile(plistFilePath);
    if (!legacy)
        return false;
    const qint64 flag = integerAt(legacy, QStringLiteral("flag"));
    Host::Dictionary setting = Host::Dictionary::make();
    setting.setValue(kName, templateID);
    setting.setValue(kMenuTypeKey, flag);
    // Templates with a flag of 0 or less get the 4:3 layout alone.
    if (flag > 0) {
        setting.setValue(
            QStringLiteral("16:9"),
            QVariant::fromValue(convertLegacyRatio(
                legacy, flag, true,
                {QStringLiteral("imageNameBroadband"), QStringLiteral("backgroundVideoBroadband"),
                 QStringLiteral("loopVideoBroadband"), QStringLiteral("textsBroadband"),
                 QStringLiteral("framesBroadband"), QStringLiteral("btnsInfoBroadband"), 720})));
    }
    setting.setValue(
        QStringLiteral("4:3"),
        QVariant::fromValue(convertLegacyRatio(
            legacy, flag, false,
            {QStringLiteral("imageName"), QStringLiteral("backgroundVideo"), QStringLiteral("loopVideo"),
             QStringLiteral("texts"), QStringLiteral("frames"), QStringLiteral("btnsInfo"), 540})));
    // Paths in converted templates count from the product folder, one level above Template.
    // entryStaysInside below judges them against that wider folder.
    setting.setValue(kPrefixPath, m_folders.productRoot);
    const int index = indexOfTemplate(templateID);
    if (index < 0)
        return false;
    setting.setValue(kCategory, m_templates.dictionaryAt(index).value(kCategory));
    if (!entryStaysInside(setting)) {
        OY_Logger::share().logError(QStringLiteral("Template %@ names files outside its folder: %@"),
                                    templateID, plistFilePath);
        return false;
    }
    m_templates.replace(index, QVariant::fromValue(setting));
    return true;
}

void TemplateManager::loadOldTemplate()
{
    const QDir userFolder(userTemplateFolder());
    QDirIterator walk(userFolder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        // The identifier is the folder relative to Template: for Template/a/21/template.plist it
        // is "a/21". This is why legacy names in the catalogue contain a slash.
        if (walk.fileName().toLower() == QLatin1String("template.plist"))
            loadOldTemplateWithTemplateID(userFolder.relativeFilePath(walk.fileInfo().path()),
                                          walk.filePath());
    }
}

// ---- style lists ------------------------------------------------------------------

void TemplateManager::reloadButtonlist(QList<TMButtonSetting>& list, const QString& keyPath)
{
    // The list is emptied and refilled in catalogue order, so references to it stay valid but
    // positions in it may change.
    list.clear();
    QString lastPath;
    bool first = true;
    for (int i = 0; i < m_templates.count(); ++i) {
        Host::Dictionary entry = m_templates.dictionaryAt(i);
        Host::Dictionary button = dictionaryAt(entry, keyPath);
        if (!button)
            continue;
        const QString path = pathInTemplate(entry, stringAt(button, QStringLiteral("image")));
        // Drops repeats that follow each other directly, not all duplicates: images A, A, B, A
        // give A, B, A. The first flag is needed because an empty path would otherwise equal the
        // initial lastPath and be dropped.
        if (!first && path == lastPath)
            continue;
        first = false;
        lastPath = path;
        const QString lower = path.toLower();
        // Of the paths containing "dynamictemp", those with 21, 28 or 30 after it are offered and
        // the rest are passed over. The path is already remembered as lastPath at this point, so a
        // skipped button also takes part in the comparison with the next one.
        if (lower.contains(QLatin1String("dynamictemp")) &&
            !lower.contains(QLatin1String("dynamictemp/21")) &&
            !lower.contains(QLatin1String("dynamictemp/28")) &&
            !lower.contains(QLatin1String("dynamictemp/30")))
            continue;
        // Keeps the size of the area alone; where the button sat on its page does not matter to a
        // list of styles.
        list.append({path, stringAt(entry, kCategory),
                     Host::rectFromString(stringAt(button, QStringLiteral("area"))).size()});
    }
}

void TemplateManager::reloadFramelist(QList<TMFrameSetting>& list, bool mainPage)
{
    list.clear();
    for (int i = 0; i < m_templates.count(); ++i) {
        Host::Dictionary entry = m_templates.dictionaryAt(i);
        Host::Dictionary frame =
            mainPage ? dictionaryAt(entry, QStringLiteral("4:3.mainpage.frame")) : Host::Dictionary();
        // A template without a main page frame contributes the first frame of its title page
        // instead. For the title page list this is the only source.
        if (!frame)
            frame = Host::toDictionary(
                arrayAt(entry, QStringLiteral("4:3.titlepage.framesetting.frames")).first());
        const QString frameImage = stringAt(frame, QStringLiteral("frameimage"));
        if (!frame || frameImage.isEmpty())
            continue;
        TMFrameSetting setting;
        setting.frameFile = pathInTemplate(entry, frameImage);
        setting.maskFile = pathInTemplate(entry, stringAt(frame, QStringLiteral("framemask")));
        setting.size = Host::rectFromString(stringAt(frame, QStringLiteral("area"))).size();
        setting.hotRect = Host::rectFromString(stringAt(frame, QStringLiteral("hotarea")));
        // A menu type of 7 or more gives 1, while 6 and below give 0.
        setting.maskFunc = integerAt(entry, kMenuTypeKey) > 6 ? 1 : 0;
        setting.category = stringAt(entry, kCategory);
        const QString maskArea = stringAt(frame, QStringLiteral("maskarea"));
        setting.maskRect = maskArea.isEmpty() ? QRectF() : Host::rectFromString(maskArea);
        list.append(setting);
    }
}

// Builds the list at the first call and returns a reference to the member. Templates installed
// later do not appear until the matching reload method is called; the other four getters work the
// same way.
const QList<TMButtonSetting>& TemplateManager::getPlayButtonlist()
{
    if (!m_playButtonsBuilt)
        reloadPlayButtonlist();
    return m_playButtons;
}

const QList<TMButtonSetting>& TemplateManager::getPreButtonlist()
{
    if (!m_preButtonsBuilt)
        reloadPreButtonlist();
    return m_preButtons;
}

const QList<TMButtonSetting>& TemplateManager::getNextButtonlist()
{
    if (!m_nextButtonsBuilt)
        reloadNextButtonlist();
    return m_nextButtons;
}

// Can contain title page frames as well, since reloadFramelist falls back to them.
const QList<TMFrameSetting>& TemplateManager::getMainPageFramelist()
{
    if (!m_mainPageFramesBuilt)
        reloadMainPageFramelist();
    return m_mainPageFrames;
}

const QList<TMFrameSetting>& TemplateManager::getTitlePageFramelist()
{
    if (!m_titlePageFramesBuilt)
        reloadTitlePageFramelist();
    return m_titlePageFrames;
}

// Can be called at any time to rebuild from the current catalogue. It also sets the flag, so the
// next getter call does not build the list a second time.
void TemplateManager::reloadPlayButtonlist()
{
    m_playButtonsBuilt = true;
    reloadButtonlist(m_playButtons, QStringLiteral("4:3.titlepage.playbutton"));
}

void TemplateManager::reloadPreButtonlist()
{
    m_preButtonsBuilt = true;
    reloadButtonlist(m_preButtons, QStringLiteral("4:3.titlepage.prevbutton"));
}

void TemplateManager::reloadNextButtonlist()
{
    m_nextButtonsBuilt = true;
    reloadButtonlist(m_nextButtons, QStringLiteral("4:3.titlepage.nextbutton"));
}

void TemplateManager::reloadMainPageFramelist()
{
    m_mainPageFramesBuilt = true;
    reloadFramelist(m_mainPageFrames, true);
}

void TemplateManager::reloadTitlePageFramelist()
{
    m_titlePageFramesBuilt = true;
    reloadFramelist(m_titlePageFrames, false);
}

// ---- the template server ------------------------------------------------------------

QUrl TemplateManager::templateServerBase() const
{
    // An invalid result means that no server is to be used, and the callers return quietly on it.
    // Without a setting nothing is logged; an unusable one is.
    const QString setting = m_folders.templateServerURL.trimmed();
    if (setting.isEmpty())
        return {};
    QUrl base(setting, QUrl::StrictMode);
    // A query or fragment would end up in the middle of the address once a relative path is
    // appended.
    if (!HttpsClient::isAcceptedAddress(base) || base.hasQuery() || base.hasFragment()) {
        OY_Logger::share().logError(QStringLiteral("Template server %@ is not an https address: not used"),
                                    setting);
        return {};
    }
    // Addresses are the base followed by a relative path.
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    return base;
}

QUrl TemplateManager::templateAddress(const QString& relativeUrl) const
{
    const QUrl base = templateServerBase();
    if (!base.isValid() || relativeUrl.isEmpty())
        return {};
    const QUrl address(base.toString() + relativeUrl, QUrl::StrictMode);
    if (!isOnTemplateServer(address, base)) {
        OY_Logger::share().logError(
            QStringLiteral("Template archive %@ is not on the template server: not fetched"), relativeUrl);
        return {};
    }
    return address;
}

// Turns an entry's localpath into its folder below Template, or an empty string if it is unusable.
// "5.x/A" is accepted, while "5.x" alone, "../A" and "/A" are refused.
QString TemplateManager::templateFolderOf(const Host::Dictionary& entry) const
{
    const QString localPath = stringAt(entry, kTemplateLocalPathKey);
    if (localPath.isEmpty() || QDir::isAbsolutePath(localPath) || localPath.contains(QLatin1Char('\\')) ||
        localPath.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return {};
    const QString folder = QDir::cleanPath(userTemplateFolder() + QLatin1Char('/') + localPath);
    // A template has a folder of its own below the user folders, never one of them.
    if (folder == userTemplateFolder() || folder == user5xFolder() ||
        !folder.startsWith(userTemplateFolder() + QLatin1Char('/')))
        return {};
    // isInsideFolder needs the outer folder to exist. The text checks above cannot see links, so
    // the second test catches a path that a link leads out of Template.
    QDir().mkpath(userTemplateFolder());
    if (!isInsideFolder(folder, userTemplateFolder()))
        return {};
    return folder;
}

void TemplateManager::detectNewTemplatePlist()
{
    const QUrl base = templateServerBase();
    if (!base.isValid() || m_isCheckingExtraCatalogue)
        return;
    // Set until finish runs, so that two checks cannot overlap and write the same files.
    m_isCheckingExtraCatalogue = true;
    auto* client = new HttpsClient(m_context.get());
    // Every way out of the callbacks below has to call this once. Missing it would leave the flag
    // set and block later checks; the client has to live until then because it also carries the
    // second request.
    const auto finish = [this, client] {
        client->deleteLater();
        m_isCheckingExtraCatalogue = false;
    };
    client->get(
        QUrl(base.toString() + kExtraTemplateCataloguePath),
        [this, base, client, finish](const HttpsReply& reply) {
            if (!reply.ok())
                return finish();
            // An answer that is not a JSON object gives an empty document, whose version text is
            // empty, so the check ends at the next test.
            const QJsonObject document = QJsonDocument::fromJson(reply.body).object();
            const QString supportVersion = document.value(QStringLiteral("SupportVersion")).toString();
            if (supportVersion.isEmpty() || compareVersions(supportVersion, m_folders.applicationVersion) > 0)
                return finish();
            // Read from disk at this moment, so the comparison is with the catalogue that is
            // installed now.
            const QString localVersion =
                stringAt(readDictionaryFile(user5xFolder() + QStringLiteral("/ExtraTemplate.plist")),
                         QStringLiteral("Version"));
            const QString version = document.value(QStringLiteral("Version")).toString();
            // With no local version the archive is fetched whatever version the server states.
            // With "1.9" installed, "1.10" is fetched, while "1.9" or a missing version is not.
            if (!localVersion.isEmpty() && (version.isEmpty() || compareVersions(version, localVersion) <= 0))
                return finish();
            const QString archive = document.value(QStringLiteral("url")).toString();
            if (archive.isEmpty())
                return finish();
            // This is a complete address, unlike the url of a template entry, which is relative to
            // the server base.
            const QUrl address(archive, QUrl::StrictMode);
            if (!isOnTemplateServer(address, base)) {
                OY_Logger::share().logError(
                    QStringLiteral("Extra template archive %@ is not on the template server: not fetched"),
                    archive);
                return finish();
            }
            HttpsDownloadLimits limits;
            limits.maxBytes = kExtraCatalogueArchiveMaxBytes;
            client->download(
                address,
                [this, finish](const HttpsDownload& download) {
                    if (!download.ok()) {
                        OY_Logger::share().logError(QStringLiteral("Extra template archive not fetched: %@"),
                                                    download.error);
                        return finish();
                    }
                    QDir().mkpath(user5xFolder());
                    const QString archivePath = download.filePath;
                    ZipUnpacker::unpackAsync(archivePath, user5xFolder(), m_context.get(),
                                             [this, archivePath, finish](const Host::Result<void>& unpacked) {
                                                 // The archive is removed whether or not it could be
                                                 // unpacked; its path was copied into the callback
                                                 // for this purpose.
                                                 QFile::remove(archivePath);
                                                 if (!unpacked)
                                                     OY_Logger::share().logError(
                                                         QStringLiteral("Extra template archive refused: %@"),
                                                         unpacked.error().message);
                                                 // Without a catalogue the next start fetches it again.
                                                 const QString plist =
                                                     user5xFolder() + QStringLiteral("/ExtraTemplate.plist");
                                                 if (!readDictionaryFile(plist))
                                                     QFile::remove(plist);
                                                 // The unpacked catalogue is not merged into the
                                                 // current list. buildCatalogue reads it when the
                                                 // next manager is constructed.
                                                 finish();
                                             });
                },
                {}, limits);
        },
        kExtraCatalogueTimeoutMs, kExtraCatalogueMaxBytes);
}

// May be called repeatedly: observers are added once, and templates already on disk or in the
// queue are passed over.
void TemplateManager::downloadTemplates()
{
    if (!templateServerBase().isValid())
        return;
    ResDownloadMgr& downloads = ResDownloadMgr::defaultManager();
    // A second registration would run every handler twice for one notification.
    if (!m_observesDownloads) {
        m_observesDownloads = true;
        Host::NotificationCenter& center = Host::NotificationCenter::defaultCenter();
        center.addObserver(m_context.get(), ResDownloadMgr::ResDownloadDidFinishLoadingNotification, nullptr,
                           [this](const Host::Notification& n) { dvdTemplateItemDownloadDidFinish(n); });
        center.addObserver(m_context.get(), ResDownloadMgr::ResDownloadDidFailNotification, nullptr,
                           [this](const Host::Notification& n) { dvdTemplateItemDownloadDidFail(n); });
        center.addObserver(m_context.get(), ResDownloadMgr::ResDownloadProgressNotification, nullptr,
                           [this](const Host::Notification& n) { dvdTemplateItemDownloadProgress(n); });
    }
    downloads.setMaxConcurrentDownloads(1);
    for (int i = 0; i < m_templates.count(); ++i) {
        const Host::Dictionary entry = m_templates.dictionaryAt(i);
        const QString url = stringAt(entry, kTemplateUrlKey);
        if (url.isEmpty())
            continue;
        const QString folder = templateFolderOf(entry);
        if (folder.isEmpty()) {
            OY_Logger::share().logError(QStringLiteral("Template %@ has no usable localpath: not fetched"),
                                        stringAt(entry, kName));
            continue;
        }
        // Either settings file means the template is there already, so its archive is not fetched.
        if (!templateFileNamedInFolder(folder, QStringLiteral("menuinfo.plist")).isEmpty() ||
            !templateFileNamedInFolder(folder, QStringLiteral("template.plist")).isEmpty())
            continue;
        const QUrl address = templateAddress(url);
        if (!address.isValid())
            continue;
        // Entries can share one archive. A single download serves them all, since
        // installDownloaded goes through every entry with that address.
        const bool listed =
            std::any_of(m_downloadList.cbegin(), m_downloadList.cend(),
                        [&address](const ResDownloadItemRef& item) { return item->url() == address; });
        if (listed)
            continue;
        // Noted before the folder is made. After a failed install only folders in this set are
        // deleted, which protects a folder that was there before the download.
        if (!QFileInfo::exists(folder))
            m_madeTemplateFolders.insert(folder);
        if (!QDir().mkpath(folder)) {
            OY_Logger::share().logError(QStringLiteral("Create directory at path :%@ failed,%@"), folder,
                                        QStringLiteral("cannot make the folder"));
            continue;
        }
        // Hands over the parent folder, because the archive is unpacked there and has to bring the
        // template's own folder with it: for Template/5.x/A it goes to Template/5.x and must
        // contain A/menuinfo.plist.
        m_downloadList.append(downloads.startDownloadWithURL(address, QFileInfo(folder).path()));
    }
}

// Starts the downloads first if none are queued. A name that is unknown, or whose entry has no
// url, leads to an invalid address and changes no priority.
void TemplateManager::upperPriorityByID(const QString& templateID)
{
    if (m_downloadList.isEmpty())
        downloadTemplates();
    const QString url = stringAt(getTemplateSettingWithTemplateID(templateID), kTemplateUrlKey);
    const QUrl address = templateAddress(url);
    if (!address.isValid())
        return;
    for (const ResDownloadItemRef& item : std::as_const(m_downloadList)) {
        if (item->url() == address) {
            ResDownloadMgr::defaultManager().upperPriority(item);
            return;
        }
    }
}

// Can give several names, as entries may share an archive, or none. Entries without a url are
// skipped before an address is built for them.
QStringList TemplateManager::namesOfAddress(const QUrl& address) const
{
    QStringList names;
    for (int i = 0; i < m_templates.count(); ++i) {
        const Host::Dictionary entry = m_templates.dictionaryAt(i);
        const QString url = stringAt(entry, kTemplateUrlKey);
        if (!url.isEmpty() && templateAddress(url) == address)
            names.append(stringAt(entry, kName));
    }
    return names;
}

namespace {

// Gives a null reference when the notification carries no item, which the handlers test for.
ResDownloadItemRef templateDownloadItemOf(const Host::Notification& notification)
{
    return notification.userInfo.value(ResDownloadMgr::kResDownloadItem).value<ResDownloadItemRef>();
}

} // namespace

void TemplateManager::dvdTemplateItemDownloadDidFinish(const Host::Notification& notification)
{
    const ResDownloadItemRef item = templateDownloadItemOf(notification);
    // Items of others, and failed ones the fail handler took, are not ours.
    if (!item || !m_downloadList.removeOne(item))
        return;
    // Without the finished mark or a file there is nothing to unpack. The item has left the list
    // by now, so a later run of downloadTemplates may queue the address again.
    if (!notification.userInfo.value(ResDownloadMgr::kResDownloadFinished).toBool() ||
        item->filePath().isEmpty())
        return;
    installDownloaded(item);
}

void TemplateManager::installDownloaded(const ResDownloadItemRef& item)
{
    ++m_unpacking;
    // The callback holds its own reference to the item, which is no longer in the download list
    // but is still needed for its address and for a retry.
    ZipUnpacker::unpackAsync(
        item->filePath(), item->folder(), m_context.get(), [this, item](const Host::Result<void>& unpacked) {
            --m_unpacking;
            QFile::remove(item->filePath());
            // A refused archive is logged here and not handled separately: the loop below finds no
            // loadable settings and takes the failure path.
            if (!unpacked)
                OY_Logger::share().logError(QStringLiteral("Template archive %@ refused: %@"),
                                            item->url().toString(), unpacked.error().message);
            QStringList noted;
            for (int i = 0; i < m_templates.count(); ++i) {
                const Host::Dictionary entry = m_templates.dictionaryAt(i);
                const QString url = stringAt(entry, kTemplateUrlKey);
                if (url.isEmpty() || templateAddress(url) != item->url())
                    continue;
                const QString folder = templateFolderOf(entry);
                const QString name = stringAt(entry, kName);
                const QString menuInfo = templateFileNamedInFolder(folder, QStringLiteral("menuinfo.plist"));
                const QString legacy = templateFileNamedInFolder(folder, QStringLiteral("template.plist"));
                QString loaded;
                // The current format wins if both files are present. Its loader reports the name
                // written in the file, while a legacy template keeps the name of its entry.
                if (!menuInfo.isEmpty())
                    loaded = load5XTemplateWithTemplateFolder(user5xFolder(), menuInfo);
                else if (!legacy.isEmpty() && loadOldTemplateWithTemplateID(name, legacy))
                    loaded = name;
                if (loaded.isEmpty()) {
                    OY_Logger::share().logError(QStringLiteral("Template %@ from %@ cannot be loaded"), name,
                                                item->url().toString());
                    // What it left is no template; the next attempt, or start, begins
                    // afresh. Only a folder made for the download goes.
                    if (m_madeTemplateFolders.contains(folder))
                        QDir(folder).removeRecursively();
                    // A retry fetches the whole archive again, so the remaining entries of the
                    // same address are not examined in this round.
                    retryOrGiveUp(item);
                    return;
                }
                noted.append(loaded);
                // Fonts from the archive become usable at once rather than at the next start.
                registerFontsBelow(folder);
            }
            // The delegate is called after the loop, when all entries of the archive are in place,
            // so it can query the catalogue or start downloads without disturbing the iteration.
            for (const QString& name : std::as_const(noted)) {
                if (m_delegate)
                    m_delegate->downloadedTemplateWithManager(this, name);
            }
        });
}

void TemplateManager::retryOrGiveUp(const ResDownloadItemRef& item)
{
    // The count is the number of attempts still left. An item with 2 is followed by one with 1 and
    // then one with 0; when that fails too, the delegate is told.
    if (item->attemptCount() > 0) {
        ResDownloadItemRef next =
            ResDownloadMgr::defaultManager().startDownloadWithURL(item->url(), item->folder());
        next->setAttemptCount(item->attemptCount() - 1);
        // The handlers ignore items that are not in this list, so the new item has to be added for
        // its result to be noticed.
        m_downloadList.append(next);
        return;
    }
    // One failed archive is reported once for each template that names it.
    for (const QString& name : namesOfAddress(item->url())) {
        if (m_delegate)
            m_delegate->downloadFailedWithManager(this, name);
    }
}

void TemplateManager::dvdTemplateItemDownloadDidFail(const Host::Notification& notification)
{
    const ResDownloadItemRef item = templateDownloadItemOf(notification);
    // Taking the item out of the list makes a further notification about it go unheeded, so one
    // failure cannot cause two retries.
    if (!item || !m_downloadList.removeOne(item))
        return;
    retryOrGiveUp(item);
}

void TemplateManager::dvdTemplateItemDownloadProgress(const Host::Notification& notification)
{
    const ResDownloadItemRef item = templateDownloadItemOf(notification);
    // Only looks the item up and leaves it in the list, since more progress and the final result
    // are still to come.
    if (!item || !m_downloadList.contains(item))
        return;
    for (const QString& name : namesOfAddress(item->url())) {
        // The delegate receives a percentage: a progress of 0.25 is passed on as 25.
        if (m_delegate)
            m_delegate->downloadingWithManager(this, name, item->progress() * 100.0f);
    }
}
