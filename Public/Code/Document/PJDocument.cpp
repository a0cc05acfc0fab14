#include "BrennowCode/PJDocument.h"

#include "BrennowCode/FileItem.h"
#include "BrennowCode/MediaNodeManager.h"

#include "PackageCoding.h"
#include "ProjectPackageWriter.h"

#include "Host/KeyedArchiver.h"

#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kDomain = QStringLiteral("PJDocument");
using PackageCoding::kMenuArchive;
using PackageCoding::kOldVideoArchive;
using PackageCoding::kVideoArchive;
const QString kPackageExtension = QStringLiteral("vorelproj");
const QString kOldPackageExtension = QStringLiteral("vorelp");

const struct Registrar
{
    Registrar() { Host::KeyedUnarchiver::registerClass<MediaNode>(QStringLiteral("MediaNode")); }
} registrar;

Host::Error openError(const QString& message)
{
    return Host::makeError(kDomain, 1, message);
}

// An archive that is there must be a readable file; one that is missing is
// no error. The result holds an invalid value when the file is missing.
Host::Result<QVariant> readArchive(const QString& path,
                                   const QHash<QString, Host::KeyedUnarchiver::Factory>& overrides = {})
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QVariant();
    if (!info.isFile())
        return openError(QStringLiteral("%1 is not a file").arg(path));
    if (overrides.isEmpty())
        return Host::KeyedUnarchiver::unarchiveObjectWithFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return openError(QStringLiteral("%1 cannot be read").arg(path));
    return Host::KeyedUnarchiver::unarchiveObjectWithData(file.readAll(), overrides);
}

// The root as a list whose every entry is of class T; an absent root gives a
// null array.
template <class T> Host::Result<Host::Array> listOf(const QVariant& root, const QString& path)
{
    if (!root.isValid())
        return Host::Array();
    const Host::Array list = Host::toArray(root);
    if (list.isNull())
        return openError(QStringLiteral("%1 does not hold a title list").arg(path));
    for (int i = 0; i < list.count(); ++i) {
        if (!list.objectAt<T>(i))
            return openError(QStringLiteral("%1 holds a title of the wrong class").arg(path));
    }
    return list;
}

} // namespace

PJDocument& PJDocument::defaultDocument()
{
    static PJDocument* document = new PJDocument; // lives for the process
    return *document;
}

PJDocument::PJDocument()
{
    m_mediaNodes = Host::Array::make();
}

PJDocument::~PJDocument() = default;

void PJDocument::setMediaNodes(const Host::Array& nodes)
{
    m_mediaNodes = nodes;
    MediaNodeManager::share().setArrFile_(nodes);
}

void PJDocument::newOne()
{
    setMediaNodes(Host::Array::make());
    m_docPath.clear();
    m_dvdMenuInfo.reset();
}

QString PJDocument::packagePathFor(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(path));
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return info.dir().filePath(name + QLatin1Char('.') + kPackageExtension);
}

bool PJDocument::failOpen(const QString& logLine, const Host::Error& error)
{
    OY_Logger::share().logError(QStringLiteral("%@: %@"), logLine, error.message);
    m_lastError = error;
    return false;
}

bool PJDocument::open(const QString& path)
{
    m_lastError = {};
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        m_lastError = openError(QStringLiteral("There is no project at %1").arg(path));
        return false;
    }
    m_docPath = path;
    // Nothing of the previous project stays, whatever the package holds.
    setMediaNodes(Host::Array::make());
    m_dvdMenuInfo.reset();

    const QDir package(path);
    const QString videoArchive = package.filePath(kVideoArchive);
    const QString menuArchive = package.filePath(kMenuArchive);
    const QString oldVideoArchive = package.filePath(kOldVideoArchive);
    if (!QFileInfo(path).isDir() || (!QFileInfo::exists(videoArchive) && !QFileInfo::exists(menuArchive) &&
                                     !QFileInfo::exists(oldVideoArchive)))
        return failOpen(QStringLiteral("Not a project package"),
                        openError(QStringLiteral("%1 is not a project package").arg(path)));

    {
        const Host::Result<QVariant> root = readArchive(videoArchive);
        Host::Result<Host::Array> list =
            root ? listOf<MediaNode>(root.value(), videoArchive) : Host::Result<Host::Array>(root.error());
        if (!list)
            return failOpen(QStringLiteral("Exception raised when unarchive new project"), list.error());
        if (!list.value().isNull())
            setMediaNodes(list.value());
    }
    {
        const Host::Result<QVariant> root = readArchive(menuArchive);
        if (!root)
            return failOpen(QStringLiteral("Exception raised when unarchive 5.0 project MenuInfo!!"),
                            root.error());
        if (root.value().isValid()) {
            const auto menu = Host::toObject<Trennic::DVDMenuInfo>(root.value());
            if (!menu)
                return failOpen(QStringLiteral("Exception raised when unarchive 5.0 project MenuInfo!!"),
                                openError(QStringLiteral("%1 does not hold a menu").arg(menuArchive)));
            m_dvdMenuInfo = menu;
            return true;
        }
    }

    const QHash<QString, Host::KeyedUnarchiver::Factory> overrides = {
        {QStringLiteral("FileItem"), [](Host::KeyedUnarchiver& c) { return FileItem::initWithCoder(c); }}};
    const Host::Result<QVariant> root = readArchive(oldVideoArchive, overrides);
    const Host::Result<Host::Array> records =
        root ? listOf<FileItem>(root.value(), oldVideoArchive) : Host::Result<Host::Array>(root.error());
    if (!records)
        return failOpen(QStringLiteral("Exception raised when unarchive old project"), records.error());
    if (records.value().isNull())
        return true;
    Host::Array nodes = Host::Array::make();
    for (int i = 0; i < records.value().count(); ++i) {
        const FileItemRef record = records.value().objectAt<FileItem>(i);
        if (record->iFlag_ == MediaNode::KindVideo && !record->dicVideo_.isNull()) {
            // The oldest packages kept their top-level videos inside; the
            // stored paths name where they were when saved.
            Host::Dictionary video = record->dicVideo_.copy();
            video.setValue(QStringLiteral("path"),
                           QStringLiteral("%1/%2").arg(
                               path, QFileInfo(video.string(QStringLiteral("path"))).fileName()));
            record->dicVideo_ = video;
        }
        nodes.append(mediaNodeValue(MediaNode::nodeWithFileItem(*record)));
    }
    setMediaNodes(nodes);
    return true;
}

Host::Result<void> PJDocument::saveAs(const QString& path)
{
    const QString package = packagePathFor(path);
    const QString old = QFileInfo(path).suffix() == kOldPackageExtension &&
                                QDir::cleanPath(QFileInfo(path).absoluteFilePath()) != package
                            ? path
                            : QString();
    ProjectPackageWriter writer(m_mediaNodes, m_dvdMenuInfo);
    const Host::Result<void> result = writer.write(package, old);
    if (!result) {
        OY_Logger::share().logError(QStringLiteral("The project cannot be saved: %@"),
                                    result.error().message);
        return result;
    }
    setMediaNodes(m_mediaNodes);
    return {};
}

Host::Result<void> PJDocument::save()
{
    if (m_docPath.isEmpty())
        return {};
    const Host::Result<void> result = saveAs(m_docPath);
    if (!result)
        return result;
    m_docPath = packagePathFor(m_docPath);
    m_isEdited = false;
    return {};
}
