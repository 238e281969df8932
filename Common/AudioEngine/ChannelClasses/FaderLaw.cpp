/*
 * Forwards both fader conversions unchanged to AudioHelper, so views and audio code share one
 * curve.
 */
#include "Common/AudioEngine/ChannelClasses/FaderLaw.h"

#include "Common/AudioIO/AudioHelper.h"

namespace faderlaw {

float sliderToVolume(float position) noexcept
{
    return AudioHelper::convertSliderToVolume(position);
}

float volumeToSlider(float gain) noexcept
{
    return AudioHelper::convertVolumeToSlider(gain);
}

} // namespace faderlaw
