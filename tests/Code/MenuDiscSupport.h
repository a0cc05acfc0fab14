#pragma once

// What the end-to-end tests of the menu step share: author-job's "project"
// job, and a menu page's cell on the authored disc.

#include <QJsonObject>
#include <QString>

namespace MenuDisc {

struct ProjectJobResult
{
    int exitCode = -1;
    QString errors;
};

// Runs <build>/bin/author-job on the job written into folder/JOB.json.
ProjectJobResult runAuthorJob(const QJsonObject& job, const QString& folder);

struct DiscCell
{
    QString vobFile;
    quint32 firstSector = 0;
    quint32 lastSector = 0;
};

// Where a menu page (DvdNavigation's "VMGM/vobN/cellM" or "VTSM/...") lies:
// its cell in the menu cell address table of the manager or of title set 1.
DiscCell menuCell(const QString& disc, const QString& page);

// The cell's sectors copied into a file of their own in scratch (a program
// stream ffmpeg reads); empty when they could not be read.
QString cellFile(const DiscCell& cell, const QString& scratch);

} // namespace MenuDisc
