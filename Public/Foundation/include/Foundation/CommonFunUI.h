#pragma once

// Shared class operations of the application: bundle values, web links,
// languages, styled text, sizes, folders and files, window centring, menus,
// names and numbers. Main thread unless said otherwise.
//
// "None" results are null QStrings (QString::isNull()).

#include "Foundation/NSAttributedString.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <optional>

class QMenu;
class QWidget;

class CommonFunUI
{
public:
    // Info.plist: the localized value when there is one, else the plain one.
    static QVariant mainBundleInfoForKey(const QString& key);
    static QVariant bundleForKey(const QString& key);
    static QString bundleDisplayName(); // "MainMenuDisplayName"

    // Web links and the file manager (CommonFunUI+Desktop.cpp).
    static bool openMainBundleURLForKey(const QString& key);
    static bool openURL(const QString& urlString);
    static bool showFileInFinder(const QString& path);
    static bool showFileInFinders(const QList<QUrl>& urls);
    static bool showDirectoryInFinder(const QString& path);

    static QString localLanguage();

    // Styled text (CommonFunUI+Text.cpp). makeupString gives none for empty text.
    static std::optional<NSAttributedString> makeupString(const QString& text,
                                                          const TextAttributes& attributes);
    static NSAttributedString attributedString(const QString& text, const std::optional<QFont>& font,
                                               const std::optional<QColor>& color,
                                               Qt::Alignment alignment, bool underline);

    // Byte counts with 1024-based units.
    static QString convertSizeToString(double bytes);
    static QString samsungToSamSung(const QString& text);
    static void setWinAnimationBehavior(QWidget* window);
    static bool createDir(const QString& path);
    static bool deleteFile(const QString& path);
    static bool isCpc();

    static QRect centerRectFromWindow(const QWidget* window, const QWidget* inWindow);
    static void centerWindow(QWidget* window, const QWidget* inWindow);

    // Menus (CommonFunUI+Menu.cpp).
    static void localizeMenu(QMenu* menu, bool needLocalizeSubMenu);

    static float randomFloatBetween(float smaller, float larger);
    static QString filePathWithExistFile(const QString& path);
    static QString getNoExistsFileName(const QString& name, const QString& folder, const QString& suffix);
    static QStringList getFilesFromDirectory(const QString& folder, const QStringList& types);
    // Paths or file URLs (as text); hasDir is set when one of them is a folder.
    static QStringList getFilesFromArrayURL(const QStringList& items, const QStringList& types,
                                            bool* hasDir);
    static QString deviceNameWithKey(const QString& key);
    static QString fetchStr(const QString& text, const QString& leftStr, const QString& rightStr);
    static QString formatYoutobeDuration(const QString& duration);
    static QString formatYoutobeViews(qint64 views);
    static QString uuid();
    static QString temporaryPath();
    static qint64 calcBitrate(qint64 bytes, double seconds);
};
