#pragma once
// The octave scroller of the keys header: a slider over octaves 0 to 8 between a left and a right button.
// A button tap is one complete change; a drag changes the octave at every half step it crosses and reports
// the drag's total when the finger lifts; setting the octave in code reports only the new octave. The
// thumb shows the octave as musicians count it (octave 5 holds middle C and shows 3). Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewController.h"

#include <string>
#include <string_view>

class DVOctaveScrollDelegate
{
public:
    virtual ~DVOctaveScrollDelegate() = default;
    virtual void didScroll(int change) = 0;
    virtual void didOctaveChange(int octave) = 0;
    virtual void didFinishOctaveChange(int change) = 0;
};

class DVOctaveScrollViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVOctaveScrollViewController";
    static constexpr int kMinOctave = 0;
    static constexpr int kMaxOctave = 8;
    static constexpr int kDefaultOctave = 5;

    explicit DVOctaveScrollViewController(std::string layoutName = kLayoutName);
    static void registerLayout();

    void viewDidLoad() override;

    int currentOctave() const { return currentOctave_; }
    // Reports only didOctaveChange.
    void setCurrentOctave(int octave);

    DVOctaveScrollDelegate* delegate() const { return delegate_; }
    void setDelegate(DVOctaveScrollDelegate* delegate) { delegate_ = delegate; } // not owned

    std::string getAssetName(std::string_view name) const;

    // Actions.
    void clickLeft();
    void clickRight();
    void beginChangeOktaveSlider();
    void changeOktaveSlider();
    void leaveOktaveSlider();

    ui::Slider* octaveSlider() const { return octaveSlider_.get(); }
    ui::Button* leftButton() const { return leftButton_.get(); }
    ui::Button* rightButton() const { return rightButton_.get(); }
    const std::string& assetSuffix() const { return _assetSuffix; }

private:
    static void build(ui::LayoutContext& ctx, DVOctaveScrollViewController& owner);
    void moveOctave(int change);
    void updateOctaveScrollButtonState();
    void updateSlider();
    void updateLabel();
    int sliderOctave() const;

    ui::Ref<ui::Slider> octaveSlider_;
    ui::Ref<ui::Button> leftButton_;
    ui::Ref<ui::Button> rightButton_;
    int currentOctave_ = kDefaultOctave;
    int lastOctave_ = kDefaultOctave;
    std::string _assetSuffix;
    DVOctaveScrollDelegate* delegate_ = nullptr;
};
