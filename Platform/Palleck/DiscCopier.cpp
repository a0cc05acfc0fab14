/*
 * Copies an unencrypted DVD-Video from a drive, an image file or a folder into a target folder. A
 * run opens the source, plans the output files from the IFOs and the file sizes, and looks for
 * scrambled sectors before it touches the target. The files are then copied in chunks into a
 * staging folder and renamed into VIDEO_TS once they are all complete. A step reports through a
 * CopyOutcome, whose non-zero errorCode ends the run, and whatever was created is removed again
 * unless the work was committed.
 */
#include "DiscCopier.h"

#include "DiscProbe.h"
#include "DvdReadHandles.h"
#include "Palleck/Palleck.h"

#include "Volumes/Volumes.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/dvd_udf.h>
#include <dvdread/ifo_read.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Palleck {

namespace {

constexpr int kSector = DiscProbe::kSectorBytes;
constexpr int kChunkSectors = 512; // 1 MiB per read
constexpr size_t kChunkBytes = static_cast<size_t>(kChunkSectors) * kSector;
constexpr int kPrescanSectors = 64; // looked at before anything is written
// The part is a single digit in VTS_nn_n.VOB and 0 is taken by the menu, which leaves 1 to 9.
constexpr int kMaxVobParts = 9;

const char* const kEncryptedMessage = "The disc is encrypted (CSS); encrypted discs cannot be copied.";

using DiscProbe::DvdFile;
using DiscProbe::Ifo;
using DiscProbe::Reader;

// Sole owner of a file descriptor, closed on destruction; -1 stands for none. Copying is disabled
// because two owners would close the same number twice.
class Fd
{
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over without closing it; the caller must close it. closeStaged() uses
    // this to see the result of close().
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the held descriptor first, so the argument must not be the one already held.
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// The kind decides which libdvdread domain a file is read from and which size fields of
// PlannedFile count.
enum class FileKind { Info, Backup, MenuVob, TitleVob };

// One file to copy, filled in by plan() and not changed afterwards. The name is the same in the
// source, the staging folder and VIDEO_TS.
struct PlannedFile
{
    FileKind kind;
    int titleSet;           // 0: the video manager
    int part = 0;           // title VOBs: 1..9
    int64_t bytes = 0;      // IFO and BUP
    int64_t firstBlock = 0; // VOBs: first block within libdvdread's VOB domain
    int64_t blocks = 0;     // VOBs
    std::string name;
};

// Title set 3 gives VTS_03_0.IFO for Info and VTS_03_2.VOB for part 2 of its titles. Set 0 ignores
// the part: its menu is VIDEO_TS.VOB.
std::string fileName(FileKind kind, int titleSet, int part)
{
    char name[32];
    const char* ext = kind == FileKind::Info ? "IFO" : kind == FileKind::Backup ? "BUP" : "VOB";
    if (titleSet == 0)
        std::snprintf(name, sizeof name, "VIDEO_TS.%s", ext);
    else
        std::snprintf(name, sizeof name, "VTS_%02d_%d.%s", titleSet, kind == FileKind::TitleVob ? part : 0,
                      ext);
    return name;
}

// Info sizes are in bytes and rounded up to whole sectors: with 2048-byte sectors, 5000 bytes
// count as 3. VOBs are already counted in blocks.
int64_t sectorsOf(const PlannedFile& file)
{
    return file.kind == FileKind::Info || file.kind == FileKind::Backup ? (file.bytes + kSector - 1) / kSector
                                                                        : file.blocks;
}

CopyOutcome failure(int code, std::string message)
{
    return CopyOutcome{code, std::move(message)};
}

// A full disk, an exhausted quota and a file too large for the file system are all reported as
// disk full; every other error number becomes a permission failure. The message carries the
// system's own text.
CopyOutcome writeFailure(int error, const std::string& what)
{
    const int code = (error == ENOSPC || error == EDQUOT || error == EFBIG) ? DVDCopyErrorDiskFull
                                                                            : DVDCopyErrorNoPermission;
    return failure(code, what + ": " + std::strerror(error) + ".");
}

bool isDirectory(const std::string& path)
{
    // stat() follows symbolic links, so a link to a folder counts as a folder; when stat() fails
    // the answer is false.
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Everything the copy made in the target folder, undone unless committed.
class TargetWork
{
public:
    // The order matters because rmdir() removes only empty folders: moved files go first, then the
    // staging folder, then the created folders from the last made to the first, so VIDEO_TS goes
    // before the target and the target before its parent. A folder that holds anything else stays.
    ~TargetWork()
    {
        if (committed_)
            return;
        for (auto it = createdFiles_.rbegin(); it != createdFiles_.rend(); ++it)
            unlink(it->c_str());
        removeStaging();
        for (auto it = createdFolders_.rbegin(); it != createdFolders_.rend(); ++it)
            rmdir(it->c_str());
    }

    // Makes the target folder and its missing parents.
    bool makeFolder(const std::string& path, int* error)
    {
        std::string built;
        size_t pos = 0;
        // Takes one path component more per round. For "/a/b" the prefixes are "" (skipped), "/a"
        // and "/a/b"; pos is then 5, past the length of 4, and the loop ends.
        while (pos <= path.size()) {
            const size_t slash = path.find('/', pos);
            const size_t end = slash == std::string::npos ? path.size() : slash;
            built = path.substr(0, end);
            pos = end + 1;
            if (built.empty() || isDirectory(built))
                continue;
            // A folder that someone else made between the check and mkdir() is accepted, while a
            // plain file of that name is an error.
            if (mkdir(built.c_str(), 0755) != 0 && !(errno == EEXIST && isDirectory(built))) {
                *error = errno;
                return false;
            }
            // Recorded one by one, so that parents already made are removed again when a later
            // component fails.
            createdFolders_.push_back(built);
        }
        return true;
    }

    bool makeStaging(const std::string& target, int* error)
    {
        // The staging folder lies inside the target because rename(), which finish() uses to move
        // the files, works only within one file system.
        std::string pattern = joinPath(target, ".palleck-copy-XXXXXX");
        // mkdtemp() replaces the X characters in place, so it needs a writable, null-terminated
        // buffer.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) {
            *error = errno;
            return false;
        }
        staging_ = buffer.data();
        return true;
    }

    const std::string& staging() const { return staging_; }
    // These three are called only after the file or folder was really created; recording it
    // earlier could make the undo remove something that was there before.
    void stagedFile(const std::string& name) { stagedFiles_.push_back(name); }
    void createdFolder(const std::string& path) { createdFolders_.push_back(path); }
    void createdFile(const std::string& path) { createdFiles_.push_back(path); }
    void commit()
    {
        // Set before the cleanup, so the destructor leaves the moved files and the new folders
        // alone.
        committed_ = true;
        removeStaging();
    }

private:
    void removeStaging()
    {
        if (staging_.empty())
            return;
        // Names already renamed away are no longer here, and their unlink() simply fails. The
        // folder is empty afterwards and rmdir() can remove it.
        for (const std::string& name : stagedFiles_)
            unlink(joinPath(staging_, name).c_str());
        rmdir(staging_.c_str());
        staging_.clear();
    }

    bool committed_ = false;
    std::string staging_;
    std::vector<std::string> stagedFiles_;    // names inside staging_
    std::vector<std::string> createdFolders_; // in creation order
    std::vector<std::string> createdFiles_;   // moved into VIDEO_TS, absent before
};

// Makes one copy: run() is meant to be called once, since the plan, the progress and the staging
// folder stay in the object. The CopyControl is held by reference and must outlive it.
class Copier
{
public:
    // open() takes the text after the last slash as the folder's name; with "/x/VIDEO_TS/" that
    // would be empty, hence the trimming.
    Copier(std::string source, std::string target, CopyControl& control)
        : source_(Volumes::withoutTrailingSlashes(std::move(source))),
          target_(Volumes::withoutTrailingSlashes(std::move(target))), control_(control)
    {}

    CopyOutcome run()
    {
        // The steps up to checkNotEncrypted() only read, so a source they refuse leaves the target
        // as it was.
        if (CopyOutcome opened = open(); opened.errorCode)
            return opened;
        if (CopyOutcome planned = plan(); planned.errorCode)
            return planned;
        if (CopyOutcome checked = checkNotEncrypted(); checked.errorCode)
            return checked;
        if (control_.shouldStop())
            return stopped();
        if (CopyOutcome prepared = prepareTarget(); prepared.errorCode)
            return prepared;

        // Posted only once the target is ready, so an earlier failure comes without a start event.
        // The first progress report follows with 0 percent.
        control_.post(DVDCopyStarted, 0, 0);
        reportProgress();
        int lastTitleSet = -1;
        for (const PlannedFile& file : files_) {
            // plan() lists one Info file per set, ahead of the set's other files, so this event
            // comes once per set. The BUP gets no event of its own.
            if (file.titleSet != lastTitleSet && file.kind == FileKind::Info) {
                control_.post(DVDCopyCopyingIFO, file.titleSet, 0);
                lastTitleSet = file.titleSet;
            }
            if (file.kind == FileKind::MenuVob)
                control_.post(DVDCopyCopyingMenuVOB, file.titleSet, 0);
            else if (file.kind == FileKind::TitleVob)
                control_.post(DVDCopyCopyingVOB, file.titleSet, file.part);
            CopyOutcome copied = (file.kind == FileKind::Info || file.kind == FileKind::Backup)
                                     ? copyInfo(file)
                                     : copyVob(file);
            if (copied.errorCode)
                return copied;
        }
        // The last chance to stop: once finish() has begun, it no longer asks.
        if (control_.shouldStop())
            return stopped();
        if (CopyOutcome finished = finish(); finished.errorCode)
            return finished;
        // Lifts the cap of 99 percent in reportProgress(), so the report below can show 100.
        finished_ = true;
        doneSectors_ = totalSectors_;
        reportProgress();
        return {};
    }

private:
    CopyOutcome stopped() { return failure(DVDCopyErrorStopped, "The copy was stopped."); }

    CopyOutcome notDvd(const std::string& why = {})
    {
        return failure(DVDCopyErrorNotDVD, "The source is no readable DVD-Video: " + source_ +
                                               (why.empty() ? "." : " (" + why + ")."));
    }

    CopyOutcome open()
    {
        struct stat info
        {
        };
        if (stat(source_.c_str(), &info) != 0)
            return notDvd();
        // A regular file is taken as a disc image.
        isImage_ = S_ISREG(info.st_mode);
        device_ = DiscProbe::blockDeviceForPath(source_);
        // A folder on a hard disk is read as files, never through the drive.
        if (S_ISDIR(info.st_mode) && device_.empty()) {
            // A folder passes when it contains VIDEO_TS or is itself named so, in all upper or all
            // lower case.
            const bool hasVideoTs =
                isDirectory(joinPath(source_, "VIDEO_TS")) || isDirectory(joinPath(source_, "video_ts"));
            const std::string leaf = source_.substr(source_.find_last_of('/') + 1);
            if (!hasVideoTs && leaf != "VIDEO_TS" && leaf != "video_ts")
                return notDvd();
        }
        reader_ = DiscProbe::openReader(source_);
        if (!reader_)
            return notDvd();
        std::string why;
        // Title set 0 is the video manager, which every DVD-Video has; without it the source is
        // refused.
        vmg_ = DiscProbe::openIfo(reader_.get(), 0, &why);
        if (!vmg_)
            return notDvd(why);
        if (isImage_) {
            // A second way into the image beside libdvdread, used for the raw reads in
            // rawImageSectorsScrambled().
            image_.reset(::open(source_.c_str(), O_RDONLY | O_CLOEXEC));
            if (image_.get() < 0)
                return notDvd();
        }
        return {};
    }

    CopyOutcome plan()
    {
        const int titleSets = vmg_->vmgi_mat->vmg_nr_of_title_sets;
        // Title set numbers have two digits in the file names, so 99 is the limit; a disc without
        // title sets has nothing to play.
        if (titleSets < 1 || titleSets > 99)
            return notDvd();
        // The count includes the video manager, hence the one added.
        control_.post(DVDCopyReadingIFO, titleSets + 1, 0);

        // Each set adds its IFO, its BUP, then its menu VOB and title parts where it has them. The
        // copy, its events and the final renames follow this order.
        for (int set = 0; set <= titleSets; ++set) {
            uint32_t menuStart = 0;
            bool hasTitles = false;
            if (set == 0) {
                // A start sector of 0 means there is no menu VOB. The manager has no title VOBs,
                // so hasTitles stays false for it.
                menuStart = vmg_->vmgi_mat->vmgm_vobs;
            } else {
                std::string why;
                Ifo vts = DiscProbe::openIfo(reader_.get(), set, &why);
                if (!vts)
                    return failure(DVDCopyErrorIFORead, "Cannot read " + fileName(FileKind::Info, set, 0) +
                                                            " of the source: " + why + ".");
                menuStart = vts->vtsi_mat->vtsm_vobs;
                hasTitles = vts->vtsi_mat->vtstt_vobs != 0;
            }
            // The BUP is read from the source's own backup file and not made from the IFO, so a
            // source without it fails here.
            for (FileKind kind : {FileKind::Info, FileKind::Backup}) {
                dvd_stat_t stat{};
                const dvd_read_domain_t domain =
                    kind == FileKind::Info ? DVD_READ_INFO_FILE : DVD_READ_INFO_BACKUP_FILE;
                if (DVDFileStat(reader_.get(), set, domain, &stat) != 0 || stat.size <= 0)
                    return failure(DVDCopyErrorIFORead,
                                   "Cannot read " + fileName(kind, set, 0) + " of the source.");
                files_.push_back(
                    PlannedFile{kind, set, 0, static_cast<int64_t>(stat.size), 0, 0, fileName(kind, set, 0)});
            }
            if (menuStart != 0) {
                dvd_stat_t stat{};
                // The IFO says there is a menu, so a missing or empty VOB is a read failure and is
                // not skipped.
                if (DVDFileStat(reader_.get(), set, DVD_READ_MENU_VOBS, &stat) != 0 || stat.size <= 0)
                    return driveFailure(fileName(FileKind::MenuVob, set, 0));
                files_.push_back(PlannedFile{FileKind::MenuVob, set, 0, 0, 0,
                                             static_cast<int64_t>(stat.size) / kSector,
                                             fileName(FileKind::MenuVob, set, 0)});
            }
            if (hasTitles) {
                dvd_stat_t stat{};
                // The upper bound keeps the index within parts_size and the part number to one
                // digit.
                if (DVDFileStat(reader_.get(), set, DVD_READ_TITLE_VOBS, &stat) != 0 || stat.nr_parts < 1 ||
                    stat.nr_parts > kMaxVobParts)
                    return driveFailure(fileName(FileKind::TitleVob, set, 1));
                // libdvdread addresses the title VOBs of a set as one run of blocks, so each part
                // starts where the one before ends: parts of 524288 and 1000 blocks start at 0 and
                // 524288.
                int64_t first = 0;
                for (int part = 0; part < stat.nr_parts; ++part) {
                    const int64_t blocks = static_cast<int64_t>(stat.parts_size[part]) / kSector;
                    files_.push_back(PlannedFile{FileKind::TitleVob, set, part + 1, 0, first, blocks,
                                                 fileName(FileKind::TitleVob, set, part + 1)});
                    first += blocks;
                }
            }
        }
        totalSectors_ = 0;
        totalBytes_ = 0;
        // Sectors drive the progress and bytes the free space check. An IFO of 5000 bytes adds 3
        // to the first total and 5000 to the second.
        for (const PlannedFile& file : files_) {
            totalSectors_ += sectorsOf(file);
            totalBytes_ += file.kind == FileKind::Info || file.kind == FileKind::Backup
                               ? file.bytes
                               : file.blocks * kSector;
        }
        return {};
    }

    CopyOutcome driveFailure(const std::string& name)
    {
        return failure(DVDCopyErrorDrive, "Reading " + name + " from the source failed.");
    }

    DvdFile openVob(const PlannedFile& file)
    {
        // For titles the handle covers all parts of the set, so callers must add firstBlock to
        // reach their part. It is empty when the open fails.
        return DvdFile(
            DVDOpenFile(reader_.get(), file.titleSet,
                        file.kind == FileKind::MenuVob ? DVD_READ_MENU_VOBS : DVD_READ_TITLE_VOBS));
    }

    // The image's own bytes of a VOB's sectors, read past libdvdread: should
    // a CSS library be present it would hand out decrypted data, which must
    // not hide that the disc is encrypted. count is at most kChunkSectors.
    bool rawImageSectorsScrambled(const PlannedFile& file, int64_t offsetInFile, int count)
    {
        if (!isImage_)
            return false;
        // Looked up once per file: copyVob asks again for every chunk.
        auto [known, isNew] = imageStartSectors_.try_emplace(file.name, 0);
        // A name that is not found is remembered as 0 too, so it is not searched for again.
        if (isNew) {
            uint32_t size = 0;
            known->second = UDFFindFile(reader_.get(), ("/VIDEO_TS/" + file.name).c_str(), &size);
        }
        const uint32_t lba = known->second;
        if (lba == 0)
            return false;
        // Allocated at the first raw read only; its fixed size is the reason for the limit on
        // count.
        if (raw_.empty())
            raw_.resize(kChunkBytes);
        // offsetInFile counts from the start of this part, since each part is looked up under its
        // own name. With a start at sector 1000 and an offset of 512 the read begins at sector
        // 1512, byte 3096576.
        const ssize_t got = pread(image_.get(), raw_.data(), static_cast<size_t>(count) * kSector,
                                  (static_cast<off_t>(lba) + offsetInFile) * kSector);
        // Only whole sectors that were really read are looked at; after a failed read there are
        // none.
        for (ssize_t at = 0; at + kSector <= got; at += kSector)
            if (DiscProbe::isScrambledSector(raw_.data() + at))
                return true;
        return false;
    }

    static bool anyScrambled(const std::vector<uint8_t>& data, int count)
    {
        for (int i = 0; i < count; ++i)
            if (DiscProbe::isScrambledSector(data.data() + static_cast<size_t>(i) * kSector))
                return true;
        return false;
    }

    CopyOutcome checkNotEncrypted()
    {
        // A drive that gives no answer does not end the copy here; the sectors themselves are
        // examined next.
        if (!device_.empty() && DiscProbe::driveReportsCopyProtection(device_).value_or(false))
            return failure(DVDCopyErrorNotDVD, kEncryptedMessage);
        // RTLD_NOLOAD loads nothing and only tells whether the library is already in the process.
        // It has to be asked after open(), since libdvdread loads the library when it opens a
        // source.
        cssLibraryPresent_ = isImage_ && dlopen("libdvdcss.so.2", RTLD_LAZY | RTLD_NOLOAD) != nullptr;
        std::vector<uint8_t> buffer(static_cast<size_t>(kPrescanSectors) * kSector);
        for (const PlannedFile& file : files_) {
            if (file.kind != FileKind::MenuVob && file.kind != FileKind::TitleVob)
                continue;
            // A part shorter than the sample is read whole, and an empty one is skipped.
            const int count = static_cast<int>(std::min<int64_t>(file.blocks, kPrescanSectors));
            if (count == 0)
                continue;
            DvdFile vob = openVob(file);
            if (!vob)
                return driveFailure(file.name);
            if (DVDReadBlocks(vob.get(), static_cast<int>(file.firstBlock), count, buffer.data()) != count)
                return driveFailure(file.name);
            // The raw bytes of an image are looked at here in any case, but in copyVob() only when
            // the CSS library is loaded.
            if (anyScrambled(buffer, count) || rawImageSectorsScrambled(file, 0, count))
                return failure(DVDCopyErrorNotDVD, kEncryptedMessage);
        }
        return {};
    }

    CopyOutcome prepareTarget()
    {
        int error = 0;
        if (!work_.makeFolder(target_, &error))
            return writeFailure(error, "Cannot make the target folder " + target_);
        if (!work_.makeStaging(target_, &error))
            return writeFailure(error, "Cannot write into the target folder " + target_);
        // Files already in VIDEO_TS keep their space until the renames, so the whole size must be
        // free beside them. When the free space is unknown the copy goes on, and a full disk shows
        // as a write error.
        const std::optional<uint64_t> free = Volumes::freeBytes(work_.staging());
        if (free && *free < static_cast<uint64_t>(totalBytes_))
            return failure(DVDCopyErrorDiskFull,
                           "The target folder " + target_ + " has not enough free space.");
        return {};
    }

    CopyOutcome writeAll(int fd, const uint8_t* data, size_t size, const std::string& name)
    {
        // write() may take less than it was given: after 4096 of 1048576 bytes the next round
        // offers the remaining 1044480. A call interrupted by a signal is repeated.
        while (size > 0) {
            const ssize_t written = write(fd, data, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return writeFailure(errno, "Writing " + name + " failed");
            }
            data += written;
            size -= static_cast<size_t>(written);
        }
        return {};
    }

    CopyOutcome createStaged(const std::string& name, Fd* fd)
    {
        // O_EXCL makes an existing name an error, so each file recorded for removal is one this
        // copy created.
        fd->reset(
            ::open(joinPath(work_.staging(), name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (fd->get() < 0)
            return writeFailure(errno, "Cannot create " + name);
        work_.stagedFile(name);
        return {};
    }

    CopyOutcome closeStaged(Fd* fd, const std::string& name)
    {
        // close() is called once whatever it returns; its error still counts
        // (a full disk may only show here).
        if (close(fd->release()) != 0)
            return writeFailure(errno, "Writing " + name + " failed");
        return {};
    }

    CopyOutcome copyInfo(const PlannedFile& file)
    {
        if (control_.shouldStop())
            return stopped();
        DvdFile in(DVDOpenFile(reader_.get(), file.titleSet,
                               file.kind == FileKind::Info ? DVD_READ_INFO_FILE : DVD_READ_INFO_BACKUP_FILE));
        if (!in)
            return failure(DVDCopyErrorIFORead, "Cannot read " + file.name + " of the source.");
        Fd out;
        if (CopyOutcome created = createStaged(file.name, &out); created.errorCode)
            return created;
        // In pieces: a damaged source may claim any size.
        for (int64_t left = file.bytes; left > 0;) {
            // A file of 2.5 MiB is copied as 1, 1 and 0.5 MiB.
            const size_t piece =
                static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk_.size())));
            // The handle moves its own position forward, so the pieces follow each other without
            // an offset. A short read is a failure.
            if (DVDReadBytes(in.get(), chunk_.data(), piece) != static_cast<ssize_t>(piece))
                return failure(DVDCopyErrorIFORead, "Cannot read " + file.name + " of the source.");
            if (CopyOutcome written = writeAll(out.get(), chunk_.data(), piece, file.name); written.errorCode)
                return written;
            left -= static_cast<int64_t>(piece);
        }
        if (CopyOutcome closed = closeStaged(&out, file.name); closed.errorCode)
            return closed;
        // Counted with the same rounding as the total, so the sum of all files meets it exactly.
        addProgress(sectorsOf(file));
        return {};
    }

    CopyOutcome copyVob(const PlannedFile& file)
    {
        DvdFile in = openVob(file);
        if (!in)
            return driveFailure(file.name);
        Fd out;
        if (CopyOutcome created = createStaged(file.name, &out); created.errorCode)
            return created;
        for (int64_t done = 0; done < file.blocks;) {
            if (control_.shouldStop())
                return stopped();
            const int count = static_cast<int>(std::min<int64_t>(kChunkSectors, file.blocks - done));
            // The block number is relative to the set's first part: with firstBlock 524288 and 512
            // blocks done, reading goes on at 524800.
            const ssize_t got =
                DVDReadBlocks(in.get(), static_cast<int>(file.firstBlock + done), count, chunk_.data());
            // Nothing of a short read is written. The sector in the message is where the chunk
            // starts within this part, so the unreadable one may lie further on.
            if (got != count)
                return failure(DVDCopyErrorDrive, "Reading " + file.name +
                                                      " from the source failed at sector " +
                                                      std::to_string(done) + ".");
            // The sample covered only the first sectors of each part, so every chunk is examined
            // again, before it is written.
            if (anyScrambled(chunk_, count) ||
                (cssLibraryPresent_ && rawImageSectorsScrambled(file, done, count)))
                return failure(DVDCopyErrorNotDVD, kEncryptedMessage);
            if (CopyOutcome written =
                    writeAll(out.get(), chunk_.data(), static_cast<size_t>(count) * kSector, file.name);
                written.errorCode)
                return written;
            done += count;
            addProgress(count);
        }
        return closeStaged(&out, file.name);
    }

    // Moves the staged files into VIDEO_TS; the only step that touches what
    // was in the target folder before.
    CopyOutcome finish()
    {
        const std::string videoTs = joinPath(target_, "VIDEO_TS");
        const std::string audioTs = joinPath(target_, "AUDIO_TS");
        // Only folders made here are recorded for the undo. AUDIO_TS gets no files.
        for (const std::string& folder : {videoTs, audioTs}) {
            if (isDirectory(folder))
                continue;
            if (mkdir(folder.c_str(), 0755) != 0)
                return writeFailure(errno, "Cannot make " + folder);
            work_.createdFolder(folder);
        }
        for (const PlannedFile& file : files_) {
            const std::string to = joinPath(videoTs, file.name);
            // Must be asked before the rename, after which the name exists in any case.
            const bool existed = access(to.c_str(), F_OK) == 0;
            // rename() replaces an earlier file of the same name; files in VIDEO_TS with names
            // outside the plan stay.
            if (rename(joinPath(work_.staging(), file.name).c_str(), to.c_str()) != 0)
                return writeFailure(errno, "Cannot move " + file.name + " into " + videoTs);
            // Names that were there before are left out, so an undo does not unlink them.
            if (!existed)
                work_.createdFile(to);
        }
        // Comes after the last rename; a failure before it leaves the work uncommitted, and the
        // new files and folders are removed.
        work_.commit();
        return {};
    }

    void addProgress(int64_t sectors)
    {
        doneSectors_ += sectors;
        reportProgress();
    }

    void reportProgress()
    {
        // Multiplied before dividing, as whole numbers would otherwise give 0 until the end: 995
        // of 1000 sectors make 99.
        const int percent = totalSectors_ > 0
                                ? static_cast<int>(std::min<int64_t>(doneSectors_ * 100 / totalSectors_, 100))
                                : 100;
        // Each percent once and never backwards; 100 only when the files are in place.
        const int shown = doneSectors_ >= totalSectors_ && !finished_ ? std::min(percent, 99) : percent;
        if (shown > lastPercent_) {
            lastPercent_ = shown;
            control_.post(DVDCopyProgress, shown, 0);
        }
    }

    std::string source_;
    std::string target_;
    CopyControl& control_;
    // Must stay ahead of vmg_: members are destroyed in reverse order, and the IFO handle has to
    // be closed before its reader.
    Reader reader_;
    Ifo vmg_;
    Fd image_;
    bool isImage_ = false;
    bool cssLibraryPresent_ = false;
    bool finished_ = false;
    std::string device_;
    std::vector<PlannedFile> files_;
    int64_t totalSectors_ = 0;
    int64_t totalBytes_ = 0;
    int64_t doneSectors_ = 0;
    // Starts below 0 so that 0 percent is posted as well.
    int lastPercent_ = -1;
    TargetWork work_;
    // Shared by copyInfo() and copyVob(), which run one after the other.
    std::vector<uint8_t> chunk_ = std::vector<uint8_t>(kChunkBytes); // one file's piece on its way
    std::vector<uint8_t> raw_; // the image's own bytes of the chunk, read past libdvdread
    std::map<std::string, uint32_t> imageStartSectors_; // VOB name -> first sector in the image, 0: none
};

} // namespace

CopyOutcome copyDisc(const std::string& source, const std::string& targetFolder, CopyControl& control)
{
    // Nothing may escape the copy thread; running out of memory ends the copy.
    try {
        Copier copier(source, targetFolder, control);
        // The Copier is destroyed before this function returns or the handler below runs, so an
        // unfinished copy is already cleaned up when the caller gets the outcome.
        return copier.run();
    } catch (const std::exception& error) {
        return failure(DVDCopyErrorDrive, std::string("The copy failed: ") + error.what() + ".");
    }
}

} // namespace Palleck
