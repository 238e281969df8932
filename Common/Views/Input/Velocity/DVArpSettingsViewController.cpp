/*
 * Lays out three rows of arpeggiator choices, stacked on one page or paged sideways, and keeps
 * them in step with the session. Loading creates a radio group per row and gives its buttons their
 * artwork; appearing copies the session's state into the rows, and a tap travels back through the
 * group delegate to the session. Whether the selected group is in keys mode decides if the mode
 * and range rows can be seen and scrolled to. The page last shown is kept per group outside the
 * controller, so a new controller can return to it.
 */
#include "Common/Views/Input/Velocity/DVArpSettingsViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Utils/ToolTipManager/DVToolTipManager.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGroupCount = 4;
// Indexed by group and starting at page 0; shared by all controllers, on whichever group is
// selected.
std::array<int, kGroupCount> g_rememberedPages{};

// precacheImages loops from kLeft to kFull, so those two have to stay the first and last values.
enum BackgroundType { kLeft, kMiddle, kRight, kFull };

// The two lists run in parallel: a button's index picks its option name and its background, so
// they need equal lengths and the order of the buttons.
struct Category
{
    const char* name;
    std::vector<const char*> options;
    std::vector<BackgroundType> backgrounds;
};

const std::array<Category, 3>& categories()
{
    // The order is a contract: radioButtonGroupDidLoadButton uses 0 for rate, 1 for mode and 2 for
    // range. Left, middle and right pieces join into one strip, while off and 3D stand alone as
    // full buttons.
    static const std::array<Category, 3> c = {{
        {"rate",
         {"off", "1_4", "1_8", "1_16", "1_16T", "1_32", "3D"},
         {kFull, kLeft, kMiddle, kMiddle, kMiddle, kRight, kFull}},
        {"mode", {"up", "down", "up_down", "played", "chord"}, {kLeft, kMiddle, kMiddle, kMiddle, kRight}},
        {"range", {"1_octave", "2_octaves", "3_octaves", "4_octaves"}, {kLeft, kMiddle, kMiddle, kRight}},
    }};
    return c;
}

// The rows' own placement: the tablet stacks them (range, mode, rate from the top) in one page; phones page
// through them sideways.
constexpr DVArpSettingsViewController::Metrics kPad{{300, 196}, 56, true, ""};
constexpr DVArpSettingsViewController::Metrics kPadPro{{360, 196}, 56, true, ""};
constexpr DVArpSettingsViewController::Metrics kPhone320{{320, 64}, 44, false, ""};
constexpr DVArpSettingsViewController::Metrics kPhone375{{375, 68}, 46, false, "iph6_"};
constexpr DVArpSettingsViewController::Metrics kPhone414{{414, 70}, 48, false, "iph6_"};
constexpr double kDotsHeight = 4;
constexpr double kSideInset = 8;
constexpr double kStackGap = 6;

int selectedGroup()
{
    return g_sessionMgr != nullptr ? g_sessionMgr->GetSelectedGroup() : 0;
}

std::string optionAsset(const DVArpSettingsViewController::Metrics& m, int category, int option)
{
    const Category& c = categories()[static_cast<std::size_t>(category)];
    // Category 0 with option 2 gives arp_rate_1_8 where the prefix is empty and arp_iph6_rate_1_8
    // on the 375-point phone. Neither index is checked.
    return std::string("arp_") + m.optionPrefix + c.name + "_" + c.options[static_cast<std::size_t>(option)];
}

} // namespace

DVArpSettingsViewController::DVArpSettingsViewController(const std::string& layoutName)
    : ui::ViewController(layoutName)
{
    registerLayout();
}

void DVArpSettingsViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVArpSettingsViewController>(
            kLayoutName, &DVArpSettingsViewController::build,
            {"frame_noteRepeat", "frame_arpPlayMode", "frame_arpRange", "pageIndicator", "scrollView"});
        return true;
    }();
    (void)registered;
}

DVArpSettingsViewController::Metrics DVArpSettingsViewController::metrics(const ui::DeviceProfile& profile)
{
    return ui::variantMetrics<Metrics>(
        profile, {{"", kPad}, {"Pro", kPadPro}, {"5", kPhone320}, {"6", kPhone375}, {"6Plus", kPhone414}});
}

void DVArpSettingsViewController::build(ui::LayoutContext& ctx, DVArpSettingsViewController& owner)
{
    const Metrics m = metrics(ctx.profile());
    owner.m_metrics = m;
    owner.m_isIphone4 = ctx.profile().isShortPhone();
    auto root = ui::make<ui::View>(ui::Rect({0, 0}, m.size));
    auto& scroll =
        ctx.outlet("scrollView", owner.m_scrollView, ui::make<ui::ScrollView>(ui::Rect({0, 0}, m.size)));
    // Paging without bounce keeps the offset between the first and the last page, which
    // pageForOffset relies on for a valid index.
    scroll.pagingEnabled = true;
    scroll.showsIndicators = false;
    scroll.bounces = false;
    scroll.delegate = &owner;
    scroll.accessibilityLabel = "Arpeggiator pages";
    root->addSubview(owner.m_scrollView);
    // The frames are provisional: the rows all start at the origin, and viewDidLayoutSubviews
    // gives them their places.
    auto placeholder = [&](const char* name, ui::Ref<ui::View>& slot) {
        ctx.outlet(name, slot, ui::make<ui::View>(ui::Rect(0, 0, m.size.width, m.rowHeight)));
        owner.m_scrollView->addSubview(slot);
    };
    placeholder("frame_noteRepeat", owner.m_frameNoteRepeat);
    placeholder("frame_arpPlayMode", owner.m_frameArpPlayMode);
    placeholder("frame_arpRange", owner.m_frameArpRange);
    auto& dots = ctx.outlet("pageIndicator", owner.m_pageIndicator,
                            ui::make<DVPageControl>(ui::Rect(0, 0, m.size.width, kDotsHeight)));
    dots.accessibilityLabel = "Arpeggiator page dots";
    dots.setHidden(m.stacked);
    dots.addTarget(ui::action(&owner, &DVArpSettingsViewController::pageIndicatorChanged), ui::kValueChanged);
    root->addSubview(owner.m_pageIndicator);
    // Starting values of the two gaps used by viewDidLayoutSubviews; configureSelfForGroupMode
    // changes them by mode and screen.
    owner.m_bottomGapConstraint = ui::LayoutConstant(13, 1000, "bottomGap", root.get());
    owner.m_pageIndicatorGapConstraint = ui::LayoutConstant(5, 1000, "pageIndicatorGap", root.get());
    owner.setView(root);
}

bool DVArpSettingsViewController::selectedGroupIsKeys()
{
    GroupInfo* group = ProjectInfo::get().getGroup(selectedGroup());
    // A missing group counts as not being in keys mode, which leaves the rate row alone.
    return group != nullptr && group->getChannelGroupMode() == eGroupDataModeKeys;
}

ui::Ref<DVRadioButtonGroupViewController> DVArpSettingsViewController::loadGroup(const char* layout,
                                                                                 ui::View& placeholder)
{
    auto group = ui::make<DVRadioButtonGroupViewController>(layout);
    // The delegate has to be set before the view is asked for, because the group reports its
    // buttons while it loads and they get their pictures in that callback.
    group->setDelegate(this);
    addChild(group);
    group->view().setFrame(placeholder.bounds());
    group->view().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    placeholder.addSubview(group->viewRef());
    return group;
}

void DVArpSettingsViewController::viewDidLoad()
{
    m_groupModeIsKeys = selectedGroupIsKeys();
    m_pageIndicator->setHidesForSinglePage(true);
    // The pressure option needs a device that senses force and a host that allows it, and only a pads
    // group has it.
    const bool force =
        g_sessionMgr != nullptr && g_sessionMgr->Has3DTouch() && ui::DeviceProfile::current().forceTouch;
    // Settled before the rate row loads: it picks the row's layout, and bgAssetForCategoryOption
    // reads it for each button reported during the load.
    m_is3DTouchOptionPresent = force && !m_disable3DTouch && !m_groupModeIsKeys;
    m_noteRepeat =
        loadGroup(m_is3DTouchOptionPresent ? DVRadioButtonGroupViewController::kNoteRepeatForceLayout
                                           : DVRadioButtonGroupViewController::kNoteRepeatLayout,
                  *m_frameNoteRepeat);
    m_playMode = loadGroup(DVRadioButtonGroupViewController::kPlayModeLayout, *m_frameArpPlayMode);
    m_range = loadGroup(DVRadioButtonGroupViewController::kRangeLayout, *m_frameArpRange);
    configureSelfForGroupMode();
}

void DVArpSettingsViewController::viewWillLayoutSubviews()
{
    // Read before the layout pass, so that the gaps used in viewDidLayoutSubviews already fit the
    // selected group.
    m_groupModeIsKeys = selectedGroupIsKeys();
    configureSelfForGroupMode();
}

void DVArpSettingsViewController::viewDidLayoutSubviews()
{
    const ui::Rect b = view().bounds();
    const double w = b.width();
    const double dotsY = b.height() - m_bottomGapConstraint.constant() - kDotsHeight;
    m_pageIndicator->setFrame({0, dotsY, w, kDotsHeight});
    const double rowH = m_metrics.rowHeight;
    const int pages = pageCount();
    if (m_metrics.stacked) {
        // Rate at the bottom, mode and range above it: all of them at once, nothing to page.
        const double bottom = b.height() - m_bottomGapConstraint.constant();
        m_scrollView->setFrame({0, 0, w, b.height()});
        m_scrollView->setContentSize({w, b.height()});
        ui::View* rows[] = {m_frameNoteRepeat.get(), m_frameArpPlayMode.get(), m_frameArpRange.get()};
        for (int i = 0; i < 3; ++i)
            rows[i]->setFrame(
                {kSideInset, bottom - rowH * (i + 1) - kStackGap * i, w - 2 * kSideInset, rowH});
        return;
    }
    // On the 375 by 68 phone the dots lie at 68 - 13 - 4 = 51, which leaves 51 - 5 = 46, exactly
    // one row. On the 320 by 64 phone the same gaps leave 42, so the row height of 44 wins and the
    // row is not cut.
    const double scrollH = std::max(dotsY - m_pageIndicatorGapConstraint.constant(), rowH);
    m_scrollView->setFrame({0, 0, w, scrollH});
    m_scrollView->setContentSize({w * pages, scrollH});
    ui::View* pagesViews[] = {m_frameNoteRepeat.get(), m_frameArpPlayMode.get(), m_frameArpRange.get()};
    // Each row sits at the bottom of its own page, inset by 8 points on both sides: on the
    // 375-point phone the second one starts at x 383.
    for (int i = 0; i < 3; ++i)
        pagesViews[i]->setFrame({w * i + kSideInset, scrollH - rowH, w - 2 * kSideInset, rowH});
}

void DVArpSettingsViewController::configureSelfForGroupMode()
{
    if (!isViewLoaded()) return;
    // Outside keys mode the rate row is the only one shown, so the view returns to it;
    // scrollToPage also stores page 0 for the selected group.
    if (!m_groupModeIsKeys) scrollToPage(0, false);
    m_pageIndicator->setNumberOfPages(pageCount());
    m_scrollView->setScrollEnabled(m_groupModeIsKeys && !m_metrics.stacked);
    // A short phone gets tighter gaps: 3 and 8 in keys mode, 0 and 7 otherwise, against 5 and 13
    // on other screens.
    const double indicatorGap = m_groupModeIsKeys ? (m_isIphone4 ? 3 : 5) : (m_isIphone4 ? 0 : 5);
    const double bottomGap = m_groupModeIsKeys ? (m_isIphone4 ? 8 : 13) : (m_isIphone4 ? 7 : 13);
    // This method also runs before each layout pass, so a gap is written just when it differs.
    if (m_pageIndicatorGapConstraint.constant() != indicatorGap)
        m_pageIndicatorGapConstraint.setConstant(indicatorGap);
    if (m_bottomGapConstraint.constant() != bottomGap) m_bottomGapConstraint.setConstant(bottomGap);
    m_frameArpPlayMode->setHidden(!m_groupModeIsKeys);
    m_frameArpRange->setHidden(!m_groupModeIsKeys);
}

void DVArpSettingsViewController::changeForGroupMode()
{
    const bool keys = selectedGroupIsKeys();
    // Nothing to rebuild when the mode is the same, so the current page survives a switch between
    // two groups of one kind.
    if (keys == m_groupModeIsKeys) return;
    m_groupModeIsKeys = keys;
    configureSelfForGroupMode();
}

void DVArpSettingsViewController::viewWillAppear(bool)
{
    DVPatternEditState& edit = DVPatternEditState::shared();
    // Erase, mute and step editing are switched off before the arpeggiator's state is taken over
    // from the session.
    edit.setEraseMode(false);
    edit.setMuteMode(false);
    edit.setStepMode(false);
    updateGroupsFromSession();
}

void DVArpSettingsViewController::viewDidAppear(bool)
{
    if (!UIDevicePlatform::isPhone()) return;
    if (selectedGroupIsKeys()) {
        // The hint points at the middle of the scroll view's top edge, converted out of the scroll
        // view's own coordinates.
        const ui::Point local{std::floor(m_scrollView->bounds().width() / 2), 0};
        DVToolTipManager::postEvent(kArpPageHint, m_scrollView->convert(local, nullptr));
    }
    // Restored here and not earlier because the offset is the page times the laid-out width: page
    // 2 at 375 points is 750.
    scrollToPage(rememberedPage(selectedGroup()), false);
}

void DVArpSettingsViewController::viewWillDisappear(bool)
{
    // The arpeggiator stops for all four groups when the page goes; the choice read by
    // GetArpEnabledUser is put back in updateGroupsFromSession at the next appearance.
    if (g_sessionMgr != nullptr)
        for (int g = 0; g < kGroupCount; ++g) g_sessionMgr->SetArpEnabled(g, false);
    // The hint stays up when m_showingOtherArpViewController is set.
    if (selectedGroupIsKeys() && !m_showingOtherArpViewController)
        DVToolTipManager::postCancelEvent(kArpPageHint);
}

void DVArpSettingsViewController::updateGroupsFromSession()
{
    // The mode is brought up to date even without a session; the rows need both a session and a
    // loaded view.
    changeForGroupMode();
    if (g_sessionMgr == nullptr || !isViewLoaded()) return;
    SessionMgr& session = *g_sessionMgr;
    session.SetArpEnabled(session.GetArpEnabledUser());

    auto carried = [](const DVRadioButtonGroupViewController& group, std::int64_t tag) {
        const auto& buttons = group.radioButtons();
        return std::any_of(buttons.begin(), buttons.end(), [tag](const auto& b) { return b->tag == tag; });
    };
    // Off unless the session reports the arpeggiator as running. If it runs, pressure mode wins
    // over the stored rate, provided this device and group show that button.
    int rate = kRateOffTag;
    if (session.GetArpEnabled()) {
        rate = m_is3DTouchOptionPresent && session.GetPressureMode() == DVPressureModeRepeatRate
                   ? kRatePressureTag
                   : session.GetArpRate();
        // The stored rate can be the pressure choice although this row has no such button; the
        // arpeggiator is then turned off rather than shown with a rate it does not have.
        if (rate == kRatePressureTag && !m_is3DTouchOptionPresent) {
            session.SetArpEnabled(false);
            rate = kRateOffTag;
        }
    }
    // A stored value no button carries (a damaged file) shows the engine's default and stays stored.
    m_noteRepeat->selectTag(carried(*m_noteRepeat, rate) ? rate : kDefaultRate);
    const int mode = session.GetArpMode();
    m_playMode->selectTag(carried(*m_playMode, mode) ? mode : kDefaultMode);
    const int octaves = session.GetArpNumOctaves();
    m_range->selectTag(carried(*m_range, octaves) ? octaves : kDefaultOctaves);
}

void DVArpSettingsViewController::radioButtonGroupDidLoadButton(DVRadioButtonGroupViewController& group,
                                                                ui::Button& button, int index)
{
    // The groups report their buttons while they load, before they are stored: tell them by their layout.
    const std::string& layout = group.layoutName();
    // The layout name gives the index into categories(); a name that is neither mode nor range,
    // such as both rate layouts, gives 0.
    const int category = layout == DVRadioButtonGroupViewController::kPlayModeLayout
                             ? 1
                             : (layout == DVRadioButtonGroupViewController::kRangeLayout ? 2 : 0);
    UIButtonDVAdditional::setResizeableImagesForAllStates(button, optionAsset(m_metrics, category, index),
                                                          bgAssetForCategoryOption(category, index));
    button.setImageContentMode(ui::ContentMode::Center);
}

void DVArpSettingsViewController::radioButtonGroupDidSelectTag(DVRadioButtonGroupViewController& group,
                                                               std::int64_t tag)
{
    if (g_sessionMgr == nullptr) return;
    // Mode and range tags go to the session as they are; the remaining group is the rate row,
    // whose off tag becomes 0, the value setNoteRepeatValue takes as off.
    if (&group == m_playMode.get())
        g_sessionMgr->SetArpMode(static_cast<DVArpModeEnum>(tag));
    else if (&group == m_range.get())
        g_sessionMgr->SetArpNumOctaves(static_cast<int>(tag));
    else
        setNoteRepeatValue(tag == kRateOffTag ? 0 : static_cast<int>(tag));
}

void DVArpSettingsViewController::setNoteRepeatValue(int value)
{
    if (g_sessionMgr == nullptr) return;
    SessionMgr& session = *g_sessionMgr;
    // Written on every choice while the button exists, so picking a plain rate or off also leaves
    // pressure mode.
    if (m_is3DTouchOptionPresent)
        session.SetPressureMode(value == kRatePressureTag ? DVPressureModeRepeatRate
                                                          : DVPressureModeVelocity);
    if (value != 0) {
        // The delegate hears of the change before the session does, both here and when switching
        // off.
        if (m_delegate != nullptr) m_delegate->arpEnabledWillChange(true);
        session.SetArpEnabledUser(true);
        if (!session.GetArpEnabled()) session.SetArpEnabled(true);
        // The pressure option keeps the rate and records the choice by setting it again.
        if (value != session.GetArpRate())
            session.SetArpRate(value == kRatePressureTag ? session.GetArpRate() : value);
        return;
    }
    // When the arpeggiator is already off, there is no delegate call and no change to the
    // session's enabled flags.
    if (!session.GetArpEnabled()) return;
    if (m_delegate != nullptr) m_delegate->arpEnabledWillChange(false);
    session.SetArpEnabled(false);
    session.SetArpEnabledUser(false);
}

void DVArpSettingsViewController::scrollToPage(int page, bool animated)
{
    if (!isViewLoaded()) return;
    // Offset, dots and remembered page are set together, because scrollViewDidScroll ignores a
    // scroll started by code. The page is not range-checked, so callers pass a valid one.
    m_scrollView->setContentOffset({page * m_scrollView->bounds().width(), 0}, animated);
    m_pageIndicator->setCurrentPage(page);
    rememberPage(page);
}

int DVArpSettingsViewController::currentPage() const
{
    return m_pageIndicator ? m_pageIndicator->currentPage() : 0;
}

void DVArpSettingsViewController::pageIndicatorWasTapped(DVPageControl&)
{
    // The control already holds the newly tapped page, so the content just has to follow it.
    scrollToPage(m_pageIndicator->currentPage(), true);
}

void DVArpSettingsViewController::pageIndicatorChanged(ui::Control& sender)
{
    // The cast holds because build attaches this action to the page control alone.
    pageIndicatorWasTapped(static_cast<DVPageControl&>(sender));
}

void DVArpSettingsViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Without this test an animated scroll from scrollToPage would pass through the pages between
    // and store each of them in turn.
    if (!scrollView.isDragging() && !scrollView.isDecelerating()) return;
    const int page = pageForOffset(scrollView.contentOffset().x, scrollView.contentSize().width, pageCount());
    m_pageIndicator->setCurrentPage(page);
    rememberPage(page);
}

int DVArpSettingsViewController::pageForOffset(double offsetX, double contentWidth, int pages)
{
    const double pageWidth = pages > 0 ? contentWidth / pages : 0;
    // Before layout the content has no width: stay on the first page rather than divide by zero.
    if (pageWidth <= 0) return 0;
    // Rounds to the nearest page: with 1125 points for 3 pages, an offset of 187 gives 0 and one
    // of 190 gives 1, so the dots change halfway.
    return static_cast<int>(std::lround(offsetX / pageWidth));
}

void DVArpSettingsViewController::scrollViewDidEndDecelerating(ui::ScrollView&)
{
    // A swipe that has come to rest shows that the user can page, so the hint ends as completed,
    // not merely cancelled.
    if (m_groupModeIsKeys) DVToolTipManager::postCancelEventForCompletion(kArpPageHintComplete);
}

void DVArpSettingsViewController::rememberPage(int page)
{
    const int group = selectedGroup();
    // A group outside 0 to 3 is ignored here and reads as page 0 in rememberedPage, so the array
    // is not indexed out of bounds.
    if (group >= 0 && group < kGroupCount) g_rememberedPages[static_cast<std::size_t>(group)] = page;
}

int DVArpSettingsViewController::rememberedPage(int group)
{
    return group >= 0 && group < kGroupCount ? g_rememberedPages[static_cast<std::size_t>(group)] : 0;
}

void DVArpSettingsViewController::resetRememberedPages()
{
    g_rememberedPages.fill(0);
}

std::string DVArpSettingsViewController::fgAssetForCategoryOption(const ui::DeviceProfile& profile,
                                                                  int category, int option)
{
    return optionAsset(metrics(profile), category, option);
}

std::string DVArpSettingsViewController::bgAssetForCategoryOption(int category, int option) const
{
    const Category& c = categories()[static_cast<std::size_t>(category)];
    BackgroundType type = c.backgrounds[static_cast<std::size_t>(option)];
    // With the pressure option the rates from 1/4 to 3D read as one strip.
    if (category == 0 && m_is3DTouchOptionPresent) {
        // A std::string makes the tests below compare text, not pointers. The right end of the
        // strip moves from 1_32 to 3D: option 5 turns from right to middle, option 6 from full to
        // right.
        const std::string name = c.options[static_cast<std::size_t>(option)];
        if (name == "1_32") type = kMiddle;
        if (name == "3D") type = kRight;
    }
    return greyButtonAsset(type);
}

std::string DVArpSettingsViewController::greyButtonAsset(int type)
{
    switch (type) {
    case kLeft:
        return "grey_btn_left";
    case kMiddle:
        return "grey_btn_middle";
    case kRight:
        return "grey_btn_right";
    // Covers kFull and any number outside the enum.
    default:
        return "grey_btn_full";
    }
}

void DVArpSettingsViewController::precacheImages()
{
    precacheImages(ui::DeviceProfile::current());
}

void DVArpSettingsViewController::precacheImages(const ui::DeviceProfile& profile)
{
    DVArpSettingsViewController throwAway;
    // One scratch button takes every picture in turn, 16 option names and 4 backgrounds, and is
    // dropped at the end. The names come from the same helpers as those of the real buttons, so
    // the two sets match for the given profile.
    ui::Button button;
    const Metrics m = metrics(profile);
    for (int category = 0; category < 3; ++category) {
        const Category& c = categories()[static_cast<std::size_t>(category)];
        for (std::size_t option = 0; option < c.options.size(); ++option)
            UIButtonDVAdditional::setResizeableImagesForAllStatesForeground(
                button, optionAsset(m, category, static_cast<int>(option)));
    }
    for (int type = kLeft; type <= kFull; ++type)
        UIButtonDVAdditional::setResizeableImagesForAllStatesBackground(button, greyButtonAsset(type));
}
