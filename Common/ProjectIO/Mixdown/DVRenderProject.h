#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SessionMgr;

// One mixdown file of the loaded project: the whole song or only the current scene, with or without the
// effects tail, as a WAV file or compressed to AAC in an M4A file, named "<proposedName>.wav" / ".m4a" in a
// folder of the render's own in the temporary folder (a new one for each render). The session renders the
// WAV on its mixdown thread; this object waits for the end (the main loop looks at the session once a
// second and wakes it), converts when asked to, and reports. The files of a successful render are the
// caller's to move, share or delete (removeOutputFile); the emptied folder goes with the last of them, or
// with this object.
//
// Made with create() and kept alive by a running render, so a screen may drop it meanwhile. Properties
// are set on the main thread before starting and read after the end. start() runs the work on a global
// queue and calls the completion on the main queue; startAndWait() runs it on the calling thread, which
// must not be the main thread (the session is only touched there).
class DVRenderProject : public std::enable_shared_from_this<DVRenderProject>
{
public:
    using CompletionBlock = std::function<void(bool)>;

    // session null: the application's session (g_sessionMgr).
    static std::shared_ptr<DVRenderProject> create(SessionMgr* session = nullptr);
    ~DVRenderProject();
    DVRenderProject(const DVRenderProject&) = delete;
    DVRenderProject& operator=(const DVRenderProject&) = delete;

    // Main thread. Refused (false, the block never called) while this object renders, or for a name that
    // is not a plain file name.
    bool start(CompletionBlock completion);
    // Not on the main thread. The render's result; false when refused.
    bool startAndWait();
    // Main thread: the render stops, both files are removed and the result is false.
    void cancel();
    // Main thread, while no audio device runs: the whole render on this thread (see
    // SessionMgr::RenderToFileHere), then the conversion. After each block, progress gets the share
    // written; returning false cancels as cancel() does. The result start()'s completion would get; no
    // completion block is called.
    bool renderHere(const std::function<bool(double)>& progress);

    bool prepareForRender();
    bool render();

    // Main thread. The frames the mixdown will write with the current settings and the loaded project,
    // and the disk space it needs in decimal megabytes: the WAV (4 bytes a frame and its 44-byte header)
    // and, when compressed, the M4A beside it (bounded by 256 kbit/s).
    std::int64_t renderFrames() const;
    double estimatedSizeInMB() const;

    // A plain file name: not empty, no "/", "\\", "..", no leading "." and no control character, so that
    // "<name>.wav" stays inside the render's folder it is written in.
    static bool isAcceptableName(const std::string& name);
    // Any thread. Deletes a file a render wrote, and its render folder once nothing is left in it. A
    // file outside a render's folder is deleted alone.
    static void removeOutputFile(const std::string& path);

    const std::string& proposedName() const { return m_proposedName; }
    void setProposedName(std::string name) { m_proposedName = std::move(name); }
    bool currentScene() const { return m_bCurrentScene; }
    void setCurrentScene(bool value) { m_bCurrentScene = value; }
    bool includeTail() const { return m_bIncludeTail; }
    void setIncludeTail(bool value) { m_bIncludeTail = value; }
    bool compressed() const { return m_bCompressed; }
    void setCompressed(bool value) { m_bCompressed = value; }
    bool keepIntermediate() const { return m_bKeepIntermediate; }
    void setKeepIntermediate(bool value) { m_bKeepIntermediate = value; }
    const CompletionBlock& completionBlock() const { return m_completionBlock; }
    void setCompletionBlock(CompletionBlock block) { m_completionBlock = std::move(block); }
    const std::string& outputFilePath() const { return m_outputFilePath; }
    const std::string& intermediateFilePath() const { return m_intermediateFilePath; }
    bool isRendering() const { return m_isRendering.load(); }
    // How often the main loop looks whether the session's mixdown has ended (1 s by default); the render
    // waiting for it is woken as soon as it has. The command line and the benchmark look more often, so a
    // short song does not wait out a second at its end.
    void setPollInterval(double seconds) { m_pollSeconds = seconds; }

private:
    explicit DVRenderProject(SessionMgr* session);
    SessionMgr& session() const;
    struct EndWatch;
    // Main thread: when the session's mixdown is over, records whether the file is complete and wakes the
    // waiting render; true then.
    bool checkEnd(EndWatch& watch) const;
    // After the WAV's end: the conversion when compressed, the files of a failed or cancelled render
    // removed, the render flag dropped. The render's result. Off the main thread for start().
    bool convertAndTidy(bool result);

    SessionMgr* m_pSession;
    std::string m_proposedName;
    bool m_bCurrentScene = false;
    bool m_bIncludeTail = false;
    bool m_bCompressed = false;
    bool m_bKeepIntermediate = false;
    CompletionBlock m_completionBlock;
    std::string m_folder; // the last render's folder
    std::string m_outputFilePath;
    std::string m_intermediateFilePath;
    std::atomic<bool> m_isRendering{false};
    std::atomic<bool> m_shouldCancel{false};
    double m_pollSeconds = 1.0;
};
