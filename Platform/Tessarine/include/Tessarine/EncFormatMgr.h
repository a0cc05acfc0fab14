#pragma once

// The output formats the conversion engine writes, one entry each: what the
// media items' format choice (`formatId`) refers to, what the size estimate
// and the encode-parameter rules look up (titles), and which codecs an
// output carries (for the stream-copy check, EncodeParamCheck.h).
//
// The entries are fixed when the process starts and never change: the
// manager is thread-safe and the entries it hands out stay valid for the
// process.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace Tessarine {

struct EncFormatItem
{
    int formatId = 0;
    QString title;       // short name ("MP4")
    QString formalTitle; // full name; the rules are keyed by it when non-empty
    QString formatExt;   // file extension without "." ("mp4")
    // 1 video files, 2 audio files; other values (discs) never stream-copy.
    int categoryid = 0;
    // Video bits per second at 1280x720, 25 frames per second, for the size
    // estimate; 0: the media library's own estimate.
    double baseEstimateBitrate = 0;
    bool shouldAddVRSuffix = false;
    uint32_t containerFourCC = 0; // the encode block's dwFourCC for this output
    // Codecs the output writes, as FourCC texts ("H264", "AAC "); the first
    // is the one the engine encodes with. Empty: no such stream.
    QStringList videoEncList;
    QStringList audioEncList;
};

class EncFormatMgr
{
public:
    // The formatId values of the entries.
    enum FormatId : int { kDVDVideo = 1, kMP4 = 2, kMOV = 3, kM4V = 4, kMP3 = 5 };

    // The process-wide manager. Any thread.
    static const EncFormatMgr& shareMgr();

    // All entries, in formatId order.
    const QList<EncFormatItem>& formatItems() const { return m_items; }
    // The entry of a formatId; null when there is none.
    const EncFormatItem* formatItemWithId(int formatId) const;

    EncFormatMgr(const EncFormatMgr&) = delete;
    EncFormatMgr& operator=(const EncFormatMgr&) = delete;

private:
    EncFormatMgr();
    QList<EncFormatItem> m_items;
};

} // namespace Tessarine
