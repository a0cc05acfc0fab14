#pragma once

// Keys of the menu page dictionaries (frames, buttons, texts, custom media and
// music) that MenuPage holds. The constant names are the key strings; they are
// the archive form of the project, so they never change (memn_frameRect
// included). Values are Host::Dictionary values: strings, numbers (float,
// integer, bool), QRectF in the page's background space (origin bottom left),
// arrays, nested dictionaries and model objects of registered classes; never a
// QFont, QColor or QImage, which a keyed archive cannot write (text attributes
// are plain dictionaries, Lumivane::TextAttributes; see MenuPage.h).

#include <QString>

namespace Trennic {

// ---- Title link keys (frames and title texts)
// title node (MediaNode): the title the element stands for
inline const QString menu_itemUserObject = QStringLiteral("menu_itemUserObject");
// media item (Pelliform::OY_MediaItem) of a single-video title
inline const QString menu_itemVideo = QStringLiteral("menu_itemVideo");
// array of slide dictionaries of a slideshow title, in their plain form:
// caption font and colour as text attributes, no picture (the application's
// MenuSlides.h makes it; the title node keeps the slides themselves)
inline const QString menu_itemSlideshow = QStringLiteral("menu_itemSlideshow");
// music dictionary of a slideshow title
inline const QString menu_itemSlideMusic = QStringLiteral("menu_itemSlideMusic");
// array of media items merged into one title, in order
inline const QString menu_itemMergeArray = QStringLiteral("menu_itemMergeArray");
// path of the converted title file; written by the authoring engine
inline const QString menu_itemLink = QStringLiteral("menu_itemLink");

// ---- Frame dictionary
// QRectF: outer rectangle of the frame (the misspelling is the key)
inline const QString memn_frameRect = QStringLiteral("memn_frameRect");
// QRectF: clickable area and video area, origin relative to memn_frameRect's
inline const QString menu_frameHotRect = QStringLiteral("menu_frameHotRect");
// string: picture drawn over the frame
inline const QString menu_frameImageFile = QStringLiteral("menu_frameImageFile");
// string: mask picture shaping the frame's video
inline const QString menu_frameMaskFile = QStringLiteral("menu_frameMaskFile");
// QRectF: part of the mask picture to use
inline const QString menu_frameMaskArea = QStringLiteral("menu_frameMaskArea");
// integer: 0 blends the mask with itself into an alpha mask, else as is
inline const QString menu_frameMaskFunction = QStringLiteral("menu_frameMaskFunction");

// ---- Button dictionary
// QRectF: the button's rectangle
inline const QString menu_buttonRect = QStringLiteral("menu_buttonRect");
// string: the button's picture
inline const QString menu_buttonImage = QStringLiteral("menu_buttonImage");

// ---- Text dictionary
// string: the text
inline const QString menu_text = QStringLiteral("menu_text");
// QRectF: the text's rectangle
inline const QString menu_textRect = QStringLiteral("menu_textRect");
// dictionary: Lumivane::TextAttributes::toDictionary()
inline const QString menu_textAttribute = QStringLiteral("menu_textAttribute");
// string: font name chosen for the text
inline const QString menu_textfontname = QStringLiteral("menu_textfontname");
// QRectF: clickable area of a text button
inline const QString menu_textHotRect = QStringLiteral("menu_textHotRect");
// integer: 0 marks a text the user added
inline const QString menu_textType = QStringLiteral("menu_textType");

// ---- Custom media dictionary (own background, or inside a frame)
// string: the user's medium
inline const QString menu_cusMediaFile = QStringLiteral("menu_cusMediaFile");
// integer: 0 video, 1 picture
inline const QString menu_cusMediaType = QStringLiteral("menu_cusMediaType");
// bool: use one still frame of the video
inline const QString menu_cusMediaSnipFrame = QStringLiteral("menu_cusMediaSnipFrame");
// string: the snipped still picture
inline const QString menu_cusMediaSnipFramePath = QStringLiteral("menu_cusMediaSnipFramePath");
// float seconds: time of the snipped frame
inline const QString menu_cusMediaSnipFrameTime = QStringLiteral("menu_cusMediaSnipFrameTime");
// float seconds: start of the used part
inline const QString menu_cusMediaTrimBegin = QStringLiteral("menu_cusMediaTrimBegin");
// float seconds: length of the used part
inline const QString menu_cusMediaTrimLength = QStringLiteral("menu_cusMediaTrimLength");

// ---- Music dictionary
// string: the music file
inline const QString menu_musicFile = QStringLiteral("menu_musicFile");
// float seconds: start of the used part
inline const QString menu_musicTrimBegin = QStringLiteral("menu_musicTrimBegin");
// float seconds: length of the used part
inline const QString menu_musicTrimLength = QStringLiteral("menu_musicTrimLength");
// float gain 0..1; exactly 1 leaves the sound unchanged
inline const QString menu_musicVolume = QStringLiteral("menu_musicVolume");
// float seconds
inline const QString menu_musicFadeInLength = QStringLiteral("menu_musicFadeInLength");
// float seconds
inline const QString menu_musicFadeOutLength = QStringLiteral("menu_musicFadeOutLength");

} // namespace Trennic
