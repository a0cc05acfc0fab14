#pragma once

// libdvdread handles owned by unique_ptrs, and a reader opened the way the
// copy engine and the region tool both want it. Internal to Palleck and
// Brastel (part of the PalleckDiscProbe static library).

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <memory>
#include <string>

namespace DiscProbe {

struct ReaderCloser
{
    void operator()(dvd_reader_t* reader) const { DVDClose(reader); }
};
struct FileCloser
{
    void operator()(dvd_file_t* file) const { DVDCloseFile(file); }
};
struct IfoCloser
{
    void operator()(ifo_handle_t* ifo) const { ifoClose(ifo); }
};
using Reader = std::unique_ptr<dvd_reader_t, ReaderCloser>;
using DvdFile = std::unique_ptr<dvd_file_t, FileCloser>;
using Ifo = std::unique_ptr<ifo_handle_t, IfoCloser>;

// A reader for a drive, a folder or an image at path, with libdvdread's own
// messages silenced (the callers report their own). Null when it cannot open.
Reader openReader(const std::string& path);

// The video manager's IFO (VIDEO_TS.IFO); null when reader is null or the
// IFO cannot be read or has no VMGI table.
Ifo openVideoManager(dvd_reader_t* reader);

} // namespace DiscProbe
