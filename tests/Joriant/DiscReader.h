#pragma once

// What libdvdread reads back from a VIDEO_TS folder: the menus of the VMGM
// and of titleset 1 with the buttons of their navigation packets, and the
// titles with their lengths, chapters and end commands.

#include <QList>
#include <QString>

namespace DiscReader {

struct Button
{
    int left = 0; // as stored: first and last column and line, inclusive
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Menu
{
    int cellCount = 0;
    QList<Button> buttons; // from the first navigation packet of the last cell
};

struct Title
{
    double seconds = 0;
    int postCommandCount = 0;
    QList<double> chapterStarts; // from the program map and the cells' playback times
};

struct Disc
{
    bool opened = false;
    QString error;
    int titleSetCount = 0;
    QList<Menu> vmgmMenus;    // menus with cells (not dvdauthor's empty helpers)
    QList<Menu> vtsmMenus;    // titleset 1
    QList<Title> titles;      // titleset 1, in title order
    int vtsHeight = 0;        // picture height of titleset 1's titles
    bool vtsWide = false;     // 16:9
    int vtsAudioStreams = 0;  // audio streams of titleset 1's titles
    int vtsAudioFormat = -1;  // of the first: 0 AC-3, 2 MPEG-1, 3 MPEG-2 ext., 4 LPCM, 6 DTS
    QString vtsAudioLanguage; // of the first: two letters, empty when not specified
};

Disc read(const QString& folder);

} // namespace DiscReader
