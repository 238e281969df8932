// A mixdown of a dense plan: far more notes in one window than the command ring, the main thread's
// overflow queue or the live pool hold. Nothing may be lost and the file may not depend on how the plan
// reached the render side.
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "tests/Common/AudioEngine/AudioLoop/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

constexpr std::int64_t kBar = 4 * engine::kMusicTimePerBeat;
constexpr int kBlock = 256;
constexpr int kBlocks = 400; // the bar (88,200 frames at 120 BPM) and the notes' ends after it

struct DenseRender
{
    std::vector<short> frames;
    int noteStarts = 0;
    std::uint64_t dropped = 0;
    std::uint32_t overflows = 0;
    int stalls = 0;
};

AudioCntrlNoteOnParams denseNote(int i, int count, int bars)
{
    AudioCntrlNoteOnParams p;
    p.time = static_cast<std::int64_t>(i) * bars * kBar / count;
    p.length = 16;
    p.channel = i % 4;
    p.note = 48 + i % 24;
    p.velocity = 40 + i % 80;
    p.noteId = i;
    return p;
}

// Renders `count` notes spread over `bars` bars through the mixdown hand-over. All at once: the whole bar is
// one planned window, sent before the first block (the ring takes 1,024 commands, the rest waits on the
// main thread). In parts: before each block, only the notes of the next few hundredths of a beat, each
// part with its own range mark, so that no queue or pool ever fills.
DenseRender renderDense(int count, int bars, bool inParts)
{
    // Voices enough for every note that sounds at once (a note ends 16 music-time units after it starts):
    // which notes a voice is stolen from would otherwise depend on the order of notes starting together.
    AudioEngine engine{256};
    AudioControl control{engine};
    OfflineRenderer renderer{control};
    Sample ramp = makeSample(3000, [](std::size_t i) { return static_cast<std::int16_t>(900 - i / 4); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(ramp)};
    for (int c = 0; c < 4; ++c) {
        engine.setChannelSample(c, &zones);
        engine.setChannelOneshot(c, false);
    }

    DenseRender r;
    std::vector<AudioControlUIEvent> events;
    const auto drain = [&] { // the main thread's pass: sends what waited for room, reads the reports
        events.clear();
        control.GetEventMessages(events);
        for (const auto& e : events) r.noteStarts += e.kind == engine::uievent::kNoteStarted;
    };
    control.BeginExporting("/tmp/dense.wav", kBlocks * kBlock);
    std::vector<tStereo16bit> device(kBlock);
    renderer.renderCycle(device.data(), kBlock);
    if (!control.IsMixdownHandedOver()) return r;
    control.StopPlayback();
    control.SetNextMusicStartTime(0);
    control.StartPlayback();
    int next = 0;
    std::int64_t planned = 0;
    const auto planTo = [&](std::int64_t end, std::int64_t part) {
        for (; planned < end; planned += part) {
            for (; next < count && denseNote(next, count, bars).time < planned + part; ++next)
                control.SetNoteOn(denseNote(next, count, bars));
            control.MarkSubmitRangeEnd(planned + part);
        }
    };
    if (!inParts) planTo(2 * kBar, 2 * kBar);
    std::vector<short> block(2 * kBlock);
    for (int b = 0; b < kBlocks; ++b) {
        if (inParts) planTo(static_cast<std::int64_t>(b + 2) * kBlock * kBar / (4 * 22050), 16);
        int tries = 0;
        while (!control.IsReadyForPull(kBlock) && tries++ < 1000) drain();
        if (tries > 1000) {
            ++r.stalls;
            break;
        }
        control.PullRenderSamples(block.data(), kBlock);
        r.frames.insert(r.frames.end(), block.begin(), block.end());
        drain();
    }
    control.MixdownFinished();
    renderer.renderCycle(device.data(), kBlock);
    drain();
    r.dropped = control.GetDroppedCommandCount();
    r.overflows = control.GetPoolOverflowCount();
    return r;
}

std::string firstDifference(const std::vector<short>& a, const std::vector<short>& b)
{
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (at.first == a.end()) return "the same";
    const auto i = at.first - a.begin();
    return "first differing frame " + std::to_string(i / 2) + ": " + std::to_string(*at.first) + " against " +
           std::to_string(*at.second);
}

} // namespace

// 2,000 notes in a bar, at distinct times: the whole bar as one window is twice what the ring holds and
// eight times the live pool. The file is the same as when the plan comes in parts small enough for
// both.
TEST(MixdownDense, AWholeBarAtOnceLosesNothingAndEqualsTheBarInParts)
{
    constexpr int kNotes = 2'000;
    const DenseRender atOnce = renderDense(kNotes, 1, false);
    const DenseRender inParts = renderDense(kNotes, 1, true);
    EXPECT_EQ(atOnce.stalls, 0);
    EXPECT_EQ(atOnce.dropped, 0u);
    EXPECT_EQ(atOnce.overflows, 0u);
    EXPECT_EQ(atOnce.noteStarts, kNotes) << "every note reached the engine";
    EXPECT_EQ(inParts.noteStarts, kNotes);
    ASSERT_EQ(atOnce.frames.size(), static_cast<std::size_t>(2 * kBlocks * kBlock));
    EXPECT_TRUE(atOnce.frames == inParts.frames) << firstDifference(atOnce.frames, inParts.frames);
    const auto loud = std::count_if(atOnce.frames.begin(), atOnce.frames.begin() + 2 * 88200,
                                    [](short v) { return v > 1000 || v < -1000; });
    EXPECT_GT(loud, 88200L) << "the notes sound throughout the bar";
}

// 20,000 and 300,000 notes in one bar: several start in the same frame, and at 300,000 more than a
// block's note list holds and more reports than the ring back to the main thread takes. The render
// reaches its end with every command taken up; at 20,000 every note is reported started.
TEST(MixdownDense, OneBarOfTwentyOrThreeHundredThousandNotesRendersToTheEnd)
{
    for (const int count : {20'000, 300'000}) {
        SCOPED_TRACE(count);
        const DenseRender r = renderDense(count, 1, false);
        EXPECT_EQ(r.stalls, 0);
        EXPECT_EQ(r.dropped, 0u);
        EXPECT_EQ(r.overflows, 0u);
        EXPECT_EQ(r.frames.size(), static_cast<std::size_t>(2 * kBlocks * kBlock));
        if (count == 20'000) {
            EXPECT_EQ(r.noteStarts, count);
        }
    }
}
