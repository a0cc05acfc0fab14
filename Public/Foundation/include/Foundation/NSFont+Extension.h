#pragma once

// Fonts from font files in the application's resources. Each file is added
// to the application's font database once; fonts are kept in a process-wide
// cache under "<file name>-<size>". Needs a QGuiApplication; any thread.

#include <QFont>
#include <QString>

#include <optional>

namespace NSFontExtension {

// The font of the resource file name.type at the point size; none when the
// file is missing or holds no font.
std::optional<QFont> customFontWithName(const QString& name, const QString& type, double size);
// "NotoSans-Regular.ttf" and "NotoSans-Bold.ttf".
std::optional<QFont> customFontOfSize(double size);
std::optional<QFont> customBoldFontOfSize(double size);
std::optional<QFont> customTTFFontWithName(const QString& name, double size);

} // namespace NSFontExtension
