#pragma once
// The popup of a group button: the three group modes (pads, keys, audio input), saving the group as a kit
// or an instrument, and a colour grid that slides in to choose the group's colour. It only reports the
// choice to its host, which acts on it and closes the popup. Touches inside the transparent rectangle (the
// group button it points at) reach the views beneath. Main thread only.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Performance/DVColorPickerViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstant.h"

#include <functional>
#include <optional>

class DVPassthroughView;
class DVPatternEditButton;
class DVModeSelectViewController;

class DVModeSelectDelegate
{
public:
    virtual ~DVModeSelectDelegate() = default;
    virtual void modeSelectDidSelectPads(DVModeSelectViewController& popup) = 0;
    virtual void modeSelectDidSelectKeys(DVModeSelectViewController& popup) = 0;
    virtual void modeSelectDidSelectStream(DVModeSelectViewController& popup) = 0;
    virtual void modeSelectDidSelectSave(DVModeSelectViewController& popup) = 0;
    virtual void modeSelectDidSelectColorIndex(int colorIndex) = 0;
    virtual void modeSelectShouldClose(DVModeSelectViewController& popup) = 0;
};

class DVModeSelectViewController : public ui::ViewController, public DVColorPickerViewControllerDelegate
{
public:
    static constexpr const char* kLayoutName = "DVModeSelectViewController";
    // How far the box moves left of centre when the centred box would not fit: its arrow then sits near
    // the right end of the right-arrow background.
    static constexpr double kRightShift = 102;
    static constexpr double kColorSlideDuration = 0.2;

    // `shell` (not owned): Save stops the song through it, so the toolbar follows. fromRect: the group
    // button's frame the popup points at, in the popup's coordinates.
    DVModeSelectViewController(DVAppShell& shell, std::string layoutName, ui::Rect fromRect);
    ~DVModeSelectViewController() override;

    static void registerLayout();
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void setDelegate(DVModeSelectDelegate* delegate) { delegate_ = delegate; } // not owned
    void setTransparentRect(ui::Rect rect);
    ui::Rect getTransparentRect() const;

    // Actions.
    void clickPads(ui::Control& sender);
    void clickKeys(ui::Control& sender);
    void clickRecorder(ui::Control& sender);
    void clickSave(ui::Control& sender);
    void clickColor();
    void colorPressed(int colorIndex) override;
    void closeView();
    void updateView();
    void updateView(ui::Rect rect);
    void layoutInnerView(ui::Rect rect);

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

    // What the popup shows (tests and the hosts).
    ui::View* innerView() const { return innerView_.get(); }
    ui::View* buttonsContainer() const { return buttonsContainer_.get(); }
    ui::View* clipperView() const { return clipperView_.get(); }
    ui::ImageView* backgroundImage() const { return backgroundImage_.get(); }
    ui::Button* padsButton() const { return padsButton_.get(); }
    ui::Button* keysButton() const { return keysButton_.get(); }
    ui::Button* recorderButton() const { return recorderButton_.get(); }
    ui::Button* saveButton() const { return saveButton_.get(); }
    DVPatternEditButton* changeColorButton() const { return changeColorButton_.get(); }
    DVColorPickerViewController* colorPicker() const { return colorPicker_.get(); }
    const std::string& backgroundImageName() const { return m_backgroundImageName; }
    int colorPickersMade() const { return m_colorPickersMade; }

    struct Metrics;

private:
    DVModeSelectViewController(LayoutOnly, std::string layoutName, ui::Rect fromRect);
    static void build(ui::LayoutContext& ctx, DVModeSelectViewController& owner);
    bool padsHaveSound(int group) const;
    void placePhoneContainer();

    ui::Ref<DVPassthroughView> m_passthrough;
    ui::Ref<ui::View> viewCloseArea_, innerView_, overlayView_, clipperView_, buttonsContainer_;
    ui::Ref<ui::ImageView> backgroundImage_;
    ui::Ref<ui::Button> padsButton_, keysButton_, recorderButton_, saveButton_;
    ui::Ref<DVPatternEditButton> changeColorButton_;
    std::optional<ui::LayoutConstant> buttonsContainerLeftConstraint_, buttonsContainerRightConstraint_,
        clipperTopConstraint_;

    ui::Rect fromRect_;
    ui::Ref<DVColorPickerViewController> colorPicker_;
    ui::Rect currentFrame;
    DVModeSelectDelegate* delegate_ = nullptr;
    DVAppShell* m_shell = nullptr;
    std::string m_backgroundImageName;
    int m_colorPickersMade = 0;
    // From the table of the device the popup was built for: the phone's box and artwork, and how far its
    // box reaches below the overlay.
    bool m_phone = false;
    double m_boxDrop = 0;
};
