#pragma once
// The keys page: the input page of a group in keys mode. The keys header sits at the top, the keyboard
// below it, and the scale and chord panel hides behind the keyboard; opening the panel slides the keyboard
// down by half its height. The page ties the three to the group's keys settings in the engine: the octave
// (kept in the group's keys channel), scale, root, chord mode and the key lights. Main thread only.
#include "Common/Views/Controls/ScaleChord/DVScaleChordViewController.h"
#include "Common/Views/Input/DVBaseInputViewController.h"
#include "Common/Views/Input/Keys/DVKeysHeaderViewController.h"
#include "Common/Views/Input/Keys/DVKeysViewController.h"
#include "Common/Views/Input/Keys/DVOctaveScrollViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Layouts.h"

#include <functional>
#include <string>

class MidiChannel;

// Posted (object none) when a chord mode was chosen or switched off: the keys channel's mono and legato
// may have changed.
inline constexpr const char* kMonoDidChange = "DVMonoDidChange";

class DVKeysScrollViewController : public DVBaseInputViewController,
                                   public DVOctaveScrollDelegate,
                                   public DVKeysHeaderDelegate,
                                   public DVScaleChordSettingsDelegate
{
public:
    static constexpr const char* kLayoutName = "DVKeysScrollViewController";
    static constexpr double kPanelAnimationDuration = 0.25;

    explicit DVKeysScrollViewController(std::string layoutName = kLayoutName);
    ~DVKeysScrollViewController() override;
    // Registers "DVKeysScrollViewController", its "6", "6Plus" and "Pro" variants and the layouts of the
    // parts it is made of.
    static void registerLayout();
    // The registered name of `profile`'s variant.
    static std::string layoutNameFor(const ui::DeviceProfile& profile);
    // The registered name of the variant for the device the program runs on, for an owner that makes the
    // page with no profile at hand.
    static std::string layoutNameForDevice();

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;

    void willActivateView() override;
    void activateView() override;
    void willDeactivateView() override;
    void deactivateView() override;
    void resetLiveEvents() override;

    // Header.
    void showScaleView() override;
    void showChordView() override;
    void scaleChordViewShouldClose() override;
    // Octave scroller.
    void didScroll(int change) override;
    void didOctaveChange(int octave) override;
    void didFinishOctaveChange(int change) override;
    // Scale and chord panel.
    void modeWillChange() override;
    void scaleRootDidChange(int root) override;
    void scaleTypeDidChange(int scale) override;
    void chordModeDidChange(int chordType) override;

    void openScaleChordView();
    void updateScaleChordButtonState();
    void updateKeyglow();
    void reinitOctave();
    void groupColorChange();
    // Closes the panel (a screen change, or on phones a panel or overlay opening over the page).
    void enterClosedState();
    void processMidiChannelDidReset(const foundation::Notification& notification);

    DVKeysViewController* keysView() const { return keysView_.get(); }
    DVKeysHeaderViewController* headerView() const { return headerView_.get(); }
    DVScaleChordViewController* scaleChordPicker() const { return scaleChordPicker_.get(); }
    bool keysViewActive() const { return keysViewActive_; }
    bool scaleChordViewIsOpen() const { return _scaleChordViewIsOpen; }
    double verticalTravelDistance() const { return _verticalTravelDistance; }

private:
    static void build(ui::LayoutContext& ctx, DVKeysScrollViewController& owner, const int& unused);
    MidiChannel* groupKeysChannel() const;
    int pageGroup() const;
    bool isValidGroup() const;

    ui::Ref<DVKeysViewController> keysView_;
    ui::Ref<DVKeysHeaderViewController> headerView_;
    ui::Ref<DVScaleChordViewController> scaleChordPicker_;
    // The device the page was built for: its keyboard's variant, and whether overlays cover the page.
    ui::DeviceProfile profile_;
    bool keysViewActive_ = false;
    bool _scaleChordViewIsOpen = false;
    double _verticalTravelDistance = 0;
};
