#pragma once

// What the end-to-end tests of the menu step share: author-job's "project"
// job, and a menu page's cell on the authored disc.

#include "Trennic/MenuPage.h"

#include "Host/Value.h"

#include <QColor>
#include <QList>
#include <QImage>
#include <QJsonObject>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QString>

class MenuModelBuilder;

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

// ---- media made for the menu tests ----------------------------------------------

// A picture of its own colour with shapes and a label, so that a misplaced
// or rescaled copy compares badly.
QImage pattern(const QSize& size, const QColor& base, const QString& label);

// A still picture as a video with silent sound, in H.264 at 25 frames a second.
bool encodeStill(const QString& picture, double seconds, const QString& video);

// Three pictures one after the other (1.5 s, 3 s, 1.5 s): a portion from 2 s
// starts on the second, well away from a change.
bool encodeSequence(const QStringList& pictures, const QString& video);

// ---- what the disc shows ----------------------------------------------------------

// The cell's first picture scaled to size; null when it could not be read.
QImage firstLoopFrame(const DiscCell& cell, const QString& scratch, QSize size);

// The seconds of sound of the cell's first audio stream; negative when it
// could not be read.
double soundSeconds(const DiscCell& cell, const QString& scratch);

// A view-space rectangle (origin bottom left) as the picture's pixels.
QRect pictureRect(const QRectF& viewRect, QSize size);

// The document made a new project of these titles with the Slate template
// at 16:9 by menuStep, as the Source and Menu steps leave it; its pages, main
// page first when it is valid. Empty when the template made no menu.
QList<Trennic::MenuPageRef> slateProject(const Host::Array& nodes, MenuModelBuilder& menuStep);
// The picture the Menu step shows behind Slate's title pages at 16:9.
QString slateEditorBackground();

} // namespace MenuDisc
