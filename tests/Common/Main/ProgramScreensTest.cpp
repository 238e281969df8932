// The screens' duties as the program itself wires them, from its own start-up on the tablet and a
// 375-point phone: the phone root closes pattern edit when erase, mute or step mode is chosen and switches
// the modes off where its screens cover the pads; the keys page's panel closes under the phone's overlays;
// both roots warm the note-repeat images; the phone asks the store about the first generation; the
// tablet menu's help and new-features pages leave the menu; the start/stop editor lets the tablet toolbar's
// Play through; the note-repeat page dots step a page.
#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Views/Controls/Slider/DVLineSlider.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Velocity/DVArpSettingsViewController.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "Common/Views/Sample/DVSamplePanelChannel.h"
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"
#include "Common/Views/Timeline/DVUndoRedoView.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "tests/Common/Main/Program.h"
#include "tests/support/FixturePage.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PhoneFrames.h"

#include <gtest/gtest.h>

using dvtest::isSelected;
using dvtest::Program;
using dvtest::requireLabel;

namespace {

constexpr const char* kPhone = "iphone6";

int currentGroup()
{
    return ProjectInfo::get().getCurrentGroup();
}

ui::View& currentPatternMenu(RootViewController& root)
{
    MainView& main = root.mainViewController();
    return main.patternEditViews().at(static_cast<std::size_t>(currentGroup()))->view();
}

// Opens pattern edit from the bottom toolbar, as a user does.
void openPatternEdit(Program& p)
{
    p.tap(p.phoneRoot().bottomToolbar().view(), "Edit");
    ASSERT_TRUE(p.phoneRoot().mainViewController().isPatternEditOpen());
}

DVLineSlider* findSlider(ui::View& root, const std::string& label)
{
    if (auto* slider = dynamic_cast<DVLineSlider*>(&root); slider && root.accessibilityLabel == label)
        return slider;
    for (const auto& sub : root.subviews())
        if (DVLineSlider* found = findSlider(*sub, label)) return found;
    return nullptr;
}

} // namespace

// Choosing Erase, Mute or Step Mode in the phone's pattern-edit view, or leaving step mode's bar selector,
// brings the pads back into sight and leaves no tool selected on the bottom toolbar.
TEST(ProgramScreens, PhonePatternEditClosesWhenAModeIsChosen)
{
    for (const char* row : {"Erase", "Mute", "Step Mode"}) {
        SCOPED_TRACE(row);
        Program p(kPhone);
        RootViewController& root = p.phoneRoot();
        openPatternEdit(p);
        ui::View& edit = requireLabel(root.bottomToolbar().view(), "Edit");
        EXPECT_TRUE(isSelected(edit));
        p.tap(currentPatternMenu(root), row);
        EXPECT_FALSE(root.mainViewController().isPatternEditOpen());
        EXPECT_FALSE(isSelected(edit));
        const DVPatternEditState& modes = DVPatternEditState::shared();
        EXPECT_EQ(modes.eraseMode() || modes.muteMode() || modes.stepMode(), true);
    }
}

// Step mode switched on while a panel covers the pads closes the panel.
TEST(ProgramScreens, PhoneStepModeClosesTheOverlay)
{
    Program p(kPhone);
    RootViewController& root = p.phoneRoot();
    p.tap(root.bottomToolbar().view(), "Sample");
    ASSERT_NE(root.currentlyPresentedOverlayViewController(), nullptr);
    DVPatternEditState::shared().setStepMode(true);
    p.host.flushAnimations();
    EXPECT_EQ(root.currentlyPresentedOverlayViewController(), nullptr);
    EXPECT_TRUE(root.overlayView().isHidden());
}

// The mixer covers the pads the step grid edits: opening it ends step mode. Pattern edit shows the pattern
// menu, not the pads a press would erase or mute: opening it ends erase and mute.
TEST(ProgramScreens, PhoneMixerEndsStepModeAndPatternEditEndsEraseAndMute)
{
    Program p(kPhone);
    RootViewController& root = p.phoneRoot();
    DVPatternEditState& modes = DVPatternEditState::shared();
    modes.setStepMode(true);
    p.tap(root.topToolbar().view(), "Mixer");
    EXPECT_EQ(root.currentScreen(), DVScreenMixer);
    EXPECT_FALSE(modes.stepMode());
    p.tap(root.topToolbar().view(), "Mixer");
    ASSERT_EQ(root.currentScreen(), DVScreenPerformance);

    for (bool erase : {true, false}) {
        SCOPED_TRACE(erase ? "erase" : "mute");
        if (erase)
            modes.setEraseMode(true);
        else
            modes.setMuteMode(true);
        root.didOpenPatternEdit();
        p.host.flushAnimations();
        EXPECT_FALSE(modes.eraseMode());
        EXPECT_FALSE(modes.muteMode());
        EXPECT_TRUE(root.mainViewController().isPatternEditOpen());
        root.didClosePatternEdit();
        p.host.flushAnimations();
    }
}

// On the mixer the bottom toolbar slides off the screen and the mixer takes its strip: on every phone the
// tab bar lies along the screen's bottom edge, with the mixer's own ground under it rather than the bare
// window, and the mixer's top lies whole below the group buttons. Going back brings the bottom toolbar to
// that edge again.
TEST(ProgramScreens, PhoneMixerTabsLieAlongTheScreensBottomEdge)
{
    std::vector<uiprobe::PageCell> cells;
    for (const char* profile : {"iphone4s", "iphone5", "iphone6", "iphone6plus"}) {
        SCOPED_TRACE(profile);
        Program p(profile);
        RootViewController& root = p.phoneRoot();
        ui::View& window = p.window();
        const ui::Rect screen = window.bounds();
        p.tap(root.topToolbar().view(), "Mixer");
        ASSERT_EQ(root.currentScreen(), DVScreenMixer);
        MixerView& mixer = root.mixerView();
        const ui::Ref<ui::Image> shot = p.host.render();
        for (ui::Button* tab : {mixer.btnMixer(), mixer.btnFX1(), mixer.btnFX2()}) {
            SCOPED_TRACE(tab->accessibilityLabel);
            const ui::Rect f = tab->convert(tab->bounds(), &window);
            EXPECT_NEAR(f.maxY(), screen.maxY(), 0.5);
            const ui::Point edge{f.midX(), screen.maxY() - 0.5};
            EXPECT_EQ(window.hitTest(edge, nullptr), tab);
            const ui::Color under = shot->colorAt(edge);
            EXPECT_GT(under.red + under.green + under.blue, 0.15) << "black under the tab";
        }
        // The group buttons stay in sight above the strips, and lie over none of their send buttons.
        const ui::View& groups = root.mainViewController().groupButtonsPanelView().view();
        const ui::Rect shownGroups = groups.convert(groups.bounds(), &window);
        EXPECT_GE(shownGroups.y(), root.topView().frame().maxY());
        EXPECT_LE(shownGroups.maxY(), mixer.view().convert(mixer.view().bounds(), &window).y());
        cells.push_back({profile, shot});
        p.tap(root.topToolbar().view(), "Mixer");
        ASSERT_EQ(root.currentScreen(), DVScreenPerformance);
        EXPECT_EQ(root.bottomView().convert(root.bottomView().bounds(), &window).maxY(), screen.maxY());
    }
    EXPECT_FALSE(
        uiprobe::writeFixturePage("phone-mixer-screens.png", "Phone mixer through the program", cells, 4, 1)
            .empty());
}

// A recording started from the mixer brings the pads back with their bottom divider.
TEST(ProgramScreens, PhoneRecordingShowsTheBottomDivider)
{
    Program p(kPhone);
    RootViewController& root = p.phoneRoot();
    MainView& main = root.mainViewController();
    ASSERT_FALSE(main.lightDividerBottom().isHidden());
    p.tap(root.topToolbar().view(), "Mixer");
    ASSERT_TRUE(main.lightDividerBottom().isHidden());
    p.tap(root.topToolbar().view(), "Rec");
    EXPECT_TRUE(p.session.IsRecording());
    EXPECT_EQ(root.currentScreen(), DVScreenPerformance);
    EXPECT_FALSE(main.lightDividerBottom().isHidden());
    EXPECT_FALSE(main.shadowDividerBottom().isHidden());
    p.session.StopRecording(false);
}

// Both roots warm the note-repeat settings' option images when they load.
TEST(ProgramScreens, BothRootsWarmTheNoteRepeatImages)
{
    for (const char* profile : {"ipad", kPhone}) {
        SCOPED_TRACE(profile);
        Program p(profile, [] { ui::Image::clearNamedCache(); });
        // The names depend on the device the program runs as.
        const std::string grey = DVArpSettingsViewController::greyButtonAsset(0);
        const std::string option =
            DVArpSettingsViewController::fgAssetForCategoryOption(ui::DeviceProfile::named(profile), 0, 0);
        EXPECT_TRUE(ui::Image::namedIsCached(grey + "_off"));
        EXPECT_TRUE(ui::Image::namedIsCached(option + "_off"));
    }
}

// On the phone the keys page's scale and chord panel closes when pattern edit or a tool panel covers it.
TEST(ProgramScreens, PhoneKeysPanelClosesUnderPatternEditAndToolPanels)
{
    for (const char* cover : {"Edit", "Sample"}) {
        SCOPED_TRACE(cover);
        Program p(kPhone);
        RootViewController& root = p.phoneRoot();
        MainView& main = root.mainViewController();
        const int group = currentGroup();
        p.session.SetGroupMode(group, eGroupDataModeKeys);
        main.updateInputModeView();
        p.host.flushAnimations();
        auto* keys = dynamic_cast<DVKeysScrollViewController*>(
            main.inputViews().at(static_cast<std::size_t>(group)).get());
        ASSERT_NE(keys, nullptr);
        keys->openScaleChordView();
        p.host.flushAnimations();
        ASSERT_TRUE(keys->scaleChordViewIsOpen());
        p.tap(root.bottomToolbar().view(), cover);
        EXPECT_FALSE(keys->scaleChordViewIsOpen());
    }
}

// The phone's project browser offers the first-generation row when the store still lists it.
TEST(ProgramScreens, PhoneAsksTheStoreAboutTheFirstGeneration)
{
    dvtest::LoopbackHttpServer server;
    server.server().Get("/drumvale1", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>Drumvale</html>", "text/html");
    });
    server.start();
    Program p(kPhone, [&] {
        foundation::UserDefaults::standard().setString(
            UIApplicationDVAdditional::kDrumvale1StorePageDefaultsKey, server.url("/drumvale1"));
    });
    for (int i = 0; i < 200 && !p.phoneRoot().isDrumvale1InTheAppStore(); ++i) p.host.advance(0.05);
    EXPECT_TRUE(p.phoneRoot().isDrumvale1InTheAppStore());
    foundation::UserDefaults::standard().removeObjectForKey(
        UIApplicationDVAdditional::kDrumvale1StorePageDefaultsKey);
}

// On the tablet the help page's BACK and the new-features page's CLOSE leave the menu for the performance
// screen.
TEST(ProgramScreens, TabletMenuPagesCloseTheMenu)
{
    for (const char* page : {"HELP", "NEW FEATURES"}) {
        SCOPED_TRACE(page);
        Program p("ipad");
        DVRootViewController& root = p.padRoot();
        p.host.tap(root.leftControlPanelView().button(DVLeftControlPanelViewController::kMainMenu));
        p.host.flushAnimations();
        ASSERT_EQ(root.currentScreen(), DVScreenMenu);
        const bool help = page == std::string("HELP");
        // The row's text lies in the table, which takes the tap for the row.
        p.host.tap(requireLabel(p.host.window(), help ? "MenuMainHelpText" : "MenuMainFeaturesText"), true);
        p.host.flushAnimations();
        p.tap(help ? "Back" : "Close");
        EXPECT_EQ(root.currentScreen(), DVScreenPerformance);
    }
}

// While the start/stop editor covers the tablet, its toolbar's Play still starts and stops the song.
TEST(ProgramScreens, TabletEditorLetsPlayThrough)
{
    Program p("ipad");
    DVRootViewController& root = p.padRoot();
    ui::Button& play = *root.topToolbarView().playButton();
    MidiChannel* channel = dvsamplepanel::currentChannel();
    ASSERT_NE(channel, nullptr);
    auto editor = DVSampleStartStopEditingViewController::initWithChannel(channel, nullptr);
    editor->show();
    p.host.flushAnimations();
    ASSERT_EQ(editor->view().superview(), &root.view());
    const ui::Point at = p.host.center(play);
    // Back made way for it.
    EXPECT_FALSE(editor->backButton()->frame().intersects(
        play.convert(play.bounds(), editor->backButton()->superview())));
    p.host.up(p.host.touchDown(at));
    p.host.runUntilIdle();
    EXPECT_TRUE(p.session.IsPlaying());
    EXPECT_TRUE(play.isSelected());
    p.host.up(p.host.touchDown(at));
    p.host.runUntilIdle();
    EXPECT_FALSE(p.session.IsPlaying());
    // Elsewhere the editor keeps its touches.
    const ui::Rect b = editor->view().bounds();
    EXPECT_EQ(editor->view().hitTest({b.midX(), b.midY()}, nullptr) != nullptr, true);
    editor->backButtonPressed();
    p.host.flushAnimations();
}

// A tap beside the current dot of the phone's note-repeat pages steps one page that way.
TEST(ProgramScreens, PhoneNoteRepeatDotsStepAPage)
{
    Program p(kPhone);
    RootViewController& root = p.phoneRoot();
    // A keys group's settings have a page for each of rate, mode and range.
    p.session.SetGroupMode(currentGroup(), eGroupDataModeKeys);
    root.mainViewController().updateInputModeView();
    root.didOpenNoteRepeat();
    p.host.flushAnimations();
    auto* settings =
        dynamic_cast<DVArpSettingsViewController*>(root.currentlyPresentedOverlayViewController());
    ASSERT_NE(settings, nullptr);
    settings->scrollToPage(0, false);
    DVPageControl& dots = *settings->pageIndicator();
    ASSERT_GE(dots.numberOfPages(), 2);
    const ui::Rect current = dots.dot(0)->frame();
    const ui::Point right = dots.convert(ui::Point{current.maxX() + 20, current.midY()}, &p.host.window());
    p.host.up(p.host.touchDown(right));
    p.host.flushAnimations();
    EXPECT_EQ(dots.currentPage(), 1);
    EXPECT_EQ(settings->currentPage(), 1);
    EXPECT_DOUBLE_EQ(settings->scrollView()->contentOffset().x, settings->scrollView()->bounds().width());
    const ui::Point left =
        dots.convert(ui::Point{dots.dot(1)->frame().minX() - 20, current.midY()}, &p.host.window());
    p.host.up(p.host.touchDown(left));
    p.host.flushAnimations();
    EXPECT_EQ(dots.currentPage(), 0);
    EXPECT_DOUBLE_EQ(settings->scrollView()->contentOffset().x, 0);
}

// The phone's undo strip, over the band the pads leave above the group buttons: a swipe to the left takes
// the last step back, one to the right brings it again.
TEST(ProgramScreens, PhoneUndoStripUndoesAndRedoes)
{
    Program p(kPhone);
    MainView& main = p.phoneRoot().mainViewController();
    DVUndoRedoView& strip = main.undoRedoView();
    EXPECT_EQ(strip.superview(), &main.view());
    EXPECT_EQ(strip.frame().maxY(), main.groupButtonsPanelView().view().frame().y());
    const int group = currentGroup();
    const std::int32_t before = p.session.GetGroupColor(group);
    p.session.SetGroupColor(group, (before + 1) % 8, true);
    const std::int64_t pos = p.session.GetCurrentUndoPos();
    const ui::Point mid = p.host.center(strip);
    p.host.drag(mid, {mid.x - 120, mid.y}, 0.3);
    p.host.flushAnimations();
    EXPECT_EQ(p.session.GetCurrentUndoPos(), pos - 1);
    EXPECT_EQ(p.session.GetGroupColor(group), before);
    p.host.drag(mid, {mid.x + 120, mid.y}, 0.3);
    p.host.flushAnimations();
    EXPECT_EQ(p.session.GetCurrentUndoPos(), pos);
}

// On every phone the program starts with the pager and the group buttons where the performance view's
// layout puts them, and the four rows of pads whole: each pad lies inside the pager and the screen between
// the toolbars, and a touch on its lowest points still reaches it (the undo strip over the pager's lower
// band leaves it alone).
TEST(ProgramScreens, PhonePadsAreWholeOnEveryPhone)
{
    for (const dvtest::PhoneFrames& c : dvtest::kPhoneFrames) {
        SCOPED_TRACE(c.device);
        Program p(c.device);
        RootViewController& root = p.phoneRoot();
        MainView& main = root.mainViewController();
        EXPECT_EQ(main.inputNavigationView().view().frame(), c.pager);
        EXPECT_EQ(main.groupButtonsPanelView().view().frame(), c.groups);
        auto* pads = dynamic_cast<DVPadsViewController*>(
            main.inputViews().at(static_cast<std::size_t>(currentGroup())).get());
        ASSERT_NE(pads, nullptr);
        ui::View& window = p.host.window();
        ui::View& pager = main.inputNavigationView().view();
        const ui::Rect pagerArea = pager.convert(pager.bounds(), &window);
        ui::ScrollView& center = root.centerView();
        const ui::Rect screen = center.convert(center.bounds(), &window);
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            ui::View& pad = *pads->padButtonForIndex(i);
            const ui::Rect r = pad.convert(pad.bounds(), &window);
            EXPECT_TRUE(pagerArea.contains(r)) << r.y() << " " << r.maxY();
            EXPECT_TRUE(screen.contains(r)) << r.y() << " " << r.maxY();
            const ui::View* hit = window.hitTest({r.midX(), r.maxY() - 2}, nullptr);
            ASSERT_NE(hit, nullptr);
            EXPECT_TRUE(hit == &pads->view() || hit->isDescendantOf(pads->view())) << ui::className(*hit);
        }
    }
}

// The tablet's undo strip lays its panels out at the width the right panel has on screen: at rest the undo
// panel waits just past the strip's right edge and the status icon sits in its middle. After a Clear, a
// drag to the left brings the undo panel into sight with the description of the step to undo.
TEST(ProgramScreens, TabletUndoPanelShowsTheStepAfterAClear)
{
    for (const char* device : {"ipad", "ipadpro"}) {
        SCOPED_TRACE(device);
        Program p(device);
        DVPerformanceRightPanelViewController& right = p.padRoot().performanceView().rightPanel();
        DVUndoRedoView& strip = right.undoRedoView();
        const double w = strip.bounds().width();
        EXPECT_EQ(w, right.view().bounds().width());
        EXPECT_LT(w, p.host.window().bounds().width());
        EXPECT_EQ(strip.undoPanel()->frame().x(), w);
        EXPECT_EQ(strip.redoPanel()->frame().maxX(), 0);
        EXPECT_EQ(strip.statusView()->frame().midX(), w / 2);
        p.session.SetPatternLength(p.session.m_selectedPattern, 2);
        right.performClear();
        p.host.runUntilIdle();
        const std::int64_t pos = p.session.GetCurrentUndoPos();
        ASSERT_GT(pos, 0);
        const ui::Point start =
            strip.convert(ui::Point{w - 10, strip.bounds().height() / 2}, &p.host.window());
        const int finger = p.host.touchDown(start);
        for (int step = 1; step <= 13; ++step) p.host.move(finger, {start.x - 15.0 * step, start.y});
        const ui::Rect panel = strip.undoPanel()->frame();
        EXPECT_LT(panel.x(), w);
        EXPECT_TRUE(strip.bounds().contains(panel)) << panel.x();
        EXPECT_EQ(strip.undoLabel()->text(), p.session.GetUndoText(static_cast<std::size_t>(pos)));
        EXPECT_FALSE(strip.undoLabel()->text().empty());
        p.host.up(finger);
        p.host.flushAnimations();
        EXPECT_EQ(p.session.GetCurrentUndoPos(), pos - 1);
        EXPECT_EQ(strip.undoPanel()->frame().x(), w);
    }
}

// The phone's 40-point strip keeps its panels' texts in what it shows: the labels are as high as the strip
// (centred in it), and a description of two lines fits.
TEST(ProgramScreens, PhoneUndoPanelsKeepTheirTextsInTheStrip)
{
    Program p(kPhone);
    DVUndoRedoView& strip = p.phoneRoot().mainViewController().undoRedoView();
    const double h = strip.bounds().height();
    for (const auto& panel : {strip.redoPanel(), strip.undoPanel()}) EXPECT_EQ(panel->frame().height(), h);
    for (const auto& label : {strip.redoLabel(), strip.undoLabel()}) {
        EXPECT_EQ(label->frame().y(), 0);
        EXPECT_EQ(label->frame().height(), h);
        label->setText("Change Pad Color\nof the kick");
        EXPECT_FALSE(ui::textWillTruncate(label->text(), label->textStyle(), label->bounds().size));
    }
}

// A clear of the pattern from the tablet's undo strip goes through the dispatcher, whose answer to the
// cleared length reaches the tool panel through the application delegate: the sample panel shows the
// sound as it is now.
TEST(ProgramScreens, TabletClearRefreshesTheToolPanel)
{
    Program p("ipad");
    DVRootViewController& root = p.padRoot();
    p.host.tap(root.leftControlPanelView().button(DVLeftToolViewSampleEdit));
    p.host.flushAnimations();
    DVLineSlider* panSlider = findSlider(root.performanceView().leftPanel().view(), "PAN");
    ASSERT_NE(panSlider, nullptr);
    DVLineSlider& pan = *panSlider;
    MidiChannel* channel = dvsamplepanel::currentChannel();
    ASSERT_NE(channel, nullptr);
    const float panning = channel->getPanning() > 0.5f ? 0.1f : 0.9f;
    // Changed where the panel is not told.
    channel->setPanning(panning);
    ASSERT_NE(pan.value(), panning);
    root.performanceView().rightPanel().performClear();
    EXPECT_FLOAT_EQ(static_cast<float>(pan.value()), panning);
}

// The phone's pattern-edit rows Double, Undo, Redo and Clear reach the song through the program's shared
// dispatcher, handed down from the application shell.
TEST(ProgramScreens, PhonePatternEditCommandsReachTheSong)
{
    Program p(kPhone);
    RootViewController& root = p.phoneRoot();
    SessionMgr& s = p.session;
    const SelectedPattern pattern = s.m_selectedPattern;
    s.SetPatternLength(pattern, 1);
    openPatternEdit(p);
    struct Step
    {
        const char* row;
        int bars;
    };
    for (const Step step : {Step{"Double", 2}, Step{"Undo", 1}, Step{"Redo", 2}, Step{"Clear", 0}}) {
        SCOPED_TRACE(step.row);
        p.tap(currentPatternMenu(root), step.row);
        EXPECT_EQ(s.GetPatternLength(pattern), step.bars);
    }
}

// The tablet's group buttons, lent to the mixer, bring the performance screen back; the undo strip's
// history button opens pattern edit on its history in the tool panel, and the left control panel follows.
// The panels reach the root through the shell and their delegates, as the program wires them.
TEST(ProgramScreens, TabletPanelsReachTheRoot)
{
    Program p("ipad");
    DVRootViewController& root = p.padRoot();
    DVPerformanceViewController& performance = root.performanceView();
    EXPECT_EQ(performance.delegate(), &root);
    EXPECT_EQ(performance.leftPanel().delegate(), &root);
    EXPECT_EQ(performance.rightPanel().delegate(), &performance);
    root.mixerDidPress();
    p.host.flushAnimations();
    ASSERT_EQ(root.currentScreen(), DVScreenMixer);
    DVGroupButtonsPanelViewController& groups = root.performanceView().rightPanel().groupButtonsPanelView();
    p.host.tap(*groups.buttonAtIndex(ProjectInfo::get().getCurrentGroup()));
    p.host.flushAnimations();
    EXPECT_EQ(root.currentScreen(), DVScreenPerformance);
    EXPECT_EQ(p.delegate->shell().currentScreen(), DVScreenPerformance);

    root.velocityDidPress();
    p.host.flushAnimations();
    ASSERT_EQ(root.performanceView().leftPanel().patternEditView(), nullptr);
    root.performanceView().rightPanel().performShowHistory();
    p.host.flushAnimations();
    EXPECT_NE(root.performanceView().leftPanel().patternEditView(), nullptr);
    EXPECT_EQ(root.performanceView().leftPanel().velocityView(), nullptr);
    EXPECT_TRUE(root.leftControlPanelView().button(DVLeftToolViewPatternEdit).isSelected());
}

// A group tap on the phone's mixer brings the pads back; the transport the screens read is the song's.
TEST(ProgramScreens, PhoneMainViewReachesTheRootAndTheTransport)
{
    Program p(kPhone);
    RootViewController& root = p.phoneRoot();
    p.tap(root.topToolbar().view(), "Mixer");
    ASSERT_EQ(root.currentScreen(), DVScreenMixer);
    MainView& main = root.mainViewController();
    p.host.tap(*main.groupButtonsPanelView().buttonAtIndex(ProjectInfo::get().getCurrentGroup()));
    p.host.flushAnimations();
    EXPECT_EQ(root.currentScreen(), DVScreenPerformance);

    DVAppShell& shell = p.delegate->shell();
    EXPECT_FALSE(shell.transportState().playing);
    p.session.StartPlaying();
    p.host.advance(0.1);
    EXPECT_TRUE(shell.transportState().playing);
    EXPECT_EQ(shell.transportState().musicTime, p.session.GetCurrMusicTime().Get());
    p.session.StopPlaying();
}
