#include "Lumivane/BackgroundMedia.h"

#include <QFileInfo>

namespace Lumivane {

bool BackgroundMedia::isVideo() const
{
    return isVideoPath(m_mediaFile);
}

bool isVideoPath(const QString& path)
{
    // A substring test, so every part of the list counts; an empty extension
    // is found in any text, hence the explicit check.
    const QString extension = QFileInfo(path).suffix().toLower();
    return !extension.isEmpty() && QStringLiteral("mov,mp4").contains(extension);
}

} // namespace Lumivane
