#pragma once
// Audio settings that depend on the device model: the IO buffer size, the buffer size on Bluetooth routes and
// the voice limit. The tables are compiled in; the model code comes from UIDevicePlatform::platform().

class DVAudioSettings
{
public:
    DVAudioSettings() = delete;

    // For the current device. Any thread.
    static int getBufferSize();
    static int getBluetoothBufferSize();
    static int getMaxVoices();

    // The same tables for a given model code.
    static int getBufferSize(int modelCode);
    static int getBluetoothBufferSize(int modelCode);
    static int getMaxVoices(int modelCode);
};
