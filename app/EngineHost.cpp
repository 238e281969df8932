/*
 * Loads a song, plays it by running the main run loop inside playSong, then saves the working
 * copy. A repeating timer watches for the stop signal and the song's end and breaks out of the
 * loop. The order matters: the project is loaded after the content wait, and the save comes once
 * the loop has ended and playback has stopped. The signal handling and the engine are locals of
 * playSong, so a return shuts the engine down first and then restores the signal handlers.
 */
#include "app/EngineHost.h"

#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/Main/SystemStartUp.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "Common/Services/Analytics/Analytics.h"
#include "app/HeadlessEngine.h"
#include "app/MixdownHost.h"
#include "app/StopSignal.h"
#include "platform/foundation/RunLoop.h"

#include <cstdio>
#include <utility>

namespace app {

namespace {

constexpr double kWatchSeconds = 0.05;

// The application's start-up without its window: the same steps in the same order, up to (not including)
// the project load.
void startWholeSystem(SessionMgr& session)
{
    Analytics::initialize();
    // Without the window there is no store to show: the sound-pack manager stays off.
    DispatcherServices services = DVDispatcher::defaultServices();
    services.startPackManager = nullptr;
    services.stopPackManager = nullptr;
    DVDispatcher::setSharedServices(std::move(services));
    SystemStartUp().startEngineSystem(session);
}

} // namespace

int playSong(const std::function<void()>& quitting)
{
    StopSignal stop;
    HeadlessEngine engine(startWholeSystem);
    engine.waitForContent();
    SessionMgr& session = engine.session();
    ProjectIO io;
    const bool workingCopy = io.loadTmpProject();
    if (!io.movedAsidePath().empty())
        std::fprintf(stderr, "drumvale: the working copy could not be read; it was kept as %s\n",
                     io.movedAsidePath().c_str());
    const SceneList& scenes = session.GetProjectData().GetSceneList();
    const double seconds = songSeconds(session);
    // Both are tested because scenes may exist without any length; past this point position 0
    // names a scene to select.
    if (scenes.GetNumberOfScenes() == 0 || seconds <= 0.0) {
        std::fprintf(stderr,
                     "drumvale: nothing to play: no working copy and no demo project (%s) with a song\n",
                     std::string(ProjectIO::kDemoProject).c_str());
        return 1;
    }
    // Fractions of a second are cut, not rounded: 125.9 s prints as 2:05.
    std::printf("Playing %s: %d scenes, %d:%02d at %.0f BPM%s. Ctrl-C stops.\n",
                workingCopy ? "the working copy" : "the demo project", scenes.GetNumberOfScenes(),
                static_cast<int>(seconds) / 60, static_cast<int>(seconds) % 60,
                static_cast<double>(session.GetProjectData().GetBpm()),
                engine.audioRunning() ? "" : " (no sound: the audio session did not start)");
    // Into a pipe or file stdout is usually block-buffered, so without this the line could stay
    // unseen until the end.
    std::fflush(stdout);

    session.SetLoopMode(false); // through the scene list, once
    session.SetSelectedScene(SelectedScene(scenes.GetSceneIDForPos(0)), true);
    session.StartPlaying();
    const MixMusicTime end = session.GetProjectData().GetProjectMusicLength();
    bool interrupted = false;
    foundation::RunLoop& loop = foundation::RunLoop::main();
    // The callback captures playSong's locals by reference, so the timer has to be invalidated
    // before they go out of scope.
    const foundation::TimerId watch = loop.scheduleTimer(
        kWatchSeconds, true,
        [&] {
            // Stays set once raised, so the message after the loop can tell a stop from the song's
            // own end.
            if (stop.requested()) interrupted = true;
            if (interrupted || !session.IsPlaying() || session.GetCurrMusicTime() >= end) {
                if (quitting) quitting();
                loop.stop();
            }
        },
        foundation::TimerMode::Common);
    loop.run();
    loop.invalidateTimer(watch);
    session.StopPlaying();
    std::printf(interrupted ? "\nStopped.\n" : "The song has ended.\n");

    // Checked before the save, so a song loaded without its samples does not replace the working
    // copy on disk.
    if (ProjectIO::isWorkingCopyHeldBack()) {
        std::fprintf(stderr, "drumvale: the working copy was not saved: it was read without the content "
                             "library, so it holds none of its samples\n");
        return 1;
    }
    ProjectIO save;
    if (!save.saveTmpProject()) {
        std::fprintf(stderr, "drumvale: %s\n", save.saveFailureMessage().c_str());
        return 1;
    }
    std::printf("Saved the working copy.\n");
    return 0;
}

} // namespace app
