#pragma once
// The velocity page: the velocity view above the note-repeat and arpeggiator settings, laid out per device;
// switching note repeat or the arpeggiator in the settings tells the velocity view. Shown on the tablet in
// the left tool panel and on phones as an overlay. Main thread only.
#include "Common/Views/Input/Velocity/DVArpSettingsViewController.h"
#include "Common/Views/Input/Velocity/DVVelocityViewController.h"
#include "platform/ui/ImageView.h"

class DVVelocityComplexViewController : public ui::ViewController, public DVArpSettingsDelegate
{
public:
    static constexpr const char* kLayoutName = "DVVelocityComplexViewController";
    static constexpr double kTallPhoneHeight = 410;
    static constexpr double kInitialSettingsGap = 79;
    static constexpr double kPadKeysSettingsHeight = 210;
    static constexpr double kPadSettingsHeight = 81;

    explicit DVVelocityComplexViewController(const std::string& layoutName = kLayoutName);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // How far the settings stand above the page's bottom edge on the device the page was built for.
    double noteRepeatYOffset() const { return m_metrics.settingsLift; }
    void refresh();
    void setShowingOtherArpViewController(bool showing);
    // The host is about to switch groups: fingers on the Live Play bar are lifted.
    void willActivateGroupIndex(int group);
    void arpEnabledWillChange(bool enabled) override;

    DVVelocityViewController* velocityView() const { return m_velocityView.get(); }
    DVArpSettingsViewController* arpSettingsView() const { return m_arpSettingsView.get(); }
    ui::ImageView* lightDividerTop() const { return m_lightDividerTop.get(); }
    ui::ImageView* arpSettingsDivider() const { return m_arpSettingsDivider.get(); }

    static void registerLayout();

    // The page's numbers on one kind of device.
    struct Metrics
    {
        ui::Size size;       // the page's own size; its host may resize it
        double settingsLift; // the settings' distance from the page's bottom edge
        // The tablet keeps a band of the settings' height (the keys group's taller) below the bars, with the
        // divider at its top; phones place the divider between the bars and the settings.
        bool settingsBand;
        double barsGap; // on phones, between the bars and the settings
    };

private:
    static void build(ui::LayoutContext& ctx, DVVelocityComplexViewController& owner);

    ui::Ref<DVVelocityViewController> m_velocityView;
    ui::Ref<DVArpSettingsViewController> m_arpSettingsView;
    ui::Ref<ui::ImageView> m_lightDividerTop;
    bool m_tallPhone = false; // the profile's, from the build
    Metrics m_metrics{};      // the profile's, from the build
    ui::Ref<ui::ImageView> m_arpSettingsDivider;
};
