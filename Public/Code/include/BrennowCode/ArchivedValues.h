#pragma once

// Pictures, fonts and colours inside keyed archives. A project's covers and
// its slides' "Image", "Font" and "FontColor" are Qt values; these small
// classes carry them through an archive as "NSImage" (PNG bytes), "NSFont"
// (family and point size) and "NSColor" (RGBA components 0..1).
//
// The classes are registered with Host::KeyedUnarchiver when the library
// loads. Reading checks what it makes: pictures decode under an allocation
// limit, sizes and components must be finite and in range, or the read fails.
//
// Any thread that may make pictures; fonts need the GUI application.

#include "Host/KeyedArchiver.h"
#include "Host/Value.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QVariant>

namespace ArchivedValues {

// Registers the three classes (done when the library loads; harmless again).
void registerClasses();

// An image, font or colour wrapped for archiving; any other value unchanged.
QVariant archivable(const QVariant& value);
// The Qt value a wrapper holds; any other value unchanged.
QVariant plain(const QVariant& value);

// A copy of a slide to archive: pictures, fonts and colours wrapped, the
// caches "thumbnail" and "Filter" left out.
Host::Dictionary archivableSlide(const Host::Dictionary& slide);
// A new mutable slide with the wrapped values turned back into Qt values.
Host::Dictionary plainSlide(const Host::Dictionary& slide);

} // namespace ArchivedValues
