#include "io/src/dataClasses/Project.h"
#include "io/src/utils/XmlArchive.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace documentformattest {

using namespace KV::DVIO2;

namespace {

using dvtest::sandboxFile;
using dvtest::slurp;

std::string repeat(const std::string& line, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

// The default project document, written out line by line from the format's tables: element order,
// attribute order, construction defaults, four-space indentation and TinyXML's empty-element form.
std::string defaultProjectDocument()
{
    const std::string channel =
        "octavestate=\"8\" name=\"default\" path=\"\" audioUnitPlugin=\"\" pluginPresetIndex=\"-1\" "
        "colorindex=\"-1\" mute=\"0\" mutefx1=\"0\" mutefx2=\"0\" note=\"60\" velocity=\"64\" volume=\"0.8\" "
        "pan=\"0.5\" pitch=\"0\" oneshot=\"1\" chokegroup=\"0\" glide=\"0.5\" voicesetting=\"2\" arp=\"0\" "
        "reverse=\"0\" state=\"0\" lastbrowsel=\"0\" />\n";
    const std::string group =
        "        <group contenttype=\"0\" inputmode=\"0\" name=\"default\" mute=\"0\" mutefx1=\"0\" "
        "mutefx2=\"0\" volume=\"0.8\" pan=\"0.5\" curchannel=\"0\" pathname=\"\">\n"
        "            <keyboard root=\"0\" scale=\"0\" chordmode=\"0\" harmonizer=\"0\" harmchrom=\"0\" "
        "chordset=\"0\" arpon=\"1\" arprate=\"4\" arpmode=\"1\" arpoctaves=\"1\" pressuremode=\"0\" />\n"
        "            <usersettings colorindex=\"0\" padsOriginal=\"1\" keysOriginal=\"1\" />\n" +
        repeat("            <padchan " + channel, 16) + "            <keychan " + channel +
        "            <audiochan " + channel + "        </group>\n";
    const std::string filter = "cutoff=\"50\" res=\"25.3\" mod=\"0\" />\n";
    const std::string effects =
        "        <efx curfx=\"0\">\n" + repeat("            <efx min=\"1\" x=\"0.5\" y=\"0.5\" />\n", 8) +
        "            <delay time=\"4.4995\" outmix=\"30\" feedamt=\"50\" offset=\"0\" cross=\"0\" "
        "color=\"50\" "
        "split=\"0\" stereo=\"0\" fine=\"0\" />\n"
        "            <chorus outmix=\"100\" modrate=\"43.9\" modamt=\"50\" />\n"
        "            <flanger modspeed=\"8\" freqcenter=\"50\" outmix=\"100\" stereo=\"100\" amount=\"100\" "
        "invert=\"0\" feedback=\"0\" />\n"
        "            <lofi resamsmooth=\"100\" stereo=\"100\" outmix=\"100\" samrate=\"22.05\" "
        "bircrush=\"6\" />\n"
        "            <lowpass " +
        filter + "            <bandpass " + filter + "            <highpass " + filter + "        </efx>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
           "<document>\n"
           "    <project conttype=\"0\" phoneid=\"\" projname=\"default\" filename=\"\" artist=\"\" "
           "genre=\"\" "
           "bpm=\"100\" swing=\"0\" threshold=\"0.8\" tssec=\"0\" tsmin=\"0\" curscene=\"0\" curgroup=\"0\" "
           "edited=\"0\">\n" +
           repeat(group, 4) + "        <scenelist />\n" + repeat(effects, 2) +
           "    </project>\n</document>\n";
}

bool readDocument(const std::string& text, Project& project)
{
    XmlArchive ar;
    if (!ar.OpenReadBuffer(text)) return false;
    project.Serialize(ar, 0);
    return true;
}

} // namespace

TEST(DocumentFormat, DefaultProjectIsByteIdenticalToTheHandBuiltDocument)
{
    const std::string path = sandboxFile("default.dvlprj");
    {
        XmlArchive ar;
        ar.OpenWriteFile(path);
        Project project;
        project.Serialize(ar, 0);
        ASSERT_TRUE(ar.CloseFile());
    }
    EXPECT_EQ(slurp(path), defaultProjectDocument());

    Project back;
    back.bpm = 1.0f;
    ASSERT_TRUE(readDocument(defaultProjectDocument(), back));
    Project want;
    for (Effects& e : want.efx) e.delay.outmix = 30.0f; // 30.000002 prints as "30" with six digits
    EXPECT_EQ(back, want);
}

TEST(DocumentFormat, ReadingDefaultsDifferFromConstructionDefaults)
{
    Project p;
    ASSERT_TRUE(readDocument("<document><project><group><padchan /><keychan voicesetting=\"0\" />"
                             "<pattern><event ticks=\"96\" /></pattern></group>"
                             "<group /><group />"
                             "<efx><efx min=\"0.25\" /><chorus /><delay /></efx></project></document>",
                             p));
    EXPECT_EQ(p.bpm, 0.0f) << "a missing tempo reads as 0, not 100";
    EXPECT_EQ(p.projname, L"");
    ASSERT_EQ(p.group.size(), 3u);
    const Group& g = p.group[0];
    EXPECT_EQ(g.volume, 0.0f);
    EXPECT_EQ(g.name, L"");
    ASSERT_EQ(g.padchan.size(), 1u);
    EXPECT_EQ(g.padchan[0].colorindex, -1);
    EXPECT_EQ(g.padchan[0].voicesetting, 2);
    EXPECT_EQ(g.padchan[0].name, L"");
    EXPECT_EQ(g.keychan.voicesetting, 0);
    EXPECT_EQ(g.getPadChannel(7), g.padchan[0]) << "an index past the last gives the first";
    ASSERT_EQ(g.pattern.size(), 1u);
    EXPECT_TRUE(g.pattern[0].valid);
    ASSERT_EQ(g.pattern[0].event.size(), 1u);
    EXPECT_EQ(g.pattern[0].event[0], (Event{96, 0, 60, 64, 0}));
    ASSERT_EQ(p.efx.size(), 1u);
    const Effects& e = p.efx[0];
    ASSERT_EQ(e.efx.size(), 8u) << "a short effect list is completed";
    EXPECT_EQ(e.efx[0], (Effects::tEffect{0.25f, 0.5f, 0.5f}));
    EXPECT_EQ(e.efx[7], Effects::tEffect{});
    EXPECT_EQ(e.chorus, (Effects::Chorus{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(e.delay, Effects::Delay{}) << "the delay keeps its values";
    EXPECT_TRUE(p.scenelist.scene.empty());

    // A kit document is read as a group whose element is "document" itself.
    Group kit;
    XmlArchive ar;
    ASSERT_TRUE(ar.OpenReadBuffer("<document><usersettings colorindex=\"5\" />" +
                                  repeat("<padchan name=\"p\" />", 16) + "</document>"));
    kit.Serialize(ar, 0);
    EXPECT_EQ(kit.inputmode, 0);
    EXPECT_EQ(kit.volume, 0.8f);
    EXPECT_EQ(kit.curchannel, 0);
    EXPECT_EQ(kit.usersettings.colorindex, 5);
    EXPECT_EQ(kit.padchan.size(), 16u);
}

TEST(DocumentFormat, EffectParametersFollowThePositions)
{
    struct Case
    {
        int effect;
        float mix, x, y;
        std::array<float, 3> want; // the block's first three derived values
    };
    for (const Case& c : std::to_array<Case>({
             {5, 1.0f, 1.0f, 1.0f, {12540.0f, 50.3f, 0.0f}},
             {5, 1.0f, 0.0f, 1.0f, {150.0f, 50.3f, 0.0f}},
             {5, 1.0f, 0.5f, 0.0f, {924.375f, 0.3f, 0.0f}},
             {1, 1.0f, 0.5f, 0.5f, {4.4995f, 50.0f, 50.0f}},
             {4, 1.0f, 0.0f, 0.0f, {100.0f, 44.1f, 12.0f}},
         })) {
        SCOPED_TRACE(c.effect);
        Effects e;
        e.setFXValues(c.effect, c.mix, c.x, c.y);
        if (c.effect == 5) {
            EXPECT_FLOAT_EQ(e.lowpass.cutoff, c.want[0]);
            EXPECT_FLOAT_EQ(e.lowpass.res, c.want[1]);
        } else if (c.effect == 1) {
            EXPECT_FLOAT_EQ(e.delay.time, c.want[0]);
            EXPECT_FLOAT_EQ(e.delay.outmix, c.want[1]);
            EXPECT_FLOAT_EQ(e.delay.feedamt, c.want[2]);
        } else {
            EXPECT_FLOAT_EQ(e.lofi.outmix, c.want[0]);
            EXPECT_EQ(e.lofi.samrate, 44.099998f);
            EXPECT_FLOAT_EQ(e.lofi.bircrush, c.want[2]);
        }
    }
    Effects e;
    e.setFX(3);
    e.setFXValues(0, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(e.curfx, 0);
    EXPECT_EQ(e.efx[0], (Effects::tEffect{0.1f, 0.2f, 0.3f}));
}

TEST(DocumentFormat, SceneIndexesExtendWithZeros)
{
    Scene s;
    s.setGroupPatternIndex(2, 3);
    EXPECT_EQ(s.grouppatidx, (std::vector<int>{0, 0, 3}));
    EXPECT_EQ(s.getGroupPatternIndex(7), 0);
    Scene all;
    for (int g = 0; g < 4; ++g) all.setGroupPatternIndex(g, g + 1);
    EXPECT_EQ(all.grouppatidx, (std::vector<int>{1, 2, 3, 4}));
}

} // namespace documentformattest
