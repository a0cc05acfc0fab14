#pragma once

// Small shared plain functions of the application: folders, processor count,
// Info.plist lookups, file digests, the protection test, window fading,
// subtitle languages and button titles. Main thread unless said otherwise.
// "None" results are null QStrings / invalid QVariants.

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractButton;
class QWidget;

// True when path is an existing folder; otherwise creates it with its
// intermediate folders and gives whether that worked. False for no path.
// Any thread.
bool MakeSureFolderExist(const QString& path);

// The number of online processors; 1 when the system reports 0 or less, -1
// when it cannot be asked. Any thread.
int getCPUNumber();

// The Info.plist value of key; none for no key or no value. Any thread.
QVariant ValueForKeyInInfoPlist(const QString& key);
// The localized Info.plist value of key; none for no key or no value. Any thread.
QVariant ValueForKeyInLocalizedInfoDictionary(const QString& key);

// The MD5 digest of the whole file as 32 lower-case hex digits; none when
// the file cannot be read or is empty. Any thread.
QString MD5String(const QString& path);

// No file is treated as protected: always false (a debug line is logged).
bool isDRMProtected(const QString& path);

// Fades hideWindow out and showWindow in over 0.5 s. Starts the animation and
// returns at once (no nested event loop); hideWindow is hidden, and its
// opacity restored, when its fade ends. Either may be null.
void fadeWindow(QWidget* showWindow, QWidget* hideWindow);

// The subtitle languages of the bundle list "SubtitleLanguagesParam.plist"
// (key "SupportLanguages"), read once; empty when the list is missing.
// Thread-safe.
QStringList externalSubtitleLanguages();

// Gives the button's whole title the colour and the application font at
// fontSize points.
void setBtnTitleColorWithSize(QAbstractButton* button, const QColor& color, double fontSize);
