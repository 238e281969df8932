#pragma once
// A row of option buttons of which one is selected, loaded from one of the option layouts: the note-repeat
// rate without and with the pressure option ("DVNoteRepeatViewController",
// "DVNoteRepeatForceViewController"), the arpeggiator's play mode ("DVArpPlayModeViewController") and its
// octave range
// ("DVArpRangeViewController"). Each button's tag carries the value it stands for. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <string>
#include <vector>

class DVRadioButtonGroupViewController;

class DVRadioButtonGroupDelegate
{
public:
    virtual ~DVRadioButtonGroupDelegate() = default;
    virtual void radioButtonGroupDidLoadButton(DVRadioButtonGroupViewController& group, ui::Button& button,
                                               int index) = 0;
    virtual void radioButtonGroupDidSelectTag(DVRadioButtonGroupViewController& group, std::int64_t tag) = 0;
};

class DVRadioButtonGroupViewController : public ui::ViewController
{
public:
    static constexpr const char* kNoteRepeatLayout = "DVNoteRepeatViewController";
    static constexpr const char* kNoteRepeatForceLayout = "DVNoteRepeatForceViewController";
    static constexpr const char* kPlayModeLayout = "DVArpPlayModeViewController";
    static constexpr const char* kRangeLayout = "DVArpRangeViewController";

    explicit DVRadioButtonGroupViewController(const std::string& layoutName);

    DVRadioButtonGroupDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVRadioButtonGroupDelegate* delegate) { m_delegate = delegate; } // not owned
    const std::vector<ui::Ref<ui::Button>>& radioButtons() const { return m_radioButtons; }

    // The buttons' action: selects the button and tells the delegate its tag.
    void didTouchButton(ui::Control& sender);
    void selectIndex(int index);
    // Selects the button carrying the tag, telling no one. A tag below 1 or one no button carries is a
    // programming error.
    void selectTag(std::int64_t tag);
    void selectButton(ui::Button& button);
    void deselectAllButtons();
    // The tag of the selected button, 0 for none.
    std::int64_t selectedTag() const;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    static void registerLayouts();

private:
    static void build(ui::LayoutContext& ctx, DVRadioButtonGroupViewController& owner);

    std::vector<ui::Ref<ui::Button>> m_radioButtons;
    std::vector<ui::Rect> m_designFrames; // in the layout's own width, scaled to the view's on layout
    double m_designWidth = 1;
    DVRadioButtonGroupDelegate* m_delegate = nullptr;
};
