#pragma once

// GUI thread.

class BusyIndicator;

namespace NSProgressIndicatorColor {

// Makes the indicator light (full brightness), for dark grounds. Nothing for
// a null indicator.
void changeToLightColor(BusyIndicator* indicator);

} // namespace NSProgressIndicatorColor
