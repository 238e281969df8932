#pragma once
// The bar above the keyboard of the keys page: the scale and chord toggle buttons, which ask the page to
// open the scale and chord panel on their page or to close it, and the octave scroller. The header only
// tells its delegate what the user wants; the page does the work. Main thread only.
#include "Common/Views/Input/Keys/DVOctaveScrollViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <string>

class DVKeysHeaderDelegate
{
public:
    virtual ~DVKeysHeaderDelegate() = default;
    virtual void showScaleView() {}
    virtual void showChordView() {}
    virtual void scaleChordViewShouldClose() {}
};

// A header toggle: selected while its setting is on (active), ringed while the panel shows its page
// (editing).
class DVKeysHeaderButton : public ui::Button
{
public:
    explicit DVKeysHeaderButton(ui::Rect frame = {});

    void layoutSubviews() override;
    ui::Rect getRingOutset() const;

    bool modeActive() const { return _modeActive; }
    void setModeActive(bool active);
    bool modeEditing() const { return _modeEditing; }
    void setModeEditing(bool editing);
    ui::ImageView* selectionRing() const { return _selectionRing.get(); }

private:
    ui::Ref<ui::ImageView> _selectionRing;
    bool _modeActive = false;
    bool _modeEditing = false;
};

class DVKeysHeaderViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVKeysHeaderViewController";

    explicit DVKeysHeaderViewController(std::string layoutName = kLayoutName);
    static void registerLayout();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void didTapScaleButton();
    void didTapChordButton();
    void fireStateChange();
    // Both buttons idle; the delegate is asked to close the panel.
    void triggerClose();

    DVOctaveScrollViewController* octave() const { return octaveScrollView_.get(); }
    DVKeysHeaderButton* scaleButton() const { return scaleButton_.get(); }
    DVKeysHeaderButton* chordButton() const { return chordButton_.get(); }
    DVKeysHeaderDelegate* delegate() const { return delegate_; }
    void setDelegate(DVKeysHeaderDelegate* delegate) { delegate_ = delegate; } // not owned
    double preferredHeight() const { return preferredHeight_; }
    double buttonHeight() const { return buttonHeight_; }
    ui::ImageView* dividerLine() const { return _dividerLine.get(); }
    void setDividerLine(ui::Ref<ui::ImageView> line) { _dividerLine = std::move(line); }

    // The header's numbers on one kind of device.
    struct Metrics
    {
        double buttonHeight;
        double preferredHeight;
        ui::Color background;
    };

private:
    static void build(ui::LayoutContext& ctx, DVKeysHeaderViewController& owner);

    // The device the header was built for: its numbers and its row of cells.
    ui::DeviceProfile profile_;
    ui::Color background_;
    ui::Ref<DVOctaveScrollViewController> octaveScrollView_;
    ui::Ref<DVKeysHeaderButton> scaleButton_;
    ui::Ref<DVKeysHeaderButton> chordButton_;
    double buttonHeight_ = 50;
    DVKeysHeaderDelegate* delegate_ = nullptr;
    double preferredHeight_ = 80;
    ui::Ref<ui::ImageView> _dividerLine;
};
