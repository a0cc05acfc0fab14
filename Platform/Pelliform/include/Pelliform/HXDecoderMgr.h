#pragma once

// The decoder manager's probing operations: media information of a file for
// a decode mode, and the two checks the music pickers use.
//
// Stateless apart from the user default it reads; safe on any thread (the
// callers use it on the main thread; a probe opens the file synchronously).

#include "Pelliform/HXMediaFileInfo.h"

#include <QString>

namespace Pelliform {

class HXDecoderMgr
{
public:
    // The decode modes callers pass: 4 is the old decoding path, 11 the
    // current one. Both read files the same way here.
    static constexpr int kOldDecodeMode = 4;
    static constexpr int kDecodeMode = 11;

    // The shared instance, made on first use.
    static HXDecoderMgr& defaultHXDecoderMgr();

    // The file information of path (its mediaLength in seconds and its
    // programInfos), or null when the file cannot be read or decodeMode is
    // neither 4 nor 11; *error then says why.
    HXFileInfoRef getMediaInfo(const QString& path, int decodeMode, QString* error = nullptr) const;

    // ---- the application's additions -------------------------------------

    // 4 when the user default "currentUseOldMode" is true, else 11.
    static int currentDecodeMode();

    // The file's length in seconds; 0 when it cannot be read.
    double getMediaLong(const QString& path) const;

    // Whether path can serve as music: not empty, readable, with program
    // information and at least 1 s long. An empty path is refused without
    // opening anything.
    bool isRightAudio(const QString& path) const;

private:
    HXDecoderMgr() = default;
};

} // namespace Pelliform
