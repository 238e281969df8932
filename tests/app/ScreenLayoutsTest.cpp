// Every registered screen layout under every device profile: it builds, its outlets are set, it asks for no
// image the resources lack, and every view lies inside the screen it is shown on. A new screen is covered
// by adding its registration to registerEveryScreen(). Then the built dialogs and lists are shown as a user
// sees them on the tablet and two phones and written as fixture pages, with no blank button and nothing
// cut off.
#include "Common/Main/ScreenLayouts.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Main/DebugView.h"
#include "Common/ProjectIO/Operations/ImportProject.h"
#include "Common/Views/Controls/DVMainMenuCell.h"
#include "Common/Views/Controls/DVPatternEditButton.h"
#include "Common/Views/Controls/ScaleChord/DVScaleChordViewController.h"
#include "Common/Views/Controls/Tempo/BpmPicker.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVInputDialogViewController.h"
#include "Common/Views/Dialogs/DVProgressOverlayViewController.h"
#include "Common/Views/Dialogs/DVSelectFolderViewController.h"
#include "Common/Views/Export/DVExportAudioViewController.h"
#include "Common/Views/Export/DVExportToSoundCloudViewController.h"
#include "Common/Views/Export/DVExportToStompdeckViewController.h"
#include "Common/Views/Export/DVSoundCloudBaseViewController.h"
#include "Common/Views/GroupButtonsPanel/DVGroupButtonsPanelViewController.h"
#include "Common/Views/Import/DVImportFromDocumentViewController.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "Common/Views/Input/Pads/DVPadsShortcutViewController.h"
#include "Common/Views/Input/Pads/DVPadsStepViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Streaming/DVStreamingViewController.h"
#include "Common/Views/Input/Velocity/DVArpSettingsViewController.h"
#include "Common/Views/Input/Velocity/DVRadioButtonGroupViewController.h"
#include "Common/Views/Input/Velocity/DVVelocityComplexViewController.h"
#include "Common/Views/Input/Velocity/DVVelocityViewController.h"
#include "Common/Views/MenuPages/DVAboutViewController.h"
#include "Common/Views/MenuPages/DVHelpViewController.h"
#include "Common/Views/MenuPages/DVNewFeaturesViewController.h"
#include "Common/Views/Mixer/DVFXFaderViewController.h"
#include "Common/Views/Mixer/DVFXSelection.h"
#include "Common/Views/Mixer/DVFXViewController.h"
#include "Common/Views/Performance/DVAbletonLinkViewController.h"
#include "Common/Views/Performance/DVColorPickerViewController.h"
#include "Common/Views/Performance/DVHistoryViewController.h"
#include "Common/Views/Performance/DVModeSelectViewController.h"
#include "Common/Views/Performance/DVPadColorViewController.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "Common/Views/Performance/DVPatternLengthViewController.h"
#include "Common/Views/Performance/DVTempoViewController.h"
#include "Common/Views/Projects/DVProjectBrowserViewController.h"
#include "Common/Views/Projects/DVUnsavedWorkViewController.h"
#include "Common/Views/Sample/DVSampleEditRootViewController.h"
#include "Common/Views/Sample/DVSampleEditViewController.h"
#include "Common/Views/Sample/DVSampleRecordViewController.h"
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"
#include "Common/Views/SoundBrowser/DVPlainTableViewController.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"
#include "Common/Views/Store/DVExpansionStoreCells.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "Common/Views/Store/DVExpansionStoreViewController.h"
#include "Common/Views/Waveform/DVWaveformPreviewStripViewController.h"
#include "Common/Views/Waveform/WaveformView.h"
#include "ipad/Screens/DVPerformanceViewController.h"
#include "ipad/Screens/DVRootViewController.h"
#include "ipad/Screens/DVScreens.h"
#include "iphone/Views/RootViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ScrollView.h"
#include "tests/Common/Views/Dialogs/DialogStage.h"
#include "tests/app/ControlsGallery.h"
#include "tests/support/FixturePage.h"
#include "tests/support/ToneWav.h"
#include "tests/support/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Each name reaches the test through GetParam() and goes to DialogStage, so a name added here must
// be a device profile the stage knows.
const char* const kProfiles[] = {"ipad", "ipadpro", "iphone4s", "iphone5", "iphone6", "iphone6plus"};
const char* const kFixtureProfiles[] = {"ipad", "iphone4s", "iphone6plus"};

// The program's own list, as its start-up registers it.
void registerEveryScreen()
{
    registerScreenLayouts();
}

// SetUp deletes the whole folder this names and makes it anew, so the program's Documents path
// must point into a throwaway place while these tests run.
std::string documents()
{
    return ConstStrings::sharedString().documentsPath();
}

void writeDocument(const std::string& name, const std::string& bytes)
{
    // Binary mode keeps the wave bytes as they are on platforms where text mode rewrites line
    // ends. The stream is a temporary, so the file is flushed and closed by the end of the
    // statement and can be read as soon as the call returns.
    std::ofstream(fs::path(documents()) / name, std::ios::binary) << bytes;
}

// A content database with the user library and a few sample folders, and a Documents folder holding
// projects and waves to import: what the chooser and the import lists show.
class ScreensTest : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        // Static, so the count runs on through all tests of the process, the parameterized ones
        // too. The third test gets the store name "screens-3" and the file
        // "screens-defaults-3.plist", and so neither content nor settings carry over from the test
        // before.
        static int counter = 0;
        ++counter;
        // DRUMVALE_ROOT must be set before the tests start: a path cannot be made from the null
        // pointer getenv gives otherwise.
        const fs::path root = std::getenv("DRUMVALE_ROOT");
        // Emptied before it is filled: a file left from an earlier test would turn up as one more
        // row in the import lists.
        fs::remove_all(documents());
        fs::create_directories(documents());
        context = dvtest::openStoreWithUserLibrary(
            "screens-" + std::to_string(counter), [](data::Context& c, CDExpansion& library) {
                // Makes one folder node under `parent` and ties it to the user library; a null
                // parent makes it a top node. The node is returned so that it can serve as the
                // parent of the next.
                auto folder = [&](const std::string& name, CDUserPathNode* parent) {
                    auto* node = c.insertNewObject<CDUserPathNode>();
                    node->setName(name);
                    node->setIs_folder(true);
                    node->setParent(parent);
                    node->addCdexpansionfilterObject(&library);
                    return node;
                };
                // The tree is the samples root with "Drums" and "Vocal Chops" in it, and "Kicks"
                // inside "Drums". In the nested call the inner folder is made first, since "Kicks"
                // needs "Drums" as its parent. The folder chooser's page later starts from this
                // root.
                auto* samples = folder(ConstStrings::sharedString().userSampleFolderName(), nullptr);
                folder("Kicks", folder("Drums", samples));
                folder("Vocal Chops", samples);
            });
        // A fatal failure here leaves SetUp at once; googletest then skips the test's body but
        // still runs TearDown, which must cope with a null context and no defaults.
        ASSERT_TRUE(context);
        // "PK" is how a zip file begins and no more than that: enough for a file to be listed by
        // the import screen, not an archive that could be unpacked.
        for (const char* name : {"Breakbeat Session.zip", "Night Drive.zip"}) writeDocument(name, "PK");
        for (const char* name : {"Kick 808.wav", "Snare Tight.wav", "Hat Open.wav"})
            writeDocument(name, dvtest::toneWavBytes(44100, 1, 500));
        defaults = std::make_unique<foundation::UserDefaults>(
            (root / ("screens-defaults-" + std::to_string(counter) + ".plist")).string());
        // Has to happen before a test's body, which asks ui::layouts() for the registered names
        // and builds screens from them.
        registerEveryScreen();
    }
    void TearDown() override
    {
        // The order matters: work still queued on the main run loop runs while the context and the
        // store exist, then the context is let go, and last the store it came from is shut down.
        settle();
        context.reset();
        CoreDataManager::sharedInstance().shutDown();
    }
    static void settle()
    {
        // Runs the loop until a pass reports nothing done. The limit of 200 passes keeps work that
        // queues itself again from hanging the test.
        for (int i = 0; i < 200 && foundation::RunLoop::main().runOnce() > 0; ++i) {}
    }

    std::shared_ptr<data::Context> context;
    // Lent as a raw pointer to the importer and to the import screen's environment, so it must
    // outlive both. As a member it lasts until after TearDown, while they go at the end of each
    // profile's pass.
    std::unique_ptr<foundation::UserDefaults> defaults;
};

} // namespace

// The parameter is mixed in here and not in ScreensTest, so that the plain TEST_F below can use
// the same fixture without a profile.
class EveryScreenLayout : public ScreensTest, public testing::WithParamInterface<const char*>
{};

TEST_P(EveryScreenLayout, BuildsWithItsOutletsAndImagesInsideTheScreen)
{
    // The stage comes first and stays alive to the end of the test: check() below takes a screen's
    // name but no profile, so the stage is the one thing that ties the checks to the device.
    DialogStage stage(GetParam());
    const std::vector<std::string> names = ui::layouts().names();
    // The loop after this one covers what is registered, so a screen whose registration got lost
    // would drop out of it without a sound. These names are therefore asked for one by one.
    for (const char* screen :
         {DVTwoButtonsDialogViewController::kLayoutName, DVProgressOverlayViewController::kLayoutName,
          DVSelectFolderViewController::kLayoutName, DVImportFromDocumentViewController::kLayoutName,
          DVExpansionStoreViewController::kLayoutName, DVExpansionStoreDetails::kLayoutName,
          DVExpansionStoreCatalogCell::kLayoutName, DVExpansionStoreLatestCell::kLayoutName,
          DVPlainTableViewController::kLayoutName, DVSoundBrowserCell::kLayoutName,
          DVRootViewController::kLayoutName, DVTopToolbarViewController::kLayoutName,
          DVLeftControlPanelViewController::kLayoutName, DVPerformanceRightPanelViewController::kLayoutName,
          RootViewController::kLayoutName, DVTopToolbarIPhoneViewController::kLayoutName,
          DVBottomToolbarIPhoneViewController::kLayoutName})
        EXPECT_NE(std::find(names.begin(), names.end(), screen), names.end())
            << screen << " is not registered";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The three lists are compared with an empty one, not merely tested for emptiness, so a
        // failure prints the outlets, images or views at fault. EXPECT lets the remaining screens
        // be checked after a failure.
        const ui::LayoutReport report = ui::layouts().check(name);
        EXPECT_EQ(report.missing(), std::vector<std::string>{});
        EXPECT_EQ(report.missingImages, std::vector<std::string>{});
        EXPECT_EQ(report.outside, std::vector<std::string>{});
    }
}

// The test runs once for each profile, numbered in the array's order: the name ending in /0 is
// "ipad" and the one ending in /5 is "iphone6plus".
INSTANTIATE_TEST_SUITE_P(Profiles, EveryScreenLayout, testing::ValuesIn(kProfiles));

namespace {

// Shows a screen on a fresh stage for each fixture profile, checks its buttons, renders the window and
// writes the renders side by side as one page (and each alone at its scale); `show` returns what ends the
// screen again.
using Show = std::function<std::function<void()>(DialogStage&)>;

// For each profile, `show` puts the screen up, the clock runs on, the window is checked and
// rendered, and the function `show` returned takes the screen down. `file` must end in a
// four-character extension such as ".png", which is cut off to name the single renders.
void writeScreenPage(const std::string& file, const std::string& title, const Show& show)
{
    std::vector<uiprobe::PageCell> cells;
    for (const char* profile : kFixtureProfiles) {
        SCOPED_TRACE(file + " on " + profile);
        // Declared before `end`, so it is destroyed after it: the closures returned by `show` hold
        // references to the stage and own the dialog shown on it. The renders outlive both in
        // `cells`.
        DialogStage stage(profile);
        const std::function<void()> end = show(stage);
        stage.host.advance(0.6); // fades and slides come to rest
        uiprobe::expectButtonsShownWhole(stage.host.window(), stage.host.window());
        EXPECT_EQ(ui::findCutControls(stage.host.window()), std::vector<std::string>{});
        cells.push_back({profile, stage.host.render()});
        // Each render at the device's own scale too, to look at the artwork up close.
        const std::string stem = file.substr(0, file.size() - 4);
        // "folder-chooser.png" loses its last four characters and becomes
        // "folder-chooser-ipad.png" for the first profile.
        EXPECT_TRUE(stage.host.renderPNG(uiprobe::fixturePath(stem + "-" + profile + ".png")));
        end();
        // Time for the closing animation to finish while the stage it plays on still exists.
        stage.host.advance(0.6);
    }
    EXPECT_FALSE(uiprobe::writeFixturePage(file, title, cells, 3, 1).empty());
}

} // namespace

TEST_F(ScreensTest, FixturePagesOfTheDialogsAndImportLists)
{
    // `one` picks the text and the number of buttons, `done` the icon. Both are captured by value,
    // because the inner function runs after this call has returned.
    const auto alert = [](bool one, bool done) {
        return [one, done](DialogStage& stage) -> std::function<void()> {
            const std::string message = one ? "The project was saved as \"Night Drive\"."
                                            : "Some samples cannot be imported. Only 16-bit, 44.1k files are "
                                              "supported. Delete them from the shared folder?";
            auto a =
                one ? DVAlertView::initWithOneButton("OK", message, "Saved", nullptr, stage.manager.get())
                    : DVAlertView::initWithTwoButton("Delete", "Leave", message, "Info", nullptr,
                                                     stage.manager.get());
            if (done)
                a->showDone();
            else
                a->showInfo();
            // The copy of `a` held here keeps the alert alive from its showing to its end. It is
            // closed by a tap on its own button, the way a user would do it.
            return [a, &stage] { stage.host.tap(*a->alertView()->okButton()); };
        };
    };
    writeScreenPage("alert-one-button-done.png", "Alert: one button, done icon", alert(true, true));
    writeScreenPage("alert-two-buttons-info.png", "Alert: two buttons, info icon", alert(false, false));
    // The save dialogs' question when the name is taken: its title is long for a phone's box.
    writeScreenPage(
        "overwrite-question.png", "Overwrite question", [](DialogStage& stage) -> std::function<void()> {
            // The question's text comes from the dialog's own constants, so a longer wording added
            // there is checked for fit here on each fixture profile.
            auto a = DVAlertView::initWithTwoButton(
                "Overwrite", "Cancel", DVInputDialogViewController::kDefaultOverwriteMessage,
                DVInputDialogViewController::kDefaultOverwriteTitle, nullptr, stage.manager.get());
            a->showInfo();
            return [a, &stage] { stage.host.tap(*a->alertView()->okButton()); };
        });

    const auto overlay = [](bool bar) {
        return [bar](DialogStage& stage) -> std::function<void()> {
            auto o = ui::make<DVProgressOverlayViewController>();
            // The overlay is laid directly over the root's view and not shown by the dialog
            // manager, so it is ended by its own dismiss().
            o->showOver(&stage.root->view());
            o->setLineIndicator(bar);
            o->setProgress(0.4f);
            o->setActivityText("Importing: Kick 808.wav");
            return [o] { o->dismiss({}); };
        };
    };
    writeScreenPage("progress-overlay-spinner.png", "Progress overlay: spinner", overlay(false));
    writeScreenPage("progress-overlay-bar.png", "Progress overlay: bar", overlay(true));

    writeScreenPage("folder-chooser.png", "Folder chooser", [](DialogStage& stage) -> std::function<void()> {
        data::Context* main = CoreDataManager::sharedInstance().contextForCurrentThread();
        CDExpansion* library = CDExpansion::expansionByProductId("userlibrary", *main);
        CDUserPathNode* samples = CoreDataManager::sharedInstance().userSamplesRoot();
        if (!library || !samples) {
            // ADD_FAILURE serves here because the ASSERT macros need a function returning void.
            // The ending must still be callable: writeScreenPage calls it regardless, and calling
            // an empty std::function throws.
            ADD_FAILURE() << "no user library";
            return [] {};
        }
        auto chooser = ui::make<DVSelectFolderViewController>("Import Audio", *samples, *library);
        stage.manager->showDialog(*chooser);
        return [chooser, &stage] { stage.manager->hideDialog(*chooser); };
    });

    const auto list = [this](bool waves) {
        return [this, waves](DialogStage& stage) -> std::function<void()> {
            // Shared, because setImporter() below is handed the bare pointer: the copy in the
            // ending closure keeps the importer alive for as long as the screen is up.
            auto importer = std::make_shared<ImportProject>(defaults.get());
            // The documents are read in before startImport(), and the kind read must match the
            // mode set on the screen below.
            EXPECT_TRUE(waves ? importer->loadWavesFromDocuments() : importer->loadProjectFromDocuments());
            DVImportEnvironment env;
            env.dialogManager = stage.manager.get();
            env.defaults = defaults.get();
            env.overlayParent = [&stage] { return &stage.root->view(); };
            auto l = ui::make<DVImportFromDocumentViewController>(env);
            if (waves)
                l->setImportModeWav();
            else
                l->setImportModeProject();
            l->setImporter(importer.get());
            stage.manager->showDialog(*l);
            l->startImport();
            stage.host.advance(0.6);
            // The time just run lets the rows be laid out. The first one is tapped so that the
            // page shows the list after a choice; with no such row the tap is left out.
            if (ui::TableViewCell* first = l->tableView().cellForRow({0, 0})) stage.host.tap(*first);
            return [l, importer, &stage] {
                stage.manager->hideDialog(*l);
                l->detach();
            };
        };
    };
    writeScreenPage("import-projects.png", "Import list: projects", list(false));
    writeScreenPage("import-waves.png", "Import list: waves", list(true));
}

namespace controlsgallerytest {

// The interface layer's controls on one page, a fixture for a person to look at.
TEST(ControlsGallery, FixturePage)
{
    ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
    const ui::Ref<ui::ViewController> gallery = app::makeControlsGallery();
    gallery->view().setFrame(host.window().bounds());
    host.setRoot(gallery);
    host.runUntilIdle();
    EXPECT_TRUE(host.renderPNG(uiprobe::fixturePath("controls-gallery-ipad.png")));
    // Takes the gallery off the host while both still exist.
    host.setRoot(nullptr);
}

} // namespace controlsgallerytest

// A control meant to be seen that an opaque view drawn after it hides is found, however little of it or
// all of it; one not meant to be seen (hidden, transparent, scrolled out of its scroll view) is not, nor
// one under a view the user sees through or raised above the opaque one, nor one waiting behind a panel
// opened over its whole screen or behind a modal panel.
struct CoveredTree
{
    // Holding references here keeps a control alive while a case takes it out of one parent and
    // puts it into another. `under` ends at y 50 and `scroll` starts at y 100, so neither touches
    // the other until a case moves something.
    ui::Ref<ui::View> top;              // 200 x 200
    ui::Ref<ui::Button> under;          // "Under", (10, 10, 60 x 40) in `top`
    ui::Ref<ui::ScrollView> scroll;     // (0, 100, 200 x 100), its content 200 x 300, not clipped
    ui::Ref<ui::ViewController> screen; // one the case makes for the control
};

struct CoveredCase
{
    const char* name;
    std::function<void(CoveredTree&)> arrange;
    // Compared as a prefix, so a case fixes the control, its shown area and the covering view, but
    // not the words that may follow.
    const char* found; // the start of the one finding, or null for none
};

ui::Ref<ui::View> opaqueView(ui::Rect frame)
{
    auto v = ui::make<ui::View>(frame);
    v->setBackgroundColor(ui::Color::from255(24, 24, 28));
    return v;
}

// The control moved onto a screen of its own at (0, 0, 100 x 60), in the same place.
void putOnAScreen(CoveredTree& t)
{
    // The controller is kept in the tree so that it lives as long as its view. The screen sits at
    // the origin of `top`, so the control keeps its place at (10, 10) there, and views a case adds
    // afterwards are drawn over the screen.
    t.screen = ui::make<ui::ViewController>();
    t.screen->view().setFrame({0, 0, 100, 60});
    t.under->removeFromSuperview();
    t.screen->view().addSubview(t.under);
    t.top->addSubview(t.screen->viewRef());
}

const CoveredCase kCoveredCases[] = {
    {"a third under an opaque bar",
     [](CoveredTree& t) {
         t.top->addSubview(opaqueView({0, 30, 200, 50}));
     },
     "Under (10, 10, 60 x 40): partly hidden under ui::View (0, 30, 200 x 50)"},
    {"three points under an opaque bar",
     [](CoveredTree& t) {
         // The control's lower edge is at y 50 and the bar starts at 47, so three points are lost,
         // which is more than rounding.
         t.top->addSubview(opaqueView({0, 47, 200, 20}));
     },
     "Under (10, 10, 60 x 40): partly hidden under ui::View (0, 47, 200 x 20)"},
    {"wholly under an opaque view, its screen showing around it",
     [](CoveredTree& t) {
         // The control lies directly in `top`, which is 200 x 200 and stays in sight around the
         // cover, so this is no panel opened over a whole screen.
         t.top->addSubview(opaqueView({0, 0, 100, 60}));
     },
     "Under (10, 10, 60 x 40): wholly hidden under ui::View (0, 0, 100 x 60)"},
    {"wholly under a panel opened over the whole of its screen",
     [](CoveredTree& t) {
         putOnAScreen(t);
         // 120 x 60 covers all of the 100 x 60 screen, so the control counts as waiting behind the
         // panel.
         t.top->addSubview(opaqueView({0, 0, 120, 60}));
     },
     nullptr},
    {"wholly under a panel over part of its screen",
     [](CoveredTree& t) {
         putOnAScreen(t);
         // The control ends at (70, 50), inside the 80 x 55 panel, but the screen still shows to
         // the right of x 80 and below y 55.
         t.top->addSubview(opaqueView({0, 0, 80, 55}));
     },
     "Under (10, 10, 60 x 40): wholly hidden under ui::View (0, 0, 80 x 55)"},
    {"half a point under an opaque bar, the rounding of a frame",
     [](CoveredTree& t) {
         // The overlap is 50 - 49.5 = 0.5 points, which must be let pass.
         t.top->addSubview(opaqueView({0, 49.5, 200, 20}));
     },
     nullptr},
    {"under a clear view",
     [](CoveredTree& t) {
         auto clear = ui::make<ui::View>(ui::Rect{0, 0, 200, 60});
         clear->setBackgroundColor(ui::Color::clear());
         t.top->addSubview(clear);
     },
     nullptr},
    {"under an opaque view in a half transparent panel",
     [](CoveredTree& t) {
         auto panel = ui::make<ui::View>(ui::Rect{0, 0, 200, 60});
         panel->setAlpha(0.5);
         // The inner view has an opaque colour of its own; what lets the user see through it is
         // the alpha of its parent, so a cover must be judged with the views it lies in.
         panel->addSubview(opaqueView({0, 0, 200, 60}));
         t.top->addSubview(panel);
     },
     nullptr},
    {"raised above the opaque view",
     [](CoveredTree& t) {
         t.top->addSubview(opaqueView({0, 0, 100, 60}));
         // Added earlier than the cover, yet drawn above it: zPosition decides before the order of
         // the subviews does.
         t.under->layer().zPosition = 1;
     },
     nullptr},
    {"hidden",
     [](CoveredTree& t) {
         t.top->addSubview(opaqueView({0, 0, 100, 60}));
         t.under->setHidden(true);
     },
     nullptr},
    {"transparent",
     [](CoveredTree& t) {
         t.top->addSubview(opaqueView({0, 0, 100, 60}));
         t.under->setAlpha(0);
     },
     nullptr},
    {"behind a modal panel over the whole screen",
     [](CoveredTree& t) {
         t.top->addSubview(opaqueView({0, 30, 200, 50}));
         auto modal = ui::make<ui::View>(t.top->bounds());
         modal->setBackgroundColor(ui::Color::black().withAlpha(0.5));
         // The bar alone would give a finding, as in the first case. The panel added last spans
         // all of `top` and, though half transparent, puts everything below it out of use.
         t.top->addSubview(modal);
     },
     nullptr},
    {"in a scroll view, scrolled out of it under an opaque bar",
     [](CoveredTree& t) {
         t.under->removeFromSuperview();
         t.scroll->addSubview(t.under);
         // The control is drawn at y 100 + 10 - 100 = 10, above the scroll view's top edge at 100.
         // The scroll view does not clip, so the bar does lie over the control, but the control is
         // out of the scrolled area.
         t.scroll->setContentOffset({0, 100});
         t.top->addSubview(opaqueView({0, 0, 200, 60}));
     },
     nullptr},
    {"in a scroll view, the part in sight under an opaque bar",
     [](CoveredTree& t) {
         t.under->removeFromSuperview();
         t.scroll->addSubview(t.under);
         // The control now runs from y 100 + 10 - 20 = 90 to 130. The part from 100 down is in
         // sight, hence the height of 30 in the finding, and the bar hides 25 of those 30 points.
         t.scroll->setContentOffset({0, 20});
         t.top->addSubview(opaqueView({0, 100, 200, 25}));
     },
     "Under (10, 100, 60 x 30): partly hidden under ui::View (0, 100, 200 x 25)"},
};

// A control reaching past a scroll view's bounds waits to be scrolled into sight, but only where the user
// can scroll it: one the program alone moves shows no more than its bounds, and cuts the control there.
TEST(LayoutCheckCut, AScrollViewTheUserCannotScrollShowsNoMoreThanItsBounds)
{
    for (const bool scrolls : {true, false}) {
        SCOPED_TRACE(scrolls ? "scrolls" : "moved by the program alone");
        auto top = ui::make<ui::View>(ui::Rect{0, 0, 200, 200});
        auto scroll = ui::make<ui::ScrollView>(ui::Rect{0, 0, 200, 100});
        scroll->setContentSize({200, 300});
        scroll->setScrollEnabled(scrolls);
        // Runs from y 80 to 120 in a scroll view 100 high, so the lower 20 points lie past its
        // bounds but well within the content height of 300.
        auto control = ui::make<ui::Button>(ui::Rect{10, 80, 60, 40});
        control->accessibilityLabel = "Reaching";
        scroll->addSubview(control);
        top->addSubview(scroll);
        const std::vector<std::string> cut =
            scrolls
                ? std::vector<std::string>{}
                : std::vector<std::string>{"Reaching (10, 80, 60 x 40): partly outside the area its panel "
                                           "shows, (0, 0, 200 x 100)"};
        EXPECT_EQ(ui::findCutControls(*top), cut);
    }
}

TEST(LayoutCheckCovered, FindsEveryControlMeantToBeSeenUnderAnOpaqueView)
{
    for (const CoveredCase& c : kCoveredCases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since arrange() moves and changes the views. The values follow
        // the order of the struct's fields; the null one is the screen.
        CoveredTree t{ui::make<ui::View>(ui::Rect{0, 0, 200, 200}),
                      ui::make<ui::Button>(ui::Rect{10, 10, 60, 40}),
                      ui::make<ui::ScrollView>(ui::Rect{0, 100, 200, 100}), nullptr};
        t.under->accessibilityLabel = "Under";
        t.scroll->setContentSize({200, 300});
        // The control goes in before the scroll view and before anything arrange() adds, so a
        // later cover is drawn over it.
        t.top->addSubview(t.under);
        t.top->addSubview(t.scroll);
        c.arrange(t);
        const auto found = ui::findHiddenControls(*t.top);
        if (c.found == nullptr) {
            EXPECT_EQ(found, std::vector<std::string>{});
        } else {
            // Not an ASSERT, so the cases after a failing one still run; the check for empty below
            // then guards found[0].
            EXPECT_EQ(found.size(), 1u) << testing::PrintToString(found);
            // rfind with position 0 looks at the start of the string alone, which makes it a test
            // for the prefix.
            if (!found.empty()) EXPECT_EQ(found[0].rfind(c.found, 0), 0u) << found[0];
        }
    }
}
