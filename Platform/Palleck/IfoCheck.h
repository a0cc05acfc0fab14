#pragma once

// Guards libdvdread's IFO parser against damaged files. ifoOpen frees memory
// twice or follows dangling pointers on the error paths of many damaged IFOs
// (a VIDEO_TS.IFO cut inside its second sector, tables pointing past its end,
// tables whose entries do not fit), so an IFO from outside never reaches it
// unchecked. DvdReadHandles.h's openIfo applies both checks; every place that
// opens IFOs (copy engine, region tool, DVD import) goes through it.
// Plain functions; thread-safe as far as libdvdread is for one reader.

#include <dvdread/dvd_reader.h>

#include <string>

namespace DiscProbe {

// Why the header of the IFO that ifoOpen would read for titleSet (0: the
// video manager; the BUP when there is no IFO) does not hold together: wrong
// identifier, fewer whole sectors than it declares, a table or the first-play
// program chain outside it. Empty when it does.
std::string ifoHeaderProblem(dvd_reader_t* reader, int titleSet);

// Runs ifoOpen(reader, titleSet) in a child process, so that the parse of
// the tables cannot take this process down. True when the child parsed it
// and closed it again; false when it refused, crashed, did not end within a
// minute, or no child could be made.
bool ifoParsesInChild(dvd_reader_t* reader, int titleSet);

} // namespace DiscProbe
