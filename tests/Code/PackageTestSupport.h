#pragma once

// A sample project for the package tests: media files, videos with edits, a
// group, a slideshow and a menu with a snippet picture.

#include "BrennowCode/MediaNode.h"

#include "Trennic/DVDMenuInfo.h"

#include "Pelliform/OY_MediaItem.h"

#include <QByteArray>
#include <QString>

namespace PackageTestSupport {

// A media item over an existing (or not) file.
Pelliform::OY_MediaItemRef makeItem(const QString& path, double seconds = 60);
MediaNodeRef videoNode(const QString& path, double seconds = 60);
// Writes a small file of its own bytes; returns the path.
QString makeMediaFile(const QString& folder, const QString& name, const QByteArray& bytes = {});
QString makePicture(const QString& folder, const QString& name, int seed);

struct SampleProject
{
    Host::Array nodes;
    Trennic::DVDMenuInfoRef menu;
    QString snippet;
};
// Video "a.mp4" with trims, crop, rotation and blocks; a group of "b.mp4"
// and "c.mp4"; a slideshow of two pictures; a menu with one title page
// whose frame names a snippet picture.
SampleProject makeSampleProject(const QString& mediaFolder);

// Items for every video node's stored path, as the source list reloads them.
QList<Pelliform::OY_MediaItemRef> reloadedItems(const Host::Array& nodes);

// File name -> bytes of every file in the folder.
QMap<QString, QByteArray> folderContents(const QString& folder);

// A keyed archive as an outside reader sees it: references resolved,
// dictionaries and arrays as QVariantMap / QVariantList, every other record
// a QVariantMap of its keys with "$class" its class name. Two archives of the
// same values are equal so, whatever order their records were written in and
// whichever values they shared. Invalid for bytes that are no keyed archive.
QVariant resolvedArchive(const QByteArray& archive);
// The key path of the first place where two resolved archives differ, with
// both values ("" when they are equal).
QString firstDifference(const QVariant& a, const QVariant& b, const QString& path = {});

} // namespace PackageTestSupport
