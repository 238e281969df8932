#pragma once
// The input pages of the four groups side by side in a scroll view, one on screen at a time: switching
// groups slides the pager to the group's page. On phones each page has a pattern-edit panel beneath it;
// the pager scrolls down to open it and back up to close it. The owner (the delegate) makes the pages and
// activates and deactivates them when a slide ends. Main thread only.
#include "Common/Views/Input/DVBaseInputViewController.h"
#include "Common/Views/Input/InputNavigation/DVInputPatternEditController.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <vector>

// Posted when the phone pattern-edit panel starts to open or close (nil object).
namespace inputnavigationnote {
inline constexpr const char* kPatternEditWillShow = inputpagenote::kPatternEditWillShow;
inline constexpr const char* kPatternEditWillHide = "DVPatternEditWillHide";
} // namespace inputnavigationnote

class DVInputNavigationViewController;

class DVInputNavigationDelegate
{
public:
    virtual ~DVInputNavigationDelegate() = default;
    virtual int numberOfScreensForInputNavigation() = 0;
    virtual ui::Ref<DVBaseInputViewController> controllerForInputNavigationAtIndex(int index) = 0;
    // Asked on phones only.
    virtual ui::Ref<DVInputPatternEditController> patternEditViewForInputNavAtIndex(int index) = 0;
    virtual double heightOfGroupBar() = 0;
    virtual double heightOfArranger() = 0;
    virtual void didLoadData() = 0;
    virtual void inputNavigationDidNavigate(DVInputNavigationViewController& navigation, std::int64_t from,
                                            std::int64_t to) = 0;
};

class DVInputNavigationViewController : public ui::ViewController
{
public:
    static constexpr double kSlideDuration = 0.25;
    static constexpr const char* kLayoutName = "DVInputNavigationViewController";

    DVInputNavigationViewController();
    ~DVInputNavigationViewController() override;

    static void registerLayout();
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void reloadData();
    void reloadViewAtIndex(int index, int groupMode);
    void navigateToViewAtIndex(std::int64_t index, bool animated);
    void openPatternEdit(bool open, bool animated);
    bool isPatternEditOpen() const { return showingPatternEdit_; }

    // Geometry.
    ui::Rect frameForInputViewController(const DVBaseInputViewController& page, int index);
    double navigationViewWidth();
    double navigationViewHeight() { return navigationViewWidth(); }
    double patternViewOffset();
    // How far the pager scrolls down to show the pattern-edit menus (phones).
    double patternEditScrollOffset();
    double tallNavigationViewHeight();
    void resizeControllers();

    void releaseUI();
    void releaseViewControllers();

    DVInputNavigationDelegate* delegate() const { return delegate_; }
    void setDelegate(DVInputNavigationDelegate* delegate) { delegate_ = delegate; }
    ui::ScrollView* viewsContainer() const { return viewsContainer_.get(); }
    ui::View* containerView() const { return containerView_.get(); }
    std::int64_t activeViewIndex() const { return activeViewIndex_; }
    void setActiveViewIndex(std::int64_t index) { activeViewIndex_ = index; }
    std::int64_t previousActiveViewIndex() const { return previouActiveViewIndex_; }
    ui::Rect currentFrame() const { return _currentFrame; }
    void setCurrentFrame(ui::Rect frame) { _currentFrame = frame; }
    const std::vector<ui::Ref<DVBaseInputViewController>>& viewControllers() const
    {
        return viewControllers_;
    }
    const std::vector<ui::Ref<DVInputPatternEditController>>& patternEditControllers() const
    {
        return patternEditControllers_;
    }

private:
    static void build(ui::LayoutContext& ctx, DVInputNavigationViewController& owner);
    void layoutContent(int count);
    void placePage(int index);
    void placePatternEdit(int index);
    ui::Rect patternEditFrame(int index);

    DVInputNavigationDelegate* delegate_ = nullptr;
    std::vector<ui::Ref<DVBaseInputViewController>> viewControllers_;
    std::vector<ui::Ref<DVInputPatternEditController>> patternEditControllers_;
    ui::Ref<ui::ScrollView> viewsContainer_;
    ui::Ref<ui::View> containerView_;
    std::int64_t previouActiveViewIndex_ = -1;
    std::int64_t activeViewIndex_ = -1;
    bool isPhone_ = false;
    bool isTallPhone_ = false;
    bool isBigPad_ = false;
    double screenWidth_ = 0; // the profile's, from the build
    bool showingPatternEdit_ = false;
    ui::Rect _currentFrame;
};
