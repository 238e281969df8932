// The kit loader's question in the program as it starts: the program's own dialogs serve it. An edited kit
// asked about before another replaces it: Save stores the edited kit in the user library and then loads
// the next one; a failed save keeps the edited kit and says so; Cancel changes nothing. Only a change
// counts: showing a pad's takes on the record page leaves the kit as it was.
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/SoundBrowser/AssetLoader/DVAssetLoader.h"
#include "Common/Views/Controls/Slider/DVLineSlider.h"
#include "Common/Views/Controls/Switch/DVAnimatedSwitch.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVSelectFolderViewController.h"
#include "Common/Views/Projects/DVUnsavedWorkViewController.h"
#include "Common/Views/Sample/DVSampleEditRootViewController.h"
#include "Common/Views/Sample/DVSampleRecordViewController.h"
#include "Common/Views/UserLibrarySave/DVSaveKitDialog.h"
#include "ipad/Screens/DVPerformanceLeftPanelViewController.h"
#include "platform/foundation/RunLoop.h"
#include "tests/Common/Main/Program.h"
#include "tests/support/GlobalQueueWait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

// Test programs compile as one unit: this file's names stay its own.
namespace unsavedkittest {

namespace fs = std::filesystem;

namespace {

std::string userFile(const std::string& rel)
{
    return ConstStrings::sharedString().userContentPath() + "/" + rel;
}

// Drains the loaders' work on the global queue and the main queue's answers, twice (an answer may start
// more work).
void finishLoading()
{
    for (int pass = 0; pass < 2; ++pass) {
        if (!dvtest::finishGlobalWork()) ADD_FAILURE() << "a loader never finished";
        for (int turn = 0; turn < 100 && foundation::RunLoop::main().runOnce() > 0; ++turn) {}
    }
}

class KitProgram : public dvtest::Program
{
public:
    explicit KitProgram(const char* profile) : dvtest::Program(profile) {}
    ~KitProgram() { finishLoading(); }

    GroupInfo& group() { return *ProjectInfo::get().getGroup(0); }
    std::string padSample(int pad) { return group().getMidiChannel(pad)->getSampleURI(); }

    // A saved sample of the user library, in "My Samples".
    CDSample* librarySample(const std::string& name, int seed)
    {
        const std::string rel = "User Library/My Samples/" + name + ".wav";
        fs::create_directories(fs::path(userFile(rel)).parent_path());
        std::vector<std::int16_t> tone(600);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = std::int16_t((int(i) * 37 + seed * 101) % 2001 - 1000);
        AudioFileIO io;
        EXPECT_TRUE(io.writeFile(userFile(rel), tone.data(), int(tone.size()), 1));
        CoreDataManager& data = CoreDataManager::sharedInstance();
        std::string uri;
        EXPECT_TRUE(data.getManagedContext()->store().saveWithBlockAndWait([&](data::Context& c) {
            CDExpansion* library = CDExpansion::expansionByProductId("userlibrary", c);
            CDUserPathNode* folder = data.userSamplesRootInContext(c);
            if (library == nullptr || folder == nullptr) return;
            uri = data.createUserSample(name, rel, library, folder, c)->uriRepresentation();
        }));
        return dynamic_cast<CDSample*>(data.getCDObjectForURL(uri, *data.getManagedContext()));
    }

    // The top dialog's controller, when it is one of type T.
    template <class T> T* shown()
    {
        ui::View* view = delegate->dialogManager().currentView();
        return view != nullptr ? dynamic_cast<T*>(view->nextResponder()) : nullptr;
    }

    // The kit save's two steps as the user walks them: the Kits folder, OK, the name, Return.
    void saveKitAs(const std::string& name)
    {
        host.flushAnimations();
        auto* chooser = shown<DVSelectFolderViewController>();
        ASSERT_NE(chooser, nullptr) << "the kit save's folder chooser";
        host.tap(*chooser->okButton());
        host.flushAnimations();
        host.key(ui::Key::SelectAll);
        host.type(name);
        host.key(ui::Key::Return);
        host.flushAnimations();
        // A name already taken on disk: the user chooses to overwrite.
        if (DVAlertView* question = DVAlertView::alertShowing(delegate->dialogManager().currentView());
            question != nullptr && !question->isOneButton()) {
            host.tap(*question->alertView()->okButton());
            host.flushAnimations();
        }
        finishLoading();
    }

    // Loads a sample onto group A's current pad as the sound browser does; true once it is there.
    bool loadSample(const CDSample& sample)
    {
        auto loaded = std::make_shared<std::optional<bool>>();
        DVAssetLoader::loadSampleID(sample.objectID(), &group(), [loaded](bool ok) { *loaded = ok; });
        finishLoading();
        return loaded->value_or(false);
    }

    // Loads a kit into group A as the sound browser does; the completion's (loaded, saved) once it ran.
    std::shared_ptr<std::optional<std::pair<bool, bool>>> loadKit(const CDKit& kit, const std::string& name)
    {
        auto result = std::make_shared<std::optional<std::pair<bool, bool>>>();
        DVAssetLoader::loadKitID(kit.objectID(), &group(), name, [result](bool loaded, bool saved) {
            *result = {loaded, saved};
        });
        host.flushAnimations();
        return result;
    }
};

void walkTheUnsavedKitQuestion(const char* profile)
{
    KitProgram program(profile);
    ASSERT_TRUE(program.ready) << "the content database was never ready";
    program.session.SetSelectedGroup(0);
    program.group().setCurrentChannel(0);
    CDSample* take = program.librarySample("Take", 1);
    CDSample* clap = program.librarySample("Clap", 2);
    ASSERT_TRUE(take && clap);
    const std::string takeURI = take->uriRepresentation(), clapURI = clap->uriRepresentation();

    // The kit to load later: "Next", with Take on pad 0, saved and loaded.
    ASSERT_TRUE(program.loadSample(*take));
    {
        auto save = std::make_shared<DVSaveKitDialog>();
        save->show();
    }
    program.saveKitAs("Next");
    CDKit* next = CDKit::kitForRelativePath("User Library/Kits/Next.dvlgrp");
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(program.session.HasCurrentGroupChanged(), 0);

    // The edit: Clap onto pad 0.
    ASSERT_TRUE(program.loadSample(*clap));
    ASSERT_EQ(program.padSample(0), clapURI);
    ASSERT_NE(program.session.HasCurrentGroupChanged(), 0);

    // Cancel: nothing changes.
    {
        auto result = program.loadKit(*next, "Next");
        auto* question = program.shown<DVUnsavedWorkViewController>();
        ASSERT_NE(question, nullptr) << "the program's own question, not a plain box";
        EXPECT_EQ(question->title(), DVUnsavedWorkViewController::kKitTitle);
        EXPECT_EQ(question->message(), "Save your kit before opening Next?");
        program.host.tap(question->cancelButton());
        finishLoading();
        EXPECT_EQ(*result, (std::pair<bool, bool>{false, false}));
        EXPECT_EQ(program.delegate->dialogManager().dialogCount(), 0u);
        EXPECT_EQ(program.padSample(0), clapURI);
        EXPECT_NE(program.session.HasCurrentGroupChanged(), 0);
    }

    // Save, but the kit cannot be written: the failure is told, the question stays, the edit is kept.
    fs::remove_all(userFile("User Library/Kits/Edited.dvlgrp")); // an earlier start's save
    fs::create_directories(userFile("User Library/Kits/Edited.dvlgrp/inside"));
    {
        auto result = program.loadKit(*next, "Next");
        auto* question = program.shown<DVUnsavedWorkViewController>();
        ASSERT_NE(question, nullptr);
        program.host.tap(question->saveButton());
        program.saveKitAs("Edited");
        DVAlertView* alert = DVAlertView::alertShowing(program.delegate->dialogManager().currentView());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), DVSaveKitDialog::kFailedMessage);
        program.host.tap(*alert->alertView()->okButton());
        program.host.flushAnimations();
        EXPECT_FALSE(result->has_value()) << "no answer yet";
        EXPECT_EQ(program.shown<DVUnsavedWorkViewController>(), question) << "the question stays";
        EXPECT_EQ(program.padSample(0), clapURI);
        EXPECT_NE(program.session.HasCurrentGroupChanged(), 0);
        program.host.tap(question->cancelButton());
        finishLoading();
        EXPECT_EQ(*result, (std::pair<bool, bool>{false, false}));
        EXPECT_EQ(program.padSample(0), clapURI);
    }
    fs::remove_all(userFile("User Library/Kits/Edited.dvlgrp"));

    // Save: the edited kit goes into the user library first, then Next replaces it.
    {
        auto result = program.loadKit(*next, "Next");
        auto* question = program.shown<DVUnsavedWorkViewController>();
        ASSERT_NE(question, nullptr);
        program.host.tap(question->saveButton());
        program.saveKitAs("Edited");
        finishLoading();
        EXPECT_EQ(*result, (std::pair<bool, bool>{true, true}));
        EXPECT_EQ(program.delegate->dialogManager().dialogCount(), 0u);
        ASSERT_TRUE(fs::is_regular_file(userFile("User Library/Kits/Edited.dvlgrp")));
        EXPECT_NE(CDKit::kitForRelativePath("User Library/Kits/Edited.dvlgrp"), nullptr)
            << "listed in the user library";
        EXPECT_EQ(program.padSample(0), takeURI) << "the next kit is loaded";
        EXPECT_EQ(program.group().getKitURI(), next->uriRepresentation());
        EXPECT_EQ(program.session.HasCurrentGroupChanged(), 0);
    }

    // The saved kit holds the edit: loading it back brings Clap to pad 0 without a question.
    {
        CDKit* edited = CDKit::kitForRelativePath("User Library/Kits/Edited.dvlgrp");
        ASSERT_NE(edited, nullptr);
        auto result = program.loadKit(*edited, "Edited");
        finishLoading();
        EXPECT_EQ(*result, (std::pair<bool, bool>{true, false}));
        EXPECT_EQ(program.padSample(0), clapURI);
    }
}

// The visible control of type T carrying the label, depth first.
template <class T> T* findControl(ui::View& root, const std::string& label)
{
    if (root.isHidden()) return nullptr;
    if (auto* control = dynamic_cast<T*>(&root); control != nullptr && root.accessibilityLabel == label)
        return control;
    for (const auto& sub : root.subviews())
        if (T* found = findControl<T>(*sub, label)) return found;
    return nullptr;
}

// Group A's first pad given a library sample of its own, saved as a kit of the name: the kit to load back
// over the walk's edits (null when any step fails). `samplePath` receives the sample's path.
CDKit* kitOfOneSample(KitProgram& program, const char* sampleName, int seed, const char* kitName,
                      std::string* samplePath = nullptr)
{
    program.session.SetSelectedGroup(0);
    program.group().setCurrentChannel(0);
    CDSample* sample = program.librarySample(sampleName, seed);
    if (sample == nullptr || !program.loadSample(*sample)) return nullptr;
    if (samplePath != nullptr) *samplePath = sample->rel_path();
    {
        auto save = std::make_shared<DVSaveKitDialog>();
        save->show();
    }
    program.saveKitAs(kitName);
    return CDKit::kitForRelativePath(std::string("User Library/Kits/") + kitName + ".dvlgrp");
}

// Each edit of the sample edit page changes the group's sound: a kit load afterwards asks first.
void walkSampleEditEdits(const char* profile)
{
    KitProgram program(profile);
    ASSERT_TRUE(program.ready) << "the content database was never ready";
    CDKit* base = kitOfOneSample(program, "Edit Take", 3, "Edit Base");
    ASSERT_NE(base, nullptr);

    if (AppDelegatePad* pad = program.pad()) {
        program.host.tap(pad->rootViewController()->leftControlPanelView().button(DVLeftToolViewSampleEdit));
    } else {
        program.tap(program.phoneRoot().bottomToolbar().view(), "Sample");
        program.tap("Edit Tab");
    }
    program.host.flushAnimations();

    struct Edit
    {
        const char* control;
        bool slider;
    };
    for (const Edit edit :
         {Edit{"PITCH", true}, Edit{"GAIN", true}, Edit{"PAN", true}, Edit{"REVERSE", false}}) {
        SCOPED_TRACE(edit.control);
        ASSERT_EQ(program.session.HasCurrentGroupChanged(), 0);
        ASSERT_TRUE(program.group().isOriginal());
        MidiChannel& channel = *program.group().getMidiChannel(0);
        const float pitch = channel.getPitch(), volume = channel.getVolume(), pan = channel.getPanning();
        const bool reversed = channel.getReversed();
        if (edit.slider) {
            DVLineSlider* slider = findControl<DVLineSlider>(program.window(), edit.control);
            ASSERT_NE(slider, nullptr);
            // From the thumb, where a drag takes hold, towards the end with more room.
            const ui::Point thumb = program.host.center(*slider->sliderImageView());
            const double by = slider->value() > 0.5 ? -60 : 60;
            program.host.drag(thumb, {thumb.x + by, thumb.y}, 0.3);
        } else {
            DVAnimatedSwitch* toggle = findControl<DVAnimatedSwitch>(program.window(), edit.control);
            ASSERT_NE(toggle, nullptr);
            program.host.tap(*toggle);
        }
        program.host.flushAnimations();
        ASSERT_TRUE(channel.getPitch() != pitch || channel.getVolume() != volume ||
                    channel.getPanning() != pan || channel.getReversed() != reversed)
            << "the gesture reached the channel";
        EXPECT_EQ(program.session.HasCurrentGroupChanged(), GroupDirtyLevelSampleSettings);

        auto result = program.loadKit(*base, "Edit Base");
        auto* question = program.shown<DVUnsavedWorkViewController>();
        ASSERT_NE(question, nullptr) << "the edit is not replaced without the question";
        program.host.tap(question->discardButton());
        finishLoading();
        EXPECT_EQ(*result, (std::pair<bool, bool>{true, false}));
    }
}

// A pad that comes with takes, as a loaded project's pads do: opening the record page draws the takes'
// strip and changes nothing, so the group stays the kit it was and a kit load afterwards asks nothing.
void walkRecordPageOverTakes(const char* profile)
{
    KitProgram program(profile);
    ASSERT_TRUE(program.ready) << "the content database was never ready";
    std::string takePath;
    CDKit* base = kitOfOneSample(program, "Kept Take", 4, "Takes Base", &takePath);
    ASSERT_NE(base, nullptr);
    SamplingHistory& history = program.group().getMidiChannel(0)->getSamplingHistory();
    history.clearSamplingHistory();
    history.setSamplingHistory({takePath, takePath});
    history.setSamplingPos(1);
    ASSERT_EQ(program.session.HasCurrentGroupChanged(), 0);
    ASSERT_TRUE(program.group().isOriginal());

    if (AppDelegatePad* pad = program.pad()) {
        program.host.tap(pad->rootViewController()->leftControlPanelView().button(DVLeftToolViewSampleEdit));
    } else {
        program.tap(program.phoneRoot().bottomToolbar().view(), "Sample");
    }
    program.host.flushAnimations();
    program.tap("Record Tab");
    program.settle();
    DVSampleRecordViewController* page = nullptr;
    for (ui::View* v = &dvtest::requireLabel(program.window(), "Record Tab"); v && !page; v = v->superview())
        if (auto* screen = dynamic_cast<DVSampleEditRootViewController*>(v->nextResponder()))
            page = screen->sampleRecordView();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->waveformPreviewStrip()->usedButtons(), 2) << "the strip shows both takes";
    EXPECT_EQ(page->waveformPreviewStrip()->currentSelection(), 1);

    EXPECT_TRUE(program.group().isOriginal()) << "the kit row is not marked edited";
    EXPECT_EQ(program.session.HasCurrentGroupChanged(), 0);
    auto result = program.loadKit(*base, "Takes Base");
    EXPECT_EQ(program.shown<DVUnsavedWorkViewController>(), nullptr) << "nothing changed: nothing to ask";
    finishLoading();
    EXPECT_EQ(*result, (std::pair<bool, bool>{true, false}));
}

} // namespace

TEST(UnsavedKit, TabletRecordPageOverAPadsTakesLeavesTheKitUnchanged)
{
    walkRecordPageOverTakes("ipad");
}

TEST(UnsavedKit, PhoneRecordPageOverAPadsTakesLeavesTheKitUnchanged)
{
    walkRecordPageOverTakes("iphone6");
}

TEST(UnsavedKit, TabletSampleEditPageEditsAreAskedAboutBeforeAKitLoad)
{
    walkSampleEditEdits("ipad");
}

TEST(UnsavedKit, PhoneSampleEditPageEditsAreAskedAboutBeforeAKitLoad)
{
    walkSampleEditEdits("iphone6");
}

TEST(UnsavedKit, TabletSaveStoresTheEditedKitThenLoadsTheNextAndCancelChangesNothing)
{
    walkTheUnsavedKitQuestion("ipad");
}

TEST(UnsavedKit, PhoneSaveStoresTheEditedKitThenLoadsTheNextAndCancelChangesNothing)
{
    walkTheUnsavedKitQuestion("iphone6");
}

} // namespace unsavedkittest
