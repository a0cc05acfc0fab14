/*
 * Fits an item's encode parameters to the rules of its output format and decides whether its
 * streams can be copied instead of encoded. Automatic values are first taken from the source into
 * a working record, then the format's rules adjust frame rate, size, video bit rate and audio in
 * that order, and the record is written back to the item. Rules are lists of conditional texts,
 * where the first entry whose conditions hold supplies the value. The stream copy decision uses
 * the same working record and falls back to the rules when copying is ruled out.
 */
#include "BrennowCode/OY_MediaItem+EncodeRules.h"

#include "BrennowCode/EncodeParamWrapper.h"
#include "BrennowCode/NSString+IntelligentParameterExtension.h"
#include "BrennowCode/OY_MediaItem+Extended.h"

#include "Pelliform/OY_MediaItem.h"

#include "Tessarine/EncFormatMgr.h"
#include "Tessarine/EncodeParamCheck.h"

#include "Host/Bundle.h"
#include "Host/PropertyList.h"

#include "Quillon/OY_Logger.h"
#include "Quillon/QuillonUtilities.h"

#include <QStringList>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

namespace OY_MediaItemExtended {

namespace {

using NSStringIntelligentParameterExtension::leadingNumber;
using NSStringIntelligentParameterExtension::ParameterRange;
using NSStringIntelligentParameterExtension::parameterRange;

const QString kFormatIdKey = QStringLiteral("formatId");
const QString kCanTryLosslessKey = QStringLiteral("canTryLossless");

OY_Logger& logger()
{
    return OY_Logger::share();
}

// Truncates toward zero into the 32-bit range (NaN gives 0), so that no
// value read from a rule makes the conversion undefined.
int32_t truncatedInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// The leading integer of a text (sign and digits), 0 when there is none.
int32_t leadingInt(const QString& text)
{
    return truncatedInt32(std::trunc(leadingNumber(text)));
}

// A dictionary of the rule file by a key path of plain keys ("Rules.H264.Video").
Host::Dictionary dictionaryAtPath(const Host::Dictionary& root, const QStringList& path)
{
    Host::Dictionary current = root;
    for (const QString& key : path)
        current = current.dictionary(key);
    return current;
}

// Gives no range for a null rule, which is how findRangeForKey reports that nothing qualified. The
// null test is needed because parameterRange would accept the text as 0 to 0.
std::optional<ParameterRange> rangeOf(const QString& rule)
{
    ParameterRange range;
    if (rule.isNull() || !parameterRange(rule, &range))
        return std::nullopt;
    return range;
}

QString videoSummary(const tagEncodeParamEx& p)
{
    return QStringLiteral("%1x%2 %3 fps %4 bps")
        .arg(p.video.nWidth)
        .arg(p.video.nHeight)
        .arg(p.video.dFrameRate, 0, 'f', 4)
        .arg(p.video.nBitrate);
}

QString audioSummary(const tagEncodeParamEx& p)
{
    return QStringLiteral("%1 Hz %2 channels %3 bps")
        .arg(p.audio.nSampleRate)
        .arg(p.audio.nChannels)
        .arg(p.audio.nBitrate);
}

// Clamps to the nearer limit: 60 under a maximum of 30 becomes 30. Both limits count as allowed
// values here, whatever the closed marks say.
void adjustFrameRate(tagEncodeParamEx& p, const ParameterRange& range)
{
    if (p.video.dFrameRate > range.maximum)
        p.video.dFrameRate = range.maximum;
    else if (p.video.dFrameRate < range.minimum)
        p.video.dFrameRate = range.minimum;
}

// Brings a side to a multiple of 4: 1 and 2 over go down, 3 over goes up.
int32_t multipleOfFour(int32_t side)
{
    const int32_t remainder = side % 4;
    if (remainder == 1 || remainder == 2)
        return side - remainder;
    // The largest int32_t leaves a remainder of 3, and adding 1 to it would overflow, so that one
    // value goes down instead. Negative sides have a negative remainder and are returned as they
    // are.
    if (remainder == 3)
        return side < std::numeric_limits<int32_t>::max() ? side + 1 : side - 3;
    return side;
}

// The rule is a width range and a height range joined by an asterisk, such as
// "{320,1280}*{240,720}". A rule that does not parse leaves the size alone, without the rounding
// to multiples of 4 at the end.
void adjustResolution(tagEncodeParamEx& p, const QString& rule)
{
    const QStringList sides = rule.split(u'*');
    ParameterRange widths;
    ParameterRange heights;
    if (sides.size() != 2 || !parameterRange(sides[0], &widths) || !parameterRange(sides[1], &heights))
        return;

    const int32_t w = p.video.nWidth;
    const int32_t h = p.video.nHeight;
    // The area from the minimums with (maximum - minimum + 1) in each
    // direction, its right and top edges outside.
    const auto inside = [&](double x, double y) {
        return x >= widths.minimum && x < widths.maximum + 1 && y >= heights.minimum &&
               y < heights.maximum + 1;
    };
    if (!inside(w, h)) {
        bool found = false;
        int32_t bestW = w;
        int32_t bestH = h;
        double bestDistance = 0;
        // Without a picture size there is no shape to keep.
        if (w > 0 && h > 0) {
            const double aspect = double(h) / double(w);
            // Each candidate puts one side on a limit and derives the other from the aspect. For
            // 1920x1080 and the ranges 320 to 1280 by 240 to 720 they are 320x180, 1280x720,
            // 427x240 and 1280x720. The first is too low and drops out, and 1280x720 wins as the
            // nearest to the original.
            const double candidates[4][2] = {
                {widths.minimum, widths.minimum * aspect},
                {widths.maximum, widths.maximum * aspect},
                {heights.minimum / aspect, heights.minimum},
                {heights.maximum / aspect, heights.maximum},
            };
            for (const auto& candidate : candidates) {
                // Adding 0.5 before truncating rounds to the nearest pixel, so 426.67 becomes 427.
                // The range test runs on the rounded values, which are the ones that would be
                // stored.
                const int32_t x = truncatedInt32(candidate[0] + 0.5);
                const int32_t y = truncatedInt32(candidate[1] + 0.5);
                if (!inside(x, y))
                    continue;
                const double distance = std::hypot(double(x) - w, double(y) - h);
                if (!found || distance < bestDistance) {
                    found = true;
                    bestDistance = distance;
                    bestW = x;
                    bestH = y;
                }
            }
        }
        // When no candidate fits, the size is kept and only a warning is logged; the rounding
        // below still applies.
        if (found) {
            p.video.nWidth = bestW;
            p.video.nHeight = bestH;
        } else {
            logger().logError(
                QStringLiteral(
                    "warning:can not find suitable point for (%d,%d) in area (%.2f,%.2f)~(%.2f,%.2f)"),
                w, h, widths.minimum, heights.minimum, widths.maximum, heights.maximum);
        }
    }
    // This also runs for a size that was inside the area from the start: 854x480 becomes 852x480.
    p.video.nWidth = multipleOfFour(p.video.nWidth);
    p.video.nHeight = multipleOfFour(p.video.nHeight);
}

// The base entry nearest to the record's size and rate, from the rule
// file's table for the record's video codec; empty when there is none.
QString nearestBaseEntry(const tagEncodeParamEx& p, const Host::Dictionary& rules)
{
    if (p.video.dwFourCC == 0) {
        logger().logError(QStringLiteral("error:can not creat destination video encoder fourcc"));
        return {};
    }
    // The lookup takes two steps: FourCCTable maps the codec's code to a key, and ResolutionTable
    // lists the base entries under that key. Several codes can therefore share one list.
    const QString fourCC = Quillon::FourCCToString(p.video.dwFourCC);
    const Host::Dictionary table = rules.dictionary(QStringLiteral("BitrateControlTable"));
    const QString codecKey = table.dictionary(QStringLiteral("FourCCTable")).string(fourCC);
    if (codecKey.isEmpty()) {
        logger().logError(QStringLiteral("warning:can not find codec key of fourcc:%@"), fourCC);
        return {};
    }
    const Host::Array entries = table.dictionary(QStringLiteral("ResolutionTable")).array(codecKey);
    if (entries.isEmpty()) {
        logger().logError(QStringLiteral("warning:can not find base bitrates of codec key:%@"), codecKey);
        return {};
    }
    QString best;
    double bestDistance = 0;
    for (int i = 0; i < entries.count(); ++i) {
        const QVariant value = entries.at(i);
        if (value.typeId() != QMetaType::QString)
            continue;
        const QString entry = value.toString();
        // An entry has the form width*height*rate;kilobits, for example "1280*720*30;2500".
        // Entries of another shape are skipped without a message.
        const QStringList parts = entry.split(u';');
        if (parts.size() != 2)
            continue;
        const QStringList reference = parts[0].split(u'*');
        if (reference.size() != 3)
            continue;
        const double dw = double(leadingInt(reference[0])) - p.video.nWidth;
        const double dh = double(leadingInt(reference[1])) - p.video.nHeight;
        const double df = std::trunc(leadingNumber(reference[2])) - p.video.dFrameRate;
        // The squared distance is enough for comparing. Pixels and frames per second weigh the
        // same, so size dominates: for 1280x720 at 25, the entry 1280*720*30 is 25 away and
        // 1920*1080*25 is 539200 away.
        const double distance = dw * dw + dh * dh + df * df;
        // A chosen entry contains a semicolon and so is never null, which lets best serve as the
        // found mark. On equal distance the earlier entry stays.
        if (best.isNull() || distance < bestDistance) {
            best = entry;
            bestDistance = distance;
        }
    }
    if (best.isNull())
        logger().logError(QStringLiteral("error:can not find min distance base bitrate"));
    return best;
}

void adjustVideoBitrate(tagEncodeParamEx& p, const QString& rule, const Host::Dictionary& rules)
{
    // No qualifying rule means the bit rate is scaled from the nearest base entry. If that is
    // missing too, the bit rate stays as it was.
    if (rule.isNull()) {
        const QString entry = nearestBaseEntry(p, rules);
        if (!entry.isNull()) {
            // Both parts exist, because nearestBaseEntry returns only entries that split into two.
            const QStringList parts = entry.split(u';');
            adjustVideoBitrateForBaseRule(&p, parts[0], leadingNumber(parts[1]));
        }
        return;
    }
    // The letters in the "of" form fail the range parser, so such rules fall through to the code
    // below. A rate already within the range is kept. The maximum is cut to whole thousands and
    // the minimum is not: 1500.5 gives 1500000 as a maximum and 1500500 as a minimum.
    if (const auto range = rangeOf(rule)) {
        // The rule's numbers are thousands of bits per second.
        if (range->maximum * 1000 < p.video.nBitrate)
            p.video.nBitrate = truncatedInt32(std::trunc(range->maximum) * 1000);
        else if (p.video.nBitrate < range->minimum * 1000)
            p.video.nBitrate = truncatedInt32(range->minimum * 1000);
        return;
    }
    // "X of W*H*F": X thousand bits per second at the reference.
    const QStringList parts = rule.trimmed().split(QStringLiteral("of"));
    if (parts.size() != 2) {
        logger().logError(QStringLiteral("adjust video bitrate exception:%@"),
                          QStringLiteral("malformed rule \"%1\"").arg(rule));
        return;
    }
    adjustVideoBitrateForBaseRule(&p, parts[1].trimmed(), leadingNumber(parts[0]));
}

// An audio rule's whole number; a rule that is not one is used by its
// minimum all the same, with a warning.
std::optional<int32_t> audioRuleValue(const QString& rule, const char* warning)
{
    const auto range = rangeOf(rule);
    if (!range)
        return std::nullopt;
    // A rule such as "{44100,48000}" warns and gives 44100. Having no usable rule is a different
    // case: it returns nothing, and adjustAudio then keeps the present value.
    if (range->minimum != range->maximum || range->minimum != std::trunc(range->minimum))
        logger().logError(QString::fromLatin1(warning));
    return truncatedInt32(range->minimum);
}

void adjustAudio(tagEncodeParamEx& p, uint32_t mask, EncodeParamWrapper& wrapper,
                 const Host::Dictionary& audioRules)
{
    using namespace Tessarine;
    if (IsAutomaticOfMask(mask, kAutoSampleRate)) {
        if (auto rate = audioRuleValue(findRangeForKey(&wrapper, QStringLiteral("SampleRates"), audioRules),
                                       "warning:sample rate is not a integer"))
            p.audio.nSampleRate = *rate;
    }
    if (IsAutomaticOfMask(mask, kAutoChannels)) {
        if (auto channels = audioRuleValue(findRangeForKey(&wrapper, QStringLiteral("Channels"), audioRules),
                                           "warning:channle count is not a integer")) {
            // A count other than 1, 2 or 6 is replaced rather than ignored, so a rule asking for 8
            // channels ends up with 2.
            if (*channels != 1 && *channels != 2 && *channels != 6) {
                logger().logError(QStringLiteral("warning:rule want to use %d as channles count, but we only "
                                                 "support 1,2,6; we set 2 as default"),
                                  *channels);
                *channels = 2;
            }
            p.audio.nChannels = *channels;
        }
    }
    if (IsAutomaticOfMask(mask, kAutoAudioBitrate)) {
        // The rule's number is in thousands, so 128 is stored as 128000, while the sample rate
        // above is taken as written. Multiplying as double keeps a large rule from overflowing
        // before truncatedInt32 limits it.
        if (auto kbps = audioRuleValue(findRangeForKey(&wrapper, QStringLiteral("BitRates"), audioRules),
                                       "warning:audio bitrate is not a integer"))
            p.audio.nBitrate = truncatedInt32(double(*kbps) * 1000);
    }
}

Host::Dictionary loadParameterRules()
{
    const QString path = Host::Bundle::mainBundle().pathForResource(QStringLiteral("ParamterRules_Std"),
                                                                    QStringLiteral("plist"));
    if (path.isEmpty()) {
        logger().logError(QStringLiteral("error:can not find the parameter rule file"));
        return Host::Dictionary::make();
    }
    const auto read = Host::PropertyList::readFile(path);
    const Host::Dictionary rules = read ? Host::toDictionary(*read) : Host::Dictionary();
    if (rules.isNull()) {
        logger().logError(QStringLiteral("error:can not read the parameter rule file %@: %@"), path,
                          read ? QStringLiteral("not a dictionary") : read.error().message);
        return Host::Dictionary::make();
    }
    return rules;
}

} // namespace

// ---- the item's output format ------------------------------------------------------

int formatId(const OY_MediaItem* item)
{
    return item ? int(Host::integerValue(item->valueForKey(kFormatIdKey))) : 0;
}

void setFormatId(OY_MediaItem* item, int formatId)
{
    if (item)
        item->setValue(qint64(formatId), kFormatIdKey);
}

bool canTryLossless(const OY_MediaItem* item)
{
    return item && Host::boolValue(item->valueForKey(kCanTryLosslessKey));
}

void setCanTryLossless(OY_MediaItem* item, bool allowed)
{
    if (item)
        item->setValue(allowed, kCanTryLosslessKey);
}

// Null stands for no item or no matching format, and the functions below turn it into an empty
// text.
const Tessarine::EncFormatItem* formatItem(const OY_MediaItem* item)
{
    return item ? Tessarine::EncFormatMgr::shareMgr().formatItemWithId(formatId(item)) : nullptr;
}

QString formatName(const OY_MediaItem* item)
{
    const Tessarine::EncFormatItem* format = formatItem(item);
    return format ? format->title : QString();
}

// Gives the extension in capitals without points, so ".mp4" becomes "MP4".
QString formatExt(const OY_MediaItem* item)
{
    const Tessarine::EncFormatItem* format = formatItem(item);
    return format ? format->formatExt.toUpper().remove(u'.') : QString();
}

// This text is the key that autoAdjustEncodeParam looks up in RuleKeyOfFileFormat, so the titles
// of the formats and the keys in the rule file have to agree. The plain title is used only when
// formalTitle is empty.
QString autoFormatRuleKey(const OY_MediaItem* item)
{
    const Tessarine::EncFormatItem* format = formatItem(item);
    if (!format)
        return {};
    return format->formalTitle.isEmpty() ? format->title : format->formalTitle;
}

QString currentFormatName(const OY_MediaItem* item)
{
    const Tessarine::EncFormatItem* format = formatItem(item);
    // Only these three categories have a name here. isMediaItemLossless passes the result on as
    // the output hardware, which is therefore empty for other formats.
    if (!format || (format->categoryid != 1 && format->categoryid != 17 && format->categoryid != 2))
        return {};
    QString name = autoFormatRuleKey(item);
    // Spaces go first, then commas become hyphens: "Pocket Player, HD" ends as "pocketplayer-hd".
    name.removeIf([](QChar c) { return c.isSpace(); });
    return name.replace(u',', u'-').toLower();
}

// ---- automatic values ----------------------------------------------------------------

uint32_t encAutoFlag(const OY_MediaItem* item)
{
    return item ? item->encodeParam()->encAutoFlag : 0;
}

void setEncAutoFlag(OY_MediaItem* item, uint32_t flag)
{
    if (item)
        item->encodeParam()->encAutoFlag = flag;
}

bool isAutomaticOfEncParam(const OY_MediaItem* item, uint32_t param)
{
    return item && Tessarine::IsAutomaticOfEncParam(item->encodeParam(), param);
}

void setEncParam(OY_MediaItem* item, uint32_t param, bool automatic)
{
    if (item)
        Tessarine::SetAutomaticOfEncParam(item->encodeParam(), param, automatic);
}

// Returns a copy of the item's record in which the fields marked in the mask are replaced by the
// source's values; the others keep what the item has. The item itself is not changed. With
// lossLess set, frame rate and size come from losslessVideo, while the bit rates come from the
// stream information in both cases. Without an item the record is all zeros.
tagEncodeParamEx encParamByHandledAutoMask(const OY_MediaItem* item, uint32_t mask, bool lossLess)
{
    using namespace Tessarine;
    tagEncodeParamEx p{};
    if (!item)
        return p;
    p = *item->encodeParam();
    const Pelliform::tagMediaInfo& info = *item->mediaInfo();
    const Pelliform::tagVideoInfo& video = lossLess ? info.losslessVideo : info.video;
    if (IsAutomaticOfMask(mask, kAutoFrameRate))
        p.video.dFrameRate = video.dFrameRate;
    if (IsAutomaticOfMask(mask, kAutoResolution)) {
        p.video.nWidth = video.width;
        p.video.nHeight = video.height;
    }
    const Host::Dictionary streams = sourceMediaStreamInfo(item);
    if (IsAutomaticOfMask(mask, kAutoVideoBitrate))
        p.video.nBitrate = truncatedInt32(streams.doubleValue(QStringLiteral("VideoStreamBitrate")));
    if (IsAutomaticOfMask(mask, kAutoSampleRate))
        p.audio.nSampleRate = info.audio.nSampleRate;
    if (IsAutomaticOfMask(mask, kAutoChannels))
        p.audio.nChannels = info.audio.nChannels;
    if (IsAutomaticOfMask(mask, kAutoAudioBitrate))
        p.audio.nBitrate = truncatedInt32(streams.doubleValue(QStringLiteral("AudioStreamBitrate")));
    return p;
}

bool isResolutionSameAsSource(const OY_MediaItem* item, const tagEncodeParamEx* param)
{
    return item && param && item->mediaInfo()->video.width == param->video.nWidth &&
           item->mediaInfo()->video.height == param->video.nHeight;
}

bool isFrameRateSameAsSource(const OY_MediaItem* item, const tagEncodeParamEx* param)
{
    // Frame rates are doubles that may come from different calculations, so they match when less
    // than 0.0001 apart.
    return item && param && std::abs(item->mediaInfo()->video.dFrameRate - param->video.dFrameRate) < 0.0001;
}

// ---- rules ----------------------------------------------------------------------------

Host::Dictionary parameterRules()
{
    // The file is read on the first call, and threads that call meanwhile wait for it. The result
    // is kept even when reading failed, so a failure is logged once and not tried again.
    static std::once_flag once;
    static Host::Dictionary rules;
    std::call_once(once, [] { rules = loadParameterRules(); });
    return rules;
}

// Returns the value of the first entry whose conditions all hold, so the order in the rule file
// matters and a general entry belongs after the special ones. A null result means that nothing
// qualified, and callers must tell it from an empty text.
QString findRangeForKey(const EncodeParamWrapper* wrapper, const QString& key, const Host::Dictionary& rules)
{
    if (!wrapper || key.isEmpty() || rules.isNull())
        return {};
    const Host::Array list = rules.array(key);
    for (int i = 0; i < list.count(); ++i) {
        const QVariant value = list.at(i);
        if (value.typeId() != QMetaType::QString)
            continue;
        const QStringList parts = value.toString().split(u';');
        bool holds = true;
        // Only the last part is the value; those before it are conditions, checked from the left
        // until one fails. An entry without a semicolon has no condition and holds for any record.
        for (qsizetype c = 0; holds && c + 1 < parts.size(); ++c)
            holds = wrapper->evaluateCondition(parts[c]);
        // An empty value is still a value, not "none qualifies".
        if (holds)
            return parts.last().isNull() ? QStringLiteral("") : parts.last();
    }
    return {};
}

// Scales a reference bit rate by pixels per second. With 2500 kbps at "1280*720*30", a 640x360
// picture at 30 has a quarter of the pixels and gets 625000 bits per second. On failure the record
// keeps its bit rate and the result is false.
bool adjustVideoBitrateForBaseRule(tagEncodeParamEx* param, const QString& reference, double kbps)
{
    if (!param)
        return false;
    const QStringList parts = reference.split(u'*');
    if (parts.size() < 3) {
        logger().logError(QStringLiteral("adjust video bitrate exception:%@"),
                          QStringLiteral("malformed reference \"%1\"").arg(reference));
        return false;
    }
    // Both sides' pictures are counted in 32 bits, as the engine counts them.
    const auto area = [](int32_t w, int32_t h) { return int32_t(uint32_t(w) * uint32_t(h)); };
    // Multiplying as unsigned lets a large area wrap around, where a signed overflow would be
    // undefined.
    const double base = double(area(leadingInt(parts[0]), leadingInt(parts[1]))) * leadingNumber(parts[2]);
    const double rate = kbps *
                        (double(area(param->video.nHeight, param->video.nWidth)) * param->video.dFrameRate) /
                        base * 1000;
    // A reference without area or rate would divide by zero.
    if (base == 0 || !std::isfinite(rate) || rate < std::numeric_limits<int32_t>::min() ||
        rate > std::numeric_limits<int32_t>::max()) {
        logger().logError(QStringLiteral("adjust video bitrate exception:%@"),
                          QStringLiteral("no bit rate for %1 kbps at \"%2\"").arg(kbps).arg(reference));
        return false;
    }
    // The conversion is defined because the check above has refused infinity, NaN and values
    // outside the 32-bit range.
    param->video.nBitrate = int32_t(rate);
    return true;
}

void autoAdjustEncodeParam(OY_MediaItem* item, uint32_t mask)
{
    autoAdjustEncodeParam(item, mask, parameterRules());
}

// All changes are made on a copy that is stored at the end, so each early return leaves the item's
// record untouched. Fields in the mask start from the source on every call, not from an earlier
// adjustment, so repeated calls do not build on each other.
void autoAdjustEncodeParam(OY_MediaItem* item, uint32_t mask, const Host::Dictionary& rules)
{
    using namespace Tessarine;
    if (!item)
        return;
    const QString formatKey = autoFormatRuleKey(item);
    const QString ruleName = rules.dictionary(QStringLiteral("RuleKeyOfFileFormat")).string(formatKey);
    if (ruleName.isEmpty()) {
        logger().logError(QStringLiteral("Can not find rule for format:%@"), formatKey);
        return;
    }
    const Host::Dictionary videoRules =
        dictionaryAtPath(rules, {QStringLiteral("Rules"), ruleName, QStringLiteral("Video")});
    const Host::Dictionary audioRules =
        dictionaryAtPath(rules, {QStringLiteral("Rules"), ruleName, QStringLiteral("Audio")});
    // One of the two groups is enough to go on; the missing one only skips its own part.
    if (videoRules.isNull() && audioRules.isNull()) {
        logger().logError(QStringLiteral("Can not find video rule and audio rule for format:%@"), formatKey);
        return;
    }

    tagEncodeParamEx p = encParamByHandledAutoMask(item, mask);
    logger().logInfo(QStringLiteral("before adjust: video %@, audio %@, mask:%u"), videoSummary(p),
                     audioSummary(p), mask);
    EncodeParamWrapper wrapper(&p);

    if (!videoRules.isNull()) {
        // Frame rate and size must be settled before the bit rate, because adjustVideoBitrate
        // reads them from p to pick the nearest base entry and to scale it.
        if (IsAutomaticOfMask(mask, kAutoFrameRate)) {
            if (const auto range =
                    rangeOf(findRangeForKey(&wrapper, QStringLiteral("FrameRates"), videoRules)))
                adjustFrameRate(p, *range);
        }
        if (IsAutomaticOfMask(mask, kAutoResolution)) {
            const QString rule = findRangeForKey(&wrapper, QStringLiteral("Resolutions"), videoRules);
            // With no qualifying rule the size is not even rounded to multiples of 4.
            if (!rule.isNull())
                adjustResolution(p, rule);
        }
        if (IsAutomaticOfMask(mask, kAutoVideoBitrate))
            adjustVideoBitrate(p, findRangeForKey(&wrapper, QStringLiteral("BitRates"), videoRules), rules);
    }
    if (!audioRules.isNull())
        adjustAudio(p, mask, wrapper, audioRules);

    logger().logInfo(QStringLiteral("after adjust: video %@, audio %@"), videoSummary(p), audioSummary(p));
    *item->encodeParam() = p;
}

// ---- stream copy -------------------------------------------------------------------

bool isAffectLossless(const OY_MediaItem* item)
{
    if (!item)
        return false;
    const Pelliform::tagMediaInfo& info = *item->mediaInfo();
    if (!canTryLossless(item) || info.nSelectedSubtitle > 0 || item->useExternalSubtitle())
        return true;
    // The crop must cover the whole source picture: for 1920x1080 that is 0, 0, 1920, 1080. A
    // rectangle of zeros counts as a crop.
    const Pelliform::tagRECT& crop = info.cropRect;
    if (crop.left != 0 || crop.top != 0 || crop.right != info.video.width || crop.bottom != info.video.height)
        return true;
    const auto trims = item->trimSections();
    // One trim that spans the full length changes nothing and is allowed, with a small tolerance
    // for floating-point error. Two or more always rule copying out.
    if (!trims.isEmpty() && (trims.size() > 1 || std::abs(item->trimLength() - item->length()) > 0.000001))
        return true;
    const Pelliform::tagEffectData& effect = info.effect;
    const Pelliform::tagRotationData& rotation = info.rotation;
    if (effect.nBrightness != 0 || effect.nContrast != 0 || effect.nSaturation != 0 || effect.dwOption != 0 ||
        effect.bAutoEnhance != 0 || effect.szEffectGuid[0] != 0 || effect.nDeinterlace != 0 ||
        rotation.dwFlipFlag != 0 || rotation.nFlipAngle != 0 || rotation.bReserved != 0)
        return true;
    if (effect.nVolume != 100)
        return true;
    const tagEncodeParamEx& param = info.encodeParam;
    if (param.video.nResizeStyle != 1 || param.video.nInterpolation != 0)
        return true;
    if (item->enableWatermark() || item->useImageWatermark())
        return true;
    return param.bUse2Dto3D != 0;
}

uint32_t checkLossLessOutPutParams(tagEncodeParamEx* param, const QStringList& audioEncList,
                                   const QStringList& videoEncList, const QString& outputHardware,
                                   const OY_MediaItem* sourceFileMediaInfo, bool useAutoMatchfourCC)
{
    return Tessarine::OY_ReadLossParams(param, audioEncList, videoEncList, outputHardware,
                                        sourceFileMediaInfo ? sourceFileMediaInfo->mediaInfo() : nullptr,
                                        useAutoMatchfourCC);
}

uint32_t checkInputParamforUserInputParamEX(const tagEncodeParamEx* param)
{
    return Tessarine::OY_CheckEncodeParam(param);
}

// Returns true only when the video can be copied; copied audio alone does not change the answer.
// It also has lasting effects: the two lossless flags and the item's encode record are updated, so
// it is not a mere query.
bool isMediaItemLossless(OY_MediaItem* item)
{
    if (!item)
        return false;
    Pelliform::tagMediaInfo& info = *item->mediaInfo();
    // Both flags are cleared first so that an answer from an earlier call cannot remain after the
    // settings have changed.
    info.bAudioLossless = 0;
    info.bVideoLossless = 0;

    bool answer = false;
    if (!isAffectLossless(item)) {
        // The trial record is a copy. The item's record receives its video or audio part only
        // after the checks below agree.
        tagEncodeParamEx p = encParamByHandledAutoMask(item, encAutoFlag(item) & 0x7e, true);
        const Tessarine::EncFormatItem* format = formatItem(item);
        const uint32_t verdict = checkLossLessOutPutParams(&p, format ? format->audioEncList : QStringList(),
                                                           format ? format->videoEncList : QStringList(),
                                                           currentFormatName(item), item, true);

        // Rates a few thousandths off the NTSC family are that rate.
        double& rate = p.video.dFrameRate;
        // The rate is corrected before the input check and the copy into the item, so both get the
        // exact value: 23.97 becomes 23.97602397. The limits are exclusive, and a rate outside
        // these four bands stays as it is.
        if (rate > 23.969 && rate < 23.98)
            rate = 23.97602397;
        else if (rate > 29.969 && rate < 29.98)
            rate = 29.97002997;
        else if (rate > 14.979 && rate < 14.99)
            rate = 14.98501498;
        else if (rate > 59.9 && rate < 59.99)
            rate = 59.94005994;

        const uint32_t valid = checkInputParamforUserInputParamEX(&p);
        tagEncodeParamEx& record = *item->encodeParam();
        // In both results the low byte decides about video and the next byte about audio. A stream
        // is copied only if both checks approve it.
        if ((verdict & 0xff) && (valid & 0xff)) {
            // Only the video part is overwritten, so the item's audio settings survive when the
            // audio cannot be copied.
            std::memcpy(&record.video, &p.video, sizeof(record.video));
            info.bVideoLossless = 1;
            answer = true;
        }
        const bool audioCopied = (verdict & 0xff00) && (valid & 0xff00);
        if (audioCopied) {
            std::memcpy(&record.audio, &p.audio, sizeof(record.audio));
            info.bAudioLossless = 1;
        }
        if (answer) {
            if (!audioCopied) {
                // Audio that must be encoded is fitted to the format's rules, limited to the
                // item's own automatic flags. The adjustment starts from the item's record, so the
                // video values just copied stay unless the mask marks them as automatic.
                autoAdjustEncodeParam(item, encAutoFlag(item) & 0x70);
                checkInputParamforUserInputParamEX(item->encodeParam());
            }
            return true;
        }
    }

    // Reached when a setting rules out copying or the video did not pass. The mask is passed
    // whole, without the item's automatic flags, so the fields it marks are worked out anew even
    // if they had been set by hand.
    autoAdjustEncodeParam(item, 0x7e);
    const tagEncodeParamEx& record = *item->encodeParam();
    // Above these limits the final parameter check is skipped; the answer is false on both paths.
    if (record.video.dFrameRate > 60 || record.video.nWidth > 1920 || record.video.nHeight > 1088)
        return false;
    checkInputParamforUserInputParamEX(&record);
    return false;
}

} // namespace OY_MediaItemExtended
