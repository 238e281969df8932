/*
 * Maps a device model code to buffer sizes and a voice limit; the overloads without arguments ask
 * UIDevicePlatform for the code on each call and forward it.
 */
#include "Common/Consts/DVAudioSettings.h"

#include "Common/Additional/UIDevice+Platform.h"

int DVAudioSettings::getBufferSize()
{
    return getBufferSize(UIDevicePlatform::platform());
}

int DVAudioSettings::getBluetoothBufferSize()
{
    return getBluetoothBufferSize(UIDevicePlatform::platform());
}

int DVAudioSettings::getMaxVoices()
{
    return getMaxVoices(UIDevicePlatform::platform());
}

int DVAudioSettings::getBufferSize(int modelCode)
{
    return modelCode == 7 ? 1024 : 256;
}

int DVAudioSettings::getBluetoothBufferSize(int modelCode)
{
    const bool slow = (modelCode >= 5 && modelCode <= 17) || modelCode == 28 || modelCode == 33;
    return slow ? 1024 : 256;
}

int DVAudioSettings::getMaxVoices(int modelCode)
{
    if ((modelCode >= 5 && modelCode <= 9) || (modelCode >= 11 && modelCode <= 16) || modelCode == 33)
        return 14;
    // Codes 10 and 17 lie just outside the ranges above, so they get 25 voices, not 14.
    if (modelCode == 10 || modelCode == 17 || modelCode == 28) return 25;
    if (modelCode == 19) return 160;
    return 60;
}
