/*
 * Checks an EffectInfo against a small engine: which effects it offers, what it remembers for them
 * and when the engine takes them over. The reverb depends on a feature toggle read from a file in
 * the documents folder, which the first test writes and removes. The toggle and the edit handler
 * outlive a single EffectInfo, so the tests that change them put them back at the end. The last
 * test renders audio to show that a stored value takes effect.
 */
#include "Common/AudioEngine/ChannelClasses/EffectInfo.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/Utils/DVFeatureToggleManager.h"
#include "platform/foundation/Sandbox.h"
#include "tests/Common/AudioEngine/AudioLoop/EngineFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace enginetest;

namespace {

int edits = 0;

// Turns the reverb on by writing the toggle file and off by deleting it; deleting a file that is
// not there does no harm. The temporary stream closes at the end of its statement, so the file is
// complete before the features are reloaded.
void setReverbToggle(bool on)
{
    foundation::createSandboxFolders();
    const std::string path = foundation::documentsPath() + "/FeatureToggles.plist";
    if (on) {
        std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><array><dict><key>ID</key><string>Reverb</string><key>enabled</key><true/></dict></array></plist>
)";
    } else {
        std::filesystem::remove(path);
    }
    DVFeatureToggleManager::instance().reloadFeatures();
}

} // namespace

TEST(EffectInfo, ReverbIsOfferedOnlyWhileItsToggleIsOn)
{
    AudioEngine engine(4);
    EffectInfo fx(&engine);
    setReverbToggle(false);
    fx.setCurrentFX(Audio::kFXReverb);
    EXPECT_EQ(fx.getCurrentFX(), Audio::kFXNone);
    EXPECT_EQ(fx.getFXCount(), 8);
    setReverbToggle(true);
    fx.setCurrentFX(Audio::kFXReverb);
    EXPECT_EQ(fx.getCurrentFX(), Audio::kFXReverb);
    EXPECT_EQ(fx.getFXCount(), 9);
    EXPECT_EQ(fx.entry(Audio::kFXReverb).name, "Reverb");
    EXPECT_FLOAT_EQ(fx.getCurrentMix(), 0.5f);
    // The checks above are EXPECTs, which do not end the test, so this reset runs even after one
    // of them fails.
    setReverbToggle(false);
}

TEST(EffectInfo, SwitchingKeepsEachEffectsValuesAndMarksEdited)
{
    AudioEngine engine(4);
    EffectInfo fx(&engine);
    EffectInfo::setProjectEditedHandler([] { ++edits; });
    edits = 0;
    fx.setCurrentFX(Audio::kFXDelay);
    fx.setCurrentMix(0.3f);
    fx.setCurrentX(0.1f);
    fx.setCurrentY(0.9f);
    fx.setCurrentFX(Audio::kFXChorus);
    // Chorus still has its own default, not the 0.1 just stored for the delay.
    EXPECT_FLOAT_EQ(fx.getCurrentX(), 0.5f);
    fx.setCurrentFX(Audio::kFXDelay);
    float m = 0, x = 0, y = 0;
    fx.getFXValues(Audio::kFXDelay, &m, &x, &y);
    EXPECT_FLOAT_EQ(m, 0.3f);
    EXPECT_FLOAT_EQ(x, 0.1f);
    EXPECT_FLOAT_EQ(y, 0.9f);
    // Six setter calls were made, three switches and three values, so at least one report is
    // expected for each.
    EXPECT_GE(edits, 6);
    EffectInfo::setProjectEditedHandler(nullptr);
}

TEST(EffectInfo, ValueSetWhileSwitchingReachesTheEngineWhenApplied)
{
    AudioEngine engine(4);
    engine.setBPM(120.0f);
    EffectInfo fx(&engine);
    fx.setSlotNumber(0);
    fx.setCurrentFX(Audio::kFXDelay);
    EXPECT_FALSE(fx.isLive());
    fx.setCurrentX(0.2f); // stored; the engine takes it when it applies the switch
    fx.setCurrentY(0.0f);
    // A single impulse at frame 1 of a six-frame sample makes the echo easy to locate.
    Sample imp = makeSample(6, [](std::size_t i) { return static_cast<std::int16_t>(i == 1 ? 8000 : 0); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(imp)};
    engine.setChannelSample(0, &zones);
    engine.setChannelPan(0, 0.0f);
    // Rendering without notes gives the engine time to apply the switch, after which the effect is
    // live.
    run(engine, {}, 20000);
    EXPECT_TRUE(fx.isLive());
    const auto out = run(engine, {noteEvent(0, true, 0, 60)}, 8000);
    // X = 0.2 picks two 32nd notes: 5,512 frames at 120 BPM.
    int echo = -1;
    // The search starts at frame 8, beyond the six frames of the direct sound, so the first hit is
    // the echo.
    for (int i = 8; i < 8000 && echo < 0; ++i)
        if (out[static_cast<std::size_t>(i)].left != 0) echo = i;
    // A beat at 120 BPM lasts 22050 frames and a 32nd note an eighth of that, 2756.25. Two make
    // 5512.5, cut to 5512 and counted from the impulse at frame 1.
    EXPECT_EQ(echo, 1 + 5512);
}
