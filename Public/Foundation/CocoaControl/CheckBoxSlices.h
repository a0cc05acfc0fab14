#pragma once

// Slices of "MainSlice" for the check box family.

#include <QPixmap>
#include <QString>

namespace CheckBoxSlices {

// None when the slice does not resolve.
QPixmap mainSlice(const QString& sliceName);

} // namespace CheckBoxSlices
