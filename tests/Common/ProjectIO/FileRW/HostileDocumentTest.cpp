#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/ProjectIO/FileHelper.h"
#include "tests/Common/ProjectIO/FileRW/DocumentFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using HostileDocument = DocumentTest;

// Values a damaged or crafted document may hold are brought into the engine's ranges, dropped or replaced
// by defaults when loaded; nothing reads outside a buffer and the project still plays.
TEST_F(HostileDocument, OutOfRangeValuesAreClampedOrDroppedAtLoad)
{
    librarySample("Kick", tone(1000));
    const std::string secret = userPath("secret.wav");
    writeText(secret, "not audio");
    const std::string document = R"(<?xml version="1.0" encoding="UTF-8" ?>
<document><project projname="Evil" bpm="nan" swing="5000" threshold="-3" curscene="0" curgroup="9">
<group inputmode="7" volume="inf" pan="-2" curchannel="-5">
  <keyboard root="-13" scale="99" chordmode="5" harmonizer="77" harmchrom="-500" chordset="9999" arpmode="42" arpoctaves="0" arprate="-1" pressuremode="9" />
  <padchan name="a" note="300" velocity="-4" volume="nan" pan="7" pitch="1e30" glide="-1" octavestate="40">
    <samhist value="../../../etc/passwd" /><samhist value="/etc/passwd" /><samhist value="User Library/Unsaved Recordings/Sample 3.wav" />
    <zone filename="User Library/Samples/Kick.wav" samrate="0" start="5000" end="-7" loopstart="-100" loopend="99999999" rootkey="500" lowkey="90" highkey="10" lowvel="-1" highvel="300" tune="nan" />
  </padchan>
  <padchan name="b"><zone filename="../secret.wav" /></padchan>
  <padchan name="c"><zone filename="/etc/passwd" /></padchan>
  <padchan name="d"><zone filename="User Library/Samples/&#xC0;&#xAE;&#xC0;&#xAE;/secret.wav" /></padchan>
  <audiochan><zone filename="../x.wav" lowkey="3" /><zone filename="User Library/Audio Tracks/a.wav" lowkey="300" /><zone filename="User Library/Audio Tracks/b.wav" lowkey="4" start="-9" end="-1" /></audiochan>
  <pattern bars="600000" ticklength="-1">
    <event ticks="2147483000" channel="1" note="60" duration="2147483000" />
    <event ticks="-5" channel="1" />
    <event ticks="10" channel="99" />
    <event ticks="10" channel="-1" />
    <event ticks="20" channel="2" note="128" />
    <event ticks="30" channel="3" vel="999" duration="10" />
  </pattern>
  <pattern bars="-3" /><pattern /><pattern /><pattern /><pattern />
</group>
<scenelist><scene><grouppatidx value="9" /><grouppatidx value="-7" /><grouppatidx value="3" /><grouppatidx value="-1" /><grouppatidx value="2" /></scene></scenelist>
<efx curfx="12"><efx min="nan" x="9" y="-9" /><efx min="0.5" /></efx>
<efx curfx="8" />
<efx curfx="3" />
</project></document>)";
    writeText(userPath("User Library/Projects/Evil.dvlprj"), document);

    ProjectData song;
    ProjectRunTimeData rt;
    ImporterDV2 reader(&song, &rt, project);
    ASSERT_TRUE(reader.importProjectFromFile("User Library/Projects/Evil.dvlprj"));
    settle();

    EXPECT_EQ(song.GetBpm(), 120.0f);
    EXPECT_EQ(rt.m_fSwing, 1.0f);
    EXPECT_EQ(project->getSamplingThreshold(), 0.0f);
    EXPECT_EQ(documents.selectedGroup, 0);
    EXPECT_EQ(song.GetGroupMode(0), eGroupDataModePads);
    EXPECT_EQ(rt.GetScaleRoot(0), DVScaleRootB);
    EXPECT_EQ(rt.GetScaleType(0), DVScaleTypeChromatic);
    EXPECT_EQ(rt.GetActiveChordMode(0), DVChordModeOff);
    EXPECT_EQ(rt.GetChordType(0, DVScaleTypeChromatic, DVChordModeChordSet), DVChordTypeSetFirst);
    EXPECT_EQ(rt.GetArpOctaves(0), 1);
    GroupInfo& group = *project->getGroup(0);
    EXPECT_EQ(group.getCurrentChannel(), 0);
    EXPECT_TRUE(std::isfinite(group.getVolume()));

    MidiChannel& a = *group.getMidiChannel(0);
    ASSERT_EQ(a.getLoadState(), MidiChannel::kLoaded);
    EXPECT_EQ(a.getNote(), 60);
    EXPECT_EQ(a.getVelocity(), 0);
    EXPECT_TRUE(std::isfinite(a.getVolume()) && std::isfinite(a.getPitch()));
    EXPECT_EQ(a.getOctave(), 5) << "an octave state outside 3..11 is ignored";
    EXPECT_EQ(a.getSamplingHistory().getSamplingHistory(),
              std::vector<std::string>{"User Library/Unsaved Recordings/Sample 3.wav"});
    const SampleData* slot = a.getZone(0)->getSampleData();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->getSampleRate(), 44100.0f);
    EXPECT_EQ(slot->getSampleEnd(), 1000u);
    EXPECT_EQ(slot->getSampleStart(), 0u);
    EXPECT_LE(slot->getLoopStart() + static_cast<std::uint32_t>(slot->getLoopLength()), 1000u);
    EXPECT_EQ(slot->getRootKey(), 60);
    EXPECT_EQ(slot->getNoteMin(), 0);
    EXPECT_EQ(slot->getNoteMax(), 127);
    EXPECT_EQ(slot->getVelMin(), 0);
    EXPECT_EQ(slot->getVelMax(), 127);
    EXPECT_EQ(slot->getPitch(), 60.0f);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(group.getMidiChannel(i)->getLoadState(), MidiChannel::kEmpty)
            << "path of pad " << i << " refused";

    std::vector<GroupStreamZone> zones;
    song.GetGroupZones(0, zones);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].m_filePath, "User Library/Audio Tracks/b.wav");
    EXPECT_EQ(static_cast<std::int64_t>(zones[0].m_offset), 0);

    PatternData p0;
    ASSERT_TRUE(song.GetPattern(SelectedPattern(0, 0), p0));
    EXPECT_EQ(p0.getLength(), 1) << "an impossible length falls back to the length the notes need";
    ASSERT_EQ(p0.GetEventCount(), 1);
    const auto& [tick, e] = *p0.GetEvents().begin();
    EXPECT_EQ(tick, 30);
    EXPECT_EQ(e.m_nChannel, 3);
    EXPECT_EQ(e.m_nVelocity, 127);
    EXPECT_EQ(e.m_nLengthTicks, 60);
    EXPECT_EQ(song.GetPatternLength(SelectedPattern(0, 1)), 0);
    (void)song.GetProjectMusicLength();

    SceneItem scene;
    ASSERT_TRUE(song.GetSceneList().GetSceneForPos(0, scene));
    EXPECT_EQ(scene.m_aPatterns, (std::array<std::int32_t, 4>{0, 0, 3, -1}));

    EffectInfo& fx1 = *project->getEffect(0);
    EXPECT_EQ(fx1.getCurrentFX(), Audio::kFXNone);
    float mix = 0, x = 0, y = 0;
    fx1.getFXValues(Audio::kFXDelay, &mix, &x, &y);
    EXPECT_EQ(std::make_tuple(mix, x, y), std::make_tuple(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(project->getEffect(1)->getCurrentFX(), Audio::kFXNone) << "number 8 is not read from curfx";

    // The project plays.
    AudioCntrlNoteOnParams note;
    note.time = control.GetAbsoluteMusicTime();
    note.channel = 0;
    note.note = 60;
    note.velocity = 127;
    note.noteId = 7;
    control.SetNoteOn(note);
    std::vector<tStereo16bit> out;
    renderer.render(out, 4096, 256);
    EXPECT_TRUE(std::filesystem::exists(secret));
}

// Unloading a never-saved project deletes only recordings this program made in the unsaved-recordings
// folder, whatever a document's sampling history names.
TEST_F(HostileDocument, UnloadingDeletesOnlyTheSessionsOwnRecordings)
{
    std::string ownRel;
    const std::string own = FileHelper::getNewSamplingPath(&ownRel);
    writeText(own, "recorded");
    const std::string foreignRel = "User Library/Unsaved Recordings/Sample 999.wav";
    writeText(userPath(foreignRel), "someone else's");
    const std::string outside = userPath("User Library/Samples/Keep.wav");
    writeText(outside, "keep");
    CDSample* kick = librarySample("Kick", tone(1000));
    MidiChannel& pad = *project->getGroup(0)->getMidiChannel(0);
    ASSERT_TRUE(load(pad, kick));
    pad.getSamplingHistory().setSamplingHistory({ownRel, foreignRel, "User Library/Samples/Keep.wav",
                                                 "User Library/Unsaved Recordings/../Samples/Keep.wav"});

    ProjectIO io(project);
    io.unloadProject();
    EXPECT_FALSE(io.wasProjectSaved());
    EXPECT_FALSE(std::filesystem::exists(own));
    EXPECT_TRUE(std::filesystem::exists(userPath(foreignRel)));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_EQ(pad.getLoadState(), MidiChannel::kEmpty);
    EXPECT_EQ(pad.getSamplingHistory().getSamplingCount(), 0);
}
