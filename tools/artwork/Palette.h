#pragma once

// The one visual language of the artwork: surfaces, text, accent and warning
// colours, and the state steps every control shares.

#include <QColor>

namespace Artwork::Palette {

inline const QColor ground(36, 36, 39);
inline const QColor panel(46, 46, 50);
inline const QColor raised(58, 58, 63);
inline const QColor raisedLight(70, 70, 76);
inline const QColor hairline(84, 84, 91);
inline const QColor text(218, 218, 218);
inline const QColor secondary(169, 169, 169);
inline const QColor ink(49, 49, 49); // dark titles and glyphs on light faces
inline const QColor accent(51, 213, 87);
inline const QColor accentFace(30, 132, 54); // carries white titles
inline const QColor coral(249, 116, 95);
inline const QColor coralFace(196, 78, 60);
inline const QColor lightFace(212, 212, 216);
inline const QColor lightBorder(150, 150, 156);
inline const QColor well(26, 26, 29); // tracks and slots

// Hover is one step lighter, pressed one step darker.
inline QColor stepped(const QColor& c, int steps)
{
    const int d = 14 * steps;
    return QColor(qBound(0, c.red() + d, 255), qBound(0, c.green() + d, 255), qBound(0, c.blue() + d, 255),
                  c.alpha());
}

} // namespace Artwork::Palette
