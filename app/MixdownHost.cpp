#include "app/MixdownHost.h"

#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/ProjectIO/Mixdown/DVRenderProject.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "Common/ProjectIO/WorkTemporaries.h"
#include "app/HeadlessEngine.h"
#include "app/ProjectSamples.h"
#include "app/StopSignal.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ReplacementFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace app {

namespace {

const std::string kMixdownPrefix(worktemporaries::kMixdownPrefix);
// Less free room than this where the render file goes counts as a full disk.
constexpr std::uint64_t kRenderRoomBytes = 1u << 20;

// The values come from outside (paths, a project's sample references): escaped as log text is, so none
// can break the line or forge another.
void fail(const char* format, const std::string& value, const char* detail = nullptr)
{
    std::fprintf(stderr, "drumvale: ");
    std::fprintf(stderr, format, foundation::escapedForLog(value).c_str());
    if (detail != nullptr) std::fprintf(stderr, ": %s", foundation::escapedForLog(detail).c_str());
    std::fputc('\n', stderr);
}

// What a mixdown needs of the application's start-up, in its order: the session, the content database, the
// engine's channel numbers with the groups' modes and the metronome's sound (which the dispatcher's
// creation prepares in the application), and the audio session on the null device. Left out: the usage
// analytics, the inter-app routing, the audio route and the Link session (with its network threads), which
// only live play and recording use.
void startMixdownSystem(SessionMgr& session)
{
    session.Initialize(false);
    CoreDataManager::sharedInstance().startUp();
    ProjectIO io;
    io.initDrumvaleOnStartUp();
    io.initMetronome();
    // The session without its device: the mixdown renders on the main thread (DVRenderProject::renderHere),
    // and a device's render thread would only take turns with it for the command ring.
    if (!RemoteIO::get().startSession(false)) foundation::logMessage("The audio session did not start");
}

// What keeps the render file's folder from taking the mixdown, as the system would name it; "" when it
// has room and may be written.
std::string renderFolderCause()
{
    const std::string& folder = ConstStrings::sharedString().tmpPath();
    struct statvfs fs
    {};
    if (::statvfs(folder.c_str(), &fs) != 0) return std::strerror(errno) + (" (" + folder + ")");
    if (static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize < kRenderRoomBytes)
        return std::strerror(ENOSPC) + (" (" + folder + ")");
    if (::access(folder.c_str(), W_OK) != 0) return std::strerror(errno) + (" (" + folder + ")");
    return {};
}

std::string lowerExtension(const std::string& path)
{
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Names each sample of the project the content library does not find, one line each; false when the
// song could not sound at all (samples referred to, none found, no recorded audio).
bool reportMissingSamples(const std::string& project)
{
    ProjectSamples samples;
    if (!checkProjectSamples(project, samples)) return true; // the load has read it; nothing more to say
    for (const std::string& reference : samples.missing)
        std::fprintf(stderr, "drumvale: sample not found: %s\n",
                     foundation::escapedForLog(reference).c_str());
    return samples.found > 0 || samples.missing.empty() || samples.hasRecordedAudio;
}

} // namespace

double songSeconds(SessionMgr& session)
{
    const ProjectData& song = session.GetProjectData();
    const double beats = static_cast<double>(song.GetProjectMusicLength()) / engine::kMusicTimePerBeat;
    return beats * 60.0 / std::max(1.0f, song.GetBpm());
}

int renderMixdown(const std::string& project, const std::string& out, bool tail)
{
    const std::string ext = lowerExtension(out);
    if (ext != ".wav" && ext != ".m4a") {
        fail("the mixdown file must end in .wav or .m4a: %s", out);
        return 2;
    }
    std::error_code ec;
    const fs::file_status projectStatus = fs::status(project, ec);
    if (fs::is_directory(projectStatus)) {
        fail("cannot read the project %s", project, "it is a folder; name the .dvlprj file inside it");
        return 1;
    }
    if (!fs::is_regular_file(projectStatus) || !std::ifstream(project).good()) {
        const int error = errno;
        fail("cannot read the project %s", project,
             projectStatus.type() == fs::file_type::not_found ? "no such file"
             : ec                                             ? ec.message().c_str()
                                                              : std::strerror(error));
        return 1;
    }
    const fs::path outPath = fs::absolute(out, ec);
    const fs::path folder = outPath.parent_path();
    const bool outIsFolder = fs::is_directory(outPath, ec);
    if (outIsFolder || !fs::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0) {
        fail("cannot write %s", out, outIsFolder ? "it is a folder" : "no writable folder there");
        return 1;
    }
    // A mixdown needs no sound card: the render thread only hands the engine over and takes it back.
    setenv("DRUMVALE_AUDIO_DEVICE", "null", 1);

    StopSignal stop;
    HeadlessEngine engine(startMixdownSystem);
    engine.waitForContent();
    // Without its content database no sample of the project can be found: name what keeps the database
    // shut (a full disk, say) rather than list every sample as missing.
    if (CoreDataManager::sharedInstance().store() == nullptr) {
        fail("the content library cannot be opened, so no sample of %s can be found", project,
             CoreDataManager::sharedInstance().storeUnavailableReason().c_str());
        return 1;
    }
    SessionMgr& session = engine.session();
    if (!ProjectIO().loadProject(fs::absolute(project).string()) ||
        session.GetProjectData().GetSceneList().GetNumberOfScenes() == 0) {
        fail("cannot read the project %s", project, "not a Drumvale project with a song");
        return 1;
    }
    if (!reportMissingSamples(fs::absolute(project).string())) {
        fail("nothing of %s can sound: none of its samples was found", project);
        return 1;
    }
    // The effects ring out after the song's last bar, as the export screen lets them by default.
    const double seconds =
        songSeconds(session) +
        (tail ? static_cast<double>(Sequencer::kExportTailFrames) / engine::kEngineSampleRate : 0.0);

    // The render file is named after this process; those that killed mixdowns of an earlier version left
    // in the temporary folder itself are cleared first.
    worktemporaries::removeUnusedMixdownFiles(ConstStrings::sharedString().tmpPath());
    // A mixdown onto another disk killed between naming its copy and the rename left that copy beside the
    // output: those of this output's name that no process holds any more go too.
    foundation::removeStaleCopiesOf(outPath.string());
    auto render = DVRenderProject::create(&session);
    render->setProposedName(kMixdownPrefix + std::to_string(::getpid()));
    render->setIncludeTail(tail);
    render->setCompressed(ext == ".m4a");
    // Rendered here, on the main thread: the plan, the render and the file's writes follow each other
    // with nothing to wait for, however busy the machine is.
    const bool tty = ::isatty(STDERR_FILENO) != 0;
    int shown = -1;
    const auto showProgress = [&](int percent) {
        // A terminal sees the figure change in place; a log gets a line every quarter.
        if (percent == shown || (!tty && percent < shown + 25)) return;
        shown = tty ? percent : percent / 25 * 25;
        std::fprintf(stderr, tty ? "\rRendering %s: %3d%%" : "Rendering %s: %d%%\n",
                     fs::path(out).filename().c_str(), shown);
    };
    const bool result = render->renderHere([&](double share) {
        if (stop.requested()) return false;
        showProgress(static_cast<int>(share * 100.0));
        return true;
    });
    if (result) showProgress(100);
    if (tty) std::fputc('\n', stderr);
    if (!result) {
        const std::string cause = stop.requested() ? std::string() : renderFolderCause();
        fail(stop.requested() ? "the mixdown of %s was cancelled" : "the mixdown of %s failed", project,
             cause.empty() ? nullptr : cause.c_str());
        return 1;
    }
    // Written beside the destination and renamed over it: an old file there stays whole until then.
    if (std::string error; !foundation::moveReplacing(render->outputFilePath(), outPath.string(), &error)) {
        // The render is of no use once it cannot reach its destination: it does not wait in the temporary
        // folder for the next start.
        DVRenderProject::removeOutputFile(render->outputFilePath());
        fail("%s", error);
        return 1;
    }
    std::printf("Wrote %s (%.1f s of audio).\n", out.c_str(), seconds);
    return 0;
}

} // namespace app
