#include "BrennowCode/TemplateItem.h"

#include <QImageReader>
#include <QPainter>

namespace {
// Thumbnails are small pictures; anything beyond this is not one.
constexpr int kTemplateThumbnailMaxSide = 4096;
} // namespace

TemplateItem::TemplateItem(const QString& templateID, const QString& thumbnailFile)
    : m_templateID(templateID), m_thumbnailFile(thumbnailFile)
{}

QImage TemplateItem::imageRepresentation() const
{
    if (m_thumbnailFile.isEmpty())
        return {};
    QImageReader reader(m_thumbnailFile);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kTemplateThumbnailMaxSide ||
        size.height() > kTemplateThumbnailMaxSide)
        return {};
    QImage picture = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull() || m_bLocal)
        return picture;
    // The veil is part of the picture, so every view of the item shows it.
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(255, 255, 255, qRound(0.6 * 255)));
    return picture;
}
