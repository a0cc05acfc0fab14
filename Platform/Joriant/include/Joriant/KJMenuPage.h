#pragma once

// One menu page of a DVD being described to KJBuilderHelp: the menu movie,
// an optional movie played before it, and the page's hot areas.
//
// Rectangles are tagRECT values (left, top, right, bottom; right and bottom
// exclusive) in a 720 x H picture with the origin at the top left, H = 480
// for NTSC and 576 for PAL. They are kept as given; the builder clamps and
// checks them when it builds (see ButtonAreas.h).
//
// Paths are UTF-8 text. A page is a plain value: the builder keeps its own
// copy. Not thread-safe; one thread fills a page.

#include "Host/Geometry.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace Joriant {

using Host::tagRECT;

// Actions of KJMenuPage::AddButton.
enum KJButtonAction : int32_t {
    KJActionPlay = 1,         // plays the page's first title link, or the disc's first title
    KJActionPreviousPage = 2, // the page before this one (stays on the first page)
    KJActionNextPage = 3,     // the page after this one (stays on the last page)
};

struct KJMenuElement
{
    enum Kind { TitleLink, Button };

    Kind kind = TitleLink;
    int32_t action = 0; // KJButtonAction for a Button, 0 for a TitleLink
    QString path;       // the title file of a TitleLink, empty for a Button
    tagRECT rect{};
};

class KJMenuPage
{
public:
    KJMenuPage() = default;
    virtual ~KJMenuPage() = default;
    KJMenuPage(const KJMenuPage&) = default;
    KJMenuPage& operator=(const KJMenuPage&) = default;

    // The page's MPEG-2 menu movie (DVD-compliant program stream).
    virtual void SetMenuVideo(const char* utf8Path);
    // A movie played once before the menu movie, without buttons.
    virtual void SetPreVideo(const char* utf8Path);
    // A hot area that plays the title file; every distinct path of a build
    // becomes one title.
    virtual void AddTitleLink(const char* utf8Path, tagRECT rect);
    // A navigation hot area with a KJButtonAction.
    virtual void AddButton(int32_t action, tagRECT rect);
    // Marks a page of a disc with menus; kept for the description, it changes
    // nothing in the disc written.
    virtual void SetPageOption(int32_t option);

    const QString& menuVideo() const { return m_menuVideo; }
    const QString& preVideo() const { return m_preVideo; }
    const QList<KJMenuElement>& elements() const { return m_elements; }
    bool pageOption() const { return m_pageOption; }

private:
    QList<KJMenuElement> m_elements;
    QString m_menuVideo;
    QString m_preVideo;
    bool m_pageOption = false;
};

} // namespace Joriant
