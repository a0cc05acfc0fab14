#pragma once

// Reading and writing the fields that title nodes and the oldest title
// records share. Reads are of outside input: each helper checks the kinds of
// what it gets and fails the whole read (KeyedUnarchiver::failWithError) on a
// value of the wrong kind.

#include "Host/KeyedArchiver.h"
#include "Host/Value.h"

#include <QImage>
#include <QString>

#include <memory>

namespace PackageCoding {

// Entries of a package: the title and menu archives, and the title and page
// archives of the oldest generation.
inline const QString kVideoArchive = QStringLiteral("video1.plist");
inline const QString kMenuArchive = QStringLiteral("DVDMenuInfo.plist");
inline const QString kOldVideoArchive = QStringLiteral("video.plist");
inline const QString kOldPagesArchive = QStringLiteral("pages.plist");

void encodeCover(Host::KeyedArchiver& coder, const QImage& cover, const QString& key);
QImage decodeCover(Host::KeyedUnarchiver& coder, const QString& key);

// Slides without their caches, pictures, fonts and colours wrapped.
void encodeSlides(Host::KeyedArchiver& coder, const Host::Array& slides, const QString& key);
// Every entry a dictionary; each comes back as a new mutable slide.
Host::Array decodeSlides(Host::KeyedUnarchiver& coder, const QString& key);

// A title kind, 0 to 2.
qint32 decodeKind(Host::KeyedUnarchiver& coder, const QString& key);

// An array whose entries are all of class T.
template <class T> Host::Array decodeArrayOf(Host::KeyedUnarchiver& coder, const QString& key)
{
    const Host::Array array = coder.decodeArrayForKey(key);
    for (int i = 0; i < array.count(); ++i) {
        if (!array.objectAt<T>(i)) {
            coder.failWithError(QStringLiteral("%1 holds an entry of the wrong class").arg(key));
            return {};
        }
    }
    return array;
}

// An edit dictionary as read: a trim list of anything but dictionaries of
// finite numbers, or a path that is not a string, is left out.
Host::Dictionary checkedVideoDict(Host::Dictionary dict);

} // namespace PackageCoding
