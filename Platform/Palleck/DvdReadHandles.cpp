#include "DvdReadHandles.h"

#include <cstdarg>

namespace DiscProbe {

namespace {

void quietLog(void*, dvd_logger_level_t, const char*, va_list)
{}
const dvd_logger_cb kQuietLogger = {quietLog};

} // namespace

Reader openReader(const std::string& path)
{
    return Reader(DVDOpen2(nullptr, &kQuietLogger, path.c_str()));
}

Ifo openVideoManager(dvd_reader_t* reader)
{
    Ifo vmg(reader ? ifoOpen(reader, 0) : nullptr);
    if (!vmg || !vmg->vmgi_mat)
        return nullptr;
    return vmg;
}

} // namespace DiscProbe
