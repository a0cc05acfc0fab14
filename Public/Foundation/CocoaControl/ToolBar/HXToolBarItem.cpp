#include "Foundation/HXToolBarItem.h"

namespace {

// The system font of the toolkit at a size in points (one point per
// device-independent pixel, as on the screens the sizes were chosen for).
QFont toolBarFont(int points)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(points);
    return font;
}

} // namespace

HXToolBarItem::HXToolBarItem(const QString& itemIdentifier)
    : m_identifier(itemIdentifier), m_labelColor(QColor::fromRgb(189, 188, 189)), m_labelFont(toolBarFont(13)),
      m_selectedLabelColor(Qt::white), m_selectedFont(toolBarFont(13))
{}

namespace {

bool isMissing(const QPixmap& image)
{
    return image.isNull();
}

bool isMissing(const QString& sliceName)
{
    return sliceName.isEmpty();
}

// The art of the item's state: disabled, else selected, else hovered; a
// missing one falls back to the plain art.
template <typename Art>
const Art& artOfState(const HXToolBarItem& item, const Art& plain, const Art& disabled, const Art& selected,
                      const Art& over)
{
    const Art* art = &plain;
    if (!item.isEnabled())
        art = &disabled;
    else if (item.isSelected())
        art = &selected;
    else if (item.isMouseOver())
        art = &over;
    return isMissing(*art) ? plain : *art;
}

} // namespace

const QPixmap& HXToolBarItem::currentImage() const
{
    return artOfState(*this, m_image, m_disabledImage, m_selectedImage, m_alternateImage);
}

const QString& HXToolBarItem::currentSliceName() const
{
    return artOfState(*this, m_normalSliceName, m_disabledSliceName, m_downSliceName, m_hoverSliceName);
}
