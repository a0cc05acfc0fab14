/*
 * Builds the data that package tests save and load, and turns saved archives into values that can
 * be compared. makeSampleProject puts small files in one folder through makeMediaFile and
 * makePicture, wraps them in nodes, and adds a menu that leads back to the first video.
 * resolvedArchive flattens a keyed archive into plain maps and lists, and firstDifference walks
 * two such results side by side until they part. The helpers keep no state between calls, so what
 * they share is the folder on disk.
 */
#include "PackageTestSupport.h"

#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/ToolFunction.h"

#include "Trennic/MenuPageKeys.h"

#include "Host/PropertyList.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <functional>
#include <memory>

namespace PackageTestSupport {

// The record is freed when this function returns, so the pointer handed to initWithMediaInfo is
// good only for the length of that call. Apart from path and duration, the record keeps what
// value-initialisation gave it.
Pelliform::OY_MediaItemRef makeItem(const QString& path, double seconds)
{
    auto info = std::make_unique<Pelliform::tagMediaInfo>();
    Pelliform::writeText(info->szMediaPath, path);
    info->dDuration = seconds;
    return Pelliform::OY_MediaItem::initWithMediaInfo(info.get());
}

MediaNodeRef videoNode(const QString& path, double seconds)
{
    MediaNodeRef node = MediaNode::initWithMediaItem(makeItem(path, seconds));
    // reloadedItems picks top-level nodes by this flag, so a video without it would be skipped
    // there.
    node->setIFlag_(MediaNode::KindVideo);
    return node;
}

QString makeMediaFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    // Without bytes the content comes from the name, "media a.mp4" for a.mp4, so files with
    // different names also differ in content. An empty array passed on purpose takes the same
    // route, so this helper cannot make an empty file.
    TestEnvironment::writeFile(path, bytes.isEmpty() ? ("media " + name.toUtf8()) : bytes);
    return path;
}

QString makePicture(const QString& folder, const QString& name, int seed)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    // The seed sets both the hue and the bar's width, which keeps the pictures distinct: seed 1
    // gives hue 47 and a 17 pixel bar, seed 2 gives hue 94 and 18 pixels. Seeds should not be
    // negative, because % would then give a negative hue.
    picture.fill(QColor::fromHsv((seed * 47) % 360, 200, 200));
    QPainter painter(&picture);
    painter.fillRect(8, 8, 16 + seed, 12, Qt::white);
    // The painter has to let go of the image before it is saved.
    painter.end();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    picture.save(path, "PNG");
    return path;
}

// The order of the nodes is fixed: the edited video at 0, the group at 1, the slideshow at 2.
// Tests that index into nodes depend on it.
SampleProject makeSampleProject(const QString& mediaFolder)
{
    SampleProject project;
    project.nodes = Host::Array::make();

    const MediaNodeRef a = videoNode(makeMediaFile(mediaFolder, QStringLiteral("a.mp4")), 2000);
    const Pelliform::OY_MediaItemRef item = a->mediaItem();
    // Values such as 1.1, 1234.5678 and 3.3 have no exact binary form, so a save that rounds them
    // shows up when they are read back.
    item->addTrimSectionStart(1.1, 10);
    item->addTrimSectionStart(1234.5678, 3.3);
    *item->cropRect() = {4, 6, 700, 470};
    item->rotation()->dwFlipFlag = 1;
    item->rotation()->nFlipAngle = 90;
    item->setImageResizeModel(2);
    item->effect()->nVolume = 150;
    item->effect()->nBrightness = -12;
    item->effect()->nDeinterlace = 3;
    item->watermarkEffect()->bEnable = 1;
    Pelliform::writeText(item->watermarkEffect()->textItem.szText, QStringLiteral("Sample mark"));
    item->watermarkEffect()->rcWatermark = {0.1f, 0.2f, 0.5f, 0.6f};
    item->watermarkEffect()->nOpacity = 70;
    item->externalSubtitle()->bUseExternalSubtitle = 1;
    Pelliform::writeLatin1(item->externalSubtitle()->szCharacterEncoding, QStringLiteral("UTF-8"));
    item->externalSubtitle()->fVerticalPosPercent = 0.85f;
    item->externalSubtitle()->nFontSize = 24;
    project.nodes.append(mediaNodeValue(a));

    const MediaNodeRef group = MediaNode::init();
    group->addChild(videoNode(makeMediaFile(mediaFolder, QStringLiteral("b.mp4")), 30));
    group->addChild(videoNode(makeMediaFile(mediaFolder, QStringLiteral("c.mp4")), 40));
    project.nodes.append(mediaNodeValue(group));

    const MediaNodeRef slideshow = MediaNodeManager().createMediaNode(
        QStringList{makePicture(mediaFolder, QStringLiteral("one.png"), 1),
                    makePicture(mediaFolder, QStringLiteral("two.png"), 2)});
    // These writes go through what the getters return, so they count on it referring to the node's
    // own data and not to a copy. Only the first slide gets a caption and a thumbnail.
    slideshow->dicSlideMusic().setValue(QStringLiteral("MusicPath"), QStringLiteral("/music/song.mp3"));
    slideshow->arrSlide().dictionaryAt(0).setValue(QStringLiteral("Text"), QStringLiteral("Caption"));
    slideshow->arrSlide().dictionaryAt(0).setValue(QStringLiteral("thumbnail"),
                                                   QImage(4, 4, QImage::Format_RGB32));
    project.nodes.append(mediaNodeValue(slideshow));

    project.snippet = makePicture(mediaFolder, QStringLiteral("snippet.png"), 3);
    project.menu = Trennic::DVDMenuInfo::make();
    project.menu->setTemplateName(QStringLiteral("Sample"));
    const Trennic::MenuPageRef page = Trennic::MenuPage::make();
    Host::Dictionary frame = Host::Dictionary::make();
    frame.setValue(Trennic::menu_cusMediaSnipFramePath, project.snippet);
    // This is the same node that stands first in project.nodes, so an archive of nodes and menu
    // reaches it by two routes.
    frame.setValue(QStringLiteral("menu_itemVideo"), mediaNodeValue(a));
    page->setFrames(Host::Array::fromVariantList({QVariant::fromValue(frame)}));
    project.menu->setTitlePages(Host::Array::fromVariantList({Host::fromObject(page)}));
    return project;
}

// Durations are fixed here and not taken from the nodes: in the sample a.mp4 gets 2000, while
// b.mp4 and c.mp4 get 60 although they were made with 30 and 40. Children are taken whatever their
// flag, and only one level down.
QList<Pelliform::OY_MediaItemRef> reloadedItems(const Host::Array& nodes)
{
    QList<Pelliform::OY_MediaItemRef> items;
    for (int i = 0; i < nodes.count(); ++i) {
        const MediaNodeRef node = nodes.objectAt<MediaNode>(i);
        if (node->iFlag_() == MediaNode::KindVideo)
            items.append(makeItem(node->filePath(), 2000));
        for (int c = 0; c < node->childrenCount(); ++c)
            items.append(makeItem(node->childAtIndex(c)->filePath(), 60));
    }
    return items;
}

// Hidden files are included, so a stray dot file shows up in a comparison. Subfolders are not
// entered.
QMap<QString, QByteArray> folderContents(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        contents.insert(name, TestEnvironment::readFile(dir.filePath(name)));
    return contents;
}

QVariant resolvedArchive(const QByteArray& archive)
{
    const Host::Result<QVariant> plist = Host::PropertyList::fromData(archive);
    if (!plist)
        return {};
    const Host::Dictionary top = Host::toDictionary(plist.value());
    const Host::Array objects = top.array(QStringLiteral("$objects"));
    std::function<QVariant(const QVariant&, int)> resolve = [&](const QVariant& ref, int depth) -> QVariant {
        // Records may point back at each other, such as a child at its parent. Without this limit
        // such a loop would recurse until the stack ran out.
        if (depth > 100)
            return QStringLiteral("<nested too deep>");
        // A PlistUid is an index into $objects; other values stand inline and are used as they
        // are.
        const QVariant value = ref.typeId() == qMetaTypeId<Host::PlistUid>()
                                   ? objects.at(int(ref.value<Host::PlistUid>().value))
                                   : ref;
        if (const Host::Array list = Host::toArray(value)) {
            QVariantList out;
            for (const QVariant& v : list.values())
                out.append(resolve(v, depth + 1));
            return out;
        }
        const Host::Dictionary record = Host::toDictionary(value);
        // A value that is no record is a leaf. The archive's "$null" text becomes an invalid
        // QVariant, and the rest pass through unchanged.
        if (record.isNull())
            return value.toString() == QLatin1String("$null") ? QVariant() : value;
        const QString name =
            objects.dictionaryAt(int(record.value(QStringLiteral("$class")).value<Host::PlistUid>().value))
                .string(QStringLiteral("$classname"));
        // Matching the ending treats NSDictionary and NSMutableDictionary alike, so a change of
        // mutability alone is no difference.
        if (name.endsWith(QLatin1String("Dictionary"))) {
            const QVariantList keys = record.array(QStringLiteral("NS.keys")).values();
            const QVariantList values = record.array(QStringLiteral("NS.objects")).values();
            QVariantMap out;
            // Entry i of NS.keys belongs to entry i of NS.objects. The sorted QVariantMap drops
            // the order in which they were written.
            for (qsizetype i = 0; i < keys.size() && i < values.size(); ++i)
                out.insert(resolve(keys.at(i), depth + 1).toString(), resolve(values.at(i), depth + 1));
            return out;
        }
        if (name.endsWith(QLatin1String("Array")))
            return resolve(record.value(QStringLiteral("NS.objects")), depth + 1);
        // The class is kept by name and its reference is skipped below, since the index behind it
        // can differ between archives of equal values.
        QVariantMap out{{QStringLiteral("$class"), name}};
        record.forEach([&](const QString& key, const QVariant& v) {
            if (key != QLatin1String("$class"))
                out.insert(key, resolve(v, depth + 1));
        });
        return out;
    };
    return resolve(top.dictionary(QStringLiteral("$top")).value(QStringLiteral("root")), 0);
}

QString firstDifference(const QVariant& a, const QVariant& b, const QString& path)
{
    const QString where = path.isEmpty() ? QStringLiteral("(root)") : path;
    if (a.typeId() == QMetaType::QVariantMap && b.typeId() == QMetaType::QVariantMap) {
        const QVariantMap ma = a.toMap();
        const QVariantMap mb = b.toMap();
        // The sorted union of both key sets also finds keys present on one side only, and makes
        // the first difference the same on each run. A missing key reads as an invalid QVariant,
        // so it equals a key that holds null.
        QStringList keys = ma.keys() + mb.keys();
        keys.removeDuplicates();
        keys.sort();
        for (const QString& key : keys) {
            const QString inner =
                firstDifference(ma.value(key), mb.value(key), path + QLatin1Char('/') + key);
            if (!inner.isEmpty())
                return inner;
        }
        return {};
    }
    if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList) {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        // Lists of unequal length are reported by size alone, without looking for the entry that
        // was added or lost.
        if (la.size() != lb.size())
            return QStringLiteral("%1: %2 entries against %3").arg(where).arg(la.size()).arg(lb.size());
        for (qsizetype i = 0; i < la.size(); ++i) {
            const QString inner =
                firstDifference(la.at(i), lb.at(i), path + QLatin1Char('/') + QString::number(i));
            if (!inner.isEmpty())
                return inner;
        }
        return {};
    }
    // QVariant compares numbers of different types by value, so an int 1 equals a double 1.0.
    if (a == b)
        return {};
    // Passing the three texts in one arg call keeps a "%2" inside a path or value from being
    // replaced. Values with no text form, such as a map against a list, print as empty, and then
    // only the path tells where to look.
    return QStringLiteral("%1: %2 against %3").arg(where, a.toString(), b.toString());
}

} // namespace PackageTestSupport
