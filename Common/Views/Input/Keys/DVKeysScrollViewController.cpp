/*
 * Joins the keys header, the keyboard and the scale and chord panel into one page and keeps them
 * in step with the group's engine settings. Calls from the header, scroller and panel arrive
 * through delegate methods, which write to the keys channel or the session and then refresh the
 * keyboard, buttons and key lights. Notifications about resets, colours, loaded samples and screen
 * changes lead to the same refresh and close methods. The children are made in viewDidLoad, so
 * methods that can run earlier test for them first. Activation reads the octave from the channel,
 * and deactivation writes it back.
 */
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"

#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "platform/ui/Animation.h"

DVKeysScrollViewController::DVKeysScrollViewController(std::string layoutName)
    : DVBaseInputViewController(std::move(layoutName))
{
    registerLayout();
}

// The children are held by shared references and may outlive the page, so their plain delegate
// pointers back to it are cleared. The observers capture this directly and have to be removed
// before the page is gone.
DVKeysScrollViewController::~DVKeysScrollViewController()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (headerView_ != nullptr) {
        headerView_->setDelegate(nullptr);
        if (headerView_->octave() != nullptr) headerView_->octave()->setDelegate(nullptr);
    }
    if (scaleChordPicker_ != nullptr) scaleChordPicker_->setDelegate(nullptr);
}

namespace {

// The suffixes the page is registered under; the narrow phones share the tablet's name.
const std::vector<std::pair<std::string, int>>& keysPageVariants()
{
    // The number paired with each suffix is a placeholder: build ignores it, and the differences
    // between devices come from the profile.
    static const std::vector<std::pair<std::string, int>> v = {{"", 0}, {"6", 0}, {"6Plus", 0}, {"Pro", 0}};
    return v;
}

} // namespace

void DVKeysScrollViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVKeysScrollViewController, int>(kLayoutName, keysPageVariants(),
                                                           &DVKeysScrollViewController::build);
        DVKeysViewController::registerLayout();
        DVKeysHeaderViewController::registerLayout();
        DVScaleChordViewController::registerLayout();
        return true;
    }();
    (void)registered;
}

// Offers exactly the suffixes that registerLayout registers, so both must keep using the same
// list.
std::string DVKeysScrollViewController::layoutNameFor(const ui::DeviceProfile& profile)
{
    std::vector<std::string> suffixes;
    for (const auto& variant : keysPageVariants()) suffixes.push_back(variant.first);
    return kLayoutName + ui::variantSuffix(profile, suffixes);
}

std::string DVKeysScrollViewController::layoutNameForDevice()
{
    return layoutNameFor(ui::DeviceProfile::current());
}

void DVKeysScrollViewController::build(ui::LayoutContext& ctx, DVKeysScrollViewController& owner, const int&)
{
    // Kept for viewDidLoad, which picks the keyboard's layout from it and decides whether overlays
    // should close the panel.
    owner.profile_ = ctx.profile();
    // The page itself; the device screens frame it in the pager.
    ui::View& root = ctx.root();
    root.setFrame(ctx.profile().bounds());
    root.setBackgroundColor(ui::Color::fromWhite(0.17));
    root.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
}

bool DVKeysScrollViewController::isValidGroup() const
{
    return groupIndex() >= 0 && groupIndex() < ProjectInfo::kGroupCount;
}

int DVKeysScrollViewController::pageGroup() const
{
    return static_cast<int>(groupIndex());
}

// Null when the page has no valid group or the group isn't there; callers test the result before
// use.
MidiChannel* DVKeysScrollViewController::groupKeysChannel() const
{
    GroupInfo* group = isValidGroup() ? ProjectInfo::get().getGroup(pageGroup()) : nullptr;
    return group != nullptr ? group->getMidiChannel(GroupInfo::kKeysIndex) : nullptr;
}

void DVKeysScrollViewController::viewDidLoad()
{
    DVBaseInputViewController::viewDidLoad();
    const ui::Rect b = view().bounds();
    keysView_ = ui::make<DVKeysViewController>(DVKeysViewController::layoutNameFor(profile_));
    headerView_ = ui::make<DVKeysHeaderViewController>();
    scaleChordPicker_ = ui::make<DVScaleChordViewController>();
    for (const ui::Ref<ui::ViewController>& child :
         std::initializer_list<ui::Ref<ui::ViewController>>{headerView_, keysView_, scaleChordPicker_})
        addChild(child);

    // The header's view is asked for first because building it is what stores the device's height.
    // Read before that, preferredHeight would still be its initial 80, even on a phone whose
    // header is 66 high.
    const double headerHeight = (headerView_->view(), headerView_->preferredHeight());
    view().addSubview(headerView_->viewRef());
    headerView_->view().setFrame({0, 0, b.width(), headerHeight});
    headerView_->setDelegate(this);
    headerView_->octave()->setDelegate(this);

    keysView_->view().setFrame({0, headerHeight, b.width(), b.height() - headerHeight});
    // The stacking order is what hides the panel: header on top, keyboard under it, panel under
    // the keyboard. Sliding the keyboard down then uncovers the panel without moving it.
    view().insertSubview(keysView_->viewRef(), headerView_->view(), ui::Order::Below);

    scaleChordPicker_->setDelegate(this);
    view().insertSubview(scaleChordPicker_->viewRef(), keysView_->view(), ui::Order::Below);

    reinitOctave();
    auto& centre = foundation::NotificationCenter::defaultCenter();
    // Registered with this as the owner, which is the key the destructor uses to remove them all
    // in one call.
    centre.addObserver(
        std::string(MidiChannel::kResetNotification),
        [this](const foundation::Notification& n) { processMidiChannelDidReset(n); }, this);
    // A loaded sample matters as much as a new colour here, because the key lights are also given
    // the channel's load state.
    for (const char* name : {sessionnote::kGroupButtonColorChange, sessionnote::kSampleDidLoadNotification})
        centre.addObserver(
            name, [this](const auto&) { groupColorChange(); }, this);
    centre.addObserver(
        kDVScreenWillChange, [this](const auto&) { enterClosedState(); }, this);
    // On phones the pattern-edit panel and the tool overlays cover the page: its panel closes under them.
    if (!profile_.isPad())
        for (const char* name : {inputpagenote::kPatternEditWillShow, inputpagenote::kToolOverlayWillShow})
            centre.addObserver(
                name, [this](const auto&) { enterClosedState(); }, this);
    // An opened keyboard keeps its full height and so reaches past the bottom of the page;
    // clipping cuts that part off.
    view().setClipsToBounds(true);
}

// Runs with each layout pass, including one before the children exist, which
// updateScaleChordButtonState turns away itself.
void DVKeysScrollViewController::viewWillLayoutSubviews()
{
    updateScaleChordButtonState();
}

void DVKeysScrollViewController::viewDidLayoutSubviews()
{
    if (headerView_ == nullptr) return; // a layout pass before the parts are made
    const ui::Rect b = view().bounds();
    const double headerHeight = headerView_->preferredHeight();
    headerView_->view().setFrame({0, 0, b.width(), headerHeight});
    keysView_->view().setFrame({0, headerHeight, b.width(), b.height() - headerHeight});
    keysView_->centerKeysVertically();
    // The panel is as high as the distance the keyboard travels, so an open panel is exactly
    // uncovered. On a page 600 high with an 80 point header, the keyboard is 520 high and the
    // travel 260: the panel fills 80 to 340, and the open keyboard starts at 340.
    _verticalTravelDistance = keysView_->view().frame().height() * 0.5;
    scaleChordPicker_->view().setFrame({0, headerHeight, b.width(), _verticalTravelDistance});
}

void DVKeysScrollViewController::willActivateView()
{
    keysView_->setGroupIndex(pageGroup());
}

// The keyboard gets its group before it is initialised and started. The octave comes last, read
// from that group's channel, or the default when there is no channel.
void DVKeysScrollViewController::activateView()
{
    keysView_->setGroupIndex(pageGroup());
    updateScaleChordButtonState();
    keysView_->reInitView();
    keysView_->activateView();
    keysViewActive_ = true;
    isActivated_ = true;
    reinitOctave();
}

void DVKeysScrollViewController::willDeactivateView()
{
    // Only an activated page has anything to wind down, so a call before activateView or after
    // deactivateView does nothing.
    if (!keysViewActive_) return;
    headerView_->triggerClose();
    keysView_->resetKeyEvents();
}

void DVKeysScrollViewController::deactivateView()
{
    // The scroller's octave is saved in the group's channel, where reinitOctave finds it at the
    // next activation.
    if (MidiChannel* channel = groupKeysChannel()) channel->setOctave(headerView_->octave()->currentOctave());
    keysView_->deactivateView();
    keysView_->stopRunLoop();
    keysView_->resetKeyEvents();
    keysViewActive_ = false;
    isActivated_ = false;
}

void DVKeysScrollViewController::resetLiveEvents()
{
    keysView_->resetKeyEvents();
}

// The page is chosen even when the panel is already open, so tapping the other header button swaps
// pages; openScaleChordView then returns without a second slide.
void DVKeysScrollViewController::showScaleView()
{
    scaleChordPicker_->showScaleMode(_scaleChordViewIsOpen);
    openScaleChordView();
}

void DVKeysScrollViewController::showChordView()
{
    scaleChordPicker_->showChordMode(_scaleChordViewIsOpen);
    openScaleChordView();
}

void DVKeysScrollViewController::openScaleChordView()
{
    if (_scaleChordViewIsOpen) return;
    // Only the keyboard's top edge moves, to just below the panel; its size stays the same.
    const double top = headerView_->preferredHeight() + _verticalTravelDistance;
    auto self = std::static_pointer_cast<DVKeysScrollViewController>(shared_from_this());
    std::weak_ptr<DVKeysScrollViewController> weak = self;
    ui::animate(
        kPanelAnimationDuration,
        [this, top] {
            ui::Rect frame = keysView_->view().frame();
            frame.origin.y = top;
            keysView_->view().setFrame(frame);
        },
        // The page may be gone when the slide ends.
        [weak](bool) {
            if (auto page = weak.lock()) page->_scaleChordViewIsOpen = true;
        });
}

void DVKeysScrollViewController::scaleChordViewShouldClose()
{
    // Close requests also come from deactivation and screen changes, whatever the panel's state,
    // so one for a panel that isn't open is simply dropped.
    if (!_scaleChordViewIsOpen) return;
    const double top = headerView_->preferredHeight();
    std::weak_ptr<DVKeysScrollViewController> weak =
        std::static_pointer_cast<DVKeysScrollViewController>(shared_from_this());
    ui::animate(
        kPanelAnimationDuration,
        [this, top] {
            ui::Rect frame = keysView_->view().frame();
            frame.origin.y = top;
            keysView_->view().setFrame(frame);
        },
        [weak](bool) {
            if (auto page = weak.lock()) {
                page->_scaleChordViewIsOpen = false;
                // The header hid its divider when the panel opened. After a close by button tap,
                // it comes back here, once the keyboard has slid up again.
                page->headerView_->dividerLine()->setHidden(false);
            }
        });
}

void DVKeysScrollViewController::didScroll(int)
{
    keysView_->resetKeyEvents();
}

// The channel is updated as well as the keyboard, so a later reinitOctave brings back this octave.
// Without a channel, only the keyboard follows. Held keys are dropped because the same key now
// stands for another note.
void DVKeysScrollViewController::didOctaveChange(int octave)
{
    if (MidiChannel* channel = groupKeysChannel()) channel->setOctave(octave);
    keysView_->setOctave(octave);
    keysView_->resetKeyEvents();
}

void DVKeysScrollViewController::didFinishOctaveChange(int change)
{
    // The lights run against the octave change: a change of 1 is passed on as -1.
    keysView_->animateKeyglowInDirection(-change);
}

// Notes still sounding are stopped before the new mode applies, so none is left hanging from the
// old one.
void DVKeysScrollViewController::modeWillChange()
{
    if (g_sessionMgr != nullptr)
        g_sessionMgr->KillLiveNotesForGroup(SelectedGroup(g_sessionMgr->GetSelectedGroup()));
}

void DVKeysScrollViewController::scaleRootDidChange(int)
{
    updateKeyglow();
}

// Scale 0 means off: it clears the button's selected state and doesn't count as a completed
// feature step.
void DVKeysScrollViewController::scaleTypeDidChange(int scale)
{
    headerView_->scaleButton()->setModeActive(scale != 0);
    updateKeyglow();
    if (scale != 0)
        DVFeatureManager::instance().markFeatureStepComplete(dvfeature::kScale, dvfeature::kModeSwitchedOn);
}

void DVKeysScrollViewController::chordModeDidChange(int chordType)
{
    headerView_->chordButton()->setModeActive(chordType != 0);
    updateKeyglow();
    if (chordType != 0) {
        // A chord needs several notes at once, so the channel's mono and legato are switched off.
        // Choosing no chord doesn't switch them back on.
        if (MidiChannel* channel = groupKeysChannel()) {
            channel->setLegato(false);
            channel->setMono(false);
        }
        DVFeatureManager::instance().markFeatureStepComplete(dvfeature::kChords, dvfeature::kModeSwitchedOn);
    }
    // Posted after the channel has been changed, so that observers read the new mono and legato
    // values.
    foundation::NotificationCenter::defaultCenter().post(kMonoDidChange);
}

// Brings the buttons, lights and panel in line with what the session holds for this group. It does
// nothing until the header, the session and a valid group are all there.
void DVKeysScrollViewController::updateScaleChordButtonState()
{
    if (headerView_ == nullptr || g_sessionMgr == nullptr || !isValidGroup()) return;
    headerView_->scaleButton()->setModeActive(g_sessionMgr->GetScale(pageGroup()) != 0);
    headerView_->chordButton()->setModeActive(g_sessionMgr->GetChordMode(pageGroup()) != 0);
    updateKeyglow();
    scaleChordPicker_->refresh();
}

// Both strips get the same load state, colour and scale. A chord set replaces the scale, so scale
// and root are then passed as 0, whatever the session holds for them.
void DVKeysScrollViewController::updateKeyglow()
{
    if (keysView_ == nullptr || g_sessionMgr == nullptr || !isValidGroup()) return;
    const int group = pageGroup();
    const bool chordSet = g_sessionMgr->GetChordMode(group) == DVChordModeChordSet;
    const int scale = chordSet ? 0 : g_sessionMgr->GetScale(group);
    const int root = chordSet ? 0 : g_sessionMgr->GetRootKey(group);
    DVKeyglow* strips[] = {keysView_->upperOctaveKeyglow(), keysView_->lowerOctaveKeyglow()};
    // Opens a batch on both strips so that the load state and colour don't each cause a redraw.
    // updateScale must come last for each strip: it ends the batch and draws every light once.
    for (DVKeyglow* strip : strips) strip->setWaitForMultipleUpdate(true);
    const MidiChannel* channel = groupKeysChannel();
    const bool loaded = channel != nullptr && channel->getLoadState() == MidiChannel::kLoaded;
    const int color = g_sessionMgr->GetGroupColor(group);
    for (DVKeyglow* strip : strips) {
        strip->setInstrumentIsLoaded(loaded);
        strip->setColor(color);
        strip->updateScale(scale, root);
    }
}

void DVKeysScrollViewController::reinitOctave()
{
    if (headerView_ == nullptr) return;
    const MidiChannel* channel = groupKeysChannel();
    headerView_->octave()->setCurrentOctave(
        channel != nullptr ? channel->getOctave() : DVOctaveScrollViewController::kDefaultOctave);
}

// Reacts only when the page's group is the selected one; activateView refreshes the lights of
// other pages when they are activated.
void DVKeysScrollViewController::groupColorChange()
{
    if (g_sessionMgr != nullptr && pageGroup() == g_sessionMgr->GetSelectedGroup()) updateKeyglow();
}

void DVKeysScrollViewController::enterClosedState()
{
    if (headerView_ == nullptr) return;
    headerView_->triggerClose();
}

void DVKeysScrollViewController::processMidiChannelDidReset(const foundation::Notification& notification)
{
    const foundation::Value* number = notification.userInfo.find("channel");
    // A missing number and one of another type both end up as null here and are ignored. Negative
    // numbers are refused separately because division rounds towards zero: -5 / 18 is 0 and would
    // pass for group 0. Channel 40 gives 40 / 18 = 2, so only the page of group 2 goes on.
    const std::int64_t* channel = number != nullptr ? number->getInteger() : nullptr;
    // Channels number group x 18 + index.
    if (channel == nullptr || *channel < 0 || *channel / GroupInfo::kChannelCount != pageGroup()) return;
    // Any channel of the group gets this far, not just the keys channel. Held keys are dropped,
    // and the scroller then takes the octave the keys channel has after the reset.
    keysView_->resetKeyEvents();
    reinitOctave();
}
