#pragma once

// The titles of a DVD-Video source (a VIDEO_TS folder or its parent, an ISO
// image, a mounted disc or its drive) read through libdvdread, and the test
// for encrypted sources, made on raw bytes so that a CSS library libdvdread
// might load cannot hide them. IFOs are opened only through Palleck's checked
// openIfo: sources are outside input. Plain functions; any thread.

#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace Pelliform::DvdTitles {

// A run of sectors in the title VOBs of the title's title set, as a cell
// plays it.
struct Cell
{
    uint32_t firstSector = 0;
    uint32_t lastSector = 0; // inclusive
};

struct Title
{
    int number = 0;     // 1-based on the disc
    int titleSet = 0;   // 1..99
    double seconds = 0; // the program chain's playback time
    qint64 bytes = 0;   // of its cells
    QList<Cell> cells;
    HXProgramInfoRef program; // ID = number; streams from the title set's attributes
};

struct Disc
{
    QList<Title> titles;
    bool encrypted = false; // scrambled packs or the drive's copyright record; no titles then
    QString error;          // why there are no titles (empty for a readable disc without any)
};

Disc read(const QString& path);

// Index of the longest title (the first of equals); -1 for none.
int longestTitle(const QList<Title>& titles);

// An item for a title of the source at path: the source's path, the
// title's length and streams, programID and title ID the title number.
OY_MediaItemRef makeItem(const QString& path, const Title& title, int mediaType);

// The bytes of one title's cells, one after another, read through libdvdread
// (DVDReadBlocks on the title set's title VOBs): what FFmpeg reads as the
// title's program stream. One reader per thread.
class TitleBytes
{
public:
    // Null with *error set when the source is encrypted, unreadable or has
    // no such title (1-based).
    static std::unique_ptr<TitleBytes> open(const QString& path, int titleNumber, QString* error);
    ~TitleBytes();

    qint64 size() const { return m_size; }
    // Up to `size` bytes from `offset`: the count read, 0 at the end, -1 when
    // the source fails.
    int read(qint64 offset, uint8_t* buffer, int size);

private:
    TitleBytes() = default;
    struct Handles;
    std::unique_ptr<Handles> m_handles;
    QList<Cell> m_cells;
    qint64 m_size = 0;
};

// True when one of the first packs of the file has its scrambling bits set.
bool isScrambledVobFile(const QString& path);

} // namespace Pelliform::DvdTitles
