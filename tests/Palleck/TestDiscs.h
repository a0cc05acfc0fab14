#pragma once

// DVD-Video sources for the copy engine and region tool tests, authored once
// per test process with dvdauthor from a fixture clip (two title sets, menus
// in the video manager and title set 1) and turned into an ISO image with
// genisoimage.

#include <QString>

namespace TestDiscs {

// The folder holding VIDEO_TS; empty (and a test failure) when authoring failed.
QString authoredFolder();
// The same disc as an ISO image.
QString authoredImage();
// A disc whose titles differ in length, without menus: 2 s and 4 s in title
// set 1, 2 s in title set 2, so the longest is title 2.
QString unevenFolder();

// Copies the authored folder into parent/name and gives the new folder.
QString copyOfFolder(const QString& parent, const QString& name);
// An ISO image of folder (the folder holding VIDEO_TS), written to isoPath.
bool makeImage(const QString& folder, const QString& isoPath);

// Sets the PES scrambling bits of the video and audio packs of a VOB, as a
// CSS-encrypted disc has them. Gives the number of packs changed.
int scrambleVob(const QString& vobPath);

// Writes mask into the region byte of VIDEO_TS.IFO and VIDEO_TS.BUP.
bool setRegionMask(const QString& folder, int mask);

// The region tool of this build (<build>/bin/Brastel).
QString brastelProgram();

// Runs a program (no shell); its exit code, or -1 when it did not run.
int run(const QString& program, const QStringList& arguments, QString* out = nullptr, QString* err = nullptr);

// True when the two files have the same bytes, as cmp says.
bool sameBytes(const QString& a, const QString& b);

} // namespace TestDiscs
