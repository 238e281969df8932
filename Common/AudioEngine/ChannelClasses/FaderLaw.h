#pragma once
// The group fader's law for the views, which reach the live sound setup but not the audio I/O helpers
// that own it: the same curves as AudioHelper::convertSliderToVolume and convertVolumeToSlider. Any thread.

namespace faderlaw {

// Fader position 0..1 to gain: 0 -> 0, 1 -> 1.
float sliderToVolume(float position) noexcept;
// Gain to fader position, the inverse.
float volumeToSlider(float gain) noexcept;

} // namespace faderlaw
