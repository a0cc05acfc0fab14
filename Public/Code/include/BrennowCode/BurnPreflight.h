#pragma once

// What a Burn can know before its job starts, from the project's titles and
// its menu model: the files the disc is made from and the title each belongs
// to (so that an output never replaces one of them), the titles that cannot
// be burned because their media did not load, and the titles that would make
// the job fail after the encode (more titles than a disc holds, a video
// without frames, cuts past the media's end). Plain rules the Burn page
// calls; main thread.

#include "BrennowCode/MediaNode.h"

#include "Trennic/DVDMenuInfo.h"

#include "Host/Value.h"

#include <QList>
#include <QString>

#include <optional>

namespace BurnPreflight {

// A disc holds at most this many titles.
inline constexpr int kMaxDiscTitles = 99;

// A file the disc is made from and whose it is: a title's name, or "the disc
// menu" for the menu's own backgrounds, music and pictures.
struct ProjectInput
{
    QString path;
    QString owner;
};

// The name the Burn page gives a title: a slideshow's or group's name, a
// video's file name without extension (from its stored path when its media
// did not load).
QString titleName(const MediaNode& node);

// The files of the titles (videos, a group's children, slideshow pictures and
// music) in title order, then those of the menu model that no title named.
QList<ProjectInput> projectInputs(const Host::Array& nodes, const Trennic::DVDMenuInfoRef& menu);

// The input that `target` is, or that lies inside `target` and so would go
// with it when it is replaced (Host::pathIsOrIsInside: links and hard links
// count); nothing when the target touches no input.
std::optional<ProjectInput> inputReplacedBy(const QString& target, const QList<ProjectInput>& inputs);

// The message refusing an output that is, or holds, the input.
QString replaceRefusal(const QString& target, const ProjectInput& input);

// A title whose media did not load, with the reason the project gives.
struct UnavailableTitle
{
    QString name;
    QString reason;
};

// Top-level titles and a group's children, in title order.
QList<UnavailableTitle> unavailableTitles(const Host::Array& nodes);

// The question that lists the unavailable titles and asks to burn without them.
QString unavailableQuestion(const QList<UnavailableTitle>& titles);

// The first reason the job would fail after its encode, naming the title;
// empty when none. Unavailable titles are not counted: they are left out.
QString refusalBeforeWork(const Host::Array& nodes);

} // namespace BurnPreflight
