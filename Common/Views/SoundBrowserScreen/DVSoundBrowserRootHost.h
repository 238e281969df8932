#pragma once
// What the sound browser asks of the application's root screen, which lives above the views: the busy lock
// while the lists are rebuilt for a new group, and stopping a running sequencer recording before a song
// preview. The application delegate installs its own; without one both do nothing. Main thread.

class DVSoundBrowserRootHost
{
public:
    virtual ~DVSoundBrowserRootHost() = default;
    virtual void lockUI(bool locked) = 0;
    virtual void stopRecording() = 0;

    // The installed host, or null (not owned).
    static DVSoundBrowserRootHost* installed();
    static void install(DVSoundBrowserRootHost* host);
};
