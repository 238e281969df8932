#include "Common/ProjectIO/Mixdown/DVRenderProject.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"
#include "Common/AudioEngine/AudioLoop/WaveRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioIO/CWaveFile.h"
#include "Common/Consts/ConstStrings.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr MixMusicTime kSixteenth = engine::kMusicTimePerBeat / 4;

std::vector<tStereo16bit> readWav(const std::string& path)
{
    CWaveFile f;
    if (!f.OpenLoadFile(path) || f.GetNumChannels() != 2) return {};
    std::vector<tStereo16bit> v(static_cast<std::size_t>(f.GetNumSamples()));
    f.PullSamples(reinterpret_cast<short*>(v.data()), static_cast<MixSamplePos>(v.size()));
    return v;
}

// The application's session on the process-wide engine, with the device audio running on a clocked null
// device (the headless host's render thread) and the session's 0.01 s tick on the main run loop. The
// song: scenes alternating between pattern 0 and pattern 1 of all four groups, one bar each, sixteenth
// notes on a decaying saw on pads 0-3.
class RenderProjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        static int n = 0;
        defaults =
            std::make_unique<foundation::UserDefaults>(std::string(std::getenv("DRUMVALE_ROOT")) +
                                                       "/mixdown-defaults-" + std::to_string(++n) + ".plist");
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().getMetronome().setMetronome(false);
        static std::vector<std::int16_t> saw = [] {
            std::vector<std::int16_t> v(30000);
            for (std::size_t i = 0; i < v.size(); ++i)
                v[i] = static_cast<std::int16_t>((static_cast<int>(i * 97 % 12000) - 6000) *
                                                 static_cast<int>(v.size() - i) / static_cast<int>(v.size()));
            return v;
        }();
        static std::vector<AudioEngine::tSampleData> zones;
        if (zones.empty()) {
            AudioEngine::tSampleData z;
            z.leftBuffer = z.rightBuffer = saw.data();
            z.length = z.sampleEnd = static_cast<std::uint32_t>(saw.size());
            z.rootKey = 60;
            z.noteMin = 0;
            z.noteMax = 127;
            zones.push_back(z);
        }
        for (int g = 0; g < engine::kGroupCount; ++g)
            for (int pad = 0; pad < 4; ++pad) AudioEngine::get().setChannelSample(g * 18 + pad, &zones);

        session = &createSessionMgr();
        tick = foundation::RunLoop::main().scheduleTimer(
            0.01, true, [this] { session->RunLoop(); }, foundation::TimerMode::Common);
        fs::create_directories(ConstStrings::sharedString().tmpPath());
        for (const std::string& folder : renderFolders()) fs::remove_all(folder); // an earlier test's

        audio::NullDeviceOptions options;
        options.mode = audio::NullDeviceOptions::Mode::Clocked;
        options.startHostTime = 0;
        deviceSession =
            std::make_unique<audio::AudioSession>(std::make_unique<audio::NullAudioDevice>(options));
        device = std::make_unique<RemoteIO>(*deviceSession, AudioEngine::get(), SamplerEngine::get());
        device->setAudioControl(&session->m_audioControl);
        ASSERT_TRUE(device->startSession(true));
    }
    void TearDown() override
    {
        stopDevice();
        foundation::RunLoop::main().invalidateTimer(tick);
        destroySessionMgr();
        for (int g = 0; g < engine::kGroupCount; ++g)
            for (int pad = 0; pad < 4; ++pad) AudioEngine::get().setChannelSample(g * 18 + pad, nullptr);
    }
    void stopDevice()
    {
        if (!device) return;
        device->stopSession(true);
        device->setAudioControl(nullptr);
        device.reset();
    }

    void buildSong(int scenes)
    {
        ProjectData& song = session->GetProjectData();
        for (int g = 0; g < engine::kGroupCount; ++g)
            for (int p = 0; p < 2; ++p) {
                const SelectedPattern pattern(g, p);
                song.SetGroupPatternExists(pattern, true);
                song.SetPatternLength(pattern, 1);
                for (int step = 0; step < 16; ++step) {
                    if ((step + g + p) % 3 == 2) continue;
                    PatternEvent e(true);
                    e.m_nChannel = (step + p) % 4;
                    e.m_nNote = 48 + (step * 5 + g * 7 + p * 3) % 24;
                    e.m_nVelocity = 60 + (step * 13) % 60;
                    e.m_tStart = step * kSixteenth;
                    e.m_tLength = kSixteenth / 2;
                    e.m_nLengthTicks = static_cast<std::int32_t>(engine::musicTimeToTick(e.m_tLength));
                    song.AddEventToPattern(pattern, static_cast<int>(engine::musicTimeToTick(e.m_tStart)), e);
                }
            }
        for (int s = 0; s < scenes; ++s) {
            SceneItem scene;
            scene.m_aPatterns = s % 2 == 0 ? std::array<std::int32_t, 4>{0, 0, 0, 0}
                                           : std::array<std::int32_t, 4>{1, 1, 1, 1};
            song.GetSceneList().AddSceneAtEnd(scene);
        }
        session->SetSelectedScene(SelectedScene(song.GetSceneList().GetSceneIDForPos(0)), false);
    }

    // Starts the render and runs the main loop until its completion block has run; the block's result.
    std::optional<bool> renderAndWait(DVRenderProject& render, double timeoutSeconds = 120.0)
    {
        std::optional<bool> result;
        if (!render.start([&result](bool ok) { result = ok; })) return std::nullopt;
        if (!foundation::RunLoop::main().runUntil([&] { return result.has_value(); }, timeoutSeconds))
            ADD_FAILURE() << "the render's completion did not come within " << timeoutSeconds << " s";
        return result;
    }

    std::shared_ptr<DVRenderProject> makeRender(const std::string& name)
    {
        auto render = DVRenderProject::create();
        render->setProposedName(name);
        render->setPollInterval(0.005);
        return render;
    }

    // count more notes, short and quiet, spread over the first bar of group 0's pattern 0 (which the first
    // scene plays).
    void addDenseNotes(int count)
    {
        ProjectData& song = session->GetProjectData();
        for (int i = 0; i < count; ++i) {
            PatternEvent e(true);
            e.m_nChannel = i % 4;
            e.m_nNote = 48 + i % 24;
            e.m_nVelocity = 1 + i % 12;
            e.m_tStart = static_cast<std::int64_t>(i) * 4 * engine::kMusicTimePerBeat / count;
            e.m_tLength = 16;
            e.m_nLengthTicks = static_cast<std::int32_t>(engine::musicTimeToTick(e.m_tLength));
            song.AddEventToPattern(SelectedPattern(0, 0),
                                   static_cast<int>(engine::musicTimeToTick(e.m_tStart)), e);
        }
    }

    // The song rendered twice: by the mixdown thread while the device runs, as the window does, then on
    // this thread with the device stopped, as the command line does. Both files, in that order.
    std::pair<std::vector<tStereo16bit>, std::vector<tStereo16bit>> renderOnThreadAndHere()
    {
        auto onThread = makeRender("OnThread");
        onThread->setIncludeTail(true);
        if (renderAndWait(*onThread) != std::optional<bool>(true))
            ADD_FAILURE() << "the mixdown thread failed";
        stopDevice();
        AudioEngine::get().setRunning(true); // the device's stop paused the engine
        auto here = makeRender("Here");
        here->setIncludeTail(true);
        int calls = 0;
        double last = 0.0;
        if (!here->renderHere([&](double share) {
                ++calls;
                if (share < last) ADD_FAILURE() << "the progress went back";
                last = share;
                return true;
            }))
            ADD_FAILURE() << "the render here failed";
        EXPECT_GT(calls, 100) << "progress after every block";
        EXPECT_EQ(last, 1.0);
        EXPECT_FALSE(session->IsRendering()) << "the transport is back after the render here";
        EXPECT_EQ(session->m_audioControl.GetDroppedCommandCount(), 0u);
        EXPECT_EQ(session->m_audioControl.GetPoolOverflowCount(), 0u);
        return {readWav(onThread->outputFilePath()), readWav(here->outputFilePath())};
    }

    std::string tmp(const std::string& file) const
    {
        return (fs::path(ConstStrings::sharedString().tmpPath()) / file).string();
    }
    // Whether path is file in a render folder of this process in the temporary folder.
    static bool inRenderFolder(const std::string& path, const std::string& file)
    {
        const fs::path p(path), folder = p.parent_path();
        return p.filename() == file && folder.parent_path() == ConstStrings::sharedString().tmpPath() &&
               folder.filename().string().starts_with("DVRender-" + std::to_string(::getpid()) + "-");
    }
    // The render folders in the temporary folder.
    static std::vector<std::string> renderFolders()
    {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(ConstStrings::sharedString().tmpPath(), ec))
            if (e.path().filename().string().starts_with("DVRender-")) out.push_back(e.path().string());
        return out;
    }

    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    foundation::TimerId tick = foundation::kInvalidTimerId;
    std::unique_ptr<audio::AudioSession> deviceSession;
    std::unique_ptr<RemoteIO> device;
};

} // namespace

// The WAV of the whole song holds the song's frames rounded up to whole 256-frame blocks, and equals the
// same song played from the start through the render path, with the mixdown's fades applied.
TEST_F(RenderProjectTest, SongMixdownEqualsTheSongPlayedOffline)
{
    buildSong(3);
    auto render = makeRender("Song");
    ASSERT_EQ(renderAndWait(*render), std::optional<bool>(true));
    EXPECT_TRUE(inRenderFolder(render->outputFilePath(), "Song.wav")) << render->outputFilePath();
    EXPECT_EQ(render->intermediateFilePath(), render->outputFilePath());
    EXPECT_EQ(session->GetMixdownOutcome(), MixdownRunner::Outcome::Succeeded);
    EXPECT_FALSE(session->IsRendering());
    const std::vector<tStereo16bit> file = readWav(render->outputFilePath());
    constexpr std::int64_t kSongFrames = 3 * 88200; // three bars at 120 BPM
    ASSERT_EQ(static_cast<std::int64_t>(file.size()), (kSongFrames + 255) / 256 * 256);

    // The reference: the same song played through the scene list, rendered offline in 256-frame cycles
    // with the session's tick after each.
    stopDevice();
    AudioEngine::get().setRunning(true); // the device's stop paused the engine
    OfflineRenderer offline(session->m_audioControl);
    session->SetLoopMode(false);
    session->SetSelectedScene(SelectedScene(session->GetProjectData().GetSceneList().GetSceneIDForPos(0)),
                              false);
    session->StartPlaying();
    std::vector<tStereo16bit> played(static_cast<std::size_t>((kSongFrames + 88200) / 256 * 256 + 256));
    for (std::size_t at = 0; at < played.size(); at += 256) {
        offline.renderCycle(played.data() + at, 256);
        session->RunLoop();
    }
    session->StopPlaying();
    std::size_t first = 0;
    while (first < played.size() && played[first] == tStereo16bit{}) ++first;
    ASSERT_LT(first + file.size(), played.size());
    std::vector<tStereo16bit> reference(played.begin() + static_cast<std::ptrdiff_t>(first),
                                        played.begin() + static_cast<std::ptrdiff_t>(first + file.size()));
    std::fill(reference.begin() + kSongFrames, reference.end(), tStereo16bit{});
    for (std::int64_t offset = 0; offset < static_cast<std::int64_t>(reference.size()); offset += 256) {
        auto* block = reinterpret_cast<short*>(reference.data() + offset);
        WaveRenderer::ApplyRampGainIn(block, offset, 256);
        WaveRenderer::ApplyRampGainOut(block, offset, 256, kSongFrames);
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < file.size(); ++i) differing += !(file[i] == reference[i]);
    EXPECT_EQ(differing, 0u);
    std::size_t loud = 0;
    for (const tStereo16bit& f : file) loud += std::abs(f.left) > 1000;
    EXPECT_GT(loud, file.size() / 20);
}

// A mixdown is the song's alone: rendered again after the song was played live (the chorus sweeping and
// the delay filling meanwhile), or at once after an earlier mixdown, it gives the same bytes.
TEST_F(RenderProjectTest, TheSameSongGivesTheSameBytesWhateverPlayedBefore)
{
    AudioEngine& engine = AudioEngine::get();
    engine.setFX(Audio::kFXChorus, 0);
    engine.setFXValueX(0.6f, 0);
    engine.setFXValueY(0.7f, 0, false);
    engine.setFXValueS(0.6f, 0);
    engine.setFX(Audio::kFXDelay, 1);
    engine.setFXValueX(0.2f, 1);
    engine.setFXValueY(0.5f, 1, false);
    engine.setFXValueS(0.5f, 1);
    buildSong(2);
    std::vector<std::vector<tStereo16bit>> files;
    for (const char* name : {"First", "AfterPlaying", "RightAfter"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "AfterPlaying") {
            // However long this plays, the next mixdown must not hear it.
            session->StartPlaying();
            foundation::RunLoop::main().runUntil([] { return false; }, 0.3);
            session->StopPlaying();
        }
        auto render = makeRender(name);
        render->setIncludeTail(true);
        ASSERT_EQ(renderAndWait(*render), std::optional<bool>(true));
        files.push_back(readWav(render->outputFilePath()));
    }
    std::size_t loud = 0;
    for (const tStereo16bit& f : files[0]) loud += std::abs(f.left) > 1000;
    EXPECT_GT(loud, files[0].size() / 20);
    EXPECT_TRUE(files[1] == files[0]) << "after playing live";
    EXPECT_TRUE(files[2] == files[0]) << "right after another mixdown";
    for (unsigned slot = 0; slot < 2; ++slot) engine.setFXValueS(0.0f, slot);
}

// The current scene alone, or the song, each with or without the 2 s effects tail: the WAV holds that many
// frames in whole blocks.
TEST_F(RenderProjectTest, SceneAndTailChooseTheLength)
{
    buildSong(3);
    struct Case
    {
        bool currentScene, tail;
        std::int64_t frames;
    };
    for (const Case& c :
         {Case{true, false, 88200}, Case{true, true, 2 * 88200}, Case{false, true, 4 * 88200}}) {
        SCOPED_TRACE(testing::Message() << c.currentScene << c.tail);
        auto render = makeRender("Length");
        render->setCurrentScene(c.currentScene);
        render->setIncludeTail(c.tail);
        ASSERT_EQ(renderAndWait(*render), std::optional<bool>(true));
        EXPECT_EQ(static_cast<std::int64_t>(readWav(render->outputFilePath()).size()),
                  (c.frames + 255) / 256 * 256);
    }
}

// Compressed without keeping the WAV: only name.m4a stays, and it decodes to the song's duration within
// one AAC frame. Keeping the WAV leaves both. A second start while rendering is refused.
TEST_F(RenderProjectTest, CompressedMixdownLeavesAnM4AOfTheSongsDuration)
{
    buildSong(2);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        auto render = makeRender(keep ? "Kept" : "Packed");
        render->setCompressed(true);
        render->setKeepIntermediate(keep);
        std::optional<bool> result;
        ASSERT_TRUE(render->start([&result](bool ok) { result = ok; }));
        bool secondCalled = false;
        EXPECT_FALSE(render->start([&secondCalled](bool) { secondCalled = true; }));
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return result.has_value(); }, 120.0))
            << "the render's completion did not come within 120 s";
        ASSERT_EQ(result, std::optional<bool>(true));
        EXPECT_FALSE(secondCalled);
        const std::string name = keep ? "Kept" : "Packed";
        EXPECT_TRUE(inRenderFolder(render->outputFilePath(), name + ".m4a")) << render->outputFilePath();
        const fs::path folder = fs::path(render->outputFilePath()).parent_path();
        EXPECT_EQ(fs::exists(folder / (name + ".wav")), keep);
        EXPECT_EQ(render->intermediateFilePath(), keep ? (folder / (name + ".wav")).string() : std::string());

        audio::AudioFileReader reader;
        ASSERT_TRUE(reader.open(render->outputFilePath()));
        EXPECT_EQ(reader.info().sampleRate, 44100.0);
        EXPECT_EQ(reader.info().channels, 2u);
        std::vector<std::int16_t> buffer(2 * 4096);
        std::int64_t decoded = 0;
        for (std::int64_t got;
             (got = reader.readFrames(static_cast<std::uint64_t>(decoded), 4096, buffer.data())) > 0;)
            decoded += got;
        EXPECT_NEAR(static_cast<double>(decoded), (2 * 88200 + 255) / 256 * 256, 1024.0);
    }
}

// A cancel during the render stops the mixdown thread, removes both files and reports failure.
TEST_F(RenderProjectTest, CancelRemovesBothFiles)
{
    buildSong(32);
    auto render = makeRender("Cancelled");
    render->setCompressed(true);
    render->setKeepIntermediate(true);
    std::optional<bool> result;
    ASSERT_TRUE(render->start([&result](bool ok) { result = ok; }));
    ASSERT_TRUE(
        foundation::RunLoop::main().runUntil([&] { return session->GetMixdownProgress() > 0.0; }, 60.0));
    const std::string folder = fs::path(render->outputFilePath()).parent_path().string();
    ASSERT_TRUE(fs::is_directory(folder));
    render->cancel();
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return result.has_value(); }, 120.0))
        << "the cancelled render's completion did not come within 120 s";
    ASSERT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(session->GetMixdownOutcome(), MixdownRunner::Outcome::Cancelled);
    EXPECT_LT(session->GetMixdownProgress(), 1.0);
    EXPECT_FALSE(fs::exists(folder)) << "the render's folder goes with its files";
    EXPECT_TRUE(renderFolders().empty());
    EXPECT_FALSE(session->IsRendering());
}

// A file that cannot be written (here past the file size limit, as on a full disk) ends the render with
// an error, not with a wait that never ends, and leaves nothing behind; without a temporary folder to
// render in, the render is refused.
TEST_F(RenderProjectTest, UnwritableDestinationEndsWithAnError)
{
    buildSong(1);
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        auto render = makeRender("Blocked");
        render->setCompressed(compressed);
        {
            dvtest::FileSizeLimit full(20);
            ASSERT_EQ(renderAndWait(*render), std::optional<bool>(false));
        }
        EXPECT_EQ(session->GetMixdownOutcome(), MixdownRunner::Outcome::Failed);
        EXPECT_FALSE(fs::exists(render->outputFilePath()));
        EXPECT_TRUE(renderFolders().empty());
    }
    const std::string folder = ConstStrings::sharedString().tmpPath();
    fs::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    auto render = makeRender("NoFolder");
    EXPECT_EQ(renderAndWait(*render), std::nullopt);
    EXPECT_FALSE(session->IsRendering());
    fs::remove(folder);
    fs::create_directories(folder);
}

// Names that could lead out of the temporary folder are refused before anything is deleted or rendered.
TEST_F(RenderProjectTest, NamesThatLeaveTheTemporaryFolderAreRefused)
{
    buildSong(1);
    const std::string outside =
        (fs::path(ConstStrings::sharedString().tmpPath()).parent_path() / "outside.wav").string();
    std::ofstream(outside) << "precious";
    for (const std::string name : {"../outside", "a/b", "a\\b", ".hidden", "..", "", "tab\there", "x..y"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(DVRenderProject::isAcceptableName(name));
        auto render = makeRender(name);
        bool called = false;
        EXPECT_FALSE(render->start([&called](bool) { called = true; }));
        foundation::RunLoop::main().runFor(0.02);
        EXPECT_FALSE(called);
        EXPECT_FALSE(session->IsRendering());
    }
    EXPECT_TRUE(fs::exists(outside));
    for (const std::string name : {"Club - Breathless", "mix 2", "Ünïcode"})
        EXPECT_TRUE(DVRenderProject::isAcceptableName(name)) << name;
    EXPECT_FALSE(makeRender("ok")->startAndWait()) << "refused on the main thread";
}

// The command line's render on the main thread and the window's on the mixdown thread write the same
// bytes, for a plain song and for one whose first bar holds 20,000 notes: more than the command ring, the
// main thread's overflow queue and the live pool hold, none of which may lose one of them.
TEST_F(RenderProjectTest, RenderHereGivesTheMixdownThreadsBytes)
{
    buildSong(3);
    const auto [onThread, here] = renderOnThreadAndHere();
    ASSERT_EQ(onThread.size(), static_cast<std::size_t>((4 * 88200 + 255) / 256 * 256));
    EXPECT_TRUE(here == onThread);
}

TEST_F(RenderProjectTest, ADenseBarRendersTheSameHereAndOnTheMixdownThread)
{
    buildSong(2);
    addDenseNotes(20000);
    const auto [onThread, here] = renderOnThreadAndHere();
    ASSERT_EQ(onThread.size(), static_cast<std::size_t>((3 * 88200 + 255) / 256 * 256));
    EXPECT_TRUE(here == onThread);
}

// Cancelled by its progress call, the render here stops, leaves no file and gives the transport back: the
// next render here succeeds.
TEST_F(RenderProjectTest, RenderHereCancelsThroughItsProgress)
{
    buildSong(4);
    stopDevice();
    AudioEngine::get().setRunning(true);
    auto render = makeRender("CancelledHere");
    render->setCompressed(true);
    EXPECT_FALSE(render->renderHere([](double share) { return share < 0.5; }));
    EXPECT_FALSE(fs::exists(fs::path(render->outputFilePath()).parent_path()));
    EXPECT_TRUE(renderFolders().empty());
    EXPECT_FALSE(session->IsRendering());
    auto again = makeRender("AfterCancel");
    ASSERT_TRUE(again->renderHere(nullptr));
    EXPECT_EQ(static_cast<std::int64_t>(readWav(again->outputFilePath()).size()),
              (4 * 88200 + 255) / 256 * 256);
}

// Renders of one name, at once or one after the other, each write a file of their own: a second render
// refused while the first runs takes nothing of the first's with it, and a later one leaves it whole.
// The caller's removal of the files takes each render's folder with them.
TEST_F(RenderProjectTest, RendersOfOneNameKeepToTheirOwnFiles)
{
    buildSong(8);
    constexpr std::size_t kFrames = (8 * 88200 + 255) / 256 * 256;
    auto first = makeRender("Same");
    auto second = makeRender("Same");
    std::optional<bool> firstResult, secondResult;
    ASSERT_TRUE(first->start([&firstResult](bool ok) { firstResult = ok; }));
    ASSERT_TRUE(
        foundation::RunLoop::main().runUntil([&] { return session->GetMixdownProgress() > 0.0; }, 60.0));
    // The session renders one song at a time: the second fails.
    ASSERT_TRUE(second->start([&secondResult](bool ok) { secondResult = ok; }));
    ASSERT_TRUE(foundation::RunLoop::main().runUntil(
        [&] { return firstResult.has_value() && secondResult.has_value(); }, 120.0));
    EXPECT_EQ(secondResult, std::optional<bool>(false));
    ASSERT_EQ(firstResult, std::optional<bool>(true));
    EXPECT_NE(first->outputFilePath(), second->outputFilePath());
    EXPECT_EQ(readWav(first->outputFilePath()).size(), kFrames);

    auto third = makeRender("Same");
    ASSERT_EQ(renderAndWait(*third), std::optional<bool>(true));
    EXPECT_NE(third->outputFilePath(), first->outputFilePath());
    EXPECT_EQ(readWav(first->outputFilePath()).size(), kFrames);
    EXPECT_EQ(readWav(third->outputFilePath()).size(), kFrames);
    EXPECT_EQ(renderFolders().size(), 2u);

    for (const auto& render : {first, third}) {
        const fs::path folder = fs::path(render->outputFilePath()).parent_path();
        DVRenderProject::removeOutputFile(render->outputFilePath());
        EXPECT_FALSE(fs::exists(folder));
    }
    EXPECT_TRUE(renderFolders().empty());
}
