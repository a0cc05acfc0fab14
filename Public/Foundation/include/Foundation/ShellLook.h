#pragma once

// The shell windows' shared look: the dark greys, text and accent colours,
// the type, and the window-modal notice they show. GUI thread.

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace ShellLook {

inline const QColor groundGrey{36, 36, 39};
inline const QColor panelGrey{46, 46, 50};
inline const QColor raisedGrey{58, 58, 63};
inline const QColor textGrey{218, 218, 218};
inline const QColor secondaryGrey{169, 169, 169};
inline const QColor accent{51, 213, 87};
inline const QColor coral{249, 116, 95};
inline const QColor lightGrey{232, 232, 234}; // light faces: import sheet, source rows
inline const QColor inkGrey{49, 49, 49};      // text on light faces, player backdrop
inline const QColor signalRed{216, 0, 27};    // selection border, insertion caret, link

QFont font(int pixels, bool bold = false);

// The dark palette of a shell dialog on a ground colour, filled behind it.
void paintDialog(QWidget* window, const QColor& ground = panelGrey);

// The same for a menu bar or a menu (each pop-up menu is its own window and
// does not inherit the bar's palette), with a raised highlight.
void paintMenu(QWidget* menu);

// A notice as a sheet of parent (window-modal, deleted when closed), named
// objectName for tests.
void showNotice(QWidget* parent, const QString& title, const QString& text, const QString& objectName,
                bool warning = false);

} // namespace ShellLook
