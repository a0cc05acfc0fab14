#pragma once

// libdvdread handles owned by unique_ptrs, a reader opened the way the copy
// engine and the region tool both want it, and the one way IFOs from outside
// are opened (openIfo). Part of the PalleckDiscProbe static library, linked
// by Palleck and Brastel; the DVD import is to open IFOs through openIfo too.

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

// The IFO of titleSet (0: the video manager, 1..99: a title set), handed to
// libdvdread only once it passed the checks of IfoCheck.h. Null when reader
// is null, the IFO is damaged or libdvdread cannot read it; *why (when given)
// then says which.
Ifo openIfo(dvd_reader_t* reader, int titleSet, std::string* why = nullptr);

} // namespace DiscProbe
