/*
 * Opens libdvdread readers and IFOs. An IFO passes a header check, then a trial parse in a child
 * process, and only then is parsed in this one, so tables that crash the parser end the child and
 * not the caller.
 */
#include "DvdReadHandles.h"

#include "IfoCheck.h"

#include <cstdarg>
#include <utility>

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

Ifo openIfo(dvd_reader_t* reader, int titleSet, std::string* why)
{
    const auto refuse = [why](std::string reason) {
        if (why)
            *why = std::move(reason);
        return Ifo();
    };
    if (!reader || titleSet < 0 || titleSet > 99)
        return refuse("no such IFO");
    if (std::string problem = ifoHeaderProblem(reader, titleSet); !problem.empty())
        return refuse(std::move(problem));
    // The child's result is lost with the child; only its verdict comes back, hence the second
    // parse below.
    if (!ifoParsesInChild(reader, titleSet))
        return refuse("the tables of the IFO of title set " + std::to_string(titleSet) + " are damaged");
    Ifo ifo(ifoOpen(reader, titleSet));
    if (!ifo || !(titleSet == 0 ? ifo->vmgi_mat != nullptr : ifo->vtsi_mat != nullptr))
        return refuse("the IFO of title set " + std::to_string(titleSet) + " cannot be read");
    return ifo;
}

} // namespace DiscProbe
