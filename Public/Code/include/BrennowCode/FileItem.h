#pragma once

// A title record of the oldest project generation ("video.plist" archives).
// Read only to be turned into a MediaNode (MediaNode::nodeWithFileItem); it
// also writes itself, under the old keys, so such packages can be made.
//
// Keys: "dicVideo" (the edit dictionary), "arrSlide", "dicSlideMusic",
// "imgCover", "strSlideName", "arrChildren" (FileItem records), "iFlag",
// "bSlidePlaying". Reading checks kinds as MediaNode does.
//
// Main thread, like the title list.

#include "Host/KeyedArchiver.h"
#include "Host/Value.h"

#include <QImage>
#include <QString>

#include <memory>

class FileItem;
using FileItemRef = std::shared_ptr<FileItem>;

class FileItem : public Host::Object
{
    struct PrivateTag
    {
    };

public:
    // An empty edit dictionary, no slides, music with "MusicPath" and
    // "MusicTime" empty and "MusicVolume" 100, an empty cover, index 0, name
    // "Slideshow", no children, kind 0, flag false.
    static FileItemRef make();
    explicit FileItem(PrivateTag);

    Host::Dictionary dicVideo_;
    Host::Array arrSlide_;
    Host::Dictionary dicSlideMusic_;
    QImage imgCover() const { return m_imgCover; }
    // Also resets the thumbnail index to 0.
    void setImgCover(const QImage& cover)
    {
        m_imgCover = cover;
        thumbailIndex_ = 0;
    }
    qint32 thumbailIndex_ = 0;
    QString strSlideName_;
    Host::Array arrChildren_; // FileItem records
    qint32 iFlag_ = 0;
    bool bSlidePlaying_ = false;

    QString className() const override;
    void encodeWithCoder(Host::KeyedArchiver& coder) const override;
    static Host::ObjectRef initWithCoder(Host::KeyedUnarchiver& coder);

private:
    QImage m_imgCover;
};
