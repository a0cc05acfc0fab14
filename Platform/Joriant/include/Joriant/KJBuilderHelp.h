#pragma once

// The DVD structure builder: collects menu pages and disc settings, then
// writes a VIDEO_TS folder with /usr/bin/spumux (the button subpictures of
// each menu movie) and /usr/bin/dvdauthor (the navigation and the VOBs).
//
// Threads
// - The setters, BuildVideoTS(), StopBuild() and the destructor are called
//   from one thread, the owner's (the authoring engine's main thread).
// - A build runs on the builder's own thread. The progress callback is
//   called there: after each multiplexed menu, as authoring advances, and
//   once with the final result. It must not destroy the builder; it may call
//   GetProgress() and errorMessage() (both thread-safe).
//
// Result codes (GetProgress's third value):
//   0 idle, 1 building, 6 done (the folder holds the disc),
//   7 failed (errorMessage() says why; the partial VIDEO_TS is removed),
//   8 stopped by StopBuild() (likewise removed).
// 7 and 8 end a build as surely as 6 does: a waiter treats every code of
// KJResultDone and above as the end, and only 6 as success.
//
// Ownership: the builder keeps copies of the pages; its temporary files live
// in a job folder of Host::TemporaryFolders, removed when the build ends.

#include "Joriant/KJMenuPage.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace Joriant {

enum KJTVStandard : int32_t { KJTVStandardNTSC = 1, KJTVStandardPAL = 2 };
enum KJDiscAspect : int32_t { KJAspect4x3 = 2, KJAspect16x9 = 3 };
enum KJBuildResult : int32_t {
    KJResultIdle = 0,
    KJResultBuilding = 1,
    KJResultDone = 6,
    KJResultFailed = 7,
    KJResultStopped = 8,
};

class KJBuilderHelp
{
public:
    using ProgressCallback = void (*)(void* context);

    KJBuilderHelp();
    // Stops a running build and waits for its end.
    virtual ~KJBuilderHelp();
    KJBuilderHelp(const KJBuilderHelp&) = delete;
    KJBuilderHelp& operator=(const KJBuilderHelp&) = delete;

    // Adds a copy of the page; pages come in disc order, page 0 is the main menu.
    virtual void AddMenuPage(const KJMenuPage& page);
    // Whether the disc starts with the main menu (default) or with title 1.
    virtual void SetFirstPlayMenu(bool firstPlayMenu);
    // 1: a disc without menus; every title link of the pages becomes a
    // title, played one after another. The menu movies are not used.
    virtual void SetNoMenu(int32_t noMenu);
    // Playback after a title ends; see titlePostCommand() in DiscDescription.h.
    virtual void SetReturnToMenu(bool returnToMenu);
    virtual void SetLoopAllTitles(bool loopAllTitles);
    // KJTVStandard; always written into the disc and given to the tools.
    virtual void SetTVStandard(int32_t standard);
    // KJDiscAspect.
    virtual void SetDiscAspect(int32_t aspect);
    // Starts the build into folder (UTF-8; made when missing; its VIDEO_TS
    // is written by dvdauthor) and returns at once. Over an earlier disc the
    // new one is built beside it and moved in once it is whole: the VIDEO_TS
    // then holds the new disc only (disc files VIDEO_TS.*, VTS_nn_n.* of the
    // earlier one go; other files stay), and a failed build leaves the
    // earlier disc as it was. flags must be 0. Returns
    // 0 when the build started, -1 when one is already running or the folder
    // is empty (nothing changes then). Every started build ends with a
    // callback carrying result 6, 7 or 8.
    virtual int32_t BuildVideoTS(const char* utf8Folder, int32_t flags);
    // Waits up to timeoutMs (negative: no limit) for the running build to end;
    // true when no build runs any more. Owner's thread.
    virtual bool waitForBuild(int timeoutMs);
    // Terminates the running tool, removes the partial folder and waits for
    // the build thread (a few seconds at most). Nothing when idle.
    virtual void StopBuild();
    // Menus multiplexed so far, authoring percent (0..100), KJBuildResult.
    // Null pointers are skipped. Any thread.
    virtual void GetProgress(int32_t* spumuxCount, int32_t* progress, int32_t* result);
    // Why the last build failed; empty otherwise. Any thread.
    virtual QString errorMessage() const;
    // Whether a build runs. Any thread.
    virtual bool isBuilding() const;
    // The last lines of the tools' output, for the log. Any thread.
    virtual QString toolLog() const;
    // function(context) is called on the build thread on progress; set it
    // before BuildVideoTS().
    virtual void SetProgressCallback(ProgressCallback function, void* context);
    // The language of a title's sound (the title file's path as the pages
    // link it, UTF-8) as an ISO 639 code, three letters as containers tag
    // streams or two. The titles share one titleset, whose audio stream takes
    // the language of the first title in disc order that has one DVD can
    // name; without one it stays unspecified. Set before BuildVideoTS().
    virtual void SetTitleAudioLanguage(const char* utf8TitlePath, const char* languageCode);
    // The chapters of the title file at utf8TitlePath (as its title links
    // name it): their starts in seconds from the title's start, in any
    // order. A first chapter at 0 is added; starts that are negative, not
    // finite or within a millisecond of the one before are dropped, and a
    // title keeps at most 99. Each starts at the video unit nearest its
    // time, so a start should fall on a GOP's first picture. A title without
    // this call has one chapter; a later call for the same path replaces the
    // earlier one.
    virtual void SetTitleChapters(const char* utf8TitlePath, const QList<double>& startSeconds);

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace Joriant
