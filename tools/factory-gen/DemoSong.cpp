// The demo song: a club track in A minor at 124 BPM with swung sixteenths. Group A plays the Breathless
// kit, B a bass line, C electric-piano chords and D a pad; six eight-bar scenes make the arrangement
// (intro, groove, main, break, drop, outro).
#include "io/src/dataClasses/Project.h"
#include "tools/factory-gen/FactoryLibrary.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace factorygen {

namespace {

// 960 / 4 = 240, and sixteen of these steps make the 3840 ticks of a bar.
constexpr int kStep = 240;   // ticks of a sixteenth note (960 per beat)
constexpr int kBar = 3840;   // ticks of a bar
constexpr int kBars = 8;     // every pattern of the song is eight bars long
constexpr int kPadNote = 60; // pads play their sample at its own pitch

// The values are positions in project.group and columns of kScenes, and group() derives colour and
// channel numbers from them, so all of these must keep the same order.
enum GroupIndex : int { kDrums = 0, kBass = 1, kKeys = 2, kPad = 3 };

// The chord of each two-bar block: Am7, Fmaj7, Dm7, Em7.
constexpr std::array<int, 4> kBassRoots = {33, 29, 38, 40};
// Rows follow block(). The chords are inverted to stay between notes 59 and 69, so that the hand
// moves little: from Am7 to Fmaj7 only 67 drops to 65.
constexpr std::array<std::array<int, 4>, 4> kKeysVoicings = {{
    {60, 64, 67, 69},
    {60, 64, 65, 69},
    {60, 62, 65, 69},
    {59, 62, 64, 67},
}};
// The same four chords placed lower, between 52 and 67, and largely in root position: 57, 60, 64,
// 67 is A, C, E, G.
constexpr std::array<std::array<int, 4>, 4> kPadVoicings = {{
    {57, 60, 64, 67},
    {53, 57, 60, 64},
    {53, 57, 60, 62},
    {52, 55, 59, 62},
}};

// Maps a bar to its row in the chord tables: bars 0 and 1 give 0, bars 2 and 3 give 1, bars 6 and
// 7 give 3. The remainder would start the progression again from bar 8.
int block(int bar)
{
    return (bar / 2) % 4;
}

// Collects the notes of one pattern in any order; done() puts them in time order. This lets the
// functions below write instrument by instrument.
class PatternBuilder
{
public:
    // The length is set up front, 8 * 3840 = 30720 ticks, so a pattern without notes still lasts
    // eight bars.
    PatternBuilder()
    {
        m_pattern.bars = kBars;
        m_pattern.ticklength = kBars * kBar;
    }
    // Bars and steps count from 0: bar 7, step 14 lands at 26880 + 3360 = 30240 ticks. Steps are
    // straight here, since the swing is a setting of the project.
    void note(int bar, int step, int channel, int note, int velocity, int duration = kStep)
    {
        KV::DVIO2::Event e;
        e.ticks = bar * kBar + step * kStep;
        e.channel = channel;
        e.note = note;
        // Keeps the velocity in the MIDI range and above 0, which in MIDI would mean note-off.
        e.vel = std::clamp(velocity, 1, 127);
        e.duration = duration;
        m_pattern.event.push_back(e);
    }
    // The drum's number serves as the channel, matching demoProject(), which puts each drum on the
    // pad of the same number.
    void pad(int bar, int step, Drum drum, int velocity)
    {
        note(bar, step, static_cast<int>(drum), kPadNote, velocity);
    }
    // All four notes share one tick and go to channel 0.
    void chord(int bar, int step, const std::array<int, 4>& notes, int velocity, int duration)
    {
        for (int n : notes) note(bar, step, 0, n, velocity, duration);
    }
    KV::DVIO2::Pattern done()
    {
        // Stable, so notes on the same tick keep the order in which they were added and the
        // generated project has the same bytes on each run.
        std::stable_sort(m_pattern.event.begin(), m_pattern.event.end(),
                         [](const auto& a, const auto& b) { return a.ticks < b.ticks; });
        return m_pattern;
    }

private:
    KV::DVIO2::Pattern m_pattern;
};

// Steps 0, 4, 8 and 12 are the four beats of the bar.
void fourOnTheFloor(PatternBuilder& p, int bar)
{
    for (int step : {0, 4, 8, 12}) p.pad(bar, step, Drum::Kick, 118);
}

// Shared by the groove, the drop and the break. None of the hits falls on a beat, so they fill the
// gaps between the kicks.
void congas(PatternBuilder& p, int bar)
{
    p.pad(bar, 3, Drum::HighConga, 78);
    p.pad(bar, 11, Drum::HighConga, 70);
    p.pad(bar, 7, Drum::LowConga, 84);
    p.pad(bar, 14, Drum::LowConga, 76);
}

KV::DVIO2::Pattern drumsIntro()
{
    PatternBuilder p;
    for (int bar = 0; bar < kBars; ++bar) {
        fourOnTheFloor(p, bar);
        for (int step : {2, 6, 10, 14}) p.pad(bar, step, Drum::ClosedHat, 90);
        // Plays the odd steps only, with 3, 7, 11 and 15, just before each beat, louder than the
        // others.
        for (int step = 1; step < 16; step += 2) p.pad(bar, step, Drum::Shaker, step % 4 == 3 ? 64 : 52);
    }
    // A fill on the last three sixteenths, falling in pitch and growing louder, leads into
    // whatever follows the pattern.
    p.pad(7, 13, Drum::HighTom, 96);
    p.pad(7, 14, Drum::MidTom, 100);
    p.pad(7, 15, Drum::LowTom, 106);
    return p.done();
}

// One function for two patterns: the main groove with sixteenth hats, or the drop with open hats
// on the offbeats, cowbell in odd bars and a ride from the middle on.
KV::DVIO2::Pattern drumsGroove(bool drop)
{
    PatternBuilder p;
    for (int bar = 0; bar < kBars; ++bar) {
        fourOnTheFloor(p, bar);
        p.pad(bar, 4, Drum::Clap, 108);
        p.pad(bar, 12, Drum::Clap, 112);
        if (drop) {
            for (int step : {0, 4, 8, 12}) p.pad(bar, step, Drum::ClosedHat, 62);
            for (int step : {2, 6, 10, 14}) p.pad(bar, step, Drum::OpenHat, 92);
            if (bar >= 4)
                for (int step : {0, 4, 8, 12}) p.pad(bar, step, Drum::Ride, 74);
            if (bar % 2 == 1) {
                p.pad(bar, 3, Drum::Cowbell, 72);
                p.pad(bar, 11, Drum::Cowbell, 64);
            }
        } else {
            for (int step = 0; step < 16; ++step) {
                if (step == 10) continue; // the open hat's place
                // Accents by position: 100 on steps 2, 6 and 14, 78 on the beats, 58 on the odd
                // steps.
                p.pad(bar, step, Drum::ClosedHat, step % 4 == 2 ? 100 : (step % 2 == 0 ? 78 : 58));
            }
            p.pad(bar, 10, Drum::OpenHat, 84);
            if (bar % 2 == 1) p.pad(bar, 6, Drum::Rim, 70);
        }
        congas(p, bar);
    }
    p.pad(0, 0, Drum::Crash, 100);
    // Marks bar 4, where the ride enters.
    if (drop) p.pad(4, 0, Drum::Crash, 92);
    p.pad(7, 14, Drum::Clap, 84);
    p.pad(7, 15, Drum::Clap, 96);
    return p.done();
}

// The break has no kick at all, so the beat is missed until the drop brings it back.
KV::DVIO2::Pattern drumsBreak()
{
    PatternBuilder p;
    for (int bar = 0; bar < kBars; ++bar) {
        for (int step : {2, 6, 10, 14}) p.pad(bar, step, Drum::ClosedHat, 80);
        for (int step = 0; step < 16; ++step) p.pad(bar, step, Drum::Shaker, step % 2 == 0 ? 68 : 46);
        congas(p, bar);
        // The claps stop after bar 5 to leave the last two bars to the snare roll.
        if (bar < 6) p.pad(bar, 12, Drum::Clap, 90);
        if (bar % 4 == 3) p.pad(bar, 15, Drum::Clave, 74);
    }
    // A snare roll into the drop: eighths, then sixteenths, growing louder.
    for (int step = 0; step < 16; step += 2) p.pad(6, step, Drum::Snare, 58 + step * 2);
    // The eighths of bar 6 rise from 58 to 86; the sixteenths here go on from 80 to 80 + 15 * 3 =
    // 125, just below the limit of 127.
    for (int step = 0; step < 16; ++step) p.pad(7, step, Drum::Snare, 80 + step * 3);
    return p.done();
}

// The rolling line pairs root and octave after each beat; the plain one is sparser and ends each
// bar on the fifth. In both, no note starts on a kick step.
KV::DVIO2::Pattern bassLine(bool rolling)
{
    PatternBuilder p;
    for (int bar = 0; bar < kBars; ++bar) {
        const int root = kBassRoots[static_cast<std::size_t>(block(bar))];
        if (rolling) {
            for (int step : {2, 6, 10, 14}) {
                // A length of 200 ticks leaves a gap of 40 before the octave on the next step, so
                // the two notes stay separate.
                p.note(bar, step, 0, root, 112, kStep - 40);
                p.note(bar, step + 1, 0, root + 12, 90, kStep - 40);
            }
            continue;
        }
        p.note(bar, 2, 0, root, 110, 2 * kStep);
        p.note(bar, 6, 0, root, 92, kStep);
        p.note(bar, 7, 0, root + 12, 100, kStep);
        p.note(bar, 10, 0, root, 110, 2 * kStep);
        p.note(bar, 14, 0, root + 7, 96, kStep);
    }
    return p.done();
}

// Even bars have four short chords and odd bars three, the last of them longer, so the rhythm
// repeats every two bars just as the harmony does.
KV::DVIO2::Pattern keysStabs()
{
    PatternBuilder p;
    for (int bar = 0; bar < kBars; ++bar) {
        const auto& chord = kKeysVoicings[static_cast<std::size_t>(block(bar))];
        if (bar % 2 == 0) {
            p.chord(bar, 2, chord, 96, 2 * kStep);
            p.chord(bar, 6, chord, 84, 2 * kStep);
            p.chord(bar, 10, chord, 90, 2 * kStep);
            p.chord(bar, 13, chord, 80, kStep);
        } else {
            p.chord(bar, 2, chord, 94, 2 * kStep);
            p.chord(bar, 6, chord, 82, 2 * kStep);
            p.chord(bar, 11, chord, 88, 3 * kStep);
        }
    }
    return p.done();
}

// Strikes the chord anew in each bar, softer in the second bar of a block, and releases it a
// sixteenth before the next: 3840 - 240 = 3600 ticks.
KV::DVIO2::Pattern keysHeld()
{
    PatternBuilder p;
    for (int bar = 0; bar < kBars; ++bar)
        p.chord(bar, 0, kKeysVoicings[static_cast<std::size_t>(block(bar))], bar % 2 == 0 ? 84 : 70,
                kBar - kStep);
    return p.done();
}

// One chord per two-bar block, held for 7680 - 120 = 7560 ticks, so it ends just before the next
// chord begins.
KV::DVIO2::Pattern padChords()
{
    PatternBuilder p;
    for (int bar = 0; bar < kBars; bar += 2)
        p.chord(bar, 0, kPadVoicings[static_cast<std::size_t>(block(bar))], 92, 2 * kBar - kStep / 2);
    return p.done();
}

// A real pattern of full length without notes, which scenes select to rest a group. An unused slot
// differs: it is marked as not valid.
KV::DVIO2::Pattern silence()
{
    return PatternBuilder().done();
}

// Fills up a group's four slots. No row of kScenes may point at one.
KV::DVIO2::Pattern unusedSlot()
{
    KV::DVIO2::Pattern p;
    p.valid = false;
    return p;
}

KV::DVIO2::KeyboardSettings keyboard()
{
    KV::DVIO2::KeyboardSettings k;
    k.root = 5 * 12 + 9; // keys octave 5, A
    k.scale = 2;         // minor
    k.arpon = false;     // the pattern notes are the music; live keys and pads play plainly
    return k;
}

// A group as a project holds it: mix, keys settings, its sixteen pads and keys and audio channels.
KV::DVIO2::Group group(int index, float volume, bool toDelay, bool toChorus)
{
    KV::DVIO2::Group g;
    g.name.clear();
    g.volume = volume;
    // The fields mute the sends, so the flags are inverted. The first send is the delay and the
    // second the chorus, in the order of project.efx.
    g.mutefx1 = !toDelay;
    g.mutefx2 = !toChorus;
    g.keyboard = keyboard();
    g.usersettings.colorindex = 1 + 2 * index; // the start-up colours of groups A to D
    // A group spans 18 channels, sixteen pads plus keys and audio, so this is its first pad: 0,
    // 18, 36 or 54.
    g.curchannel = index * 18;
    for (int pad = 0; pad < KV::DVIO2::Group::kPadChannels; ++pad) g.setPadChannel(KV::DVIO2::Channel(), pad);
    g.keychan.state = 1;
    g.audiochan.state = 2;
    return g;
}

// Gives all effects of the slot defined values but selects only the requested one; the others get
// a full mix and centred controls.
KV::DVIO2::Effects effectSlot(int effect, float mix, float x, float y)
{
    KV::DVIO2::Effects fx;
    for (int n = 0; n < KV::DVIO2::Effects::kCount; ++n) {
        if (n == effect) {
            fx.setFX(n);
            fx.setFXValues(n, mix, x, y);
        } else {
            fx.setFXValues(n, 1.0f, 0.5f, 0.5f);
        }
    }
    return fx;
}

} // namespace

KV::DVIO2::Project demoProject(const FactoryLibrary& library)
{
    KV::DVIO2::Project project;
    project.projname = L"Club - Breathless";
    // Widens the path character by character, which is right only for plain ASCII text.
    project.filename =
        std::wstring(kDemoProjectPath, kDemoProjectPath + std::char_traits<char>::length(kDemoProjectPath));
    project.artist = L"Drumvale";
    project.bpm = 124.0f;
    project.swing = 0.25f; // sixteenths land at 57 % of each eighth

    const KitSpec& kit = kitNamed("Breathless");
    KV::DVIO2::Group drums = group(kDrums, 0.56f, true, false);
    drums.name = std::wstring(kit.name, kit.name + std::char_traits<char>::length(kit.name));
    const std::string kitRel = kitPath(kit);
    drums.pathname = std::wstring(kitRel.begin(), kitRel.end());
    for (int pad = 0; pad < kDrumCount; ++pad) {
        const Drum drum = static_cast<Drum>(pad);
        KV::DVIO2::Channel c = library.padChannel(kit, drum);
        // Only the hand percussion and the clap reach the delay.
        c.mutefx1 =
            !(drum == Drum::Clap || drum == Drum::Rim || drum == Drum::Cowbell || drum == Drum::HighConga);
        drums.setPadChannel(c, pad);
    }
    // The slot order is what the first column of kScenes refers to: 0 intro, 1 groove, 2 break, 3
    // drop.
    drums.pattern = {drumsIntro(), drumsGroove(false), drumsBreak(), drumsGroove(true)};

    KV::DVIO2::Group bass = group(kBass, 0.54f, false, false);
    bass.inputmode = 1;
    bass.keychan = library.keysChannel(instrumentNamed("Breath Bass"));
    // Replacing the whole channel also replaced the state that group() had set, so it is set again
    // here and for the two groups below.
    bass.keychan.state = 1;
    bass.pattern = {bassLine(false), bassLine(true), silence(), unusedSlot()};

    KV::DVIO2::Group keys = group(kKeys, 0.4f, true, true);
    keys.inputmode = 1;
    keys.keychan = library.keysChannel(instrumentNamed("Velvet Keys"));
    keys.keychan.state = 1;
    keys.pattern = {keysStabs(), keysHeld(), silence(), unusedSlot()};

    KV::DVIO2::Group pad = group(kPad, 0.36f, false, true);
    pad.inputmode = 1;
    pad.keychan = library.keysChannel(instrumentNamed("Air Pad"));
    pad.keychan.state = 1;
    pad.pattern = {padChords(), unusedSlot(), unusedSlot(), unusedSlot()};

    project.group = {drums, bass, keys, pad};

    // Pattern of each group per scene: intro, groove, main, break, drop, outro.
    constexpr std::array<std::array<int, 4>, 6> kScenes = {{
        {0, 2, 2, 0},
        {1, 0, 2, 0},
        {1, 0, 0, 0},
        {2, 2, 1, 0},
        {3, 1, 0, 0},
        {0, 0, 2, 0},
    }};
    // One scene per row: the drop, {3, 1, 0, 0}, takes the drop drums, the rolling bass, the keys'
    // stabs and the pad chords.
    for (const auto& patterns : kScenes) {
        KV::DVIO2::Scene scene;
        for (int g = 0; g < 4; ++g) scene.setGroupPatternIndex(g, patterns[static_cast<std::size_t>(g)]);
        project.scenelist.addScene(scene);
    }

    // Delay first and chorus second, as group() assumes for its two mute flags.
    project.efx = {effectSlot(KV::DVIO2::Effects::kDelay, 0.35f, 0.35f, 0.3f),
                   effectSlot(KV::DVIO2::Effects::kChorus, 0.5f, 0.25f, 0.45f)};
    return project;
}

} // namespace factorygen
