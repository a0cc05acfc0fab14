/*
 * Holds a fixed table of the output formats on offer, each with its names, file extension,
 * category, bit rate estimate and codes for container and streams. The constructor fills the table
 * once through entry(), and nothing here changes it afterwards, so callers share one constant
 * instance and look formats up by id.
 */
#include "Tessarine/EncFormatMgr.h"

#include "Quillon/QuillonUtilities.h"

namespace Tessarine {

namespace {

// Taking the container as a char[5] reference makes the compiler insist on four characters plus
// the terminator, so "MP4" without its trailing space does not build.
EncFormatItem entry(int id, const char* title, const char* formalTitle, const char* ext, int category,
                    double estimateBitrate, const char (&container)[5], QStringList video, QStringList audio)
{
    EncFormatItem item;
    item.formatId = id;
    item.title = QString::fromLatin1(title);
    item.formalTitle = QString::fromLatin1(formalTitle);
    item.formatExt = QString::fromLatin1(ext);
    item.categoryid = category;
    item.baseEstimateBitrate = estimateBitrate;
    item.containerFourCC = Quillon::fourCC(container);
    item.videoEncList = std::move(video);
    item.audioEncList = std::move(audio);
    return item;
}

} // namespace

EncFormatMgr::EncFormatMgr()
{
    // What MediaConverter writes for each container code. A DVD title is
    // always re-encoded to the disc's own MPEG-2 stream (category 3: no
    // stream copy); NTSC discs carry AC-3, PAL discs MP2.
    const QStringList h264{QStringLiteral("H264")};
    const QStringList aac{QStringLiteral("AAC ")};
    m_items = {
        entry(kDVDVideo, "DVD-Video", "DVD-Video MPEG-2", "mpg", 3, 13'000'000, "mpg2",
              {QStringLiteral("mp2v")}, {QStringLiteral("AC3 "), QStringLiteral("MP2A")}),
        entry(kMP4, "MP4", "H.264, MP4", "mp4", 1, 5'000'000, "MP4 ", h264, aac),
        entry(kMOV, "MOV", "H.264, MOV", "mov", 1, 5'000'000, "MOV ", h264, aac),
        entry(kM4V, "M4V", "H.264, M4V", "m4v", 1, 5'000'000, "M4V ", h264, aac),
        entry(kMP3, "MP3", "MP3 Audio", "mp3", 2, 0, "MP3 ", {}, {QStringLiteral("MP3 ")}),
    };
}

const EncFormatMgr& EncFormatMgr::shareMgr()
{
    // Built on the first call, which C++ makes safe across threads.
    static const EncFormatMgr mgr;
    return mgr;
}

// The result points into m_items and lasts as long as the manager. An unknown id gives null, so
// callers must test it.
const EncFormatItem* EncFormatMgr::formatItemWithId(int formatId) const
{
    for (const EncFormatItem& item : m_items) {
        if (item.formatId == formatId)
            return &item;
    }
    return nullptr;
}

} // namespace Tessarine
