/*
 * Parses a whole VOB file in fixed steps of one pack, decoding each pack header's clock and rate
 * and adding up the payload of the PES packets behind it. The resulting list, in file order, feeds
 * a sliding one-second window that finds the highest bit counts. That window relies on clock
 * values that do not fall within a run, so it first cuts the list into such runs.
 */
#include "support/VobPacks.h"

#include <QFile>

#include <algorithm>

namespace VobPacks {

namespace {

constexpr int kPackBytes = 2048;
constexpr int64_t kTicksPerSecond = 27'000'000;

int byteAt(const QByteArray& data, qsizetype at)
{
    return quint8(data.at(at));
}

bool startCodeAt(const QByteArray& data, qsizetype at)
{
    return at + 4 <= data.size() && data.at(at) == 0 && data.at(at + 1) == 0 && data.at(at + 2) == 1;
}

} // namespace

Reading read(const QString& path)
{
    Reading reading;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reading.error = QStringLiteral("cannot open %1").arg(path);
        return reading;
    }
    const QByteArray data = file.readAll();
    for (qsizetype at = 0; at < data.size(); at += kPackBytes) {
        // The top bits 01 after the start code mark MPEG-2. A cut-off last pack is an error as
        // well: in a 5,000-byte file the packs at 0 and 2048 are kept and byte 4096 is reported.
        if (at + kPackBytes > data.size() || !startCodeAt(data, at) || byteAt(data, at + 3) != 0xBA ||
            (byteAt(data, at + 4) & 0xC0) != 0x40) {
            reading.error = QStringLiteral("no MPEG-2 pack at byte %1").arg(at);
            return reading;
        }
        const auto b = [&](int i) { return int64_t(byteAt(data, at + 4 + i)); };
        Pack pack;
        // The 33-bit base lies in pieces of 3, 2, 8, 5, 2, 8 and 5 bits, with marker bits between
        // them that the masks and shifts leave out.
        const int64_t base = ((b(0) >> 3) & 7) << 30 | (b(0) & 3) << 28 | b(1) << 20 | (b(2) >> 3) << 15 |
                             (b(2) & 3) << 13 | b(3) << 5 | b(4) >> 3;
        const int64_t extension = (b(4) & 3) << 7 | b(5) >> 1;
        pack.scr = base * 300 + extension;
        // The 22-bit field counts units of 50 bytes per second, or 400 bits: 25,200 means
        // 10,080,000 bits per second.
        pack.muxRate = (b(6) << 14 | b(7) << 6 | b(8) >> 2) * 400;
        const qsizetype end = at + kPackBytes;
        // The fixed header takes 14 bytes, and the low three bits of its last byte tell how many
        // stuffing bytes follow.
        qsizetype pes = at + 14 + (b(9) & 7);
        while (pes + 6 <= end && startCodeAt(data, pes)) {
            const int id = byteAt(data, pes + 3);
            const qsizetype length = byteAt(data, pes + 4) << 8 | byteAt(data, pes + 5);
            const bool isVideo = id >= 0xE0 && id <= 0xEF;
            const bool isAudio = (id >= 0xC0 && id <= 0xDF) || id == 0xBD;
            if ((isVideo || isAudio) && pes + 9 <= end) {
                // The length counts what follows its own field: two flag bytes, the header length
                // byte and the header data come off. A length of 2028 with 5 header bytes leaves
                // 2020.
                const int64_t payload = length - 3 - byteAt(data, pes + 8);
                (isVideo ? pack.videoBytes : pack.audioBytes) += std::max<int64_t>(0, payload);
            }
            pes += 6 + length;
        }
        reading.packs.append(pack);
    }
    return reading;
}

Peaks oneSecondPeaks(const QList<Pack>& packs)
{
    Peaks peaks;
    // Two pointers over each run of growing clock references.
    qsizetype first = 0;
    while (first < packs.size()) {
        qsizetype last = first + 1;
        while (last < packs.size() && packs[last].scr >= packs[last - 1].scr)
            ++last;
        qsizetype end = first;
        int64_t packBits = 0, videoBits = 0, audioBits = 0;
        for (qsizetype start = first; start < last; ++start) {
            // The window is half open: with packs at 0, 0.5 and 1 s, the one starting at 0 holds
            // the first two.
            while (end < last && packs[end].scr < packs[start].scr + kTicksPerSecond) {
                packBits += kPackBytes * 8;
                videoBits += packs[end].videoBytes * 8;
                audioBits += packs[end].audioBytes * 8;
                ++end;
            }
            // Only a pack a second or more later proves the window complete. Later starts in this
            // run would reach its end too, so the loop stops.
            if (end == last)
                break; // the window reaches past the run's end
            peaks.packBits = std::max(peaks.packBits, packBits);
            peaks.videoBits = std::max(peaks.videoBits, videoBits);
            peaks.audioBits = std::max(peaks.audioBits, audioBits);
            ++peaks.windows;
            // The starting pack leaves the sums before the start moves on, so they keep matching
            // the packs from start up to end.
            packBits -= kPackBytes * 8;
            videoBits -= packs[start].videoBytes * 8;
            audioBits -= packs[start].audioBytes * 8;
        }
        first = last;
    }
    return peaks;
}

} // namespace VobPacks
