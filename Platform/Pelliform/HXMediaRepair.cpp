/*
 * Makes a clean-running copy of a VOB file by reading its packets and writing the usable ones,
 * without re-encoding, into a new VOB on a worker thread. The copy grows under a temporary name,
 * is renamed to the destination when complete, and then gets a small record of the source's size
 * and modification time beside it. The VOBRepair functions choose where a source's copy lives and
 * compare that record with the source to decide whether an earlier copy can be used again. The
 * public object and its worker share one state block, which lives as long as either needs it.
 */
#include "Pelliform/HXMediaRepair.h"
#include "PelliformInternal.h"

#include "DvdTitles.h"

#include "Pelliform/FFmpegSupport.h"

#include "Host/TemporaryFolders.h"
#include "Quillon/OY_Logger.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Pelliform {

namespace {

// Appended to the full name of the copy: "a.vob" has its record in "a.vob.source".
const QString kRecordSuffix = QStringLiteral(".source");

// What identifies the source a copy was made from: a disc of the same label
// mounts at the same path, so the path alone says nothing.
struct SourceStamp
{
    // No real file has this size, so a default stamp matches none.
    qint64 sizeBytes = -1;
    qint64 mtimeSeconds = 0;
    qint64 mtimeNanoseconds = 0;

    bool operator==(const SourceStamp&) const = default;
    QByteArray text() const
    {
        // Three decimal numbers parted by single spaces, such as "4096 100 5" for 4,096 bytes.
        // readRecord() splits on those spaces, so the two must change together.
        return QByteArray::number(sizeBytes) + ' ' + QByteArray::number(mtimeSeconds) + ' ' +
               QByteArray::number(mtimeNanoseconds) + '\n';
    }
};

// Follows links, so a link yields the stamp of its target. A folder, a device or a missing file
// yields nothing.
std::optional<SourceStamp> stampOf(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return SourceStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

std::optional<SourceStamp> readRecord(const QString& copyPath)
{
    QFile file(copyPath + kRecordSuffix);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Three signed 64-bit numbers take at most 20 characters each, 63 with the separators and
    // newline, so 128 bytes hold any record written here. Whatever does not parse counts as no
    // record.
    const QList<QByteArray> parts = file.read(128).trimmed().split(' ');
    if (parts.size() != 3)
        return std::nullopt;
    SourceStamp stamp;
    bool ok[3] = {};
    stamp.sizeBytes = parts[0].toLongLong(&ok[0]);
    stamp.mtimeSeconds = parts[1].toLongLong(&ok[1]);
    stamp.mtimeNanoseconds = parts[2].toLongLong(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2])
        return std::nullopt;
    return stamp;
}

bool writeRecord(const QString& copyPath, const SourceStamp& stamp)
{
    // QSaveFile puts the record in place only on commit, so a failed write leaves no half-written
    // one behind.
    QSaveFile file(copyPath + kRecordSuffix);
    return file.open(QIODevice::WriteOnly) && file.write(stamp.text()) > 0 && file.commit();
}

// Packets worth copying: pictures, sound and subpictures; navigation packs
// and streams FFmpeg could not name are left out.
bool isCopied(const AVStream* stream)
{
    const AVCodecParameters* par = stream->codecpar;
    if (par->codec_id == AV_CODEC_ID_NONE)
        return false;
    return par->codec_type == AVMEDIA_TYPE_VIDEO || par->codec_type == AVMEDIA_TYPE_AUDIO ||
           par->codec_type == AVMEDIA_TYPE_SUBTITLE;
}

// Whether the file breaks off inside a pack: DVD packs are 2,048 bytes, each
// starting with a pack header. The picture being read there is incomplete.
bool endsInsideAPack(const QString& path, qint64 sizeBytes)
{
    constexpr qint64 kPack = 2048;
    // A size of 5,000 leaves 904 bytes over and is cut short. A size of 4,096 passes this test,
    // and the four bytes at offset 2,048 then decide.
    if (sizeBytes % kPack != 0)
        return true;
    // Zero divides evenly too, and has no last pack to seek to.
    if (sizeBytes == 0)
        return false;
    QFile file(path);
    // A file whose last pack cannot be read is treated as cut short.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(sizeBytes - kPack))
        return true;
    return file.read(4) != QByteArray("\x00\x00\x01\xba", 4);
}

// A picture the parser hands over only because the input ended, when the
// file was cut there; unless the stream's end code closes it.
bool isCutOffPicture(const AVFormatContext* input, const AVPacket* packet, bool sourceCutShort)
{
    // Until the input has reached its end, a picture was closed by the data after it and is
    // complete. Only packets handed out after that point are in doubt.
    if (!sourceCutShort || !input->pb || !input->pb->eof_reached)
        return false;
    const AVCodecParameters* par = input->streams[packet->stream_index]->codecpar;
    if (par->codec_id != AV_CODEC_ID_MPEG2VIDEO && par->codec_id != AV_CODEC_ID_MPEG1VIDEO)
        return false;
    static const uint8_t sequenceEnd[4] = {0x00, 0x00, 0x01, 0xb7};
    // A packet under four bytes cannot hold the end code, so it counts as cut off.
    return packet->size < 4 || memcmp(packet->data + packet->size - 4, sequenceEnd, 4) != 0;
}

} // namespace

// Held by shared pointer from both the public object and the worker thread. The atomics are read
// without the lock; the error text and the thread handle need it.
struct HXMediaRepair::Impl
{
    QString src;
    QString dst;
    std::atomic<HXMediaRepairDelegate*> delegate{nullptr};
    std::atomic<int> state{NotStarted};
    std::atomic<int> progress{0};
    // Never cleared, so a stop asked for before the start makes the run end as Stopped without
    // copying.
    std::atomic<bool> stopRequested{false};

    std::mutex mutex;
    std::condition_variable ended;
    bool started = false; // guarded by mutex
    bool done = false;    // guarded by mutex
    QString error;        // guarded by mutex
    std::thread worker;   // guarded by mutex

    // Stores the reason before the state, so a caller that sees an end state also finds its error
    // text.
    void fail(int endState, const QString& why)
    {
        {
            std::lock_guard lock(mutex);
            error = why;
        }
        state = endState;
        OY_Logger::share().logInfo(QStringLiteral("Repair of %@ ended: %@"), src, why);
    }

    void setProgress(HXMediaRepair* q, int percent)
    {
        // Many packets fall on the same percentage; the delegate hears only of a change.
        if (progress.exchange(percent) == percent)
            return;
        if (HXMediaRepairDelegate* dg = delegate.load())
            dg->mediaRepairDidUpdateProgress(q);
    }

    // The copy, on the worker thread; leaves state at its end value.
    void run(HXMediaRepair* q);
    bool copyPackets(HXMediaRepair* q, const QString& tempPath, qint64 sourceBytes, bool cutShort);
};

HXMediaRepairRef HXMediaRepair::mediaRepairWithSrcFilePath(const QString& srcPath, const QString& dstPath)
{
    return std::make_shared<HXMediaRepair>(PrivateTag{}, srcPath, dstPath);
}

QStringList HXMediaRepair::allowedFileTypes()
{
    return {QStringLiteral("vob")};
}

HXMediaRepair::HXMediaRepair(PrivateTag, const QString& srcPath, const QString& dstPath)
    : d(std::make_shared<Impl>())
{
    d->src = srcPath;
    d->dst = dstPath;
}

HXMediaRepair::~HXMediaRepair()
{
    // The stop comes first so the worker leaves its loop soon, and clearing the delegate keeps it
    // from starting further callbacks. One already under way is waited for by the join.
    d->stopRequested = true;
    d->delegate = nullptr;
    // Moved out under the lock but joined without it: the worker needs the same mutex to mark
    // itself done, and holding it here would block both.
    std::thread worker;
    {
        std::lock_guard lock(d->mutex);
        worker = std::move(d->worker);
    }
    if (!worker.joinable())
        return;
    // A delegate that drops the last reference from its own callback runs
    // this on the worker; the worker holds the shared state, so it may finish alone.
    if (worker.get_id() == std::this_thread::get_id())
        worker.detach();
    else
        worker.join();
}

void HXMediaRepair::setDelegate(HXMediaRepairDelegate* delegate)
{
    d->delegate = delegate;
}

// An object repairs once. Further calls do nothing, even after the run has ended, and the state
// already reads Repairing when the first call returns.
void HXMediaRepair::startRepair()
{
    std::lock_guard lock(d->mutex);
    if (d->started)
        return;
    d->started = true;
    d->state = Repairing;
    // The worker's own reference keeps the state alive should the thread be detached. The plain
    // pointer to this object is used only as the argument of delegate callbacks.
    std::shared_ptr<Impl> shared = d;
    d->worker = std::thread([shared, this] {
        shared->run(this);
        std::lock_guard lock(shared->mutex);
        shared->done = true;
        shared->ended.notify_all();
    });
}

// Returns true at once if nothing was started. A negative timeout waits without limit, and must
// not be used from a delegate callback, because done is set only after the last callback returns.
bool HXMediaRepair::waitUntilDone(int timeoutMs)
{
    std::unique_lock lock(d->mutex);
    const auto isDone = [this] { return !d->started || d->done; };
    if (timeoutMs < 0) {
        d->ended.wait(lock, isDone);
        return true;
    }
    return d->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), isDone);
}

// Only asks. The worker notices while opening the source or before the next packet, so the state
// changes a little later.
void HXMediaRepair::stopRepair()
{
    d->stopRequested = true;
}

int HXMediaRepair::state() const
{
    return d->state;
}

int HXMediaRepair::repairProgress() const
{
    return d->progress;
}

QString HXMediaRepair::srcFilePath() const
{
    return d->src;
}

QString HXMediaRepair::dstFilePath() const
{
    return d->dst;
}

QString HXMediaRepair::errorString() const
{
    std::lock_guard lock(d->mutex);
    return d->error;
}

void HXMediaRepair::Impl::run(HXMediaRepair* q)
{
    if (HXMediaRepairDelegate* dg = delegate.load())
        dg->mediaRepairDidBegin(q);

    // Whatever was at the destination goes first: no end but a whole copy
    // may leave a file there.
    QFile::remove(dst + kRecordSuffix);
    QFile::remove(dst);

    // Taken before the copy begins. If the source changes meanwhile, the record keeps the earlier
    // values and reusableRepairedCopy() will not accept the copy.
    const std::optional<SourceStamp> stamp = stampOf(src);
    const QString folder = QFileInfo(dst).absolutePath();
    if (stopRequested) {
        fail(Stopped, QStringLiteral("stopped"));
    } else if (!stamp) {
        fail(Failed, QStringLiteral("%1 is not a readable file").arg(src));
    } else if (DvdTitles::isScrambledVobFile(src)) {
        fail(Encrypted, QStringLiteral("%1 is encrypted").arg(src));
    } else if (!QFileInfo(folder).isDir()) {
        fail(Failed, QStringLiteral("no folder %1").arg(folder));
    } else {
        // The copy grows under a name of its own and takes the destination's
        // only when whole, so a reader never meets a partial copy there.
        QTemporaryFile temp(
            QDir(folder).filePath(QFileInfo(dst).fileName() + QStringLiteral(".XXXXXX.part")));
        // The file must outlast this object to be renamed, so each failure below removes it by
        // hand.
        temp.setAutoRemove(false);
        if (!temp.open()) {
            fail(Failed, QStringLiteral("cannot write in %1: %2").arg(folder, temp.errorString()));
        } else {
            const QString tempPath = temp.fileName();
            // Only the unique name is needed from here on; the muxer opens the file itself.
            temp.close();
            const bool whole =
                copyPackets(q, tempPath, stamp->sizeBytes, endsInsideAPack(src, stamp->sizeBytes));
            // copyPackets() has already set the end state and the reason, so only the partial file
            // remains to be cleared.
            if (!whole) {
                QFile::remove(tempPath);
            } else if (::rename(QFile::encodeName(tempPath).constData(),
                                QFile::encodeName(dst).constData()) != 0) {
                QFile::remove(tempPath);
                fail(Failed, QStringLiteral("cannot name the copy %1").arg(dst));
            } else if (!writeRecord(dst, *stamp)) {
                // Without its record the copy would never be reused.
                QFile::remove(dst);
                fail(Failed, QStringLiteral("cannot write %1").arg(dst + kRecordSuffix));
            } else {
                // The copy loop stops at 99; the last percent stands for the rename and the
                // record.
                setProgress(q, 100);
                state = Repaired;
            }
        }
    }
    // Sent for every end, whether repaired, failed, encrypted or stopped, with the state already
    // final.
    if (HXMediaRepairDelegate* dg = delegate.load())
        dg->mediaRepairDidFinished(q);
}

// Returns true only when the trailer was written. Every false return has called fail() first, and
// the partial file is left to run().
bool HXMediaRepair::Impl::copyPackets(HXMediaRepair* q, const QString& tempPath, qint64 sourceBytes,
                                      bool cutShort)
{
    OpenLimits limits;
    limits.isCancelled = [this] { return stopRequested.load(); };
    Host::Result<FormatContextPtr> opened = openLocalInput(src, limits);
    if (!opened) {
        // A stop during opening also arrives as an error, so the flag decides which end state it
        // gets.
        fail(stopRequested ? Stopped : Failed, opened.error().message);
        return false;
    }
    AVFormatContext* input = opened->get();

    Host::Result<OutputContextPtr> made = makeOutput(QStringLiteral("vob"), tempPath);
    if (!made) {
        fail(Failed, made.error().message);
        return false;
    }
    OutputContextPtr outputOwner = std::move(made).value();
    AVFormatContext* output = outputOwner.get();

    // Maps input streams to output streams, with -1 for those left out. Navigation, video and
    // audio in that order give -1, 0, 1.
    std::vector<int> outIndex(input->nb_streams, -1);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (!isCopied(input->streams[i]))
            continue;
        Host::Result<AVStream*> added = addCopiedStream(output, input->streams[i]);
        if (!added) {
            fail(Failed, added.error().message);
            return false;
        }
        outIndex[i] = (*added)->index;
    }
    if (output->nb_streams == 0) {
        fail(Failed, QStringLiteral("%1 holds no readable stream").arg(src));
        return false;
    }
    if (Host::Result<void> startedOut = startOutput(output); !startedOut) {
        fail(Failed, startedOut.error().message);
        return false;
    }

    // Last time stamp kept per input stream, in that stream's own time base, so it must be
    // compared before rescaling.
    std::vector<int64_t> lastDts(input->nb_streams, AV_NOPTS_VALUE);
    PacketPtr packet = makePacket();
    qint64 written = 0;
    for (;;) {
        if (stopRequested) {
            fail(Stopped, QStringLiteral("stopped"));
            return false;
        }
        const int rc = av_read_frame(input, packet.get());
        if (rc == AVERROR(EAGAIN))
            continue;
        // The end of what can be read, whether the file ends or breaks off.
        if (rc < 0)
            break;
        const int in = packet->stream_index;
        // The demuxer can find new streams while reading, with numbers beyond the tables sized
        // above. They get -1, and the test of out below comes first so that lastDts is not read
        // out of range.
        const int out = in >= 0 && in < int(outIndex.size()) ? outIndex[size_t(in)] : -1;
        // A packet with only a presentation time is ordered by that; one with neither is dropped
        // below.
        if (packet->dts == AV_NOPTS_VALUE)
            packet->dts = packet->pts;
        // Damaged packets and ones whose clock would run backwards (which the
        // writer refuses) are dropped; the rest go as they are.
        const bool keep = out >= 0 && !(packet->flags & AV_PKT_FLAG_CORRUPT) &&
                          !isCutOffPicture(input, packet.get(), cutShort) && packet->dts != AV_NOPTS_VALUE &&
                          (packet->pts == AV_NOPTS_VALUE || packet->pts >= packet->dts) &&
                          (lastDts[size_t(in)] == AV_NOPTS_VALUE || packet->dts > lastDts[size_t(in)]);
        // The time must strictly rise: after a kept 9000, another 9000 is dropped and 12600
        // passes. A dropped packet does not move the mark.
        if (keep) {
            lastDts[size_t(in)] = packet->dts;
            // Needs both stream numbers, so it comes before the packet is given its output index.
            av_packet_rescale_ts(packet.get(), input->streams[in]->time_base,
                                 output->streams[out]->time_base);
            packet->stream_index = out;
            // The byte position belonged to the source and means nothing in the copy.
            packet->pos = -1;
            const int wrc = av_interleaved_write_frame(output, packet.get());
            if (wrc < 0) {
                fail(Failed, QStringLiteral("cannot write the copy: %1").arg(errorText(wrc)));
                return false;
            }
            ++written;
        }
        // The writer takes over a kept packet's data and leaves the packet blank, so this releases
        // just the dropped ones.
        av_packet_unref(packet.get());
        if (sourceBytes > 0 && input->pb) {
            // Clamped because the position can be an error code or pass the size measured earlier.
            // Halfway through 2,000,000 bytes, 1,000,000 * 99 / 2,000,000 gives 49.
            const qint64 at = std::clamp<qint64>(avio_tell(input->pb), 0, sourceBytes);
            setProgress(q, int(at * 99 / sourceBytes));
        }
    }
    if (written == 0) {
        fail(Failed, QStringLiteral("%1 holds no readable packet").arg(src));
        return false;
    }
    // Also writes out packets the interleaver still holds, so a failure here means the copy is
    // incomplete.
    const int trc = av_write_trailer(output);
    outputOwner.reset(); // closes the file before it is renamed
    if (trc < 0) {
        fail(Failed, QStringLiteral("cannot end the copy: %1").arg(errorText(trc)));
        return false;
    }
    return true;
}

namespace VOBRepair {

// Makes the folder on first use and returns its path. An existing one is accepted only if it
// passes the checks below.
Host::Result<QString> repairFolder()
{
    Host::Result<QString> root = Host::TemporaryFolders::rootFolder();
    if (!root)
        return root.error();
    const QString folder = QDir(*root).filePath(QStringLiteral("VOBRepair"));
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return Host::makeError(kDomain, 20, QStringLiteral("cannot make %1").arg(folder));
    // lstat() does not follow links, so a link under this name is refused, as are a plain file and
    // a folder owned by another user.
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return Host::makeError(kDomain, 20, QStringLiteral("%1 is not a folder of this user").arg(folder));
    ::chmod(native.constData(), 0700);
    return folder;
}

// Mirrors the source's full path below the repair folder, so "/m/a.vob" becomes "/m/a.vob" under
// it and equal file names in different folders do not collide. The source must exist, and the
// parent folders are created here.
Host::Result<QString> repairedCopyPath(const QString& sourcePath)
{
    // The canonical path holds no "." or ".." and no link, so appended to
    // the folder it cannot lead out of it.
    const QString canonical = QFileInfo(sourcePath).canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(QLatin1Char('/')))
        return Host::makeError(kDomain, 21, QStringLiteral("no such file %1").arg(sourcePath));
    Host::Result<QString> folder = repairFolder();
    if (!folder)
        return folder.error();
    const QString copy = QDir::cleanPath(*folder + canonical);
    // The slash matters: without it a sibling folder whose name merely begins the same would pass.
    if (!copy.startsWith(*folder + QLatin1Char('/')))
        return Host::makeError(kDomain, 21,
                               QStringLiteral("%1 leads out of the repair folder").arg(sourcePath));
    const QString parent = QFileInfo(copy).absolutePath();
    if (!QDir().mkpath(parent))
        return Host::makeError(kDomain, 20, QStringLiteral("cannot make %1").arg(parent));
    return copy;
}

// An empty result means that no copy can be reused, whatever the reason; the caller then has to
// repair afresh.
QString reusableRepairedCopy(const QString& sourcePath)
{
    Host::Result<QString> copy = repairedCopyPath(sourcePath);
    if (!copy)
        return {};
    const QFileInfo copyInfo(*copy);
    // isFile() follows links, so a link has to be ruled out separately.
    if (!copyInfo.isFile() || copyInfo.isSymLink() || copyInfo.size() < 1)
        return {};
    const std::optional<SourceStamp> now = stampOf(sourcePath);
    const std::optional<SourceStamp> then = readRecord(*copy);
    // Size, seconds and nanoseconds must all agree. A missing or damaged record counts as a
    // mismatch.
    if (!now || !then || !(*now == *then))
        return {};
    return *copy;
}

} // namespace VOBRepair

} // namespace Pelliform
