/*
 * Builds the square page of 16 pads and copies mute, load and colour state from the model into the
 * buttons. The constructor registers the layout, build creates the pads and the selection outline,
 * and viewDidLoad adds the hidden popup, the blur and the receiver for live velocity events. A
 * layout pass goes through layoutButtons, which places the pads and then calls refreshPadImages,
 * and that hands each pad to changeImagesOfPad. The mute and load flags read on the way are kept
 * in per-pad arrays, so they are only as fresh as the last refresh or update.
 */
#include "Common/Views/Input/Pads/DVPadsViewController.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Artwork/DVDrawing.h"
#include "Common/Views/Input/Pads/DVPadLayoutHelper.h"
#include "Common/Views/Input/Pads/DVPadsPageShared.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <string>

// The pads page's layout and set-up, and what it reads from the model: the pads, their images and the
// group's channels. Activation and the light timer, playing and selection, step mode and finger tracking
// each have a file of their own.

using padspage::kPadCount;
using padspage::slot;

void padspage::markStep(int feature, int step)
{
    DVFeatureManager::instance().markFeatureStepComplete(feature, step);
}

namespace {

// The position in this table is the pad index: registerLayout declares these names as outlets and
// build looks them up by the same index, so reordering them would rebind the pads.
constexpr const char* kPadOutletNames[16] = {"padButton00", "padButton01", "padButton02", "padButton03",
                                             "padButton04", "padButton05", "padButton06", "padButton07",
                                             "padButton08", "padButton09", "padButton10", "padButton11",
                                             "padButton12", "padButton13", "padButton14", "padButton15"};

// How far the pressure shortcut's blur reaches past the page, above and below; further on the largest phone.
constexpr double kBlurOverhang = 34;
constexpr double kBlurOverhangLargePhone = 49;

} // namespace

DVPadsViewController::DVPadsViewController() : DVBaseInputViewController(kLayoutName)
{
    registerLayout();
}

DVPadsViewController::~DVPadsViewController()
{
    // The timers and observers go first, so that no callback can reach the page while the rest is
    // taken down.
    auto& loop = foundation::RunLoop::main();
    loop.invalidateTimer(selectionFade_);
    loop.invalidateTimer(padHighlightTimer_);
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    deactivateView();
    // A pad whose last press is still recorded gets its release here; otherwise a held note or
    // erase would outlast the page that has to end it.
    for (int i = 0; i < kPadCount; ++i)
        if (m_eLastEventFct[slot(i)] != kNothing) buttonTouchEvent(i, false);
    // Asking for view() would load it, so isViewLoaded() is tested first and a popup that was
    // never loaded is not built just to be removed.
    if (shortcutViewController_ != nullptr && shortcutViewController_->isViewLoaded())
        shortcutViewController_->view().removeFromSuperview();
    if (_padsStepViewController != nullptr) {
        // The step grid is held by a shared pointer and may outlive the page, so its pointer back
        // to the page is cleared.
        _padsStepViewController->setDelegate(nullptr);
        if (_padsStepViewController->isViewLoaded()) _padsStepViewController->view().removeFromSuperview();
    }
}

void DVPadsViewController::registerLayout()
{
    // The static initialiser runs once per process, so constructing a second page does not add the
    // layout again. The outlet list must name everything build asks for: the 16 pads and the
    // selection outline.
    static const bool registered = [] {
        std::vector<std::string> outlets(std::begin(kPadOutletNames), std::end(kPadOutletNames));
        outlets.emplace_back("padSelection");
        ui::layouts().add<DVPadsViewController>(kLayoutName, &DVPadsViewController::build, outlets);
        return true;
    }();
    (void)registered;
    DVPadsShortcutViewController::registerLayout();
    DVPadsStepViewController::registerLayout();
}

void DVPadsViewController::build(ui::LayoutContext& ctx, DVPadsViewController& owner)
{
    // A square page as wide as the screen allows; activation keeps it square as the owner sizes it.
    ui::View& root = ctx.root();
    // The shorter side wins: bounds of 375 x 667 give a page of 375 x 375. The helper below reads
    // the bounds after this change, so its grid is computed for the square.
    const double side = std::min(root.bounds().size.width, root.bounds().size.height);
    root.setFrame({0, 0, side, side});
    root.setAutoresizingMask(ui::kFlexibleWidth);
    owner.profile_ = ctx.profile();
    const DVPadLayoutHelper helper(ctx.profile(), root.bounds(), 0);
    // shared_from_this() needs a page already owned by a shared pointer, so the layout cannot be
    // built from within the constructor.
    const auto self = std::static_pointer_cast<DVPadsViewController>(owner.shared_from_this());
    for (int i = 0; i < kPadCount; ++i) {
        const ui::Rect frame =
            helper.frameForColumn(DVPadLayoutHelper::columnOfPad(i), DVPadLayoutHelper::rowOfPad(i));
        auto& pad = ctx.outlet(kPadOutletNames[i], owner.padButtons_[slot(i)], ui::make<DVPadButton>(frame));
        // clickPad and leavePad learn which pad was hit from this tag alone, so it must equal the
        // index in padButtons_.
        pad.tag = i;
        pad.addTarget(ui::action(self, &DVPadsViewController::clickPad), ui::kTouchDown);
        pad.addTarget(ui::action(self, &DVPadsViewController::leavePad), ui::kTouchUpInside);
        root.addSubview(owner.padButtons_[slot(i)]);
    }
    // The outline starts on pad 0's frame, matching the initial value of m_uCurrentSelected, and
    // is added after the pads so that it lies over them.
    auto& selection = ctx.outlet("padSelection", owner.padSelection_,
                                 ui::make<ui::ImageView>(owner.padButtons_[0]->frame()));
    selection.setUserInteractionEnabled(false);
    root.addSubview(owner.padSelection_);
    owner.outlineStroke_ = DVDrawing::outlineStroke(ctx.profile());
    owner.tabletOutline_ = ui::variantMetrics<bool>(ctx.profile(), ui::tabletAndPhones(true, false));
    // The empty key is the default: a 6Plus profile gets 49 and other profiles get 34.
    owner.blurOverhang_ =
        ui::variantMetrics<double>(ctx.profile(), {{"", kBlurOverhang}, {"6Plus", kBlurOverhangLargePhone}});
}

// ---- set-up and layout ----

void DVPadsViewController::viewDidLoad()
{
    DVBaseInputViewController::viewDidLoad();
    selectionAlwaysVisible_ = true;
    selectionVisible_ = true;
    view().setMultipleTouchEnabled(true);
    for (int i = 0; i < kPadCount; ++i) {
        DVPadButton& pad = *padButtons_[slot(i)];
        // The page follows the fingers and sends the pads their control events itself.
        pad.setUserInteractionEnabled(false);
        pad.tag = i;
        padTouchBegan_[slot(i)] = false;
        pad.accessibilityLabel = "Pad " + std::to_string(i);
    }
    shortcutViewController_ = std::make_shared<DVPadsShortcutViewController>();
    // The first call to view() loads the popup's view, which stays hidden until a shortcut is
    // shown.
    shortcutViewController_->view().setHidden(true);
    shortcutViewController_->setDelegate(this);
    addChild(shortcutViewController_);
    view().addSubview(shortcutViewController_->viewRef());

    effectContainerView_ = ui::make<ui::View>(view().bounds());
    effectContainerView_->setAlpha(0);
    effectContainerView_->setUserInteractionEnabled(false);
    view().addSubview(effectContainerView_);
    visualEffectView_ = ui::make<ui::BlurView>(effectContainerView_->bounds());
    visualEffectView_->setUserInteractionEnabled(true);
    effectContainerView_->addSubview(visualEffectView_);
    // On the tablet blurOverlay_ stays null, which is why the layout pass tests it before use.
    if (!profile_.isPad()) {
        blurOverlay_ = ui::make<ui::ImageView>(ui::Image::named("BlurOverlay"));
        blurOverlay_->setAlpha(0);
        blurOverlay_->setUserInteractionEnabled(false);
        view().addSubview(blurOverlay_);
    }
    // Room for 20 records spares reallocation while fingers land; it is not a limit.
    padTouches_.reserve(20);

    _velocityEventReceiver = std::make_unique<DVVelocityEventReceiver>();
    // Both blocks capture only the event kind and look the session up when they run, so they hold
    // no pointer to the page or to a session. The event's channel is passed on as it is, already
    // counted across groups: sound 5 of group 2 arrives as 2 x 18 + 5 = 41.
    const auto live = [](Sequencer::eSetEvent kind) {
        return [kind](const DVVelocityEvent* e) {
            if (e == nullptr || g_sessionMgr == nullptr) return;
            g_sessionMgr->GetSequencer()->setEvent(kind, e->channel, -1, e->velocity, -1, false);
        };
    };
    _velocityEventReceiver->setNoteOn(live(Sequencer::kSetEventPress));
    _velocityEventReceiver->setNoteOff(live(Sequencer::kSetEventRelease));
    setStepMode(false);
    // A layout pass before set-up may have stored a frame already; clearing it makes the next pass
    // place the pads and redraw the outline even if the size is the same.
    _currentFrame = {};
}

void DVPadsViewController::viewWillAppear(bool animated)
{
    DVBaseInputViewController::viewWillAppear(animated);
    // Only an unset mode is replaced, so a mode chosen earlier survives each appearance.
    if (g_sessionMgr != nullptr && g_sessionMgr->GetPressureMode() == DVPressureModeUnset)
        g_sessionMgr->SetPressureMode(DVPressureModeVelocity);
    refreshPadImages();
}

void DVPadsViewController::viewDidLayoutSubviews()
{
    layoutButtons();
    // Laid out before set-up (a layout check) there is no blur yet.
    if (effectContainerView_ == nullptr) return;
    const ui::Rect bounds = view().bounds();
    // The container starts above the page and grows by the overhang twice: with 34, a page 375
    // high gives y = -34 and a height of 375 + 68 = 443.
    effectContainerView_->setFrame({0, -blurOverhang_, bounds.width(), bounds.height() + 2 * blurOverhang_});
    visualEffectView_->setFrame(effectContainerView_->bounds());
    if (blurOverlay_ != nullptr) blurOverlay_->setFrame(effectContainerView_->frame());
}

void DVPadsViewController::layoutButtons()
{
    // Placed again only when the page's frame changed: the page is built at the screen's width, and the
    // tablet's right panel is narrower.
    if (view().frame() == _currentFrame) return;
    std::array<ui::View*, kPadCount> pads{};
    for (int i = 0; i < kPadCount; ++i) pads[slot(i)] = padButtons_[slot(i)].get();
    DVPadLayoutHelper::layoutPads(profile_, pads, view().bounds());
    // The frame is stored before the images and selection are redone, and the outline is drawn
    // last because it takes its size from the pad 0 that layoutPads has just resized.
    _currentFrame = view().frame();
    refreshPadImages();
    selectPad(static_cast<int>(m_uCurrentSelected));
    const ui::Rect outline{{0, 0}, padButtons_[0]->frame().size};
    padSelection_->setImage(tabletOutline_ ? DVDrawing::imageOfOutlineiPadWithFrame(outline)
                                           : DVDrawing::imageOfOutlineWithFrame(outline, outlineStroke_));
}

// ---- the model's answers and the pads' images ----

DVPadButton* DVPadsViewController::padButtonForIndex(int index) const
{
    // The result is null for an index outside 0 to 15, and also once releaseUI has dropped the
    // pads, so callers must test it.
    return index >= 0 && index < kPadCount ? padButtons_[slot(index)].get() : nullptr;
}

int DVPadsViewController::selectedGroup() const
{
    return g_sessionMgr != nullptr ? g_sessionMgr->GetSelectedGroup() : 0;
}

MidiChannel* DVPadsViewController::padChannel(int pad) const
{
    // The group is the session's selected one, while refreshPadImages goes by groupIndex(). A
    // missing group and a missing channel both give null.
    GroupInfo* group = ProjectInfo::get().getGroup(selectedGroup());
    return group != nullptr ? group->getMidiChannel(pad) : nullptr;
}

bool DVPadsViewController::isPadLoaded(int pad) const
{
    const MidiChannel* c = padChannel(pad);
    return c != nullptr && c->getLoadState() == MidiChannel::kLoaded;
}

bool DVPadsViewController::isMutedForIndex(int index)
{
    // Answers from the cached flag, not the channel, so a mute changed in the model shows here
    // only after the cache is updated. An index out of range counts as not muted.
    return index >= 0 && index < kPadCount && m_bIsMute[slot(index)];
}

void DVPadsViewController::refreshPadImages()
{
    GroupInfo* group = ProjectInfo::get().getGroup(static_cast<int>(groupIndex()));
    // The pads are created with the view, so before it is loaded there is nothing to refresh.
    if (group == nullptr || !isViewLoaded()) return;
    for (int i = 0; i < kPadCount; ++i) {
        const MidiChannel* c = group->getMidiChannel(i);
        DVPadButton& pad = *padButtons_[slot(i)];
        // The lit flag and the button's own state are cleared together; clearing one alone would
        // leave isPadLit disagreeing with the screen.
        padState_[slot(i)] = false;
        pad.setSelected(false);
        pad.setHighlighted(false);
        // A pad without a channel is drawn as unmuted and empty.
        m_bIsMute[slot(i)] = c != nullptr && c->getMute();
        changeImagesOfPad(i, m_bIsMute[slot(i)], c != nullptr && c->getLoadState() == MidiChannel::kLoaded);
    }
}

void DVPadsViewController::changeImagesOfPad(int pad, bool muted, bool loaded)
{
    DVPadButton* button = padButtonForIndex(pad);
    if (button == nullptr) return;
    const int color =
        g_sessionMgr != nullptr ? g_sessionMgr->GetColorForPad(static_cast<int>(groupIndex()), pad) : 0;
    button->setColorIndex(color);
    button->changeImagesOfPad(muted, loaded, stepMode_);
    m_bPadSoundLoaded[slot(pad)] = loaded;
    // The step grid shows the current pad's sound, so only that pad's colour is passed on to it.
    if (pad == static_cast<int>(m_uCurrentSelected) && stepMode_ && _padsStepViewController != nullptr)
        _padsStepViewController->setColorIndex(color);
}

void DVPadsViewController::setAllHidden(bool hidden)
{
    for (const auto& pad : padButtons_) pad->setHidden(hidden);
    padSelection_->setHidden(hidden);
    // The flag follows the outline, so selectionVisible() stays true to what is on screen.
    selectionVisible_ = !hidden;
}

void DVPadsViewController::releaseUI()
{
    // Only the page's own references are dropped. Code that dereferences padButtons_ directly,
    // such as setAllHidden, must not run afterwards.
    for (auto& pad : padButtons_) pad.reset();
}

void DVPadsViewController::resetMidiChannelValues()
{
    GroupInfo* group = ProjectInfo::get().getGroup(selectedGroup());
    if (group == nullptr) return;
    // Only the pads' channels are reset; indices 16 and 17 of the group are left as they are.
    for (int i = 0; i < kPadCount; ++i)
        if (MidiChannel* c = group->getMidiChannel(i)) c->setDefaultValues(true);
}
