#pragma once
// The note-repeat and arpeggiator settings of the selected group: up to three pages of option buttons, the
// rate (with off, and the pressure option "3D" where the device and the host allow it), the arpeggiator's
// play mode and its octave range. A pads group has the rate page only, and it switches note repeat; a keys
// group has all three, and they drive the arpeggiator. The settings are live only while on screen: leaving
// the screen switches the live arpeggiator of all four groups off, coming back applies the selected group's
// stored choice again. The page shown is remembered per group for the life of the process. Main thread only.
#include "Common/Views/Input/Velocity/DVPageControl.h"
#include "Common/Views/Input/Velocity/DVRadioButtonGroupViewController.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/LayoutConstant.h"
#include "platform/ui/ScrollView.h"

#include <array>
#include <string>

class DVArpSettingsDelegate
{
public:
    virtual ~DVArpSettingsDelegate() = default;
    // Note repeat or the arpeggiator is about to be switched on or off by the user.
    virtual void arpEnabledWillChange(bool enabled) = 0;
};

class DVArpSettingsViewController : public ui::ViewController,
                                    public DVRadioButtonGroupDelegate,
                                    public ui::ScrollViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVArpSettingsViewController";
    // The rate tags of the off and the pressure options; the others carry the rate in notes per bar.
    static constexpr int kRateOffTag = 1;
    static constexpr int kRatePressureTag = 99;
    // What a stored value that no button carries shows: the engine's defaults.
    static constexpr int kDefaultRate = 4;
    static constexpr int kDefaultMode = 1; // up
    static constexpr int kDefaultOctaves = 1;
    static constexpr const char* kArpPageHint = "kToolTipEventArpPage";
    static constexpr const char* kArpPageHintComplete = "kToolTipEventArpPageComplete";

    explicit DVArpSettingsViewController(const std::string& layoutName = kLayoutName);

    DVArpSettingsDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVArpSettingsDelegate* delegate) { m_delegate = delegate; } // not owned
    bool isKeysMode() const { return m_groupModeIsKeys; }
    bool configuredForKeys() const { return m_groupModeIsKeys; }
    bool showingOtherArpViewController() const { return m_showingOtherArpViewController; }
    void setShowingOtherArpViewController(bool showing) { m_showingOtherArpViewController = showing; }
    // Set before the view loads: never offer the pressure option (the velocity page embeds the settings so).
    bool disable3DTouch() const { return m_disable3DTouch; }
    void setDisable3DTouch(bool disable) { m_disable3DTouch = disable; }
    bool is3DTouchOptionPresent() const { return m_is3DTouchOptionPresent; }

    void configureSelfForGroupMode();
    void changeForGroupMode();
    // Shows the engine's settings of the selected group and applies its stored switch; also `refresh`.
    void updateGroupsFromSession();
    void refresh() { updateGroupsFromSession(); }
    // 0 off, a rate in notes per bar, or 99 for the pressure option.
    void setNoteRepeatValue(int value);
    void scrollToPage(int page, bool animated);
    // The dots were tapped: goes to their current page, animated.
    void pageIndicatorWasTapped(DVPageControl& sender);
    int currentPage() const;

    // The page nearest to a content offset; 0 while the content has no width.
    static int pageForOffset(double offsetX, double contentWidth, int pages);
    // The remembered page of a group (0..3), 0 at first.
    static int rememberedPage(int group);
    // Forgets every group's page (a new process).
    static void resetRememberedPages();
    // Loads every option image of `profile`'s settings once, so opening them does not wait for them.
    static void precacheImages(const ui::DeviceProfile& profile);
    // The same for the device the program runs on, for an owner with no profile at hand.
    static void precacheImages();
    // The foreground image of an option on `profile`'s settings.
    static std::string fgAssetForCategoryOption(const ui::DeviceProfile& profile, int category, int option);
    std::string bgAssetForCategoryOption(int category, int option) const;
    static std::string greyButtonAsset(int type);

    DVRadioButtonGroupViewController* noteRepeatGroup() const { return m_noteRepeat.get(); }
    DVRadioButtonGroupViewController* playModeGroup() const { return m_playMode.get(); }
    DVRadioButtonGroupViewController* rangeGroup() const { return m_range.get(); }
    DVPageControl* pageIndicator() const { return m_pageIndicator.get(); }
    ui::ScrollView* scrollView() const { return m_scrollView.get(); }
    ui::View* noteRepeatFrame() const { return m_frameNoteRepeat.get(); }
    ui::View* playModeFrame() const { return m_frameArpPlayMode.get(); }
    ui::View* rangeFrame() const { return m_frameArpRange.get(); }
    ui::LayoutConstant& bottomGapConstraint() { return m_bottomGapConstraint; }
    ui::LayoutConstant& pageIndicatorGapConstraint() { return m_pageIndicatorGapConstraint; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void radioButtonGroupDidLoadButton(DVRadioButtonGroupViewController& group, ui::Button& button,
                                       int index) override;
    void radioButtonGroupDidSelectTag(DVRadioButtonGroupViewController& group, std::int64_t tag) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    static void registerLayout();

    struct Metrics
    {
        ui::Size size;
        double rowHeight;         // a row of option buttons
        bool stacked;             // the three rows one above the other in one page, without dots
        const char* optionPrefix; // of the options' foreground images, drawn for the row's width
    };
    static Metrics metrics(const ui::DeviceProfile& profile);

private:
    // The dots' value-changed action.
    void pageIndicatorChanged(ui::Control& sender);
    static void build(ui::LayoutContext& ctx, DVArpSettingsViewController& owner);
    ui::Ref<DVRadioButtonGroupViewController> loadGroup(const char* layout, ui::View& placeholder);
    static bool selectedGroupIsKeys();
    int pageCount() const { return m_groupModeIsKeys ? 3 : 1; }
    void rememberPage(int page);

    ui::Ref<ui::View> m_frameNoteRepeat;
    ui::Ref<ui::View> m_frameArpPlayMode;
    ui::Ref<ui::View> m_frameArpRange;
    ui::Ref<DVPageControl> m_pageIndicator;
    ui::Ref<ui::ScrollView> m_scrollView;
    ui::LayoutConstant m_bottomGapConstraint;
    ui::LayoutConstant m_pageIndicatorGapConstraint;
    ui::Ref<DVRadioButtonGroupViewController> m_noteRepeat;
    ui::Ref<DVRadioButtonGroupViewController> m_playMode;
    ui::Ref<DVRadioButtonGroupViewController> m_range;
    bool m_groupModeIsKeys = false;
    bool m_isIphone4 = false;
    bool m_is3DTouchOptionPresent = false;
    bool m_showingOtherArpViewController = false;
    bool m_disable3DTouch = false;
    DVArpSettingsDelegate* m_delegate = nullptr;
    Metrics m_metrics{};
};
