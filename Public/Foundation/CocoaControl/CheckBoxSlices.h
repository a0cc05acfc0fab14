#pragma once

// Slices of "MainSlice" for the check box family, and its two built-in
// picture sets.

#include <QPixmap>
#include <QString>

class MGCheckBoxCell;

namespace CheckBoxSlices {

// None when the slice does not resolve.
QPixmap mainSlice(const QString& sliceName);

// The on and off pictures of a set, in loading order.
struct ImageSet
{
    const char* normalOn;
    const char* hoverOn;
    const char* alterOn;
    const char* disableOn;
    const char* normalOff;
    const char* hoverOff;
    const char* alterOff;
    const char* disableOff;
};

// The check box (a new cell's set) and the radio button; a pressed radio
// shows the state the click is about to give.
extern const ImageSet checkBoxImages;
extern const ImageSet radioImages;

// Loads the set's eight pictures into the cell; the mixed ones stay.
void loadImageSet(MGCheckBoxCell& cell, const ImageSet& set);

} // namespace CheckBoxSlices
