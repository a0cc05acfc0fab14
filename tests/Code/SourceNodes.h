#pragma once

// Title-list nodes made without media files, for the source list and page
// tests: a video of a given length, a slideshow of given slide lengths, a
// group of titles.

#include "BrennowCode/MediaNode.h"

#include "Host/Value.h"
#include "Pelliform/OY_MediaItem.h"

#include <QList>
#include <QString>

#include <memory>

namespace SourceNodes {

inline MediaNodeRef videoNode(const QString& name, double seconds = 10)
{
    auto info = std::make_unique<Pelliform::tagMediaInfo>();
    Pelliform::writeText(info->szMediaPath, QStringLiteral("/media/%1.mp4").arg(name));
    info->dDuration = seconds;
    MediaNodeRef node = MediaNode::initWithMediaItem(Pelliform::OY_MediaItem::initWithMediaInfo(info.get()));
    node->setIFlag_(MediaNode::KindVideo);
    return node;
}

inline MediaNodeRef slideshowNode(const QString& name, const QList<int>& durations)
{
    MediaNodeRef node = MediaNode::initSliderShowNode();
    node->setIFlag_(MediaNode::KindSlideshow);
    node->setStrSlideName_(name);
    Host::Array slides = Host::Array::make();
    for (int seconds : durations) {
        Host::Dictionary slide = Host::Dictionary::make();
        slide.setValue(QStringLiteral("Duration"), qint32(seconds));
        slide.setValue(QStringLiteral("Transitions"), qint32(0));
        slides.append(QVariant::fromValue(slide));
    }
    node->setArrSlide(slides);
    return node;
}

inline MediaNodeRef groupNode(const QList<MediaNodeRef>& children)
{
    MediaNodeRef group = MediaNode::init();
    for (const MediaNodeRef& child : children)
        group->addChild(child);
    return group;
}

} // namespace SourceNodes
