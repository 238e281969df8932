#pragma once
// The scale and chord panel of the keys page: two pages side by side in a paging scroll view, each with two
// wheels: the scale page (root | scale type) and the chord page (chord mode | chord type). A wheel about to
// settle writes its choice to the selected group through the session; a settled wheel tells the delegate.
// The panel keeps no settings of its own: refresh shows the engine's. While a chord set is active the
// scale type wheel is dimmed under an overlay. Main thread only.
#include "Common/Views/Controls/Picker/DVPriceIsRightPicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <string>

class DVScaleChordSettingsDelegate
{
public:
    virtual ~DVScaleChordSettingsDelegate() = default;
    virtual void modeWillChange() {}
    virtual void scaleRootDidChange(int root) { (void)root; }
    virtual void scaleTypeDidChange(int scale) { (void)scale; }
    virtual void chordModeDidChange(int chordType) { (void)chordType; }
};

class DVScaleChordViewController : public ui::ViewController,
                                   public DVPriceIsRightPickerDelegate,
                                   public DVPriceIsRightPickerDatasource,
                                   public ui::ScrollViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVScaleChordViewController";
    static constexpr const char* kDisabledOverlayImage = "scale_mode_disabled_overlay.png";

    explicit DVScaleChordViewController(std::string layoutName = kLayoutName);
    static void registerLayout();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void refresh();
    void showScaleMode(bool animated);
    void showChordMode(bool animated);

    DVScaleChordSettingsDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVScaleChordSettingsDelegate* d) { m_delegate = d; }

    // Data source and picker delegate.
    int numberOfRowsInPicker(DVPriceIsRightPicker& picker) override;
    std::string textForRow(DVPriceIsRightPicker& picker, int row) override;
    int numberOfVisibleRows(DVPriceIsRightPicker& picker) override;
    void willEndSelecting(DVPriceIsRightPicker& picker, int row) override;
    void didEndSelecting(DVPriceIsRightPicker& picker, int row) override;

    // Outlets.
    ui::Ref<ui::ScrollView> scrollView;
    ui::Ref<DVPriceIsRightPicker> scaleLeftPicker, scaleRightPicker, chordLeftPicker, chordRightPicker;
    ui::Ref<ui::View> barView, bottomShadowView, topShadowView, scaleDividerView, chordDividerView;
    ui::Ref<ui::View> leftScaleTopLine, leftScaleBottomLine, rightScaleTopLine, rightScaleBottomLine;
    ui::Ref<ui::View> leftChordTopLine, leftChordBottomLine, rightChordTopLine, rightChordBottomLine;
    ui::Ref<ui::View> bottomFadeOverlay, topFadeOverlay;
    const ui::Ref<ui::ImageView>& scaleDisabledOverlay() const { return m_scaleDisabledOverlay; }

private:
    static void build(ui::LayoutContext& ctx, DVScaleChordViewController& owner);
    bool scaleOn() const;
    // Reloads the chord type wheel for the engine's mode and scale and puts it on the engine's type.
    void showEngineChordType();
    void updateScaleEnabled();

    DVScaleChordSettingsDelegate* m_delegate = nullptr;
    ui::Ref<ui::ImageView> m_scaleDisabledOverlay;
    ui::Rect m_currentFrame;
    // The device the panel was built for (the scale names' length) and its wheels' visible rows.
    ui::DeviceProfile m_profile;
    int m_visibleRows = 5;
};
