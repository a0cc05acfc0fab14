/*
 * Turns the button rectangles of a menu page into areas that fit the picture, or an Error naming
 * the page and button at fault. Each rectangle is clamped and aligned first, then compared with
 * the areas already accepted, so overlap is judged on the final coordinates. The first failure
 * ends the page; no partial list is returned.
 */
#include "ButtonAreas.h"

#include <algorithm>

namespace Joriant {

namespace {

QString describe(const tagRECT& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

// Right and bottom are exclusive, so areas that merely share an edge do not intersect.
bool intersects(const tagRECT& a, const tagRECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

int pictureHeight(int32_t tvStandard)
{
    // Any value other than 1 gets 576 lines.
    return tvStandard == 1 ? 480 : 576;
}

Host::Result<tagRECT> normalizeButtonArea(const tagRECT& rect, int pictureHeight)
{
    tagRECT r{};
    r.left = std::clamp(rect.left, 0, kPictureWidth);
    r.right = std::clamp(rect.right, 0, kPictureWidth);
    r.top = std::clamp(rect.top, 0, pictureHeight);
    r.bottom = std::clamp(rect.bottom, 0, pictureHeight);
    // spumux takes both lines inclusive and wants both even.
    r.top += r.top & 1;
    const int lastLine = r.bottom - 1;
    r.bottom = lastLine - (lastLine & 1) + 1;
    if (r.right <= r.left || r.bottom <= r.top)
        return Host::makeError(
            errorDomain, EmptyButton,
            QStringLiteral("The button area %1 leaves nothing inside the %2 x %3 menu picture.")
                .arg(describe(rect))
                .arg(kPictureWidth)
                .arg(pictureHeight));
    return r;
}

Host::Result<QList<tagRECT>> normalizePageAreas(const QList<KJMenuElement>& elements, int pictureHeight,
                                                int pageNumber)
{
    if (elements.size() > kMaxButtonsPerPage)
        return Host::makeError(errorDomain, TooManyButtons,
                               QStringLiteral("Menu page %1 has %2 buttons; a DVD menu holds at most %3.")
                                   .arg(pageNumber + 1)
                                   .arg(elements.size())
                                   .arg(kMaxButtonsPerPage));
    QList<tagRECT> areas;
    for (const KJMenuElement& element : elements) {
        Host::Result<tagRECT> area = normalizeButtonArea(element.rect, pictureHeight);
        if (!area)
            return Host::makeError(errorDomain, area.error().code,
                                   QStringLiteral("Menu page %1, button %2: %3")
                                       .arg(pageNumber + 1)
                                       .arg(areas.size() + 1)
                                       .arg(area.error().message));
        // Every accepted element appends one area, so areas[i] belongs to elements[i] and
        // areas.size() is the index of the current button. The message shows the rectangles as
        // given, before clamping.
        for (qsizetype i = 0; i < areas.size(); ++i) {
            if (intersects(areas[i], *area))
                return Host::makeError(errorDomain, OverlappingButtons,
                                       QStringLiteral("Menu page %1: button %2 %3 overlaps button %4 %5.")
                                           .arg(pageNumber + 1)
                                           .arg(areas.size() + 1)
                                           .arg(describe(element.rect))
                                           .arg(i + 1)
                                           .arg(describe(elements[i].rect)));
        }
        areas.append(*area);
    }
    return areas;
}

} // namespace Joriant
