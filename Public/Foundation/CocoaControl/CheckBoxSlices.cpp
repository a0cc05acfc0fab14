/*
 * Names the pictures of the check box and the radio button, and loads a whole set into a cell by
 * resolving each name through mainSlice.
 */
#include "CheckBoxSlices.h"

#include "Foundation/MGCheckBoxCell.h"
#include "Foundation/UIManager.h"

namespace CheckBoxSlices {

// The values follow the field order of ImageSet, four on pictures and then four off, so reordering
// the fields would swap pictures without a compile error. The pressed picture is the same for on
// and off here.
const ImageSet checkBoxImages = {"Slice-picture-113_",        "Slice-picture-113_", "Slice-picture-111_",
                                 "CheckBox_Checked_Disabled", "Slice-picture-109_", "Slice-picture-115_",
                                 "Slice-picture-111_",        "Slice-picture-117_"};
const ImageSet radioImages = {"Radio_Checked_Normal",   "Radio_Checked_Normal",    "Radio_Unchecked_Normal",
                              "Radio_Checked_Disabled", "Radio_Unchecked_Normal",  "Radio_Unchecked_Hover",
                              "Radio_Checked_Normal",   "Radio_Unchecked_Disabled"};

QPixmap mainSlice(const QString& sliceName)
{
    return UIManager::sliceNamedInMain(sliceName);
}

void loadImageSet(MGCheckBoxCell& cell, const ImageSet& set)
{
    // Names become pixmaps only at this point; the sets themselves hold plain strings.
    auto slice = [](const char* name) { return mainSlice(QLatin1String(name)); };
    cell.setNormalImageOnState(slice(set.normalOn));
    cell.setHoverImageOnState(slice(set.hoverOn));
    cell.setAlterImageOnState(slice(set.alterOn));
    cell.setDisableImageOnState(slice(set.disableOn));
    cell.setNormalImageOffState(slice(set.normalOff));
    cell.setHoverImageOffState(slice(set.hoverOff));
    cell.setAlterImageOffState(slice(set.alterOff));
    cell.setDisableImageOffState(slice(set.disableOff));
}

} // namespace CheckBoxSlices
