#pragma once

// Media file information: what a probe of one file (or one child file of a
// source) finds, as programs of video, audio and subtitle streams.
//
// Opening probes synchronously on the calling thread (any thread); the
// objects are immutable afterwards and may be shared across threads. Files
// are outside input: one that cannot be read gives null and an error text.
//
// FourCCs: a stream's code is the container's own codec tag when that is four
// printable characters (MP4 "avc1", "mp4a"; MOV "jpeg", "sowt"; AVI "FMP4");
// otherwise (Matroska, MPEG program and transport streams, WAVE format
// numbers in AVI) one code per codec: mpeg1video "mp1v", mpeg2video "mp2v",
// mpeg4 "MP4V", h264 "H264", hevc "HEVC", vp8 "VP80", vp9 "VP90", av1 "AV01",
// mjpeg "MJPG", png "png ", mp2 "MP2A", mp3 "MP3 ", aac "AAC ", ac3 "AC3 ",
// eac3 "EAC3", dts "DTS ", opus "Opus", vorbis "vorb", flac "fLaC",
// pcm_s16le "sowt", other PCM "lpcm", subrip "SRT ", ass "ASS ",
// mov_text "tx3g", dvd_subtitle "DVDS" (full table in HXMediaFileInfo.cpp);
// any other codec: the first four letters of FFmpeg's codec name. So the
// same codec may carry different codes in different containers: compare
// codecName to know the codec, fourCC to show or match the tag.

#include "Pelliform/OpenLimits.h"

#include "Host/Value.h"

#include <QList>
#include <QString>

#include <memory>

namespace Pelliform {

// What every stream info carries.
class HXStreamInfo
{
public:
    virtual ~HXStreamInfo() = default;

    int ID = 0;             // the container's stream identifier (MPEG-PS stream id, MP4 track id,
                            // transport stream PID) when it gives every stream its own; else the
                            // stream index (AVI, Matroska)
    int index = 0;          // position of the stream in the file
    quint32 fourCC = 0;     // codec four-character code in memory order (Quillon's FourCC form; see above)
    QString codecName;      // FFmpeg's short codec name ("h264", "mp2", ...)
    qint64 bitRate = 0;     // bits per second; 0 when unknown (Matroska stores none)
    double mediaLength = 0; // seconds; the file's length when the container gives none for the stream
    QString language;       // ISO 639 code from the container, may be empty

    // Plain-value form, for keyed archives of media items.
    virtual Host::Dictionary toDictionary() const;
};

class HXVideoStreamInfo : public HXStreamInfo
{
public:
    int width = 0;
    int height = 0;
    double frameRate = 0;           // frames per second (average, else real base rate); 0 for a cover
    int rotation = 0;               // display rotation in degrees clockwise: 0, 90, 180 or 270
    double sampleAspect = 1;        // pixel aspect ratio
    bool isAttachedPicture = false; // cover art, not a moving picture
    QString pixelFormat;

    Host::Dictionary toDictionary() const override;
};

class HXAudioStreamInfo : public HXStreamInfo
{
public:
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0; // 0 for compressed formats without a fixed depth

    Host::Dictionary toDictionary() const override;
};

class HXSubPicStreamInfo : public HXStreamInfo
{
public:
    bool isText = false; // text subtitles (as opposed to pictures)

    Host::Dictionary toDictionary() const override;
};

using HXStreamInfoRef = std::shared_ptr<const HXStreamInfo>;
using HXVideoStreamInfoRef = std::shared_ptr<const HXVideoStreamInfo>;
using HXAudioStreamInfoRef = std::shared_ptr<const HXAudioStreamInfo>;
using HXSubPicStreamInfoRef = std::shared_ptr<const HXSubPicStreamInfo>;

// The streams of one program. A file without programs (all but transport
// streams) is one program, ID 0, with every stream; its rate and length are
// the file's. Of several programs, each has the sum of its streams' rates
// and the longest of their lengths.
class HXProgramInfo
{
public:
    int ID = 0;             // the program number; 0 for the one program of a file without programs
    qint64 bitRate = 0;     // bits per second of the whole program
    double mediaLength = 0; // seconds
    QList<HXVideoStreamInfoRef> videoStreamInfos; // attached pictures (covers) come last
    QList<HXAudioStreamInfoRef> audioStreamInfos;
    QList<HXSubPicStreamInfoRef> subPicStreamInfos;

    Host::Dictionary toDictionary() const;
    // Null when the dictionary is not a program description. Dictionaries
    // come from archives (outside input): a missing key keeps its default,
    // but a value of the wrong kind or out of range (negative sizes, NaN,
    // rotation not a quarter turn, absurd counts or texts) refuses the whole
    // description.
    static std::shared_ptr<HXProgramInfo> fromDictionary(const Host::Dictionary& dict);
};
using HXProgramInfoRef = std::shared_ptr<const HXProgramInfo>;

// One probed file.
class HXFileInfo
{
public:
    QString mediaFilePath; // absolute
    QString mediaFileName; // last path component
    QString formatName;    // FFmpeg's container name ("mov,mp4,m4a,3gp,3g2,mj2", "mpeg", ...)
    // "MP4 ", "MOV " (QuickTime brand), "M4A ", "MKV ", "WEBM" (by extension), "mpg2" (MPEG-PS),
    // "TS1 ", "AVI ", "MP3 ", "WAV ", "IMG " (pictures), ...; 0 for others.
    quint32 containerFourCC = 0;
    qint64 fileSize = 0;
    qint64 bitrate = 0;     // bits per second of the whole file; 0 when unknown
    double mediaLength = 0; // seconds; 0 when unknown (pictures)
    bool isPicture = false; // a still picture file (read by FFmpeg's image demuxers: png, jpeg, ...)
    // At least one for a probed file (a file without a video, audio or
    // subtitle stream is not readable); may be empty only when read back
    // from a dictionary.
    QList<HXProgramInfoRef> programInfos;

    Host::Dictionary toDictionary() const;
    // Null when the dictionary is not a file description (see HXProgramInfo).
    static std::shared_ptr<HXFileInfo> fromDictionary(const Host::Dictionary& dict);
};
using HXFileInfoRef = std::shared_ptr<const HXFileInfo>;

// The information of a media source: one child file for a plain file.
class HXMediaFileInfo
{
public:
    // Probes now; never null. An unreadable file gives one null child and
    // errorString(). The delegate of the original interface is not used.
    static std::shared_ptr<HXMediaFileInfo> initWithMediaFilePath(const QString& path,
                                                                  void* delegate = nullptr);

    QString mediaFilePath() const { return m_path; }
    int childFileCount() const { return static_cast<int>(m_children.size()); }
    // Null when the index is out of range or the child could not be read.
    HXFileInfoRef mediafileInfoAtchildFileIndex(int index) const;
    // The error of a failed probe, for the log.
    QString errorString() const { return m_error; }

    // Probes one file; null with *error set when it cannot be read. `limits`
    // bounds the opening (see openLocalInput).
    static HXFileInfoRef probeFile(const QString& path, QString* error = nullptr,
                                   const OpenLimits& limits = {});

private:
    QString m_path;
    QList<HXFileInfoRef> m_children; // null entries for unreadable children
    QString m_error;
};

} // namespace Pelliform
