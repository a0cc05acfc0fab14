/*
 * Dresses the check button in a numbered look: the on and off pictures are taken as named slices
 * of one image, and the title colour follows. Mixed-state pictures are not touched.
 */
#include "Foundation/MGCheckButton.h"

#include "Foundation/PJStyles.h"
#include "Foundation/UIManager.h"

void MGCheckButton::setPJButtonStyle(qint64 style)
{
    const PJCheckButtonStyle look = pjCheckButtonStyle(style);
    auto slice = [&](const QString& name) { return UIManager::sliceNamed(name, look.imageName); };
    setNormalImageOnState(slice(look.normalOn));
    setNormalImageOffState(slice(look.normalOff));
    setHoverImageOnState(slice(look.hoverOn));
    setHoverImageOffState(slice(look.hoverOff));
    setAlterImageOnState(slice(look.alterOn));
    setAlterImageOffState(slice(look.alterOff));
    setDisableImageOnState(slice(look.disableOn));
    setDisableImageOffState(slice(look.disableOff));
    setTextColor(look.titleColor);
}
