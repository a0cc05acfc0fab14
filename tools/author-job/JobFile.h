#pragma once

// The job description author-job reads: a JSON object
//
//   {"output": "folder" | "iso" | "disc",  required
//    "path": "<folder or image>",      required for folder and iso; relative to the job file's folder
//    "drive": <index>,                 required for disc: position in the drive list
//    "name": "<disc name>",            disc only; default DVD
//    "tv": "NTSC" | "PAL",             default NTSC
//    "ratio": "16:9" | "4:3",          default 16:9
//    "quality": 1 | 2 | <kbit/s>,      default 1 (standard); kbit/s from 500 to 9800
//    "project": "<package>",           a saved project in place of "titles" and
//                                      "menu": its titles, and its menu as the
//                                      project holds it (its ratio too, so no
//                                      "ratio" either); relative to the job file
//    "menu": "none" | "basic" | "<template name>",  default none; a template of
//                                      the catalogue (author-job --templates lists them)
//    "titles": [ "<file>"                              a whole file
//              | {"path": "<file>", "trims": [[start, length], ...]}   kept parts, seconds
//              | {"group": ["<file>", ...]}           files merged into one title
//              | {"slideshow": ["<picture>", ...],     a slideshow of the pictures, 4 s
//                 "song": "<audio file>"} ]            each, cut from one to the next; the
//                                                      song (optional) looped under it.
//                                                      Only on discs without a menu.
//   }
//
// Relative title, picture and song paths are taken from the job file's folder too. Unknown keys
// are refused, so a misspelt key does not silently fall back to a default, and
// so is a key given twice in one object.

#include "Host/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace AuthorJob {

struct TitleSpec
{
    QStringList paths; // one file, the members of a group, or a slideshow's pictures, in order
    bool isGroup = false;
    bool isSlideshow = false;
    QString song;                           // a slideshow's; empty for none
    QList<std::pair<double, double>> trims; // (start, length) in seconds; empty = whole file
};

struct JobSpec
{
    bool toImage = false;
    bool toDisc = false;
    int drive = -1;     // disc: the drive's index
    QString discName;   // disc: the volume's name
    QString outputPath; // absolute; empty for a disc
    int tvType = 0;     // 0 NTSC, 1 PAL
    int ratioType = 0;  // 0 16:9, 1 4:3
    qint64 qualityType = 1;
    bool basicMenu = false;
    QString templateName; // a catalogue template's menu; empty for none and basic
    QList<TitleSpec> titles;
    QString projectPath; // absolute; a project job has no titles of its own
};

// Reads and checks the job file's form (not the title files themselves).
// Errors have domain "author-job" and a message naming the offending key.
Host::Result<JobSpec> readJobFile(const QString& path);

// Parses job text; relative paths are resolved against baseFolder.
Host::Result<JobSpec> parseJob(const QByteArray& json, const QString& baseFolder);

// An error of author-job's domain (code 2), for the job file and for the
// disc built from it.
Host::Error jobError(const QString& message);

} // namespace AuthorJob
