/*
 * Turns subtitle files and the subtitle streams inside media into a track of timed text or picture
 * events. subtitleTrackFor chooses the route from the media item. An external file is read whole,
 * decoded to a QString and handed to FFmpeg again as UTF-8 in memory, while an embedded stream is
 * opened in its container. Both routes meet in eventsOfStream, which decodes packets, sorts the
 * events by start and then fills in missing ends, in that order. Failures travel back as
 * Host::Result errors whose codes separate file, text, format, stream and limit trouble.
 */
#include "Tessarine/SubtitleText.h"

#include "Tessarine/SubtitleEncodings.h"
#include "TessarineErrors.h"

#include "Pelliform/FFmpegSupport.h"
#include "Pelliform/OY_MediaItem.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include <uchardet.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace Tessarine {

namespace {

enum SubtitleErrorCode {
    kSubtitleFileError = 45,   // missing, unreadable, not a file, too large
    kSubtitleTextError = 46,   // not decodable in the chosen set
    kSubtitleFormatError = 47, // not a subtitle file, or none in it
    kSubtitleStreamError = 48, // no such stream, or it cannot be decoded
    kSubtitleLimitError = 49,  // too many events
};

// A cue whose end nobody gives lasts until the next one, the last one this long.
constexpr double kSubtitleOpenEndSeconds = 5.0;
// Pictures larger than this are damaged data, not subtitles.
constexpr int kMaxSubtitleBitmapSide = 8192;

Host::Error subtitleError(int code, const QString& path, const QString& reason)
{
    // Both values go into one arg() call, which substitutes them together: a file named "a%2.srt"
    // keeps its name, where chained calls would put the reason into it.
    return Host::makeError(kDomain, code, QStringLiteral("%1: %2").arg(path, reason));
}

bool isValidUtf8Subtitle(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of holding it
    // back for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // The decoder converts only when its result becomes a QString, so this variable is needed
    // although nobody reads it: without it hasError() would have nothing to report.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

bool hasNonAscii(const QByteArray& bytes)
{
    // Where char is signed, byte 0xE9 is -23 and would fail the comparison without the cast.
    return std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) >= 0x80; });
}

// UTF-16 without a mark: text of mostly Latin script leaves a zero in one
// byte of most pairs. Empty when the zeros say nothing.
QString utf16ByZeroBytes(const QByteArray& bytes)
{
    // Little-endian "Hi" is 48 00 69 00: two pairs, oddZeros 2, evenZeros 0. Then 2 * 2 > 2 and 0
    // * 10 < 2 hold, so it is UTF-16LE.
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        evenZeros += bytes[i] == 0;
        oddZeros += bytes[i + 1] == 0;
    }
    const qsizetype pairs = bytes.size() / 2;
    // UTF-16 comes in whole pairs, so an odd length rules it out, and so do fewer than two bytes.
    if (pairs == 0 || bytes.size() % 2 != 0)
        return {};
    // More than half the pairs must have a zero on this side and fewer than a tenth on the other.
    // Data with zeros on both sides passes neither test.
    if (oddZeros * 2 > pairs && evenZeros * 10 < pairs)
        return QStringLiteral("UTF-16LE");
    if (evenZeros * 2 > pairs && oddZeros * 10 < pairs)
        return QStringLiteral("UTF-16BE");
    return {};
}

QString detectedCharset(const QByteArray& bytes)
{
    // The deleter frees the detector on each way out. The charset name belongs to the detector, so
    // it is copied into a QString before that happens.
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(),
                                                                                      uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.constData(), size_t(bytes.size())) != 0)
        return {};
    // The detector settles on its answer only when told that the data has ended, so this must come
    // before the name is asked for. The name is empty when it cannot decide.
    uchardet_data_end(detector.get());
    return QString::fromLatin1(uchardet_get_charset(detector.get()));
}

Host::Result<QString> decodeIn(const QByteArray& bytes, const QString& charset, const QString& path)
{
    // The decoder's own message is kept, but it gets the path and this file's error code, so
    // callers see one kind of text error.
    auto text = decodeSubtitleBytes(bytes, charset);
    if (!text)
        return subtitleError(kSubtitleTextError, path, text.error().message);
    return text;
}

// ---- markup ---------------------------------------------------------------------

// An ASS event line from a decoder: "ReadOrder,Layer,Style,Name,MarginL,
// MarginR,MarginV,Effect,Text"; the text is what follows the eighth comma.
QString assDialogueText(const char* ass)
{
    // "0,0,Default,,0,0,0,,Hi, you" gives "Hi, you": commas after the eighth belong to the text. A
    // line with fewer than eight commas is returned whole.
    const QString line = QString::fromUtf8(ass);
    qsizetype at = 0;
    for (int commas = 0; commas < 8; ++commas) {
        at = line.indexOf(QLatin1Char(','), at);
        if (at < 0)
            return line;
        ++at;
    }
    return line.mid(at);
}

SubtitleEvent textEvent(double start, double end, const QString& text)
{
    SubtitleEvent event;
    event.start = start;
    event.end = end;
    event.text = text;
    return event;
}

// ---- decoding packets --------------------------------------------------------------

struct SubtitleFree
{
    void operator()(AVSubtitle* sub) const
    {
        // avsubtitle_free releases the rectangles but not the struct itself, which came from new,
        // so both calls are needed and in this order.
        avsubtitle_free(sub);
        delete sub;
    }
};

QImage subtitleBitmap(const AVSubtitleRect& rect)
{
    // data[0] holds one palette index per pixel and data[1] the colours, at most 256 since an
    // index is one byte. A null image tells the caller to leave this rectangle out.
    if (rect.w <= 0 || rect.h <= 0 || rect.w > kMaxSubtitleBitmapSide || rect.h > kMaxSubtitleBitmapSide ||
        !rect.data[0] || !rect.data[1] || rect.nb_colors <= 0 || rect.nb_colors > 256)
        return {};
    QImage image(rect.w, rect.h, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const auto* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
    for (int y = 0; y < rect.h; ++y) {
        // Rows are linesize[0] bytes apart, which may be more than the width. The offset is
        // computed in ptrdiff_t so that it cannot overflow an int.
        const uint8_t* indices = rect.data[0] + std::ptrdiff_t(y) * rect.linesize[0];
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // An index beyond the palette becomes a fully transparent pixel: with 4 colours, index 7
        // gives 0 instead of a read past the colours in use.
        for (int x = 0; x < rect.w; ++x)
            line[x] = indices[x] < rect.nb_colors ? palette[indices[x]] : 0;
    }
    // The palette colours are not multiplied by their alpha, so the image is filled as plain
    // ARGB32 first and converted as a whole.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Gives every event an end: its own, else the next event's start.
void closeOpenEnds(std::vector<SubtitleEvent>& events, const std::vector<bool>& hasEnd)
{
    // The events must be sorted by start, and hasEnd must have one flag for each. Open events
    // starting at 10, 10 and 12 end at 12, 12 and 17: equal starts are passed over, so cues shown
    // together also end together. A next start at 20 would not stretch the first beyond 15, since
    // the five seconds are also the upper bound.
    for (size_t i = 0; i < events.size(); ++i) {
        if (hasEnd[i])
            continue;
        double next = events[i].start + kSubtitleOpenEndSeconds;
        for (size_t j = i + 1; j < events.size(); ++j)
            if (events[j].start > events[i].start) {
                next = std::min(next, events[j].start);
                break;
            }
        events[i].end = next;
    }
}

// Reads the input from where it stands to its end, so it can be used once for each opened input.
// The name only labels errors. A stream without events gives an empty track, not an error; callers
// who mind must check.
Host::Result<SubtitleTrack> eventsOfStream(AVFormatContext* input, int streamIndex, const QString& name,
                                           const SubtitleCancel& isCancelled)
{
    AVStream* stream = input->streams[streamIndex];
    auto opened = Pelliform::openDecoder(input, streamIndex, 1);
    if (!opened)
        return subtitleError(kSubtitleStreamError, name, opened.error().message);
    Pelliform::CodecContextPtr decoder = std::move(opened).value();
    // The descriptor lookup may return null, hence the test before props is read. Picture streams
    // need the clearing rule and the canvas below, text streams neither.
    const bool pictures = avcodec_descriptor_get(decoder->codec_id) &&
                          (avcodec_descriptor_get(decoder->codec_id)->props & AV_CODEC_PROP_BITMAP_SUB);

    // Containers may begin at a time other than zero, and events count from the beginning of the
    // media. A start_time of 1400000 is 1.4 seconds, so a cue stamped 11.4 starts at 10. An
    // unknown or negative start shifts nothing.
    const double startOffset = input->start_time != AV_NOPTS_VALUE && input->start_time > 0
                                   ? input->start_time / double(AV_TIME_BASE)
                                   : 0;
    // These two run in parallel: whatever adds an event must add its flag too, or ends go to the
    // wrong events.
    std::vector<SubtitleEvent> events;
    std::vector<bool> hasEnd;
    // A picture stream clears the screen with an empty subtitle: it ends the open ones.
    auto endOpenAt = [&](double at) {
        // Only events already begun by then are closed. An event with an end of its own keeps it.
        for (size_t i = 0; i < events.size(); ++i)
            if (!hasEnd[i] && events[i].start <= at) {
                events[i].end = at;
                hasEnd[i] = true;
            }
    };

    // FFmpeg errors are negative, so zero stands for no failure yet.
    int firstFailure = 0;
    Pelliform::PacketPtr packet = Pelliform::makePacket();
    if (!packet)
        return subtitleError(kSubtitleStreamError, name, QStringLiteral("out of memory"));
    for (;;) {
        // Asked once per packet, so a long film can be given up midway. An empty function means
        // nobody can cancel.
        if (isCancelled && isCancelled())
            return subtitleError(kSubtitleStreamError, name,
                                 QStringLiteral("reading the subtitles was cancelled"));
        const int rc = av_read_frame(input, packet.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return subtitleError(
                kSubtitleStreamError, name,
                QStringLiteral("cannot read the subtitles: %1").arg(Pelliform::errorText(rc)));
        // This guard does not own the packet, it only releases the packet's data at the end of
        // each turn, also on continue and return. The same packet is then filled again.
        std::unique_ptr<AVPacket, void (*)(AVPacket*)> unref(packet.get(), av_packet_unref);
        // Other streams may still deliver packets: readSubtitleFile sets no discard flags, and
        // this check does not depend on them.
        if (packet->stream_index != streamIndex)
            continue;
        std::unique_ptr<AVSubtitle, SubtitleFree> sub(new AVSubtitle{});
        int got = 0;
        const int used = avcodec_decode_subtitle2(decoder.get(), sub.get(), &got, packet.get());
        if (used < 0) {
            // A damaged cue is skipped (the SAMI reader also fails its blank
            // ones); only a stream of nothing but such cues is an error.
            if (firstFailure == 0)
                firstFailure = used;
            continue;
        }
        if (!got)
            continue;

        // The decoding time stands in when there is no presentation time. A cue with neither
        // cannot be placed and is dropped.
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (pts == AV_NOPTS_VALUE)
            continue;
        // With a time base of 1/1000, a pts of 5000 and a start_display_time of 500, base is 5 and
        // the cue starts at 5.5. Both ways of finding the end below count from base, not from
        // start.
        const double base = pts * av_q2d(stream->time_base) - startOffset;
        const double start = base + sub->start_display_time / 1000.0;
        // Minus one marks an end nobody gave. The packet's duration wins over the decoder's
        // display time, whose largest value means that the end is not known.
        double end = -1;
        if (packet->duration > 0)
            end = base + packet->duration * av_q2d(stream->time_base);
        else if (sub->end_display_time > sub->start_display_time &&
                 sub->end_display_time != std::numeric_limits<uint32_t>::max())
            end = base + sub->end_display_time / 1000.0;

        // Only in a picture stream does an empty subtitle mean something; in a text stream it is
        // passed over.
        if (sub->num_rects == 0) {
            if (pictures)
                endOpenAt(start);
            continue;
        }
        // A new picture replaces those still open. This comes before the rectangles are added, so
        // that several rectangles of one subtitle do not close each other.
        if (pictures)
            endOpenAt(start);
        QStringList lines;
        for (unsigned i = 0; i < sub->num_rects; ++i) {
            const AVSubtitleRect* rect = sub->rects[i];
            if (rect->type == SUBTITLE_BITMAP) {
                // Each picture becomes an event of its own because it has its own place, while the
                // text rectangles of a packet are joined into one event further down.
                SubtitleEvent event;
                event.bitmap = subtitleBitmap(*rect);
                if (event.bitmap.isNull())
                    continue;
                event.start = start;
                // With no end known this is just the start, a placeholder until closeOpenEnds or a
                // later clear sets it. It also keeps a given end from lying before the start.
                event.end = std::max(start, end);
                // The place is in pixels of the canvas whose size is settled after the loop.
                event.bitmapRect = QRect(rect->x, rect->y, rect->w, rect->h);
                events.push_back(std::move(event));
                hasEnd.push_back(end >= 0);
            } else if (rect->type == SUBTITLE_ASS && rect->ass) {
                lines << plainSubtitleText(assDialogueText(rect->ass));
            } else if (rect->type == SUBTITLE_TEXT && rect->text) {
                lines << plainSubtitleText(QString::fromUtf8(rect->text));
            }
        }
        // Drawings and blank cues come back from plainSubtitleText empty. Left in, they would add
        // blank lines or make an event with nothing to show.
        lines.removeAll(QString());
        if (!lines.isEmpty()) {
            events.push_back(textEvent(start, std::max(start, end), lines.join(QLatin1Char('\n'))));
            hasEnd.push_back(end >= 0);
        }
        // Tested after each packet, so the list can pass the limit only by what one packet adds
        // before reading stops.
        if (events.size() > size_t(kMaxSubtitleEvents))
            return subtitleError(kSubtitleLimitError, name,
                                 QStringLiteral("more than %1 subtitles").arg(kMaxSubtitleEvents));
    }

    if (events.empty() && firstFailure < 0)
        return subtitleError(
            kSubtitleStreamError, name,
            QStringLiteral("cannot decode the subtitles: %1").arg(Pelliform::errorText(firstFailure)));

    // Packets need not come in order of start. Sorting positions instead of events lets the flags
    // follow their events, and the stable sort keeps cues with equal starts in stream order.
    std::vector<size_t> order(events.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return events[a].start < events[b].start; });
    SubtitleTrack track;
    std::vector<bool> sortedHasEnd;
    track.events.reserve(events.size());
    for (size_t i : order) {
        // Each position occurs once in order, so no event is moved from twice.
        track.events.push_back(std::move(events[i]));
        sortedHasEnd.push_back(hasEnd[i]);
    }
    // Must follow the sort, because the end is taken from later neighbours.
    closeOpenEnds(track.events, sortedHasEnd);
    if (pictures) {
        QSize canvas(decoder->width, decoder->height);
        if (canvas.isEmpty()) {
            // A stream without its own size (some DVD subtitles) is drawn on the picture's.
            const int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            if (video >= 0)
                canvas =
                    QSize(input->streams[video]->codecpar->width, input->streams[video]->codecpar->height);
        }
        // Reached when neither the decoder nor a video stream gives a size; the pictures' places
        // need some canvas to refer to.
        if (canvas.isEmpty())
            canvas = QSize(720, 480);
        track.canvasSize = canvas;
    }
    return track;
}

int subtitleStreamAt(AVFormatContext* input, int position)
{
    // The position counts subtitle streams only, from zero. With video, audio and two subtitle
    // streams, position 1 gives stream index 3. A position that is negative or too high gives -1.
    int seen = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        if (seen++ == position)
            return int(i);
    }
    return -1;
}

Host::Result<SubtitleTrack> readStreamOf(Host::Result<Pelliform::FormatContextPtr> opened,
                                         const QString& path, int position, const SubtitleCancel& isCancelled)
{
    if (!opened)
        return subtitleError(kSubtitleStreamError, path, opened.error().message);
    // The result passed in owns the input, which therefore stays open until this function returns.
    AVFormatContext* input = opened.value().get();
    const int index = subtitleStreamAt(input, position);
    // Positions start at zero, but the message counts from one for its reader.
    if (index < 0)
        return subtitleError(kSubtitleStreamError, path,
                             QStringLiteral("there is no subtitle stream %1").arg(position + 1));
    // Set before the first packet is read, so the demuxer can drop the sound and picture packets
    // instead of handing them all over.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    return eventsOfStream(input, index, path, isCancelled);
}

} // namespace

// Works in three passes: override blocks and backslash escapes character by character, then
// angle-bracket tags, then blank edges. "{\an8}Hi\Nyou" becomes "Hi" and "you" on two lines. Text
// that was only markup comes out empty.
QString plainSubtitleText(const QString& markup)
{
    // A letter must follow the bracket or slash, so "a < b" and "<3" stay in the text.
    static const QRegularExpression tag(QStringLiteral("</?[A-Za-z][^<>]*>"));
    // The digit is required, which keeps \pos and \pbo from being taken for the start of a
    // drawing.
    static const QRegularExpression drawing(QStringLiteral("\\\\p([0-9]+)"));
    QString text;
    text.reserve(markup.size());
    bool drawingMode = false;
    for (qsizetype i = 0; i < markup.size(); ++i) {
        const QChar c = markup[i];
        if (c == QLatin1Char('{')) {
            // A brace that is never closed is no block and falls through to be treated as an
            // ordinary character.
            const qsizetype close = markup.indexOf(QLatin1Char('}'), i + 1);
            if (close > i) {
                // An override block; \p1 and up start a vector drawing, \p0 ends it.
                const QString block = markup.mid(i + 1, close - i - 1);
                // The last \p in a block decides. In "{\p1}m 0 0 l 9 0{\p0}Hi" the drawing
                // commands are skipped and "Hi" remains. The mode carries over from block to
                // block, and a drawing never ended swallows the rest.
                auto matches = drawing.globalMatch(block);
                while (matches.hasNext())
                    drawingMode = matches.next().captured(1).toInt() > 0;
                i = close;
                continue;
            }
        }
        if (drawingMode)
            continue;
        // Only \N, \n and \h are translated. Any other backslash is kept as text, also one at the
        // very end, where there is no next character to look at.
        if (c == QLatin1Char('\\') && i + 1 < markup.size()) {
            const QChar n = markup[i + 1];
            if (n == QLatin1Char('N') || n == QLatin1Char('n')) {
                text += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (n == QLatin1Char('h')) {
                text += QChar(0x00A0);
                ++i;
                continue;
            }
        }
        text += c;
    }
    text.remove(tag);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // Only the right-hand side is trimmed; spaces at the front may be indentation and stay.
        while (!line.isEmpty() && (line.back() == QLatin1Char(' ') || line.back() == QLatin1Char('\r')))
            line.chop(1);
    }
    // Blank lines go from the top and bottom only; those between two lines of text stay.
    while (!lines.isEmpty() && lines.front().trimmed().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

// The evidence is tried from strongest to weakest: a byte order mark, the encoding the user named,
// valid UTF-8, the pattern of zero bytes, and last the statistical detector. A mark therefore
// overrules even a named encoding.
Host::Result<QString> decodeSubtitleFileBytes(const QByteArray& bytes, const QString& encodingName,
                                              const QString& path)
{
    // The byte counts below are written out because some marks contain zeros, at which a plain C
    // string would end.
    struct Mark
    {
        QByteArray bytes;
        QString charset;
    };
    // UTF-32LE's mark begins with UTF-16LE's: it is tested first.
    static const Mark marks[] = {
        {QByteArray("\xEF\xBB\xBF", 3), QStringLiteral("UTF-8")},
        {QByteArray("\xFF\xFE\x00\x00", 4), QStringLiteral("UTF-32LE")},
        {QByteArray("\x00\x00\xFE\xFF", 4), QStringLiteral("UTF-32BE")},
        {QByteArray("\xFF\xFE", 2), QStringLiteral("UTF-16LE")},
        {QByteArray("\xFE\xFF", 2), QStringLiteral("UTF-16BE")},
    };
    // The mark is cut off before decoding, so it cannot turn up as an invisible first character
    // that hides the format from the parser.
    for (const Mark& mark : marks)
        if (bytes.startsWith(mark.bytes))
            return decodeIn(bytes.mid(mark.bytes.size()), mark.charset, path);

    if (!encodingName.isEmpty()) {
        const SubtitleEncoding* named = subtitleEncodingForName(encodingName);
        // Almost any bytes decode in a single-byte set, so a wrong choice would show garbage
        // without an error. The bytes C3 A9 are one accented letter in UTF-8 but two characters in
        // Windows-1252. Valid UTF-8 beyond ASCII is rarely anything else, so it wins here.
        if (named && named->isSingleByte && hasNonAscii(bytes) && isValidUtf8Subtitle(bytes))
            return QString::fromUtf8(bytes);
        return decodeIn(bytes, encodingName, path);
    }
    // A zero byte is valid UTF-8, so UTF-16 text in plain Latin letters would pass the check; the
    // zeros send it on to the next test.
    if (!bytes.contains('\0') && isValidUtf8Subtitle(bytes))
        return QString::fromUtf8(bytes);
    const QString utf16 = utf16ByZeroBytes(bytes);
    if (!utf16.isEmpty())
        return decodeIn(bytes, utf16, path);
    const QString detected = detectedCharset(bytes);
    if (detected.isEmpty())
        return subtitleError(kSubtitleTextError, path, QStringLiteral("its text encoding cannot be told"));
    return decodeIn(bytes, detected, path);
}

Host::Result<QString> readSubtitleText(const QString& path, const QString& encodingName)
{
    if (path.isEmpty())
        return Host::makeError(kDomain, kSubtitleFileError, QStringLiteral("no subtitle file is named"));
    const QFileInfo info(path);
    if (!info.exists())
        return subtitleError(kSubtitleFileError, path, QStringLiteral("there is no such file"));
    // A pipe or device would block the read or never end.
    if (!info.isFile())
        return subtitleError(kSubtitleFileError, path, QStringLiteral("it is not a regular file"));
    if (info.size() > kMaxSubtitleFileBytes)
        return subtitleError(kSubtitleFileError, path,
                             QStringLiteral("it is larger than %1 MiB").arg(kMaxSubtitleFileBytes >> 20));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return subtitleError(kSubtitleFileError, path,
                             QStringLiteral("it cannot be read (%1)").arg(file.errorString()));
    // The file may have grown since it was measured.
    const QByteArray bytes = file.read(kMaxSubtitleFileBytes + 1);
    // One byte more than allowed was asked for, which tells a file of exactly the limit from a
    // larger one.
    if (bytes.size() > kMaxSubtitleFileBytes)
        return subtitleError(kSubtitleFileError, path,
                             QStringLiteral("it is larger than %1 MiB").arg(kMaxSubtitleFileBytes >> 20));
    // A failed read can also leave no bytes, so this comes before the empty test and a disk error
    // is not reported as an empty file.
    if (file.error() != QFileDevice::NoError)
        return subtitleError(kSubtitleFileError, path,
                             QStringLiteral("it cannot be read (%1)").arg(file.errorString()));
    if (bytes.isEmpty())
        return subtitleError(kSubtitleFormatError, path, QStringLiteral("the file is empty"));
    return decodeSubtitleFileBytes(bytes, encodingName, path);
}

Host::Result<SubtitleTrack> readSubtitleFile(const QString& path, const QString& encodingName)
{
    auto text = readSubtitleText(path, encodingName);
    if (!text)
        return text.error();
    // The decoded text is passed on as UTF-8, so the parser does not have to deal with the file's
    // own encoding.
    auto opened = Pelliform::openMemoryInput(text.value().toUtf8(), path);
    if (!opened)
        return subtitleError(
            kSubtitleFormatError, path,
            QStringLiteral("it is not a subtitle file in a format read here (SubRip, ASS/SSA, "
                           "WebVTT, SAMI)"));
    AVFormatContext* input = opened.value().get();
    const int index = subtitleStreamAt(input, 0);
    if (index < 0)
        return subtitleError(kSubtitleFormatError, path, QStringLiteral("it holds no subtitles"));
    // No cancel function is given: the text is already in memory and limited in size.
    auto track = eventsOfStream(input, index, path, {});
    // A file with a valid header but no cues opens without error. Here that is a failure, unlike
    // for a stream, where an empty track is returned.
    if (track && track.value().events.empty())
        return subtitleError(kSubtitleFormatError, path, QStringLiteral("it holds no subtitles"));
    return track;
}

Host::Result<SubtitleTrack> readSubtitleStream(const QString& mediaPath, int subtitleStreamPosition,
                                               const SubtitleCancel& isCancelled)
{
    Pelliform::OpenLimits limits;
    // The same function is given twice: here for the opening, and below for the packet loop.
    limits.isCancelled = isCancelled;
    return readStreamOf(Pelliform::openLocalInput(mediaPath, limits), mediaPath, subtitleStreamPosition,
                        isCancelled);
}

Host::Result<SubtitleTrack> subtitleTrackFor(const Pelliform::OY_MediaItem& item,
                                             const SubtitleCancel& isCancelled)
{
    // An external file goes before any embedded choice, but only when it is both switched on and
    // named. Its read cannot be cancelled.
    if (item.useExternalSubtitle() && !item.externalSubtitlePath().isEmpty())
        return readSubtitleFile(item.externalSubtitlePath(), item.externalSubtitleCharacterEncoding());
    // A negative position means no subtitle is selected, which is a success with an empty track.
    const int position = item.indexOfSelectedSubtitle();
    if (position < 0)
        return SubtitleTrack{};
    const QString path = item.mediaPath();
    Pelliform::OpenLimits limits;
    limits.isCancelled = isCancelled;
    // A disc title names its DVD folder or image: its streams are the title's.
    const QFileInfo file(path);
    // All three must hold. An ordinary file with a program number still opens as a local file, and
    // so does a folder or image without one.
    const bool discTitle =
        item.mediaType() != 0 && item.programID() > 0 &&
        (file.isDir() || file.suffix().compare(QLatin1String("iso"), Qt::CaseInsensitive) == 0);
    return readStreamOf(discTitle ? Pelliform::openDvdTitleInput(path, item.programID(), limits)
                                  : Pelliform::openLocalInput(path, limits),
                        path, position, isCancelled);
}

} // namespace Tessarine
