#pragma once

// Pictures from ffmpeg's own command line, the reference our decoding, edit
// graph and players are measured against, and how near two pictures are.

#include <QImage>
#include <QString>
#include <QStringList>

namespace FfmpegPictures {

// The frame ffmpeg gives for -ss seconds (with its autorotation) after the
// filter chain `filters` (empty: none), as a picture; no -ss for a negative
// time (stills and covers, which ffmpeg's seeking skips). ffmpeg keeps the
// first frame at or after the time. Null with a failure reported.
QImage frame(const QString& path, double seconds, const QString& filters = {});
QImage picture(const QString& path);

// Peak signal-to-noise ratio over the colour channels, in dB; -1 when the
// sizes differ, 100 for identical pictures.
double psnr(const QImage& a, const QImage& b);
// The same over luma only (BT.601 weights): a DVD keeps less colour detail
// (4:2:0 of 720 x 480) than a compared size shows, so the colour channels
// would measure the disc's format rather than the picture.
double lumaPsnr(const QImage& a, const QImage& b);

// Runs /usr/bin/ffmpeg -nostdin -v error -y with args; false with a failure
// reported.
bool run(const QStringList& args);

} // namespace FfmpegPictures
