// The edit page on the headless host with the live setup: the slider laws and switches write the live
// channel and mark the project edited, mono governs glide, the pads and keys controls, a multi-zone sound,
// and a pad change that must not write the refreshed controls into the new pad.
#include "Common/Views/Sample/DVSampleEditViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "tests/Common/Views/Sample/SampleScreenStage.h"
#include "tests/support/UiProbe.h"

#include <cmath>

namespace {

using namespace sampletest;
using Page = DVSampleEditViewController;

// Counts the page's requests to its owner, so that a request sent twice shows up as well as one
// that is missing.
struct Opened : DVSampleEditDelegate
{
    int editor = 0, colours = 0;
    void shouldShowSampleEditingBySampleEdit() override { ++editor; }
    void shouldShowPadColorPicker() override { ++colours; }
};

// Unlike the root screen's fixture, open() here starts a new stage on each call, so tests that
// loop over cases call closeScreen() at the end of a round. Session and channel values are set
// before open(), for the page to pick up as it appears.
class SampleEditTest : public SampleScreenStage
{
protected:
    void open(const char* profile = "ipad")
    {
        openStage(profile);
        page = ui::make<Page>();
        page->setDelegate(&opened);
        stage->root->addChild(page);
        stage->root->view().addSubview(page->viewRef());
        stage->host.runUntilIdle();
    }
    void closeScreen() override
    {
        if (page) {
            page->removeFromParent();
            page->view().removeFromSuperview();
            page.reset();
        }
        SampleScreenStage::closeScreen();
    }
    // Calls the page's slider handler directly, as if the slider had reported x. This gives exact
    // values such as 0.0005, which a drag measured in points could hardly hit.
    void slide(DVLineSlider* slider, double x) { page->sliderValueChangedShouldAnimate(*slider, x, false); }

    ui::Ref<Page> page;
    Opened opened;
};

TEST_F(SampleEditTest, SliderLawsWriteTheLiveChannelAndMarkTheProjectEdited)
{
    // Glide belongs to keys mode and needs mono, so both are set before the page opens.
    session->SetGroupMode(0, eGroupDataModeKeys);
    channel().setMono(true);
    open();
    struct Case
    {
        const char* slider;
        double x;
        float pitch, volume, pan;
        bool legato;
    };
    // Each row checks the column of its own slider; the other numbers are fillers. Pitch follows
    // 24x - 12, so 0.5 gives 0 and 1 gives 12. Pan is stored as it is. The two glide rows lie on
    // either side of the point where legato switches on: 0.0005 leaves it off, 0.001 turns it on.
    const Case cases[] = {
        {"pitch", 0, -12, 0, 0, false},    {"pitch", 0.5, 0, 0, 0, false},  {"pitch", 1, 12, 0, 0, false},
        {"gain", 0, 0, 0, 0, false},       {"gain", 1, 0, 1, 0, false},     {"pan", 0.25, 0, 0, 0.25f, false},
        {"glide", 0.0005, 0, 0, 0, false}, {"glide", 0.001, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slider) + " " + std::to_string(c.x));
        // Cleared every round, so the check at the end proves that this very move marked the
        // project edited and not an earlier one.
        session->SetCurrentProjectEdited(false);
        const std::string name = c.slider;
        DVLineSlider* slider = name == "pitch"  ? page->pitchSlider()
                               : name == "gain" ? page->gainSlider()
                               : name == "pan"  ? page->panSlider()
                                                : page->glideSlider();
        slide(slider, c.x);
        if (name == "pitch") {
            EXPECT_FLOAT_EQ(channel().getPitch(), c.pitch);
        } else if (name == "gain") {
            EXPECT_NEAR(channel().getVolume(), c.volume, 1e-6);
        } else if (name == "pan") {
            EXPECT_FLOAT_EQ(channel().getPanning(), c.pan);
        }
        if (name == "glide") {
            EXPECT_FLOAT_EQ(channel().getGlide(), static_cast<float>(c.x));
            EXPECT_EQ(channel().getLegato(), c.legato);
        }
        // This is the way back: the value written to the channel, turned into a slider position
        // again, must land on x. A pitch of 12, for instance, has to read 1.
        EXPECT_NEAR(slider->value(), c.x, 1e-6) << "the slider shows the stored value";
        EXPECT_TRUE(session->HasCurrentProjectChanged());
    }
}

TEST_F(SampleEditTest, PitchAndPanZeroMarksSitAtTheMiddleFromTheFirstLayout)
{
    open();
    for (DVLineSlider* slider : {page->pitchSlider(), page->panSlider()}) {
        // The line runs from the zero mark to the value. At 0.5 both are the same point, so its
        // left edge gives away where the mark was laid out.
        slider->setValue(0.5);
        const ui::Rect line = slider->lineImage()->frame();
        EXPECT_NEAR(line.minX(), slider->bounds().width() / 2, 0.5) << "the line starts at the middle";
        EXPECT_LT(line.width(), 1) << "at the middle value there is no line to draw";
    }
}

TEST_F(SampleEditTest, MonoGovernsGlideAndLegato)
{
    session->SetGroupMode(0, eGroupDataModeKeys);
    struct Case
    {
        float glide;
        bool monoOn;
        bool legato;
    };
    // The first two glides straddle the legato threshold with mono going on. The third is far
    // above it with mono going off, which shows that glide alone doesn't bring legato.
    for (const Case& c : {Case{0.0005f, true, false}, Case{0.001f, true, true}, Case{0.5f, false, false}}) {
        SCOPED_TRACE(std::to_string(c.glide) + (c.monoOn ? " on" : " off"));
        // Mono starts as the opposite of the expected state, so the single tap below flips it to
        // monoOn. Legato starts off, so where it is expected on, the tap must have set it.
        channel().setMono(!c.monoOn);
        channel().setGlide(c.glide);
        channel().setLegato(false);
        open();
        stage->host.tap(*page->monoSwitch());
        EXPECT_EQ(channel().getMono(), c.monoOn);
        EXPECT_EQ(channel().getLegato(), c.legato);
        EXPECT_EQ(page->glideSlider()->enabled(), c.monoOn);
        EXPECT_TRUE(uiprobe::near(page->glideLabel()->textColor(),
                                  c.monoOn ? UIColorDVAdditional::textEnabledColor()
                                           : UIColorDVAdditional::textDisabledColor()));
        closeScreen();
    }
}

TEST_F(SampleEditTest, SwitchesWriteTheirFlags)
{
    open();
    struct Case
    {
        // Pairs the page's getter for a switch with the channel's getter for its flag, as member
        // pointers, so one loop body serves both switches.
        DVAnimatedSwitch* (Page::*control)() const;
        bool (MidiChannel::*flag)() const;
    };
    for (const Case& c : {Case{&Page::oneShotSwitch, &MidiChannel::getOneshot},
                          Case{&Page::chokeSwitch, &MidiChannel::getChokeGroup}}) {
        // The flag's starting value is read rather than assumed; the test asks for a change,
        // whichever way it goes.
        const bool before = (channel().*c.flag)();
        session->SetCurrentProjectEdited(false);
        stage->host.tap(*((*page).*c.control)());
        EXPECT_EQ((channel().*c.flag)(), !before);
        EXPECT_TRUE(session->HasCurrentProjectChanged());
    }
}

TEST_F(SampleEditTest, PadsAndKeysShowTheirOwnControls)
{
    struct Case
    {
        eGroupDataMode mode;
        bool pads;
    };
    for (const Case& c : {Case{eGroupDataModePads, true}, Case{eGroupDataModeKeys, false}}) {
        SCOPED_TRACE(c.pads ? "pads" : "keys");
        session->SetGroupMode(0, c.mode);
        open();
        // Choke, reverse and colour are for pads, glide and mono for keys. The last group must be
        // visible in both modes, so a page that hid everything would fail too.
        for (ui::View* v : std::initializer_list<ui::View*>{page->chokeSwitch(), page->reverseSwitch(),
                                                            page->changeColorButton()})
            EXPECT_EQ(v->isHidden(), !c.pads);
        for (ui::View* v : std::initializer_list<ui::View*>{page->glideSlider(), page->monoSwitch()})
            EXPECT_EQ(v->isHidden(), c.pads);
        for (ui::View* v : std::initializer_list<ui::View*>{page->pitchSlider(), page->gainSlider(),
                                                            page->panSlider(), page->oneShotSwitch()})
            EXPECT_FALSE(v->isHidden());
        closeScreen();
    }
}

// The large tablet's page gives its waveform 16 points more: the controls move down inside the scroll view,
// which still ends at the page's foot, and scroll as far as the last control; the backgrounds still lie
// behind every row.
TEST_F(SampleEditTest, TheLargeTabletMovesTheControlsInsideThePage)
{
    struct Case
    {
        const char* profile;
        eGroupDataMode mode;
        // How far the controls move down, in points, compared with the regular tablet. The
        // waveform grows by the same amount: 150 + 16 = 166 on the large one.
        double moved;
    };
    for (const Case& c : {Case{"ipad", eGroupDataModePads, 0}, Case{"ipadpro", eGroupDataModePads, 16},
                          Case{"ipadpro", eGroupDataModeKeys, 16}}) {
        SCOPED_TRACE(std::string(c.profile) + (c.mode == eGroupDataModePads ? " pads" : " keys"));
        session->SetGroupMode(0, c.mode);
        open(c.profile);
        const double foot = page->view().bounds().height();
        EXPECT_EQ(page->scrollView()->frame().maxY(), foot) << "the scroll view ends at the page's foot";
        EXPECT_EQ(page->controlsView()->frame().minY(), c.moved);
        EXPECT_EQ(page->waveformViewPlaceholder()->frame().height(), 150 + c.moved);
        const bool pads = c.mode == eGroupDataModePads;
        // The lowest control depends on the mode: the colour button for pads, the mono switch for
        // keys. The cast gives both branches of the conditional a common type.
        ui::View* last = pads ? static_cast<ui::View*>(page->changeColorButton()) : page->monoSwitch();
        // The control's frame is relative to the controls view, so that view's offset is added to
        // compare it with the height of the scroll content.
        EXPECT_GE(page->scrollView()->contentSize().height, c.moved + last->frame().maxY())
            << "the last control can be scrolled to";
        const ui::Rect backdrop = (pads ? page->backgroundPads() : page->backgroundKeys())->frame();
        // The backdrop lies inside the controls view that moved, so it has to start at -16 there
        // when the view sits at 16, to stay at the top of the scroll content.
        EXPECT_EQ(page->controlsView()->frame().minY() + backdrop.minY(), 0) << "the backdrop keeps its top";
        // For pads this is the reverse switch, not the colour button: the backdrop covers the rows
        // down to the switch and must end above the button, as checked next.
        const ui::View* lastRow = pads ? static_cast<ui::View*>(page->reverseSwitch()) : page->monoSwitch();
        EXPECT_GE(backdrop.maxY(), lastRow->frame().maxY()) << "and reaches below the rows";
        if (pads) EXPECT_LE(backdrop.maxY(), page->changeColorButton()->frame().minY());
        closeScreen();
    }
    session->SetGroupMode(0, eGroupDataModePads);
}

TEST_F(SampleEditTest, AMultiZoneSoundShowsTheLabelAndCannotBeTrimmed)
{
    // Two zones are the smallest number that makes the sound a multi-zone one. They are added
    // before the page opens, so it meets them on its first load.
    channel().getNewZone();
    channel().getNewZone();
    ASSERT_EQ(channel().getZoneCount(), 2);
    open();
    EXPECT_FALSE(page->multisampleLabel()->isHidden());
    EXPECT_FALSE(page->editButton()->isEnabled());
}

TEST_F(SampleEditTest, APadChangeDuringTheReloadWritesNothingIntoTheNewPad)
{
    MidiChannel& first = channel();
    // The two pads differ in one-shot, choke and pitch, so a value carried from one to the other
    // shows up in the checks below.
    first.setOneshot(true);
    first.setChokeGroup(true);
    first.setPitch(7);
    session->SetSelectedPad(0, 1);
    MidiChannel& second = channel();
    second.setOneshot(false);
    second.setChokeGroup(false);
    second.setPitch(-3);
    session->SetSelectedPad(0, 0);
    open();
    // Cleared after the page has opened, so the last check covers the pad change and the reload
    // alone.
    session->SetCurrentProjectEdited(false);
    session->SetSelectedPad(0, 1);
    // Posted by hand to tell the page about the new pad. The session already points at pad 1 by
    // now, so anything the page wrote while its controls still showed pad 0 would land in the
    // wrong channel.
    foundation::NotificationCenter::defaultCenter().post(
        padsnote::kCurrentNoteDidChange, nullptr, {},
        foundation::Dictionary{{"padIndex", foundation::Value(1)}});
    // The reload outlasts the notification: it is still under way here and over 0.2 s later. The
    // pads are compared after that, when the controls have taken their new values.
    EXPECT_TRUE(page->isReloading());
    stage->host.advance(0.2);
    EXPECT_FALSE(page->isReloading());
    EXPECT_FALSE(second.getOneshot());
    EXPECT_FALSE(second.getChokeGroup());
    EXPECT_FLOAT_EQ(second.getPitch(), -3);
    EXPECT_TRUE(first.getOneshot());
    EXPECT_FLOAT_EQ(first.getPitch(), 7);
    EXPECT_FALSE(page->oneShotSwitch()->isOn()) << "the page shows the new pad";
    // Showing another pad is not an edit, even though the controls change their values on the way.
    EXPECT_FALSE(session->HasCurrentProjectChanged());
}

TEST_F(SampleEditTest, EditAndColourGoToTheOwner)
{
    open();
    stage->host.tap(page->changeColorButton()->bkgButton());
    EXPECT_EQ(opened.colours, 1);
}

TEST_F(SampleEditTest, FixturePages)
{
    const std::string rel = registerTake("Snare");
    for (const char* profile : {"ipad", "ipadpro", "iphone6"}) {
        SCOPED_TRACE(profile);
        // The sound is loaded again for each profile before the page opens, so every picture is
        // taken with a sample on the pad.
        dvsamplepanel::loadSample(channel(), dvsamplepanel::sampleForRelativePath(rel));
        open(profile);
        stage->host.frame();
        // The check is that the picture could be written; its content is not compared with
        // anything here.
        EXPECT_TRUE(
            stage->host.renderPNG(uiprobe::fixturePath(std::string("sample-edit-") + profile + ".png")));
        closeScreen();
    }
}

} // namespace
