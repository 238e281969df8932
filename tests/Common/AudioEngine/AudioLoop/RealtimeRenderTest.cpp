#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/EffectInfo.h"
#include "tests/Common/AudioEngine/AudioLoop/EngineFixture.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

using namespace enginetest;

// A busy session: 160 voices over many channels, both effect slots switching effects and fading, notes,
// mutes, tempo changes and engine setters arriving between buffers. Not one allocation, free or lock may
// happen inside the render callbacks.
TEST(RealtimeRender, BusyRenderNeverAllocatesOrLocks)
{
    AudioEngine engine(160);
    AudioControl control(engine);
    OfflineRenderer renderer(control);
    Sample saw =
        makeSample(60000, [](std::size_t i) { return static_cast<std::int16_t>((i * 31) % 4000 - 2000); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(saw)};
    zones[0].loopStart = 100;
    zones[0].loopLength = 5000.0f;
    for (int c = 0; c < 72; ++c) {
        engine.setChannelSample(c, &zones);
        engine.setChannelOneshot(c, c % 3 == 0);
        engine.setChannelLegato(c, c % 7 == 0);
        engine.setChannelChokegroup(c, c % 11 == 0);
    }
    const Audio::eFX cycle[] = {Audio::kFXDelay,   Audio::kFXChorus,   Audio::kFXFlanger,  Audio::kFXLofi,
                                Audio::kFXLowPass, Audio::kFXBandPass, Audio::kFXHighPass, Audio::kFXReverb};
    EffectInfo slots[2] = {EffectInfo(&engine), EffectInfo(&engine)};
    slots[1].setSlotNumber(1);
    std::vector<tStereo16bit> out(256);
    std::vector<AudioControlUIEvent> events;
    events.reserve(100000);
    // Warm up once outside the guard so lazily created statics of the libraries exist.
    renderer.renderCycle(out.data(), 256);
    dvtest::resetRealtimeViolations();

    int noteId = 1;
    for (int cycleIndex = 0; cycleIndex < 600; ++cycleIndex) {
        // Main thread between buffers.
        const MixMusicTime now = control.GetAbsoluteMusicTime();
        for (int k = 0; k < 6; ++k) {
            AudioCntrlNoteOnParams p;
            p.time = now + 50 * k;
            p.length = 3000;
            p.channel = (cycleIndex * 5 + k) % 72;
            p.note = 48 + (cycleIndex + k) % 24;
            p.velocity = 100;
            p.noteId = noteId++;
            control.SetNoteOn(p);
        }
        if (cycleIndex % 40 == 0) {
            for (unsigned slot = 0; slot < 2; ++slot) {
                const Audio::eFX fx = cycle[(static_cast<std::size_t>(cycleIndex / 40) + slot * 3) % 8];
                slots[slot].setCurrentFX(fx); // the reverb falls back to no effect while its toggle is off
                slots[slot].setCurrentX(0.4f);
            }
        }
        if (cycleIndex % 40 == 20) slots[0].setCurrentY(0.7f);
        if (cycleIndex % 80 == 25) { // the reverb, whatever its toggle says, to keep it in the busy mix
            engine.publishFXSettings(0, 100000u + static_cast<std::uint32_t>(cycleIndex), Audio::kFXReverb,
                                     0.5f, 0.5f, 0.5f);
            engine.stopCurrentFXOfChannel(0);
        }
        if (cycleIndex % 40 == 30) slots[1].setCurrentMix(0.6f);
        if (cycleIndex % 55 == 0) engine.setFXValueS(cycleIndex % 110 == 0 ? 0.0f : 0.8f, 1);
        if (cycleIndex % 17 == 0) engine.setChannelPan(cycleIndex % 72, 0.3f);
        if (cycleIndex % 23 == 0) control.MuteGroup(cycleIndex % 4, cycleIndex % 46 == 0);
        if (cycleIndex % 97 == 0) control.SetBPM(100.0f + static_cast<float>(cycleIndex % 50), false);
        if (cycleIndex % 131 == 0) engine.stopAllVoices(cycleIndex % 72);
        if (cycleIndex == 300) engine.setChannelSample(5, &zones);

        {
            dvtest::RealtimeScope scope;
            renderer.renderCycle(out.data(), 256);
        }
        control.GetEventMessages(events);
        engine.collectReturnedObjects();
    }
    EXPECT_EQ(engine.getPeakVoiceCount(), 160);
    const auto v = dvtest::realtimeViolations();
    EXPECT_EQ(v.allocations, 0u);
    EXPECT_EQ(v.frees, 0u);
    EXPECT_EQ(v.locks, 0u);
}
