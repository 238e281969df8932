#pragma once
// The 4 × 4 grid of the 16 pad colours: cell NN shows colour index NN, the top row holds 12..15 and the
// bottom row 0..3. A tap on a cell reports its colour index to the delegate. Embedded by the pad colour
// panel and by the group's mode-select popup. Main thread only.
#include "Common/Views/Performance/DVColorPickerButton.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <array>

class DVColorPickerViewControllerDelegate
{
public:
    virtual ~DVColorPickerViewControllerDelegate() = default;
    virtual void colorPressed(int colorIndex) = 0;
};

class DVColorPickerViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVColorPickerViewController";
    static constexpr int kColumns = 4;
    // 2-point margins on each side and 1-point gaps between the cells: 2 + 3 × 1 + 2.
    static constexpr double kMargin = 2;
    static constexpr double kGap = 1;

    DVColorPickerViewController();
    ~DVColorPickerViewController() override;

    static void registerLayout();
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void setDelegate(DVColorPickerViewControllerDelegate* delegate) { m_delegate = delegate; } // not owned
    DVColorPickerViewControllerDelegate* delegate() const { return m_delegate; }

    // The action of every cell.
    void colorPressed(ui::Control& cell);

    // Places the cells in the view's bounds.
    void layoutButtons();
    // The four column widths (row heights) for `total` points: the floor of an even share of what the
    // margins and gaps leave, plus the remainder from distributeRemainder.
    static std::array<double, 4> cellSizes(double total);
    // Gives the 0..3 points left over one each to the bins: 1 to column 3; 2 to columns 1 and 3; 3 to
    // columns 1, 2 and 3. Column 0 never gets one.
    static void distributeRemainder(int remainder, std::array<double, 4>& bins);

    DVColorPickerButton* cell(int index) const
    {
        return colorPickerButtons.at(static_cast<std::size_t>(index)).get();
    }
    ui::View* backgroundView() const { return m_backgroundView.get(); }

    std::array<ui::Ref<DVColorPickerButton>, 16> colorPickerButtons;

private:
    static void build(ui::LayoutContext& ctx, DVColorPickerViewController& owner);

    ui::Ref<ui::View> m_backgroundView;
    DVColorPickerViewControllerDelegate* m_delegate = nullptr;
};
