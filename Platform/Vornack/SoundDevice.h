#pragma once

#include "SoundOutput.h"

namespace Vornack {

// The system's default sound device through Qt Multimedia; null when there is none.
std::unique_ptr<SoundOutput> createDeviceOutput();

} // namespace Vornack
