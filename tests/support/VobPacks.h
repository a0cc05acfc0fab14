#pragma once

// A small reader of MPEG-2 program streams as DVD writes them (2,048-byte
// packs): each pack's system clock reference and mux rate, and what its PES
// packets carry, so tests can check the rates a player's buffers see.

#include <QList>
#include <QString>

#include <cstdint>

namespace VobPacks {

struct Pack
{
    int64_t scr = 0;        // system clock reference, 27 MHz ticks (base x 300 + extension)
    int64_t muxRate = 0;    // bits per second, as the pack header declares it
    int64_t videoBytes = 0; // PES payload of the video streams (0xE0..0xEF)
    int64_t audioBytes = 0; // PES payload of MPEG audio (0xC0..0xDF) and private stream 1 (AC-3, LPCM)
};

struct Reading
{
    QList<Pack> packs;
    QString error; // empty when every pack was read
};

// Reads every pack of a file; stops at the first that is no 2,048-byte
// MPEG-2 pack (error says where).
Reading read(const QString& path);

struct Peaks
{
    int64_t packBits = 0;  // whole packs
    int64_t videoBits = 0; // video payload
    int64_t audioBits = 0; // audio payload
    int windows = 0;       // complete one-second windows looked at
};

// The most bits whose packs' clock references fall within one second, over
// every window starting at a pack and lying wholly inside the stream. A clock
// that goes back (a new title of a VOB file) starts a new run.
Peaks oneSecondPeaks(const QList<Pack>& packs);

} // namespace VobPacks
