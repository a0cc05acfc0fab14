#include "CheckBoxSlices.h"

#include "Brindle/Brindle.h"

namespace CheckBoxSlices {

QPixmap mainSlice(const QString& sliceName)
{
    // TODO(lead): UIManager::sliceNamedInMain once the slice registry's facade is on main.
    return SlicesManager::defaultManager().sliceNamed(sliceName, QStringLiteral("MainSlice"));
}

} // namespace CheckBoxSlices
