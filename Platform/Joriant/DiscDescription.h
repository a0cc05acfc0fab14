#pragma once

// What KJBuilderHelp hands to the tools: the titles and menu commands made
// from the pages, the dvdauthor XML, the spumux XML and the button pictures.
//
// Layout of a disc with menus: page 0 is the one VMGM menu (the title menu),
// pages 1.. are the menus of titleset 1 (page 1 its root menu), all titles
// are in titleset 1 in the order their paths first appear. Buttons are named
// b1, b2, ... in element order in both XML files.
//
// Thread-safe (pure functions); the pictures need only Qt Gui, no display.

#include "Host/Result.h"
#include "Joriant/KJMenuPage.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace Joriant {

struct DiscSettings
{
    int32_t tvStandard = 1;    // 1 NTSC, 2 PAL
    int32_t discAspect = 2;    // 2 = 4:3, 3 = 16:9
    bool noMenu = false;       // titles only, chained
    bool firstPlayMenu = true; // the disc starts in the menu (else with title 1)
    bool returnToMenu = false; // see titlePostCommand()
    bool loopAllTitles = false;
    // Language of each title's sound (title path -> ISO 639 code as the
    // source tagged it). The titles share one titleset, so its audio stream
    // takes the language of the first title in disc order that has one.
    QMap<QString, QString> titleAudioLanguages;
};

struct MenuPlan
{
    QStringList buttonCommands; // one per element of the page, in order
};

// Chapter starts of title files (seconds from the title's start), keyed by
// the paths of the title links.
using TitleChapters = QHash<QString, QList<double>>;

// A title holds at most this many chapters (DVD-Video's limit).
inline constexpr int kMaxChaptersPerTitle = 99;

struct DiscPlan
{
    QStringList titlePaths; // distinct title files in disc order (title 1 first)
    // Per title path: its chapter starts as chapterStarts() leaves them.
    QList<QList<double>> titleChapters;
    QList<MenuPlan> menus; // one per page; empty for a disc without menus
};

// The titles and button commands of the pages. Needs at least one title.
Host::Result<DiscPlan> planDisc(const QList<KJMenuPage>& pages, const DiscSettings& settings,
                                const TitleChapters& chapters = {});

// The starts a title's chapters can take: finite, not negative, ascending,
// each at least a millisecond after the one before, the first at 0, at most
// kMaxChaptersPerTitle.
QList<double> chapterStarts(const QList<double>& seconds);

// The command after title number title (1-based) of count ends:
//   neither flag:      next title, after the last one the main menu
//   return to menu:    the main menu after every title
//   loop all titles:   next title, after the last one title 1 again
//   both:              next title, after the last one the main menu
// A disc without menus ignores "return to menu" and stops after its last
// title unless it loops.
QString titlePostCommand(int title, int count, const DiscSettings& settings);

// The names of the files as dvdauthor reads them (relative to its working
// folder, which holds links to the real files).
struct DiscFiles
{
    QStringList titleFiles; // one per DiscPlan::titlePaths
    QStringList menuFiles;  // one per page (spumux output)
    QStringList preFiles;   // one per page, empty when the page has none
};

// The titleset's `<audio lang>` is the two-letter form of the language in
// settings.titleAudioLanguages (left out when no title has one DVD can name).
QString dvdauthorXml(const DiscPlan& plan, const DiscFiles& files, const DiscSettings& settings);

// spumux's description of one menu: the pictures' file names and the areas
// (already normalised, see ButtonAreas.h).
QString spumuxXml(const QList<tagRECT>& areas, const QString& highlightFile, const QString& selectFile,
                  int32_t tvStandard);

// A 720 x pictureHeight picture, transparent but for a frame of colour
// around each area: two colours in all, no blending, as spumux needs.
QImage drawButtonPicture(const QList<tagRECT>& areas, int pictureHeight, const QColor& color);

} // namespace Joriant
