/*
 * Turns a style number into pictures for the track, its filled part and both knob states; a number
 * without a style leaves the current pictures in place.
 */
#include "Foundation/HXCustomSliderCell.h"

#include "Foundation/PJStyles.h"
#include "Foundation/UIManager.h"

void HXCustomSliderCell::setPJSliderStyle(int style)
{
    const std::optional<PJSliderStyle> look = pjSliderStyle(style);
    if (!look)
        return;
    setSliderTrackImage(UIManager::sliceNamed(look->track, look->imageName));
    setSliderTrackPosImage(UIManager::sliceNamed(look->filledTrack, look->imageName));
    setKnobNormalImage(UIManager::sliceNamed(look->knob, look->imageName));
    setKnobFocusImage(UIManager::sliceNamed(look->focusedKnob, look->imageName));
}
