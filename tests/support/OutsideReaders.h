#pragma once

// The outside programs tests check real outputs with.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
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

struct ToolRun
{
    int exitCode = -1; // -1 when the tool crashed or ran out of time
    QByteArray output; // stdout and stderr together

    QString text() const { return QString::fromUtf8(output); }
};

// Runs a tool with an argument list, its environment the test's plus
// `environment`. A tool still running after timeoutMs is killed.
ToolRun runTool(const QString& program, const QStringList& arguments,
                const QMap<QString, QString>& environment = {}, int timeoutMs = 120'000);

// Title lengths in seconds as lsdvd lists them for a disc, image or VIDEO_TS folder.
QList<double> lsdvdLengths(const QString& disc);

} // namespace OutsideReaders
