/*
 * Turns a DVD-Video source into a list of titles and serves the bytes of one title as a continuous
 * stream. read() runs its encryption tests before it opens any title set, then follows each entry
 * of the disc's title table to its title set and first program chain, whose cells and attributes
 * make up a Title. TitleBytes::open calls read() again, so a stream starts only after the same
 * tests, and keeps the cells that the VOBs really hold. TitleBytes::read then maps a byte offset
 * onto those cells. Sector numbers of cells count within the title VOBs of one title set, not on
 * the disc.
 */
#include "DvdTitles.h"

#include "DiscProbe.h"
#include "DvdReadHandles.h"

#include "Quillon/QuillonUtilities.h"

#include <dvdread/dvd_udf.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Pelliform::DvdTitles {

namespace {

// Packs looked at from the start of each VOB: enough to pass the first
// navigation packs and meet the encrypted video of a CSS disc.
constexpr int kPrescanSectors = 64;
constexpr int kSector = DiscProbe::kSectorBytes;

// Two decimal digits, one in each half of the byte: 0x59 gives 5 * 10 + 9 = 59.
int bcd(uint8_t value)
{
    return (value >> 4) * 10 + (value & 0x0f);
}

// Seconds of a playback time the way lsdvd counts them: whole milliseconds,
// frames at 25 or 29.97 per second.
double playbackSeconds(const dvd_time_t& time)
{
    // Indexed by the top two bits of frame_u; -1 marks the codes without a frame rate, for which
    // the frames are left out.
    static constexpr double kFramesPerSecond[4] = {-1.0, 25.00, -1.0, 29.97};
    double ms = ((bcd(time.hour) * 60.0 + bcd(time.minute)) * 60.0 + bcd(time.second)) * 1000.0;
    // The low six bits are the BCD frame count. For example 0xd2 has index 3 (29.97) and 0x12, so
    // 12 frames, which add 400.4 ms.
    const double fps = kFramesPerSecond[(time.frame_u & 0xc0) >> 6];
    if (fps > 0)
        ms += bcd(time.frame_u & 0x3f) * 1000.0 / fps;
    return std::floor(ms) / 1000.0;
}

// Two letters packed into 16 bits, the first in the high byte: 0x656e gives "en". Anything but two
// lower-case letters gives an empty string, since the field may hold zeros or rubbish.
QString languageOf(int type, uint16_t code)
{
    const char a = char(code >> 8), b = char(code & 0xff);
    if (type != 1 || a < 'a' || a > 'z' || b < 'a' || b > 'z')
        return {};
    return QString(QChar(a)) + QChar(b);
}

std::shared_ptr<HXProgramInfo> programOf(const vtsi_mat_t& mat, int number, double seconds, qint64 bytes)
{
    auto program = std::make_shared<HXProgramInfo>();
    program->ID = number;
    program->mediaLength = seconds;
    // Average over the title's cells: 4,500,000,000 bytes in 7200 seconds give 5,000,000 bits per
    // second. A title without a length gets 0 instead of a division by zero.
    program->bitRate = seconds > 0 ? qint64(double(bytes) * 8 / seconds) : 0;

    const video_attr_t& v = mat.vts_video_attr;
    auto video = std::make_shared<HXVideoStreamInfo>();
    const bool pal = v.video_format == 1;
    video->ID = 0x1e0;
    video->codecName = v.mpeg_version == 0 ? QStringLiteral("mpeg1video") : QStringLiteral("mpeg2video");
    video->fourCC = v.mpeg_version == 0 ? Quillon::fourCC("mp1v") : Quillon::fourCC("mp2v");
    static constexpr int kWidths[4] = {720, 704, 352, 352};
    // picture_size is a two-bit field, so it cannot index past the four widths.
    video->width = kWidths[v.picture_size];
    video->height = (pal ? 576 : 480) / (v.picture_size == 3 ? 2 : 1);
    video->frameRate = pal ? 25.0 : 30000.0 / 1001.0;
    const double displayAspect = v.display_aspect_ratio == 3 ? 16.0 / 9.0 : 4.0 / 3.0;
    // Shape of one pixel, from the shape of the whole picture: 16:9 PAL at 720x576 gives 16/9 *
    // 576 / 720 = 1.422.
    video->sampleAspect = displayAspect * video->height / video->width;
    video->mediaLength = seconds;
    video->pixelFormat = QStringLiteral("yuv420p");
    program->videoStreamInfos.append(video);

    int index = 1;
    // The count comes from the disc, while the attribute table has eight entries; the bound keeps
    // the loop inside it. The subpicture count is held to its 32 entries likewise.
    const int audioCount = std::min<int>(mat.nr_of_vts_audio_streams, 8);
    for (int i = 0; i < audioCount; ++i) {
        const audio_attr_t& a = mat.vts_audio_attr[i];
        auto audio = std::make_shared<HXAudioStreamInfo>();
        // Counted up before the format is known, so a skipped stream still uses up its index. The
        // IDs below build on i for the same reason: AC-3, an unknown format and AC-3 give IDs 0x80
        // and 0x82, with indexes 1 and 3.
        audio->index = index++;
        audio->sampleRate = a.sample_frequency == 1 ? 96000 : 48000;
        audio->channels = a.channels + 1;
        audio->language = languageOf(a.lang_type, a.lang_code);
        audio->mediaLength = seconds;
        switch (a.audio_format) {
        case 0:
            audio->ID = 0x80 + i;
            audio->codecName = QStringLiteral("ac3");
            audio->fourCC = Quillon::fourCC("AC3 ");
            break;
        case 2:
        case 3:
            audio->ID = 0x1c0 + i;
            audio->codecName = QStringLiteral("mp2");
            audio->fourCC = Quillon::fourCC("MP2A");
            break;
        case 4:
            audio->ID = 0xa0 + i;
            audio->codecName = QStringLiteral("pcm_dvd");
            audio->fourCC = Quillon::fourCC("lpcm");
            // Codes 0, 1 and 2 give 16, 20 and 24 bits; code 3 is held at 24.
            audio->bitsPerSample = 16 + 4 * std::min<int>(a.quantization, 2);
            break;
        case 6:
            audio->ID = 0x88 + i;
            audio->codecName = QStringLiteral("dts");
            audio->fourCC = Quillon::fourCC("DTS ");
            break;
        default:
            continue; // no format a DVD player knows
        }
        program->audioStreamInfos.append(audio);
    }
    const int subCount = std::min<int>(mat.nr_of_vts_subp_streams, 32);
    for (int i = 0; i < subCount; ++i) {
        auto sub = std::make_shared<HXSubPicStreamInfo>();
        sub->ID = 0x20 + i;
        sub->index = index++;
        sub->codecName = QStringLiteral("dvd_subtitle");
        sub->fourCC = Quillon::fourCC("DVDS");
        sub->language = languageOf(mat.vts_subp_attr[i].type, mat.vts_subp_attr[i].lang_code);
        sub->mediaLength = seconds;
        program->subPicStreamInfos.append(sub);
    }
    return program;
}

// The title's first program chain, when the title set's tables hold it.
const pgc_t* firstProgramChain(const ifo_handle_t& vts, int vtsTitle)
{
    // Title and chain numbers are 1-based and come from the disc, so each is checked against its
    // table's count before it becomes an index.
    const vts_ptt_srpt_t* ptt = vts.vts_ptt_srpt;
    const pgcit_t* pgcit = vts.vts_pgcit;
    if (!ptt || !pgcit || !ptt->title || !pgcit->pgci_srp || vtsTitle < 1 || vtsTitle > ptt->nr_of_srpts)
        return nullptr;
    const ttu_t& unit = ptt->title[vtsTitle - 1];
    if (unit.nr_of_ptts < 1 || !unit.ptt)
        return nullptr;
    // The chain in which the title's first chapter lies stands for the whole title. The pointer
    // returned may still be null, which read() handles like a missing chain.
    const int pgcn = unit.ptt[0].pgcn;
    if (pgcn < 1 || pgcn > pgcit->nr_of_pgci_srp)
        return nullptr;
    return pgcit->pgci_srp[pgcn - 1].pgc;
}

bool anyScrambled(const uint8_t* data, qint64 bytes)
{
    // Only whole sectors are tested; a cut-off one at the end is passed over, so the test never
    // looks past the data.
    for (qint64 at = 0; at + kSector <= bytes; at += kSector)
        if (DiscProbe::isScrambledSector(data + at))
            return true;
    return false;
}

bool scrambledAt(int fd, qint64 offset)
{
    std::vector<uint8_t> buffer(size_t(kPrescanSectors) * kSector);
    // A short read near the end of the file is fine: just the bytes received are tested. A failed
    // read counts as not scrambled.
    const ssize_t got = pread(fd, buffer.data(), buffer.size(), offset);
    return got > 0 && anyScrambled(buffer.data(), got);
}

// The VIDEO_TS folder of a folder source: the folder itself or its child.
QString videoTsFolder(const QString& path)
{
    if (QFileInfo(path).fileName().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
        return path;
    // Both spellings are tried because the file system may tell upper from lower case.
    for (const char* name : {"VIDEO_TS", "video_ts"}) {
        const QString child = QDir(path).filePath(QLatin1String(name));
        if (QFileInfo(child).isDir())
            return child;
    }
    return {};
}

bool folderScrambled(const QString& videoTs)
{
    for (const QFileInfo& file : QDir(videoTs).entryInfoList(QDir::Files)) {
        if (file.suffix().compare(QLatin1String("vob"), Qt::CaseInsensitive) == 0 &&
            isScrambledVobFile(file.filePath()))
            return true;
    }
    return false;
}

// The image's own bytes of each VOB's first sectors.
bool imageScrambled(const QString& path, dvd_reader_t* reader, int titleSets)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<std::string> names{"/VIDEO_TS/VIDEO_TS.VOB"};
    // Part 0 is the menu VOB of the set and parts 1 to 9 are its title VOBs. Many of these names
    // won't exist on a given disc; the lookup gives 0 for them and they are passed over.
    for (int set = 1; set <= titleSets; ++set)
        for (int part = 0; part <= 9; ++part) {
            char name[32];
            std::snprintf(name, sizeof name, "/VIDEO_TS/VTS_%02d_%d.VOB", set, part);
            names.emplace_back(name);
        }
    bool scrambled = false;
    for (const std::string& name : names) {
        uint32_t size = 0;
        const uint32_t lba = UDFFindFile(reader, name.c_str(), &size);
        if (lba != 0 && size > 0 && scrambledAt(fd, qint64(lba) * kSector)) {
            scrambled = true;
            break;
        }
    }
    ::close(fd);
    return scrambled;
}

} // namespace

struct TitleBytes::Handles
{
    // Members are destroyed in reverse order, so the VOBs are closed before the reader they belong
    // to. Keep the reader first.
    DiscProbe::Reader reader;
    DiscProbe::DvdFile vobs;
};

// Defined here, where Handles is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
TitleBytes::~TitleBytes() = default;

std::unique_ptr<TitleBytes> TitleBytes::open(const QString& path, int titleNumber, QString* error)
{
    const auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return std::unique_ptr<TitleBytes>();
    };
    const Disc disc = DvdTitles::read(path);
    if (disc.encrypted)
        return refuse(QStringLiteral("%1 is an encrypted DVD").arg(path));
    // Looked up by number, not by position: read() skips unusable titles, so the list can have
    // gaps.
    const auto title = std::find_if(disc.titles.begin(), disc.titles.end(),
                                    [titleNumber](const Title& t) { return t.number == titleNumber; });
    if (title == disc.titles.end())
        return refuse(QStringLiteral("%1 has no readable title %2").arg(path).arg(titleNumber));
    std::unique_ptr<TitleBytes> bytes(new TitleBytes);
    bytes->m_handles = std::make_unique<Handles>();
    bytes->m_handles->reader = DiscProbe::openReader(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString());
    if (bytes->m_handles->reader)
        bytes->m_handles->vobs.reset(DVDOpenFile(bytes->m_handles->reader.get(), title->titleSet, DVD_READ_TITLE_VOBS));
    if (!bytes->m_handles->vobs)
        return refuse(QStringLiteral("cannot open the VOBs of title %1 of %2").arg(titleNumber).arg(path));
    const qint64 vobSectors = DVDFileSize(bytes->m_handles->vobs.get());
    for (const Cell& cell : title->cells) {
        // Cells the VOBs do not hold are left out, so every byte offered exists.
        if (qint64(cell.lastSector) >= vobSectors)
            continue;
        bytes->m_cells.append(cell);
        // Both ends of a cell count, hence the + 1. The sum must match the cell lengths that
        // read() walks through, or size() and the end of the data would disagree.
        bytes->m_size += (qint64(cell.lastSector) - cell.firstSector + 1) * kSector;
    }
    if (bytes->m_size == 0)
        return refuse(QStringLiteral("title %1 of %2 has no cells").arg(titleNumber).arg(path));
    return bytes;
}

int TitleBytes::read(qint64 offset, uint8_t* buffer, int size)
{
    if (offset < 0 || size <= 0)
        return -1;
    // With 2048-byte sectors and cells 100..101 and 500..509, offset 5000 passes the first cell's
    // 4096 bytes and lands 904 bytes into sector 500. A request for 4096 bytes then needs (904 +
    // 4096 + 2047) / 2048 = 3 sectors.
    qint64 cellStart = 0;
    for (const Cell& cell : m_cells) {
        const qint64 cellBytes = (qint64(cell.lastSector) - cell.firstSector + 1) * kSector;
        if (offset >= cellStart + cellBytes) {
            cellStart += cellBytes;
            continue;
        }
        const qint64 inCell = offset - cellStart;
        const qint64 firstSector = cell.firstSector + inCell / kSector;
        const int skip = int(inCell % kSector);
        constexpr int kMaxSectors = 16;
        const qint64 wanted = (skip + qint64(size) + kSector - 1) / kSector;
        // One call stays within one cell and 16 sectors, so it may return less than asked before
        // the end; the caller goes on from the new offset.
        const int count = int(std::min<qint64>({wanted, kMaxSectors, qint64(cell.lastSector) - firstSector + 1}));
        uint8_t sectors[kMaxSectors * kSector];
        if (DVDReadBlocks(m_handles->vobs.get(), int(firstSector), size_t(count), sectors) != count)
            return -1;
        const int got = int(std::min<qint64>(qint64(count) * kSector - skip, size));
        std::memcpy(buffer, sectors + skip, size_t(got));
        return got;
    }
    return 0;
}

bool isScrambledVobFile(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the name belongs to a pipe.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool scrambled = scrambledAt(fd, 0);
    ::close(fd);
    return scrambled;
}

Disc read(const QString& path)
{
    Disc disc;
    const QFileInfo source(path);
    const std::string local = QFile::encodeName(source.absoluteFilePath()).toStdString();
    if (!source.exists()) {
        disc.error = QStringLiteral("No such DVD source");
        return disc;
    }
    const std::string device = DiscProbe::blockDeviceForPath(local);
    // A drive that gives no answer counts as unprotected here, and the tests below go on.
    if (!device.empty() && DiscProbe::driveReportsCopyProtection(device).value_or(false)) {
        disc.encrypted = true;
        return disc;
    }
    if (source.isDir()) {
        const QString videoTs = videoTsFolder(path);
        if (videoTs.isEmpty()) {
            disc.error = QStringLiteral("The folder holds no VIDEO_TS folder");
            return disc;
        }
        if (folderScrambled(videoTs)) {
            disc.encrypted = true;
            return disc;
        }
    }
    DiscProbe::Reader reader = DiscProbe::openReader(local);
    if (!reader) {
        disc.error = QStringLiteral("No readable DVD-Video");
        return disc;
    }
    std::string why;
    DiscProbe::Ifo vmg = DiscProbe::openIfo(reader.get(), 0, &why);
    if (!vmg || !vmg->tt_srpt || !vmg->tt_srpt->title) {
        disc.error = QString::fromStdString(why.empty() ? std::string("the title table is missing") : why);
        return disc;
    }
    // Bounds the count from the disc to the two digits that VOB names have room for, and with it
    // the tables below.
    const int titleSets = std::clamp<int>(vmg->vmgi_mat->vmg_nr_of_title_sets, 0, 99);
    // Needs the open reader to find the VOBs inside the image; folders have been tested file by
    // file above.
    if (source.isFile() && imageScrambled(path, reader.get(), titleSets)) {
        disc.encrypted = true;
        return disc;
    }

    std::vector<DiscProbe::Ifo> sets(size_t(titleSets) + 1);
    // Kept apart from the handles so that a title set that failed to open isn't tried again for
    // each of its titles.
    std::vector<bool> tried(size_t(titleSets) + 1, false);
    const tt_srpt_t& table = *vmg->tt_srpt;
    for (int i = 0; i < table.nr_of_srpts; ++i) {
        const title_info_t& info = table.title[i];
        const int set = info.title_set_nr;
        if (set < 1 || set > titleSets)
            continue;
        if (!tried[set]) {
            tried[set] = true;
            sets[set] = DiscProbe::openIfo(reader.get(), set, &why);
        }
        const ifo_handle_t* vts = sets[set].get();
        const pgc_t* pgc = vts ? firstProgramChain(*vts, info.vts_ttn) : nullptr;
        if (!pgc)
            continue;
        Title title;
        // The place in the disc's table, so skipped entries don't shift the numbers of later
        // titles.
        title.number = i + 1;
        title.titleSet = set;
        title.seconds = playbackSeconds(pgc->playback_time);
        if (pgc->cell_playback) {
            for (int c = 0; c < pgc->nr_of_cells; ++c) {
                const cell_playback_t& cell = pgc->cell_playback[c];
                // A reversed range would make the byte count wrong. Cells aren't compared with the
                // size of the VOBs here, so this total can exceed what TitleBytes offers.
                if (cell.last_sector < cell.first_sector)
                    continue;
                title.cells.append({cell.first_sector, cell.last_sector});
                title.bytes += (qint64(cell.last_sector) - cell.first_sector + 1) * kSector;
            }
        }
        title.program = programOf(*vts->vtsi_mat, title.number, title.seconds, title.bytes);
        disc.titles.append(title);
    }
    // A title set that fails is reported only when no title was found at all; otherwise its titles
    // are just absent.
    if (disc.titles.isEmpty() && !why.empty())
        disc.error = QString::fromStdString(why);
    return disc;
}

int longestTitle(const QList<Title>& titles)
{
    int best = -1;
    for (int i = 0; i < titles.size(); ++i)
        if (best < 0 || titles[i].seconds > titles[best].seconds)
            best = i;
    return best;
}

OY_MediaItemRef makeItem(const QString& path, const Title& title, int mediaType)
{
    auto file = std::make_shared<HXFileInfo>();
    file->mediaFilePath = QFileInfo(path).absoluteFilePath();
    file->mediaFileName = QFileInfo(path).fileName();
    file->formatName = QStringLiteral("mpeg");
    file->containerFourCC = Quillon::fourCC("mpg2");
    file->fileSize = title.bytes;
    file->bitrate = title.program ? title.program->bitRate : 0;
    file->mediaLength = title.seconds;
    file->programInfos.append(title.program);
    // May give no item, so the result is tested before the type and title number are set, and
    // callers can receive null.
    OY_MediaItemRef item = OY_MediaItem::initMediaItemWithProgramInfo(title.program, file);
    if (item) {
        item->mediaInfo()->nMediaType = mediaType;
        item->mediaInfo()->nTitleID = title.number;
    }
    return item;
}

} // namespace Pelliform::DvdTitles
