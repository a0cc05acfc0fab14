#pragma once

// Keys of the slideshow's two plain records, shared by the editor, the
// renderer, the frame engine, the player and the exporter.
//
// Slide dictionary (one per picture, a mutable Host::Dictionary): the picture
// and its path, rotation, timing, transition to the next slide, the caption
// and its placement, and two caches ("thumbnail", "Filter").
// Frame dictionary: "Image" and "FrameRate" (frames of 1/25 s it is shown).
// Music dictionary (one song per slideshow): path, length, trim, fades and
// volume. Readers treat a missing number key as 0.
//
// The functions below are the record's own, for the project model as much as
// the slideshow maker (ToolFunction's functions of the same purpose call
// them). Any thread that may make pictures; a new slide's font needs the GUI
// application.

#include "Host/Value.h"

#include <QImage>
#include <QString>

namespace SlideKey {
inline constexpr char kImgPath[] = "ImgPath";
inline constexpr char kImage[] = "Image";
inline constexpr char kRotation[] = "Rotation";
inline constexpr char kDuration[] = "Duration";
inline constexpr char kTransitions[] = "Transitions";
inline constexpr char kTransitionsDuration[] = "TransitionsDuration";
inline constexpr char kRandom[] = "Random";
inline constexpr char kText[] = "Text";
inline constexpr char kLocation[] = "Location";
inline constexpr char kLocationChooseCurrent[] = "LocationChooseCurrent";
inline constexpr char kFont[] = "Font";
inline constexpr char kFontColor[] = "FontColor";
inline constexpr char kBold[] = "Bold";
inline constexpr char kItalic[] = "Italic";
inline constexpr char kUnderline[] = "Underline";
inline constexpr char kTextLocationRect[] = "TextLocationRect";
inline constexpr char kXRate[] = "XRate";
inline constexpr char kYRate[] = "YRate";
inline constexpr char kWRate[] = "WRate";
inline constexpr char kHRate[] = "HRate";
inline constexpr char kThumbnail[] = "thumbnail";
inline constexpr char kFilter[] = "Filter";
// Frame dictionary.
inline constexpr char kFrameRate[] = "FrameRate";
} // namespace SlideKey

namespace SlideMusicKey {
inline constexpr char kMusicPath[] = "MusicPath";
inline constexpr char kMusicTime[] = "MusicTime";
inline constexpr char kSlideAudioLong[] = "SlideAudioLong";
inline constexpr char kTrimBegin[] = "TrimBegin";
inline constexpr char kTrimEnd[] = "TrimEnd";
inline constexpr char kFadeIn[] = "FadeIn";
inline constexpr char kFadeOut[] = "FadeOut";
inline constexpr char kMusicVolume[] = "MusicVolume";
} // namespace SlideMusicKey

// Frames per second of every slideshow picture sequence.
inline constexpr int kSlideFramesPerSecond = 25;

namespace SlideRecord {
// Longest side of a slide's picture; larger pictures are scaled down when
// read, so a slideshow of camera pictures stays within memory.
inline constexpr int kMaxImageSide = 2048;

// A new slide for the picture at path with the default settings; "Image" is
// the picture turned upright by its EXIF orientation and scaled to at most
// kMaxImageSide, absent when the file cannot be read.
Host::Dictionary newSlide(const QString& path);
// Running time in whole seconds: each slide's "Duration" plus its
// "TransitionsDuration" when its "Transitions" is non-zero, except the last
// slide's transition. 0 for an empty or null list.
qint32 lengthSeconds(const Host::Array& slides);
// The picture at path, upright and at most maxSide long; null when it cannot
// be read or its decoded size would pass the allocation limit.
QImage loadLimitedImage(const QString& path, int maxSide = kMaxImageSide);
} // namespace SlideRecord
