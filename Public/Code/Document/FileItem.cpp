/*
 * Creates FileItem objects and stores and restores them through the keyed archiver. make() gives a
 * new item with default values, while initWithCoder() fills a bare one from the archive. Items
 * form a tree, since the children are FileItem objects too and are decoded the same way. Shared
 * helpers in PackageCoding handle the slides, cover, kind and video dictionary.
 */
#include "BrennowCode/FileItem.h"

#include "PackageCoding.h"

namespace {

const QString kClassName = QStringLiteral("FileItem");

// These strings are the stored format and must stay as they are for existing archives to load.
const QString kVideoKey = QStringLiteral("dicVideo");
const QString kSlidesKey = QStringLiteral("arrSlide");
const QString kMusicKey = QStringLiteral("dicSlideMusic");
const QString kCoverKey = QStringLiteral("imgCover");
const QString kNameKey = QStringLiteral("strSlideName");
const QString kChildrenKey = QStringLiteral("arrChildren");
const QString kKindKey = QStringLiteral("iFlag");
const QString kSlidePlayingKey = QStringLiteral("bSlidePlaying");

} // namespace

FileItem::FileItem(PrivateTag)
{}

FileItemRef FileItem::make()
{
    // The constructor needs a PrivateTag, which steers creation through make() and initWithCoder()
    // and keeps items in shared pointers.
    FileItemRef item = std::make_shared<FileItem>(PrivateTag{});
    item->dicVideo_ = Host::Dictionary::make();
    item->dicSlideMusic_ = Host::Dictionary::make();
    item->dicSlideMusic_.setValue(QStringLiteral("MusicPath"), QString(""));
    item->dicSlideMusic_.setValue(QStringLiteral("MusicVolume"), qint32(100));
    item->dicSlideMusic_.setValue(QStringLiteral("MusicTime"), QString(""));
    item->strSlideName_ = QStringLiteral("Slideshow");
    return item;
}

QString FileItem::className() const
{
    return kClassName;
}

void FileItem::encodeWithCoder(Host::KeyedArchiver& coder) const
{
    // A null container is written as an empty QVariant, because wrapping it would store a value
    // where there is none.
    coder.encodeObject(dicVideo_.isNull() ? QVariant() : QVariant::fromValue(dicVideo_), kVideoKey);
    PackageCoding::encodeSlides(coder, arrSlide_, kSlidesKey);
    coder.encodeObject(dicSlideMusic_.isNull() ? QVariant() : QVariant::fromValue(dicSlideMusic_), kMusicKey);
    PackageCoding::encodeCover(coder, m_imgCover, kCoverKey);
    coder.encodeObject(strSlideName_.isNull() ? QVariant() : QVariant(strSlideName_), kNameKey);
    coder.encodeObject(arrChildren_.isNull() ? QVariant() : QVariant::fromValue(arrChildren_), kChildrenKey);
    coder.encodeInt32(iFlag_, kKindKey);
    coder.encodeBool(bSlidePlaying_, kSlidePlayingKey);
}

Host::ObjectRef FileItem::initWithCoder(Host::KeyedUnarchiver& coder)
{
    // Starts without the defaults of make(), so a missing music or name entry is not replaced by
    // them.
    FileItemRef item = std::make_shared<FileItem>(PrivateTag{});
    item->dicVideo_ = PackageCoding::checkedVideoDict(coder.decodeDictionaryForKey(kVideoKey));
    item->arrSlide_ = PackageCoding::decodeSlides(coder, kSlidesKey);
    item->dicSlideMusic_ = coder.decodeDictionaryForKey(kMusicKey);
    item->m_imgCover = PackageCoding::decodeCover(coder, kCoverKey);
    item->strSlideName_ = coder.decodeStringForKey(kNameKey);
    item->arrChildren_ = PackageCoding::decodeArrayOf<FileItem>(coder, kChildrenKey);
    item->iFlag_ = PackageCoding::decodeKind(coder, kKindKey);
    item->bSlidePlaying_ = coder.decodeBoolForKey(kSlidePlayingKey);
    // Checked once after all the reads: one failed field, or a failed child, discards the whole
    // item.
    if (coder.hasError())
        return nullptr;
    return item;
}
