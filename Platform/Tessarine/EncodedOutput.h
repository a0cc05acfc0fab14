#pragma once

// The encoding half every Tessarine writer shares: an audio encoder set up
// for the output, and the one loop that feeds an encoder and writes what it
// gives. Internal to Tessarine. Used by one thread at a time per output.

#include "Pelliform/FFmpegSupport.h"

#include "Host/Result.h"

#include <QString>

#include <cstdint>

namespace Tessarine {

namespace WriteErrors {
constexpr int kEncoderError = 4;
constexpr int kOutputError = 5;
} // namespace WriteErrors

// Adds a stream encoded by `encoderName` at the rate the encoder has nearest
// `sampleRate` (48 kHz when 0), in the encoder's first sample format, with
// the default layout of `channels` and `bitrate` bits per second (0: the
// encoder's choice). Error domain "Tessarine".
Host::Result<Pelliform::EncodedStream> addAudioEncoder(AVFormatContext* output, const QString& encoderName,
                                                       int sampleRate, int channels, int64_t bitrate);

// Sends `frame` (its pts in the encoder's time base; null flushes) and writes
// every packet the encoder gives into `stream` of `output`. `packet` is the
// caller's scratch packet. Error domain "Tessarine"; `outputFile` names the
// file in write errors.
Host::Result<void> encodeAndWrite(AVFormatContext* output, const Pelliform::EncodedStream& stream,
                                  AVPacket* packet, AVFrame* frame, const QString& outputFile);

} // namespace Tessarine
