#pragma once

// Inputs for the remux tests, made with /usr/bin/ffmpeg and by hand.

#include <QByteArray>
#include <QString>

namespace SkarrowFixtures {

// A raw H.264 Annex B stream (libx264, no B-frames, an IDR every 25 frames,
// 320x240 testsrc2) of `seconds` at `rate` frames per second, cached in the
// fixture cache. Empty on failure (reported to the running test).
QString rawH264(int rate, int seconds = 2);

// Deterministic bytes that FFmpeg's raw H.264 probe rejects (they hold a
// start code with the forbidden bit set) and that hold no SPS.
QByteArray garbage(int sizeBytes);

// A recorder-style file: a 512-byte header of our own making (magic
// "XDAV"; its fields happen to contain 00 00 01 e0, which no H.264 probe
// accepts) followed by the H.264 byte stream.
QByteArray davLikeWrapped(const QByteArray& h264);

// The stream cut into access units and framed as DHAV chunks (the framing
// FFmpeg's "dhav" demuxer reads): one video chunk per frame, H.264 at 25
// frames per second, and an A-law audio chunk after every second frame.
// Empty on failure.
QByteArray dhavFramed(const QString& h264Path);

} // namespace SkarrowFixtures
