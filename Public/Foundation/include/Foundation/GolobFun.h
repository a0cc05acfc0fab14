#pragma once

// General class operations: texts of sizes, speeds and durations, safe file
// names, percent and HTML entity decoding, system tests, colours from hex
// text, standard video heights, two default pictures, the custom values file
// and an asynchronous address resolution. Never instantiated.
//
// Every operation runs on the caller's thread and is thread-safe; the entity
// table and the two pictures are loaded once and kept.

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>

class GolobFun
{
public:
    GolobFun() = delete;

    // The nine characters * | : " < > ? \ / become "_"; a name of 255
    // characters or more is cut to its first 249; the result is cut on whole
    // characters to at most 255 UTF-8 bytes, and "." or ".." becomes "_".
    static QString validFileName(const QString& name);
    // Bytes a second as "2 MB/S" (decimal units, rounded).
    static QString speed(qint64 bytesPerSecond);
    static QString ConvertTimeToString(qint64 seconds);
    // Decimal units (1000).
    static QString convertSizeToString(qint64 bytes);
    // "1:02:03" gives 3723; saturates instead of overflowing.
    static qint64 convertStringToTime(const QString& text);
    static QString replacePercentString(const QString& text);
    // Replaces the entities of the bundle table "htmltrans.plist" in a fixed
    // order (sorted, "&amp;" last, so nothing is decoded twice).
    static QString convertHtml(const QString& text);
    // "1920*1080" gives 1080: the nearest of 0, 240, 360, 480, 720, 1080,
    // 1440, 2160 (the earlier wins a tie); 0 without a "*".
    static int covertStringToResolution(const QString& text);
    // "#RRGGBB" or "0xRRGGBB" (blanks around allowed); white for anything else.
    static QColor colorWithHexString(const QString& text);

    // Milliseconds of a monotonic clock since an arbitrary fixed moment.
    static qint64 timeGetTime();
    // The system tests of the original platform's versions: always true here.
    static bool isOSOfSnowLeopard();
    static bool isOSOfLion();
    static bool isOSOfMountainLion();
    static bool isMavericksOS();
    static bool isHighCapitanOS();
    static bool isHighSierraOS();

    // The bundle pictures "defaultThumbnail" and "defaultWebIcon", loaded on
    // first request and kept; null when the picture is missing.
    static QImage defaultThumbnail();
    static QImage defaultWebIcon();

    static bool isYouTubeURL(const QString& address);
    // Media decoding is FFmpeg's, which reads what a player would: always true.
    static bool isInstallVLC();

    // Custom values: "custom.plist" in the application-support folder, or
    // the bundle's copy while the user has none. infoValueForKey gives an
    // invalid value when the file is missing or unreadable. setInfoValue
    // writes the user's copy (atomically) and gives whether that worked.
    static QVariant infoValueForKey(const QString& key);
    static bool setInfoValue(const QVariant& value, const QString& key);
    static void removeCustomPlist();

    // Requests the address on a background thread (30 s time-out, redirects
    // followed). The block gets the final address when the answer has HTTP
    // status 200, else the request is repeated once and the block gets the
    // final address or "___RError____RError__RError". Returns at once,
    // without calling the block, when the text is no valid address. The block
    // is called on that background thread.
    static void nqpResponstString(const QString& address, std::function<void(const QString&)> block);
};
