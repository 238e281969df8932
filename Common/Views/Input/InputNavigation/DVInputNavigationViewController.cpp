/*
 * Lays the input pages out in a row inside a scroll view and moves its content offset to change
 * pages or reveal the panel below. The horizontal offset is the page index times the pager width,
 * the vertical one is zero or the panel offset, and each move keeps the other axis as it finds it.
 * reloadData asks the delegate for the pages and frames them; later layout passes only recompute
 * the frames with the same geometry helpers. The delegate has to be set before reloadData, and the
 * device flags those helpers use come from build.
 */
#include "Common/Views/Input/InputNavigation/DVInputNavigationViewController.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "Common/Views/Input/Streaming/DVStreamingViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounded to the nearest whole point, halves away from zero, in single precision.
double roundF(double v)
{
    return std::round(static_cast<float>(v));
}

// The keys and the audio-input pages take the whole height; the pads stay square.
bool takesFullHeight(const DVBaseInputViewController& page)
{
    // The casts also match classes derived from these two.
    return dynamic_cast<const DVKeysScrollViewController*>(&page) != nullptr ||
           dynamic_cast<const DVStreamingViewController*>(&page) != nullptr;
}

} // namespace

DVInputNavigationViewController::DVInputNavigationViewController() : ui::ViewController(kLayoutName)
{
    // The base only received the layout's name, so the layout has to be registered before the view
    // is first loaded.
    registerLayout();
}

DVInputNavigationViewController::~DVInputNavigationViewController()
{
    releaseUI();
}

void DVInputNavigationViewController::registerLayout()
{
    // The static initialiser runs once per program, so later pagers skip the registration.
    static const bool registered = [] {
        ui::layouts().add<DVInputNavigationViewController>(
            kLayoutName, &DVInputNavigationViewController::build, {"viewsContainer", "containerView"});
        return true;
    }();
    (void)registered;
}

// The pages' scroll view, which only the pager moves, and the view that holds the pages inside it.
void DVInputNavigationViewController::build(ui::LayoutContext& ctx, DVInputNavigationViewController& owner)
{
    ui::View& root = ctx.root();
    root.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    ui::ScrollView& scroll =
        ctx.outlet("viewsContainer", owner.viewsContainer_, ui::make<ui::ScrollView>(root.bounds()));
    scroll.setScrollEnabled(false);
    ctx.outlet("containerView", owner.containerView_, ui::make<ui::View>(root.bounds()));
    scroll.addSubview(owner.containerView_);
    root.addSubview(owner.viewsContainer_);
    // The pages' geometry follows the device class of the profile the pager is built for.
    const ui::DeviceProfile& profile = ctx.profile();
    owner.isPhone_ = ui::variantMetrics<bool>(profile, ui::tabletAndPhones(false, true));
    // This is false on tablets too, so code that means a short phone must test isPhone_ as well.
    owner.isTallPhone_ = owner.isPhone_ && !profile.isShortPhone();
    owner.isBigPad_ = ui::variantMetrics<bool>(profile, {{"", false}, {"Pro", true}});
    owner.screenWidth_ = profile.screen.width;
}

void DVInputNavigationViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    previouActiveViewIndex_ = -1;
    activeViewIndex_ = -1;
}

void DVInputNavigationViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    // A pass that leaves the frame unchanged moves no page. Storing a different frame through
    // setCurrentFrame makes the next pass resize.
    if (view().frame() == _currentFrame) return;
    _currentFrame = view().frame();
    resizeControllers();
}

// ---- geometry ----

double DVInputNavigationViewController::navigationViewWidth()
{
    // A tablet's pager follows its parent's width once it has a parent; until then, and on phones,
    // the screen width is used.
    if (!isPhone_ && view().superview() != nullptr) return view().superview()->bounds().width();
    return screenWidth_;
}

double DVInputNavigationViewController::patternViewOffset()
{
    // On a phone 320 wide the panel starts at 359, 39 points below the square page.
    return isPhone_ ? navigationViewWidth() + 39 : navigationViewWidth();
}

double DVInputNavigationViewController::patternEditScrollOffset()
{
    // On a short phone 320 wide this is 315, so a panel at 359 comes to rest 44 points below the
    // pager's top edge. On a tall phone the panel's position and the offset are both the pager's
    // height, and the panel ends flush with the top.
    return static_cast<float>(isTallPhone_ ? view().frame().height() : navigationViewWidth() - 5);
}

double DVInputNavigationViewController::tallNavigationViewHeight()
{
    return screenWidth_ + 14;
}

ui::Rect DVInputNavigationViewController::frameForInputViewController(const DVBaseInputViewController& page,
                                                                      int index)
{
    const double w = navigationViewWidth();
    const double x = index * w;
    const double v = view().frame().height();
    // Short phones and the smaller tablets get a square page at the top, whatever its type.
    if ((isPhone_ && !isTallPhone_) || (!isPhone_ && !isBigPad_)) return {x, 0, w, w};
    // Big tablets need the delegate for the bar heights; the methods here that place pages check
    // for it first.
    const double available = isPhone_ ? v : v - delegate_->heightOfGroupBar() - delegate_->heightOfArranger();
    if (takesFullHeight(page)) return {x, 0, w, available};
    const double side = std::trunc(w);
    // A square page is centred in the spare height: 390 wide with 500 available gives y = 55. With
    // less height than the side, y stays 0, so the page runs past the bottom instead of starting
    // above the top.
    const double y = static_cast<float>(available) > side ? roundF((available - side) / 2) : 0;
    return {x, y, w, side};
}

ui::Rect DVInputNavigationViewController::patternEditFrame(int index)
{
    // The panel takes its x and width from the page's frame, so the page must be placed first.
    const ui::Rect page = viewControllers_.at(static_cast<std::size_t>(index))->view().frame();
    const double v = view().frame().height();
    // On a short phone 320 wide with a pager 400 high, y0 is 359 and the height is 400 - (359 -
    // 315) = 356. On a tall phone nothing is subtracted.
    const double y0 = static_cast<float>(isTallPhone_ ? v : patternViewOffset());
    // The menu ends where the pager does once it has scrolled down to it: rows below would be cut off
    // there, under the group buttons, instead of scrolling into sight.
    return {page.x(), y0, page.width(), v - std::max(0.0, y0 - patternEditScrollOffset())};
}

void DVInputNavigationViewController::layoutContent(int count)
{
    const double w = navigationViewWidth();
    const double v = view().frame().height();
    const double h = (isPhone_ && isTallPhone_) || (!isPhone_ && isBigPad_) ? v : w;
    // Phones double the page area to make room for the panels below: 320 becomes 640.
    const double content = isPhone_ ? 2 * h : h;
    containerView_->setFrame({0, 0, count * w, content});
    viewsContainer_->setFrame({0, 0, view().frame().width(), v});
    viewsContainer_->setContentSize({count * w, content});
}

void DVInputNavigationViewController::placePage(int index)
{
    DVBaseInputViewController& page = *viewControllers_.at(static_cast<std::size_t>(index));
    page.view().setFrame(frameForInputViewController(page, index));
}

void DVInputNavigationViewController::placePatternEdit(int index)
{
    patternEditControllers_.at(static_cast<std::size_t>(index))->view().setFrame(patternEditFrame(index));
}

// ---- pages ----

void DVInputNavigationViewController::releaseViewControllers()
{
    // Only loaded views are removed, because asking the others for their view could load it just
    // to take it out.
    for (const auto& page : viewControllers_)
        if (page != nullptr && page->isViewLoaded()) page->view().removeFromSuperview();
    for (const auto& edit : patternEditControllers_)
        if (edit != nullptr && edit->isViewLoaded()) edit->view().removeFromSuperview();
    viewControllers_.clear();
    patternEditControllers_.clear();
}

void DVInputNavigationViewController::releaseUI()
{
    releaseViewControllers();
    viewsContainer_.reset();
    containerView_.reset();
}

void DVInputNavigationViewController::reloadData()
{
    // The view is then requested for its side effects: build creates the scroll view and sets the
    // device flags that the rest of this method relies on.
    if (delegate_ == nullptr) return;
    (void)view();
    releaseViewControllers();
    // With no active index, the next navigation runs even to the page that was active before the
    // reload.
    previouActiveViewIndex_ = -1;
    activeViewIndex_ = -1;
    const int n = delegate_->numberOfScreensForInputNavigation();
    viewControllers_.reserve(static_cast<std::size_t>(n));
    if (isPhone_) patternEditControllers_.reserve(static_cast<std::size_t>(n));
    layoutContent(n);
    for (int i = 0; i < n; ++i) {
        // The page must be in the vector before placePage, which looks it up by index.
        viewControllers_.push_back(delegate_->controllerForInputNavigationAtIndex(i));
        placePage(i);
        viewsContainer_->addSubview(viewControllers_.back()->viewRef());
        if (isPhone_) {
            patternEditControllers_.push_back(delegate_->patternEditViewForInputNavAtIndex(i));
            placePatternEdit(i);
            viewsContainer_->addSubview(patternEditControllers_.back()->viewRef());
        }
    }
    delegate_->didLoadData();
}

void DVInputNavigationViewController::resizeControllers()
{
    // Layout can run before reloadData has made any pages.
    if (delegate_ == nullptr || viewControllers_.empty()) return;
    const int n = static_cast<int>(viewControllers_.size());
    layoutContent(n);
    for (int i = 0; i < n; ++i) {
        placePage(i);
        if (isPhone_ && i < static_cast<int>(patternEditControllers_.size())) placePatternEdit(i);
    }
}

void DVInputNavigationViewController::reloadViewAtIndex(int index, int groupMode)
{
    if (delegate_ == nullptr || index < 0 || index >= static_cast<int>(viewControllers_.size())) return;
    const auto slot = static_cast<std::size_t>(index);
    // Only this slot changes; the active index and the scroll offset stay as they are.
    if (viewControllers_[slot]->isViewLoaded()) viewControllers_[slot]->view().removeFromSuperview();
    viewControllers_[slot] = delegate_->controllerForInputNavigationAtIndex(index);
    placePage(index);
    viewsContainer_->addSubview(viewControllers_[slot]->viewRef());
    // Without a panel, groupMode has no use.
    if (!isPhone_ || slot >= patternEditControllers_.size()) return;
    if (patternEditControllers_[slot]->isViewLoaded())
        patternEditControllers_[slot]->view().removeFromSuperview();
    auto edit = delegate_->patternEditViewForInputNavAtIndex(index);
    // The mode is handed over before placePatternEdit and addSubview ask for the panel's view.
    edit->setGroupModeNoUpdate(groupMode);
    patternEditControllers_[slot] = edit;
    placePatternEdit(index);
    viewsContainer_->addSubview(edit->viewRef());
}

void DVInputNavigationViewController::navigateToViewAtIndex(std::int64_t index, bool animated)
{
    // The active index changes when a slide starts, so repeating the target during the slide is
    // ignored too.
    if (index == activeViewIndex_) return;
    previouActiveViewIndex_ = activeViewIndex_;
    activeViewIndex_ = index;
    // Keeping y leaves an open panel open across a group switch. Page 2 at a width of 320 gives x
    // = 640.
    const ui::Point offset{static_cast<double>(index) * navigationViewWidth(),
                           viewsContainer_->contentOffset().y};
    ui::AnimationOptions options;
    options.duration = animated ? kSlideDuration : 0;
    // The completion may run after the pager is gone, so it touches this only if the weak
    // reference still locks.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Captured by value, because another navigation can change the members before this slide ends.
    const std::int64_t from = previouActiveViewIndex_, to = index;
    ui::animate(
        options, [scroll = viewsContainer_, offset] { scroll->setContentOffset(offset); },
        [this, weak, from, to](bool) {
            if (!weak.lock()) return;
            if (delegate_ != nullptr) delegate_->inputNavigationDidNavigate(*this, from, to);
            ProjectInfo::get().getMetronome().changeGroup(static_cast<int>(to));
        });
}

void DVInputNavigationViewController::openPatternEdit(bool open, bool animated)
{
    // Tablets have no panel, so showingPatternEdit_ stays false there.
    if (!isPhone_) return;
    if (open != showingPatternEdit_) {
        // Before the first navigation, and after a reload, no page is on screen: there is no panel to close.
        if (!open && activeViewIndex_ >= 0 &&
            activeViewIndex_ < static_cast<std::int64_t>(patternEditControllers_.size()))
            patternEditControllers_[static_cast<std::size_t>(activeViewIndex_)]->closeSubMenus();
        const ui::Point offset{viewsContainer_->contentOffset().x, open ? patternEditScrollOffset() : 0};
        ui::AnimationOptions options;
        options.duration = animated ? kSlideDuration : 0;
        ui::animate(options, [scroll = viewsContainer_, offset] { scroll->setContentOffset(offset); });
        // Posted right after the slide is requested, without waiting for it to finish, and only
        // when the state really changes.
        foundation::NotificationCenter::defaultCenter().post(
            open ? inputnavigationnote::kPatternEditWillShow : inputnavigationnote::kPatternEditWillHide);
    }
    showingPatternEdit_ = open;
}
