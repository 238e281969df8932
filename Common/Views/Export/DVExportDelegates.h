#pragma once
// What the export screens tell the export workflow. Every end carries a flag that is true when the user
// cancelled or the operation failed. Main thread only.
#include <optional>
#include <string>

class DVExportAudioDelegate
{
public:
    virtual ~DVExportAudioDelegate() = default;
    // `wavFile`: the intermediate WAV of a compressed export, nullopt otherwise.
    virtual void exportAudioRenderComplete(const std::string& path, const std::optional<std::string>& wavFile,
                                           const std::string& trackName, bool currentScene, bool loopable,
                                           bool canceled) = 0;
    virtual void exportAudioBackPressed() = 0;
    // Share pressed with these choices: true when the delegate shares again the render it kept for them,
    // so that nothing is rendered.
    virtual bool exportAudioShareKeptRender(const std::string& trackName, bool currentScene, bool loopable,
                                            bool compressed)
    {
        (void)trackName, (void)currentScene, (void)loopable, (void)compressed;
        return false;
    }
};

class DVExportToStompdeckDelegate
{
public:
    virtual ~DVExportToStompdeckDelegate() = default;
    // `leftOut`: the line naming the samples the zip had to leave out and why, "" when it has them all.
    virtual void exportProjectComplete(const std::string& zipPath, const std::string& leftOut) = 0;
    virtual void exportProjectShouldClose() = 0;
};

class DVSoundCloudBaseDelegate
{
public:
    virtual ~DVSoundCloudBaseDelegate() = default;
    virtual void soundCloudControllerShouldClose(bool cancelled) = 0;
    virtual void soundCloudControllerFailedToConnect() = 0;
};
