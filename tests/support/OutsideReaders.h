#pragma once

// The outside programs tests check real outputs with.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace OutsideReaders {

// ffprobe's JSON for a file: -show_format -show_streams unless other
// sections are asked for. A failed run adds a test failure and gives {}.
QJsonObject ffprobe(const QString& path,
                    const QStringList& sections = {QStringLiteral("-show_format"), QStringLiteral("-show_streams")});

// The first stream of a codec type ("video", "audio", "subtitle") in
// ffprobe's JSON, or {}.
QJsonObject firstStream(const QJsonObject& probe, const QString& codecType);

// ffprobe's numbers come as text; "N/A" and missing read as 0.
double number(const QJsonObject& object, const QString& key);

} // namespace OutsideReaders
