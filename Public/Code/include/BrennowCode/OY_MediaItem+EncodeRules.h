#pragma once

// Encode-parameter rules of a media item: the "automatic" values of its
// encode-parameter record taken from the source, fitted to the output format
// by the rule file "ParamterRules_Std.plist", and the decision whether the
// source's streams can be copied instead of re-encoded.
//
// The rule file (a resource) is read once, on first use, and kept for the
// run. Its entries: "RuleKeyOfFileFormat" (format rule key -> rule name),
// "Rules" (rule name -> "Video" with "FrameRates", "Resolutions", "BitRates"
// and "Audio" with "SampleRates", "Channels", "BitRates": arrays of rule
// strings "condition;...;value") and "BitrateControlTable" ("FourCCTable":
// FourCC text -> codec key, "ResolutionTable": codec key -> base entries
// "W*H*F;kbps"). Missing or malformed entries are logged and leave the values
// as they were.
//
// A null item reads as no item: false, empty or zero answers, nothing
// changed. An item is used by one thread at a time (see OY_MediaItem); the
// rule file is read under a lock.

#include "Pelliform/MediaRecords.h"

#include "Host/Value.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace Pelliform {
class OY_MediaItem;
}
namespace Tessarine {
struct EncFormatItem;
}
class EncodeParamWrapper;

namespace OY_MediaItemExtended {

using Pelliform::OY_MediaItem;
using Pelliform::tagEncodeParamEx;

// ---- the item's output format ---------------------------------------------

// The output format entry (Tessarine::EncFormatMgr) the item is converted to;
// kept among the item's values under "formatId"; 0 (none) until set.
int formatId(const OY_MediaItem* item);
void setFormatId(OY_MediaItem* item, int formatId);
// Whether the item may be copied unconverted at all; kept under
// "canTryLossless"; false until set.
bool canTryLossless(const OY_MediaItem* item);
void setCanTryLossless(OY_MediaItem* item, bool allowed);

// The item's output format entry; null without one.
const Tessarine::EncFormatItem* formatItem(const OY_MediaItem* item);
// Its title; its extension in capitals without "." ("MP4"). Empty without
// a format entry.
QString formatName(const OY_MediaItem* item);
QString formatExt(const OY_MediaItem* item);
// The format entry's formal title, or its title when that is empty; empty
// without a format entry.
QString autoFormatRuleKey(const OY_MediaItem* item);
// The format's name for the stream-copy check, for video and audio file
// formats only (categories 1, 17 and 2): the formal title (or title) without
// blanks, "," replaced by "-", in lower case. Empty otherwise.
QString currentFormatName(const OY_MediaItem* item);

// ---- automatic values --------------------------------------------------------

uint32_t encAutoFlag(const OY_MediaItem* item);
void setEncAutoFlag(OY_MediaItem* item, uint32_t flag);
// One flag of the record's encAutoFlag (Tessarine::EncParamAutoFlag).
bool isAutomaticOfEncParam(const OY_MediaItem* item, uint32_t param);
void setEncParam(OY_MediaItem* item, uint32_t param, bool automatic);

// A copy of the item's record (all zeros without an item) whose values flagged in `mask` come from the
// source: 4 frame rate, 2 picture size (as coded when `lossLess`, else as
// shown), 8 video bit rate, 16 sample rate, 32 channels, 64 audio bit rate.
tagEncodeParamEx encParamByHandledAutoMask(const OY_MediaItem* item, uint32_t mask, bool lossLess = false);

// False for a null record or item; whether the record asks for the source's picture
// size / frame rate (within 0.0001).
bool isResolutionSameAsSource(const OY_MediaItem* item, const tagEncodeParamEx* param);
bool isFrameRateSameAsSource(const OY_MediaItem* item, const tagEncodeParamEx* param);

// ---- rules ----------------------------------------------------------------------

// The rule file's contents (read on first use; an empty dictionary when it
// is missing or unreadable, which is logged). Any thread.
Host::Dictionary parameterRules();

// The value of the first rule of `rules[key]` whose conditions all hold for
// the wrapper's record; empty when none does or any argument is missing.
QString findRangeForKey(const EncodeParamWrapper* wrapper, const QString& key, const Host::Dictionary& rules);

// Sets the record's video bit rate for its picture size and rate from a base:
// `kbps` thousand bits per second at the reference "W*H*F". False, logged and
// unchanged for a malformed reference or one of no area or rate.
bool adjustVideoBitrateForBaseRule(tagEncodeParamEx* param, const QString& reference, double kbps);

// Fits the item's record to its format's rules: the values flagged in `mask`
// are taken from the source, then clamped or recomputed by the rules, and the
// record replaced.
void autoAdjustEncodeParam(OY_MediaItem* item, uint32_t mask);
// The same with the given rule file contents.
void autoAdjustEncodeParam(OY_MediaItem* item, uint32_t mask, const Host::Dictionary& rules);

// ---- stream copy ---------------------------------------------------------------

// Whether the item's edits (subtitles, crop, trims, effects, volume, resize,
// watermark, 3D) rule out copying its streams.
bool isAffectLossless(const OY_MediaItem* item);

// The conversion engine's checks (Tessarine/EncodeParamCheck.h) for this
// item: which streams can be copied into the output (low byte video, next
// byte audio), and which parts of a record are valid (low byte video, high
// byte audio).
uint32_t checkLossLessOutPutParams(tagEncodeParamEx* param, const QStringList& audioEncList,
                                   const QStringList& videoEncList, const QString& outputHardware,
                                   const OY_MediaItem* sourceFileMediaInfo, bool useAutoMatchfourCC);
uint32_t checkInputParamforUserInputParamEX(const tagEncodeParamEx* param);

// Decides whether the item's streams are copied: marks the media block's
// audio and video lossless flags, copies the source's values into the record
// for a copied part and fits the rest by the rules. True when the video is
// copied.
bool isMediaItemLossless(OY_MediaItem* item);

} // namespace OY_MediaItemExtended
