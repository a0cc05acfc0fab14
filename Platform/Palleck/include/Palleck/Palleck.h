#pragma once

// The DVD copy engine: copies an unencrypted DVD-Video (a disc's drive or
// mount point, a VIDEO_TS folder, or an ISO image) into a folder, as its
// VIDEO_TS. Built on libdvdread. A plain C interface with an opaque handle;
// the copy runs on a thread of the engine and reports through the callback.
//
// Threads: the functions may be called from any thread, one handle from one
// thread at a time. The callback runs on the engine's copy thread; it must
// not call DVDCopyStop or DVDCopyDestroy on its own handle.

#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

#define PALLECK_EXPORT __attribute__((visibility("default")))

typedef struct PalleckCopy* HDVDCOPY;

// Messages of the callback (message, wParam, lParam):
enum DVDCopyMessage {
    DVDCopyReadingIFO = 0, // wParam: number of IFO files
    DVDCopyStarted = 1,
    DVDCopyCopyingIFO = 2, // wParam: IFO number
    DVDCopyCopyingBMP = 3, // wParam: picture number (none on DVD-Video)
    DVDCopyCopyingMenuVOB = 4, // wParam: menu VOB number
    DVDCopyProgress = 5, // wParam: percent 0..100
    DVDCopyError = 6, // wParam: DVDCopyErrorCode; the copy has ended
    DVDCopyCopyingVOB = 7, // wParam: IFO index, lParam: title
    DVDCopyDone = 8, // the copy has ended well
};

enum DVDCopyErrorCode {
    DVDCopyErrorNotDVD = 1, // the source is no readable DVD-Video (also: encrypted)
    DVDCopyErrorIFORead = 2,
    DVDCopyErrorDiskFull = 3,
    DVDCopyErrorNoPermission = 4,
    DVDCopyErrorDrive = 5, // reading the source failed during the copy
    DVDCopyErrorStopped = 6, // DVDCopyStop ended the copy
};

// Returns nonzero when the event was taken.
typedef int (*DVDCopyCallBack)(void* context, unsigned int message, long wParam, long lParam);

PALLECK_EXPORT HDVDCOPY DVDCopyCreate(void);
PALLECK_EXPORT void DVDCopySetCallBack(HDVDCOPY handle, DVDCopyCallBack callback, void* context);
// The folder of the calling program (zero-terminated UTF-32); kept, not used.
PALLECK_EXPORT bool DVDCopySetAppPath(HDVDCOPY handle, const wchar_t* path);
// Source (drive, mount point, VIDEO_TS folder or its parent, ISO image) and
// target folder (VIDEO_TS is made inside it), zero-terminated UTF-32. False
// when either is empty or too long, or a copy runs.
PALLECK_EXPORT bool DVDCopySetTask(HDVDCOPY handle, const wchar_t* source, const wchar_t* targetFolder);
// 0: the whole disc (the only mode).
PALLECK_EXPORT void DVDCopySetMode(HDVDCOPY handle, int mode);
// Starts the copy thread; false without a task or when a copy runs.
PALLECK_EXPORT bool DVDCopyStart(HDVDCOPY handle);
// Ends a running copy and waits for its thread; the copy reports
// DVDCopyError with DVDCopyErrorStopped and removes what it wrote. True when
// a copy was running.
PALLECK_EXPORT bool DVDCopyStop(HDVDCOPY handle);
PALLECK_EXPORT bool DVDCopyPause(HDVDCOPY handle);
PALLECK_EXPORT bool DVDCopyResume(HDVDCOPY handle);
// Stops a running copy and frees the handle.
PALLECK_EXPORT void DVDCopyDestroy(HDVDCOPY handle);
// The last error's text (UTF-8), empty when none; valid until the next call
// on the handle.
PALLECK_EXPORT const char* DVDCopyLastError(HDVDCOPY handle);

#ifdef __cplusplus
}
#endif
