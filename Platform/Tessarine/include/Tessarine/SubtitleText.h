#pragma once

// Subtitles as events for the overlay: a subtitle file read whole, decoded to
// text and parsed from memory by FFmpeg's srt, ass, webvtt and sami readers,
// or a subtitle stream of a media file (text or pictures). Text events carry
// plain text (markup removed, lines split by '\n'); picture events their
// bitmap and place on the stream's canvas.
//
// Every failure is an error whose message names the file and the reason, so
// a player can say why it shows no subtitles and a conversion can stop.
// Reading may take a while (a stream is read to its end): call it off the GUI
// thread. Reentrant; a media item is only read.

#include "Tessarine/SubtitleEvents.h"

#include "Host/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace Pelliform {
class OY_MediaItem;
}

namespace Tessarine {

inline constexpr qint64 kMaxSubtitleFileBytes = 10 * 1024 * 1024;
inline constexpr int kMaxSubtitleEvents = 100'000;

// Asked now and then while a stream is read; true gives up with an error.
using SubtitleCancel = std::function<bool()>;

// The text of a subtitle file's bytes (path only names it in messages):
//  1. a byte-order mark (UTF-8, UTF-16, UTF-32) decides;
//  2. else the named set (encodingName, a name SubtitleEncodings.h knows or
//     any glibc knows), except that a single-byte set gives way to UTF-8
//     when the bytes are valid UTF-8 with non-ASCII text in them (what a
//     named Mac OS Roman would otherwise garble);
//  3. else, with no name: valid UTF-8, UTF-16 told by its zero bytes, else
//     what uchardet detects.
// Bytes the chosen set does not define are an error, never replaced.
Host::Result<QString> decodeSubtitleFileBytes(const QByteArray& bytes, const QString& encodingName,
                                              const QString& path);

// Reads a subtitle file whole (a regular file of at most
// kMaxSubtitleFileBytes) and decodes it as decodeSubtitleFileBytes does.
Host::Result<QString> readSubtitleText(const QString& path, const QString& encodingName);

// The events of a subtitle file: at least one, at most kMaxSubtitleEvents.
Host::Result<SubtitleTrack> readSubtitleFile(const QString& path, const QString& encodingName);

// The events of subtitle stream `subtitleStreamPosition` (0 = the media's
// first subtitle stream) of a media file, times on the media's own time line.
Host::Result<SubtitleTrack> readSubtitleStream(const QString& mediaPath, int subtitleStreamPosition,
                                               const SubtitleCancel& isCancelled = {});

// The subtitles the item's choice names: its subtitle file when it uses one
// (with the recorded character-set name), else its selected subtitle stream
// (of the file, or of the disc title it is), else an empty track.
Host::Result<SubtitleTrack> subtitleTrackFor(const Pelliform::OY_MediaItem& item,
                                             const SubtitleCancel& isCancelled = {});

// The plain text of one cue as FFmpeg's decoders give it (an ASS dialogue
// text; HTML-like tags may remain): override blocks and drawings removed,
// tags removed, \N and \n as line breaks, \h as a no-break space, empty
// lines at either end dropped.
QString plainSubtitleText(const QString& markup);

} // namespace Tessarine
