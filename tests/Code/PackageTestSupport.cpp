#include "PackageTestSupport.h"

#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/ToolFunction.h"

#include "Trennic/MenuPageKeys.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <memory>

namespace PackageTestSupport {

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
    node->setIFlag_(MediaNode::KindVideo);
    return node;
}

QString makeMediaFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    TestEnvironment::writeFile(path, bytes.isEmpty() ? ("media " + name.toUtf8()) : bytes);
    return path;
}

QString makePicture(const QString& folder, const QString& name, int seed)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((seed * 47) % 360, 200, 200));
    QPainter painter(&picture);
    painter.fillRect(8, 8, 16 + seed, 12, Qt::white);
    painter.end();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    picture.save(path, "PNG");
    return path;
}

SampleProject makeSampleProject(const QString& mediaFolder)
{
    SampleProject project;
    project.nodes = Host::Array::make();

    const MediaNodeRef a = videoNode(makeMediaFile(mediaFolder, QStringLiteral("a.mp4")), 2000);
    const Pelliform::OY_MediaItemRef item = a->mediaItem();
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
    frame.setValue(QStringLiteral("menu_itemVideo"), mediaNodeValue(a));
    page->setFrames(Host::Array::fromVariantList({QVariant::fromValue(frame)}));
    project.menu->setTitlePages(Host::Array::fromVariantList({Host::fromObject(page)}));
    return project;
}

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

QMap<QString, QByteArray> folderContents(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        contents.insert(name, TestEnvironment::readFile(dir.filePath(name)));
    return contents;
}

} // namespace PackageTestSupport
