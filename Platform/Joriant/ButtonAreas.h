#pragma once

// The rules a menu's hot areas follow before they reach spumux: inside the
// 720 x H picture, an even top and bottom line (a subpicture is shown in
// interlaced fields, and spumux places odd lines badly), not empty, not
// overlapping, at most 36 per page (the DVD-Video limit). Checked before any
// tool runs, so a bad page fails with a message instead of a broken disc.
//
// Thread-safe (pure functions).

#include "Host/Result.h"
#include "Joriant/KJMenuPage.h"

#include <QList>

namespace Joriant {

inline constexpr int kPictureWidth = 720;
inline constexpr int kMaxButtonsPerPage = 36;

// 480 for KJTVStandardNTSC (1), 576 for anything else (PAL).
int pictureHeight(int32_t tvStandard);

enum ErrorCode {
    EmptyButton = 1, // nothing left of a rectangle inside the picture
    OverlappingButtons,
    TooManyButtons,
    MissingInput, // a menu, pre-movie or title file that cannot be read
    NoTitles,
    NoPages,
    ToolFailed, // spumux or dvdauthor ended with an error
    Stopped,    // StopBuild
    FileSystemError,
};
inline constexpr const char* errorDomain = "Joriant";

// The area clamped to the picture, its first line moved down and its last
// line (bottom - 1) moved up to even lines, so the bottom it gives is odd
// (shrinking never makes two areas overlap). An area with nothing left is an
// EmptyButton error.
Host::Result<tagRECT> normalizeButtonArea(const tagRECT& rect, int pictureHeight);

// normalizeButtonArea() for every element of a page, in order, then the
// overlap and count rules. pageNumber (0-based) only goes into messages.
Host::Result<QList<tagRECT>> normalizePageAreas(const QList<KJMenuElement>& elements, int pictureHeight,
                                                int pageNumber);

} // namespace Joriant
