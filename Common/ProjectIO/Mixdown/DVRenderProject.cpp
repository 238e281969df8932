#include "Common/ProjectIO/Mixdown/DVRenderProject.h"

#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioIO/AudioConverter.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/ProjectIO/WorkTemporaries.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TemporaryFiles.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;
namespace dispatch = foundation::dispatch;

namespace {

constexpr unsigned kFormatAAC = 0x61616320; // 'aac '

// Removes a file (or a link) at path; a folder of that name is left alone. Errors are ignored.
void deleteFile(const std::string& path)
{
    if (path.empty()) return;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status) || fs::is_directory(status)) return;
    fs::remove(path, ec);
}

// Removes path when it is a render's folder (a folder named with the render prefix) with nothing left in it.
void removeEmptyRenderFolder(const fs::path& path)
{
    if (path.empty() || !path.filename().string().starts_with(worktemporaries::kRenderPrefix)) return;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec)) && fs::is_empty(path, ec) && !ec &&
        fs::remove(path, ec))
        foundation::releaseTemporaryFolder(path.string());
}

} // namespace

std::shared_ptr<DVRenderProject> DVRenderProject::create(SessionMgr* session)
{
    return std::shared_ptr<DVRenderProject>(new DVRenderProject(session));
}

DVRenderProject::DVRenderProject(SessionMgr* session) : m_pSession(session) {}

DVRenderProject::~DVRenderProject()
{
    removeEmptyRenderFolder(m_folder);
}

void DVRenderProject::removeOutputFile(const std::string& path)
{
    if (path.empty()) return;
    deleteFile(path);
    removeEmptyRenderFolder(fs::path(path).parent_path());
}

std::int64_t DVRenderProject::renderFrames() const
{
    SessionMgr& s = session();
    ProjectData& project = s.GetProjectData();
    const MixMusicTime length = m_bCurrentScene
                                    ? project.GetSceneMusicLength(SelectedScene(s.GetCurrentSceneID()))
                                    : project.GetProjectMusicLength();
    const std::int64_t frames =
        std::int64_t(length.ConvertToSamPos(project.GetBpm(), engine::kEngineSampleRate));
    return frames + (m_bIncludeTail ? Sequencer::kExportTailFrames : 0);
}

double DVRenderProject::estimatedSizeInMB() const
{
    constexpr double kWavHeaderBytes = 44, kBytesPerFrame = 4, kM4ABytesPerSecond = 256000.0 / 8;
    const double frames = double(renderFrames());
    double bytes = frames * kBytesPerFrame + kWavHeaderBytes;
    if (m_bCompressed) bytes += frames / engine::kEngineSampleRate * kM4ABytesPerSecond;
    return bytes / 1000000.0;
}

SessionMgr& DVRenderProject::session() const
{
    return m_pSession != nullptr ? *m_pSession : *g_sessionMgr;
}

bool DVRenderProject::isAcceptableName(const std::string& name)
{
    return foundation::isPlainFileName(name) && name.find("..") == std::string::npos;
}

bool DVRenderProject::start(CompletionBlock completion)
{
    if (!prepareForRender()) return false;
    m_completionBlock = std::move(completion);
    // The running render keeps this object alive, whoever else lets go of it.
    dispatch::globalQueue(dispatch::Priority::Default).async([self = shared_from_this()] { self->render(); });
    return true;
}

bool DVRenderProject::startAndWait()
{
    if (foundation::isMainThread()) {
        // render() waits for the main queue; on the main thread nothing would serve it.
        foundation::logMessage("DVRenderProject: startAndWait refused on the main thread");
        return false;
    }
    if (!prepareForRender()) return false;
    m_completionBlock = nullptr;
    return render();
}

void DVRenderProject::cancel()
{
    m_shouldCancel.store(true);
    session().CancelRender();
}

bool DVRenderProject::prepareForRender()
{
    if (m_isRendering.load()) return false;
    // The name comes from the user and both files are deleted before rendering: it must not lead out of
    // the temporary folder.
    if (!isAcceptableName(m_proposedName)) {
        foundation::logMessage("Mixdown name refused: \"%s\" is not a plain file name",
                               m_proposedName.c_str());
        return false;
    }
    // Each render writes into a folder of its own, so renders of the same name (in this process or
    // another) never write, convert or delete each other's files. This process holds it in use (locked)
    // until it removes it or ends: those no process holds any more are cleared here and at start-up.
    const ConstStrings& cs = ConstStrings::sharedString();
    const std::string prefix(worktemporaries::kRenderPrefix);
    std::error_code ec;
    fs::create_directories(cs.tmpPath(), ec);
    foundation::removeUnusedTemporaryFolders(cs.tmpPath(), prefix);
    removeEmptyRenderFolder(m_folder);
    const std::string folder =
        foundation::makeTemporaryFolderInUse(cs.tmpPath(), prefix + std::to_string(::getpid()) + "-");
    if (folder.empty()) {
        foundation::logMessage("Mixdown: cannot make a render folder in %s", cs.tmpPath().c_str());
        return false;
    }
    m_folder = folder;
    m_isRendering.store(true);
    m_shouldCancel.store(false);
    const std::string base = foundation::appendingPathComponent(folder, m_proposedName);
    m_intermediateFilePath = base + "." + cs.wavPathExt();
    m_outputFilePath = m_bCompressed ? base + "." + cs.aacPathExt() : m_intermediateFilePath;
    return true;
}

// The end of the mixdown as the main thread sees it: a main-loop watch at the poll interval reads the
// session there (where its outcome changes) and wakes the waiting render at once when the mixdown is over,
// so the render thread neither sleeps out an interval nor crosses to the main queue to ask.
struct DVRenderProject::EndWatch
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool succeeded = false;
    foundation::TimerId timer = foundation::kInvalidTimerId;
};

bool DVRenderProject::checkEnd(EndWatch& watch) const
{
    SessionMgr& s = session();
    const MixdownRunner::Outcome outcome = s.GetMixdownOutcome();
    // The mixdown thread hands the engine back just before it shows itself finished: wait for both.
    if (s.IsRendering() || outcome == MixdownRunner::Outcome::Running) return false;
    {
        const std::lock_guard<std::mutex> lock(watch.mutex);
        watch.done = true;
        watch.succeeded = outcome == MixdownRunner::Outcome::Succeeded;
    }
    watch.ended.notify_one();
    return true;
}

bool DVRenderProject::render()
{
    bool started = false;
    const std::string wav = m_intermediateFilePath;
    const auto watch = std::make_shared<EndWatch>();
    dispatch::mainQueue().sync([&] {
        SessionMgr& s = session();
        started = m_bCurrentScene ? s.RenderCurrentSceneToFile(wav, m_bIncludeTail)
                                  : s.RenderProjectToFile(wav, m_bIncludeTail);
        if (!started) return;
        foundation::RunLoop& loop = foundation::RunLoop::main();
        // The watch keeps the state it signals alive after the woken render has let go of it; the waiting
        // render keeps this object alive.
        watch->timer = loop.scheduleTimer(
            m_pollSeconds, true,
            [this, watch, &loop] {
                if (checkEnd(*watch)) loop.invalidateTimer(watch->timer);
            },
            foundation::TimerMode::Common);
    });
    bool result = false;
    if (started) {
        std::unique_lock<std::mutex> lock(watch->mutex);
        watch->ended.wait(lock, [&] { return watch->done; });
        // Success only when the whole WAV is there: a file that could not be created or written fails.
        result = watch->succeeded;
    } else {
        foundation::logMessage("Mixdown: the session refused to render (a mixdown is already running)");
    }
    result = convertAndTidy(result);
    dispatch::mainQueue().sync([this] { session().RenderCleanup(); });
    if (m_completionBlock)
        dispatch::mainQueue().async([block = m_completionBlock, result] { block(result); });
    return result;
}

bool DVRenderProject::convertAndTidy(bool result)
{
    const bool cancelled = m_shouldCancel.load();
    if (!result && !cancelled) {
        // Nothing half-written stays behind to pass for a mixdown.
        deleteFile(m_intermediateFilePath);
        deleteFile(m_outputFilePath);
    } else if (m_bCompressed && !cancelled) {
        const std::int32_t status =
            AudioConverter().doConvertFile(m_intermediateFilePath, m_outputFilePath, kFormatAAC, 0.0);
        if (status != 0) {
            deleteFile(m_outputFilePath);
            foundation::logMessage("DoConvertFile failed! %d", status);
            std::fflush(stdout);
            result = false;
        }
        if (!m_bKeepIntermediate) {
            deleteFile(m_intermediateFilePath);
            m_intermediateFilePath.clear();
        }
    }
    m_isRendering.store(false);
    if (m_shouldCancel.load()) {
        deleteFile(m_intermediateFilePath);
        deleteFile(m_outputFilePath);
        result = false;
    }
    if (!result) removeEmptyRenderFolder(m_folder);
    return result;
}

bool DVRenderProject::renderHere(const std::function<bool(double)>& progress)
{
    if (!foundation::isMainThread()) {
        foundation::logMessage("DVRenderProject: renderHere refused off the main thread");
        return false;
    }
    if (!prepareForRender()) return false;
    m_completionBlock = nullptr;
    const MixdownRunner::Outcome outcome = session().RenderToFileHere(
        m_intermediateFilePath, m_bIncludeTail, m_bCurrentScene, [this, &progress](double share) {
            const bool goOn = !progress || progress(share);
            if (!goOn) m_shouldCancel.store(true);
            return goOn;
        });
    const bool result = convertAndTidy(outcome == MixdownRunner::Outcome::Succeeded);
    session().RenderCleanup();
    return result;
}
