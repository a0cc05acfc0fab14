#pragma once

// Hooks for tests of the players: the null sound output, which takes samples
// in real time without a device, and what it hears.

#include <functional>

namespace Vornack::Testing {

// Players made after this use the null output (as with BRENNOW_NULL_AUDIO set).
void useNullSound(bool null);

// Called on the sound thread for every block the null output takes: its time
// line position, length (seconds) and peak level after volume and fades.
using SoundRecorder = std::function<void(double seconds, double length, float peak)>;
void setSoundRecorder(SoundRecorder recorder);

// Called on the main thread for every picture shown while playing: its time
// line position, the clock when it is shown, and how many pictures that
// player has dropped so far (too late to show). Null: none.
using PictureRecorder = std::function<void(double seconds, double clock, int dropped)>;
void setPictureRecorder(PictureRecorder recorder);

} // namespace Vornack::Testing
