/*
 * Builds and runs a popup that shows the selected group's mode and passes the user's choice to a
 * delegate. build() creates the view tree and stores m_phone and m_boxDrop, on which artwork and
 * placement later depend; viewDidLoad() then dresses the buttons and calls updateView(), which
 * reads the mode from the session. On tablets the box follows fromRect_, while on phones each
 * layout pass places it at the bottom of the overlay. The mode buttons report and then ask to be
 * closed, whereas saving and picking a colour only report. The colour grid is a child controller
 * that slides in over the place of the buttons.
 */
#include "Common/Views/Performance/DVModeSelectViewController.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/Controls/DVPassthroughView.h"
#include "Common/Views/Controls/DVPatternEditButton.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"

#include <cmath>

// The box and its parts; phones place the box above the group buttons at the bottom of the screen, its
// buttons drawn from stretched artwork.
struct DVModeSelectViewController::Metrics
{
    // Also picks the code path after build(): phones are placed in viewDidLayoutSubviews(),
    // tablets in layoutInnerView().
    bool phone;
    double bottomBand; // phones: the height under the overlay (the group buttons' row)
    double boxDrop;    // phones: how far the box reaches below the overlay
};

namespace {

constexpr DVModeSelectViewController::Metrics kTabletPopup{false, 0, 0};
// On a screen 667 points high the overlay is 667 - 96 = 571 high, and the box starts at 571 - 120
// + 2 = 453.
constexpr DVModeSelectViewController::Metrics kPhonePopup{true, 96, 2};
// The 480-point phone lowers the box into the group buttons' row and lifts the buttons inside it.
constexpr double kShortPhoneBoxDrop = 17;
constexpr double kShortPhoneClipperTop = 9;
constexpr ui::Size kBoxSize{300, 120};
constexpr double kClipperX = 10;
constexpr double kClipperTop = 10;
// The width is the box's 300 less kClipperX on both sides. The height is a mode button of 42, a
// gap of 6 and the colour button of 44, so changing one of these means changing the sum.
constexpr ui::Size kContainerSize{280, 92};
constexpr double kModeButtonWidth = 67;
constexpr double kModeButtonHeight = 42;
// Leaves 4 points between buttons. Four of them end at 3 * 71 + 67 = 280, exactly the container's
// width.
constexpr double kModeButtonStep = 71;
// The pads take channels 0 to 15, and the keys instrument has the channel right after them.
constexpr int kKeysChannel = 16;
constexpr int kPadCount = 16;

} // namespace

DVModeSelectViewController::DVModeSelectViewController(DVAppShell& shell, std::string layoutName,
                                                       ui::Rect fromRect)
    : ui::ViewController(std::move(layoutName)), fromRect_(fromRect), m_shell(&shell)
{
    registerLayout();
}

// Used by the factory in registerLayout(), so the layout is already registered here. It leaves
// m_shell null, which only clickSave() reads.
DVModeSelectViewController::DVModeSelectViewController(LayoutOnly, std::string layoutName, ui::Rect fromRect)
    : ui::ViewController(std::move(layoutName)), fromRect_(fromRect)
{}

DVModeSelectViewController::~DVModeSelectViewController()
{
    // The picker is reference counted and may outlive the popup; without this it would keep a
    // pointer to a destroyed delegate.
    if (colorPicker_) colorPicker_->setDelegate(nullptr);
}

void DVModeSelectViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVModeSelectViewController>(
            kLayoutName, &DVModeSelectViewController::build,
            {"viewCloseArea", "innerView", "overlayView", "backgroundImage", "clipperView",
             "buttonsContainer", "padsButton", "keysButton", "recorderButton", "saveButton",
             "changeColorButton"},
            [](const std::string& name) -> ui::Ref<ui::ViewController> {
                // Written with new inside a member function because this constructor is private,
                // so a general helper could not call it. The rectangle merely stands for a button
                // to point at: its centre is 740, which puts the box at x = 590.
                return ui::Ref<DVModeSelectViewController>(
                    new DVModeSelectViewController(LayoutOnly{}, name, ui::Rect(700, 600, 80, 60)));
            });
        return true;
    }();
    (void)registered;
}

void DVModeSelectViewController::build(ui::LayoutContext& ctx, DVModeSelectViewController& owner)
{
    const Metrics m = ui::variantMetrics<Metrics>(ctx.profile(), {{"", kTabletPopup},
                                                                  {"5", kPhonePopup},
                                                                  {"6", kPhonePopup},
                                                                  {"6Plus", kPhonePopup},
                                                                  {"Pro", kTabletPopup}});
    const bool shortPhone = ctx.profile().isShortPhone();
    owner.m_phone = m.phone;
    // The short phone replaces the table's drop of 2 with 17, so its box sits 15 points lower.
    owner.m_boxDrop = shortPhone ? kShortPhoneBoxDrop : m.boxDrop;
    const ui::Size screen = ctx.profile().bounds().size;
    owner.m_passthrough = ui::make<DVPassthroughView>(ui::Rect({0, 0}, screen));
    auto& root = *owner.m_passthrough;
    root.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);

    auto& close =
        ctx.outlet("viewCloseArea", owner.viewCloseArea_, ui::make<ui::View>(ui::Rect({0, 0}, screen)));
    close.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    // On phones this dims the screen behind the popup; on tablets the layer is practically
    // invisible but still takes the closing touch.
    close.setBackgroundColor(ui::Color::black().withAlpha(m.phone ? 0.3 : 0.01));
    close.accessibilityLabel = "Close mode select";
    root.addSubview(owner.viewCloseArea_);

    // Touches beside the box fall through the overlay to the close area.
    auto passOverlay =
        ui::make<DVPassthroughView>(ui::Rect(0, 0, screen.width, screen.height - m.bottomBand));
    passOverlay->setTransparentRect(passOverlay->bounds());
    auto& overlay = ctx.outlet("overlayView", owner.overlayView_, ui::Ref<ui::View>(passOverlay));
    overlay.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root.addSubview(owner.overlayView_);

    // The tablet's box sits above the group buttons of the right panel; layoutInnerView moves it sideways.
    const double boxY = m.phone ? 0 : screen.height - 270;
    // On phones the 0 is only a placeholder until the first layout pass. On tablets y is final, as
    // layoutInnerView() changes x alone: a 768-point screen gives 498, and the box ends 150 points
    // above the bottom.
    auto& box = ctx.outlet("innerView", owner.innerView_, ui::make<ui::View>(ui::Rect({0, boxY}, kBoxSize)));
    overlay.addSubview(owner.innerView_);
    ctx.outlet("backgroundImage", owner.backgroundImage_,
               ui::make<ui::ImageView>(ui::Rect({0, 0}, kBoxSize)));
    box.addSubview(owner.backgroundImage_);
    auto& clipper = ctx.outlet("clipperView", owner.clipperView_,
                               ui::make<ui::View>(ui::Rect({kClipperX, kClipperTop}, kContainerSize)));
    // Clipping hides the colour grid while it waits to the right and the buttons once they have
    // slid out to the left.
    clipper.setClipsToBounds(true);
    box.addSubview(owner.clipperView_);
    auto& container = ctx.outlet("buttonsContainer", owner.buttonsContainer_,
                                 ui::make<ui::View>(ui::Rect({0, 0}, kContainerSize)));
    clipper.addSubview(owner.buttonsContainer_);

    struct ModeButton
    {
        const char* outlet;
        // Points at the owner's own reference, so the loop fills the member itself and not a copy.
        ui::Ref<ui::Button>* slot;
        const char* label;
        void (DVModeSelectViewController::*action)(ui::Control&);
    };
    const ModeButton buttons[] = {
        {"padsButton", &owner.padsButton_, "Pads", &DVModeSelectViewController::clickPads},
        {"keysButton", &owner.keysButton_, "Keys", &DVModeSelectViewController::clickKeys},
        {"recorderButton", &owner.recorderButton_, "Recorder", &DVModeSelectViewController::clickRecorder},
        {"saveButton", &owner.saveButton_, "Save", &DVModeSelectViewController::clickSave},
    };
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        // The buttons start at x = 0, 71, 142 and 213, in the order of the table.
        auto& b = ctx.outlet(buttons[i].outlet, *buttons[i].slot,
                             ui::make<ui::Button>(ui::Rect(static_cast<double>(i) * kModeButtonStep, 0,
                                                           kModeButtonWidth, kModeButtonHeight)));
        b.accessibilityLabel = buttons[i].label;
        b.addTarget(ui::action(&owner, buttons[i].action), ui::kTouchUpInside);
        container.addSubview(*buttons[i].slot);
    }
    ctx.outlet("changeColorButton", owner.changeColorButton_,
               DVPatternEditButton::create(ctx.profile(),
                                           ui::Rect(0, kModeButtonHeight + 6, kContainerSize.width, 44)));
    container.addSubview(owner.changeColorButton_);

    // The value is applied by placePhoneContainer(), which runs only on phones; a tablet's clipper
    // keeps the frame given above.
    owner.clipperTopConstraint_.emplace(shortPhone ? kShortPhoneClipperTop : kClipperTop, 1000, "clipperTop",
                                        &root);
    // Whether these two exist also tells clickColor() and placePhoneContainer() how the container
    // is moved, so they must stay empty on tablets.
    if (m.phone) {
        owner.buttonsContainerLeftConstraint_.emplace(0, 1000, "buttonsContainerLeft", &root);
        owner.buttonsContainerRightConstraint_.emplace(0, 1000, "buttonsContainerRight", &root);
    }
    owner.setView(owner.m_passthrough);
}

void DVModeSelectViewController::viewDidLoad()
{
    const bool phone = m_phone;
    struct Images
    {
        ui::Button* button;
        const char* tablet;
        const char* fg;
        const char* bg;
    };
    // The save button is left out because its artwork depends on the group's mode; updateView()
    // sets it.
    for (const Images& i :
         {Images{padsButton_.get(), "ModeSelectPads", "ModeSelectPadsFG", "ModeSelectPadsBG"},
          Images{keysButton_.get(), "ModeSelectKeys", "ModeSelectKeysFG", "ModeSelectKeysBG"},
          Images{recorderButton_.get(), "ModeSelectRecorder", "ModeSelectRecorderFG",
                 "ModeSelectRecorderBG"}}) {
        if (phone)
            UIButtonDVAdditional::setResizeableImagesForAllStates(*i.button, i.fg, i.bg);
        else
            UIButtonDVAdditional::setImagesForAllStates(*i.button, i.tablet);
    }
    changeColorButton_->configure("Color", std::nullopt, "CellGroupBkgSingle", true);
    changeColorButton_->setEnabled(true);
    changeColorButton_->bkgButton().accessibilityLabel = "Color";
    changeColorButton_->bkgButton().addTarget(ui::action(this, &DVModeSelectViewController::clickColor),
                                              ui::kTouchUpInside);
    updateView(fromRect_);
}

void DVModeSelectViewController::setTransparentRect(ui::Rect rect)
{
    // Loads the view if needed, since m_passthrough does not exist before build() has run. The
    // getter below does not load it and returns an empty rectangle instead.
    view();
    m_passthrough->setTransparentRect(rect);
}

ui::Rect DVModeSelectViewController::getTransparentRect() const
{
    return m_passthrough ? m_passthrough->transparentRect() : ui::Rect();
}

// One loaded pad is enough for a kit to be worth saving. A missing group counts as silent, and
// pads without a channel are skipped.
bool DVModeSelectViewController::padsHaveSound(int group) const
{
    GroupInfo* info = ProjectInfo::get().getGroup(group);
    if (info == nullptr) return false;
    for (int pad = 0; pad < kPadCount; ++pad)
        if (MidiChannel* c = info->getMidiChannel(pad); c && c->getLoadState() == MidiChannel::kLoaded)
            return true;
    return false;
}

void DVModeSelectViewController::updateView()
{
    updateView(fromRect_);
}

void DVModeSelectViewController::updateView(ui::Rect rect)
{
    // Kept so that the overload without arguments and later layout passes point at the same
    // button.
    fromRect_ = rect;
    const bool phone = m_phone;
    if (!phone) layoutInnerView(rect);
    for (ui::Button* b : {padsButton_.get(), keysButton_.get(), recorderButton_.get()}) b->setSelected(false);
    // Save starts disabled and is enabled only where a case below finds a loaded sound. It
    // therefore stays off without a session and in recorder mode.
    saveButton_->setEnabled(false);
    if (g_sessionMgr == nullptr) return;
    const int group = g_sessionMgr->GetSelectedGroup();
    ui::Button& save = *saveButton_;
    switch (g_sessionMgr->GetGroupMode(group)) {
    case eGroupDataModePads:
        padsButton_->setSelected(true);
        if (phone)
            UIButtonDVAdditional::setResizeableImagesForAllStates(save, "ModeSelectSaveKitFG",
                                                                  "ModeSelectSaveKitBG");
        else
            UIButtonDVAdditional::setImagesForAllStates(save, "ModeSelectSaveKit");
        save.setEnabled(padsHaveSound(group));
        break;
    case eGroupDataModeKeys: {
        keysButton_->setSelected(true);
        // Removes the disabled image that the recorder case sets on tablets, before the instrument
        // artwork goes in.
        save.setImage(nullptr, ui::kStateDisabled);
        if (phone)
            UIButtonDVAdditional::setResizeableImagesForAllStates(save, "ModeSelectSaveInstrumentFG",
                                                                  "ModeSelectSaveInstrumentBG");
        else
            UIButtonDVAdditional::setImagesForAllStates(save, "ModeSelectSaveInstrument");
        GroupInfo* info = ProjectInfo::get().getGroup(group);
        MidiChannel* keys = info ? info->getMidiChannel(kKeysChannel) : nullptr;
        // An instrument is a single channel, so this one load state decides, unlike the scan over
        // all pads.
        save.setEnabled(keys != nullptr && keys->getLoadState() == MidiChannel::kLoaded);
        break;
    }
    case eGroupDataModeRecorder:
        recorderButton_->setSelected(true);
        if (phone)
            UIButtonDVAdditional::setResizeableImagesForAllStates(save, "ModeSelectSaveFG",
                                                                  "ModeSelectSaveBG");
        else
            save.setImage(ui::Image::named("ModeSelectSaveDisabled.png"), ui::kStateDisabled);
        break;
    }
}

// Centres the box on the button and moves it left if it would reach the right edge. In a view 1024
// wide the limit is 1024 - 300 = 724. A button centred at 740 gives x = 590 and the centred arrow;
// one centred at 940 gives 790, so the box goes to 790 - 102 = 688 with the right arrow. An x of
// exactly 724 already counts as too far right.
void DVModeSelectViewController::layoutInnerView(ui::Rect rect)
{
    ui::Rect box = innerView_->frame();
    const double x = std::round(rect.minX() + rect.width() / 2 - box.width() / 2);
    if (x < view().bounds().width() - box.width()) {
        m_backgroundImageName = "ModeSelectBackgroundCenter.png";
        box.origin.x = x;
    } else {
        m_backgroundImageName = "ModeSelectBackgroundRight.png";
        box.origin.x = x - kRightShift;
    }
    backgroundImage_->setImage(ui::Image::named(m_backgroundImageName));
    innerView_->setFrame(box);
}

// Turns the stored constants into frames. The container's width is what left and right leave of
// the clipper: 280 - 0 - 0 = 280 at rest, and 280 + 280 - 280 = 280 after the slide, when left is
// -280 and right is 280. The two must change by opposite amounts, or the buttons would be resized
// instead of moved.
void DVModeSelectViewController::placePhoneContainer()
{
    const ui::Rect clip = clipperView_->frame();
    clipperView_->setFrame({clip.minX(), clipperTopConstraint_->constant(), clip.width(), clip.height()});
    if (!buttonsContainerLeftConstraint_) return;
    const double left = buttonsContainerLeftConstraint_->constant();
    const double right = buttonsContainerRightConstraint_->constant();
    const ui::Rect c = buttonsContainer_->frame();
    buttonsContainer_->setFrame({left, c.minY(), clip.width() - left - right, c.height()});
}

void DVModeSelectViewController::viewDidLayoutSubviews()
{
    // The overlay resizes with the screen, and its pass-through area has to cover the new bounds,
    // or touches in the added part would not reach the close area.
    static_cast<DVPassthroughView&>(*overlayView_).setTransparentRect(overlayView_->bounds());
    if (!m_phone) {
        // Updates only when the frame has changed, so that moving the box inside updateView()
        // cannot lead to one update after another. currentFrame starts empty, so the first pass
        // with a real frame does the update.
        if (view().frame() != currentFrame) {
            currentFrame = view().frame();
            updateView(fromRect_);
        }
        return;
    }
    const ui::Rect overlay = overlayView_->bounds();
    ui::Rect box = innerView_->frame();
    // Rounded down to whole points: an overlay 375 wide gives 37.5, so x = 37.
    box.origin.x = std::floor(overlay.width() / 2 - box.width() / 2);
    // On the 480-point phone the overlay is 384 high, so y = 384 - 120 + 17 = 281 and the box
    // reaches 17 points into the button row.
    box.origin.y = overlay.height() - box.height() + m_boxDrop;
    innerView_->setFrame(box);
    backgroundImage_->setImage(ui::Image::named("ModeSelectBackgroundCenter.png"));
    placePhoneContainer();
}

void DVModeSelectViewController::clickPads(ui::Control& sender)
{
    if (!UIApplicationDVAdditional::isButtonActive(sender)) return;
    if (delegate_) delegate_->modeSelectDidSelectPads(*this);
    // Comes after the report, so the host learns the choice before it is asked to close.
    // closeView() reads delegate_ again, so a host that cleared it in the meantime gets no second
    // call.
    closeView();
}

void DVModeSelectViewController::clickKeys(ui::Control& sender)
{
    if (!UIApplicationDVAdditional::isButtonActive(sender)) return;
    if (delegate_) delegate_->modeSelectDidSelectKeys(*this);
    closeView();
}

void DVModeSelectViewController::clickRecorder(ui::Control& sender)
{
    if (!UIApplicationDVAdditional::isButtonActive(sender)) return;
    if (delegate_) delegate_->modeSelectDidSelectStream(*this);
    closeView();
}

void DVModeSelectViewController::clickSave(ui::Control& sender)
{
    if (!UIApplicationDVAdditional::isButtonActive(sender)) return;
    // Playback stops before the host hears of the save. Unlike the mode buttons, this one does not
    // ask to close; that is left to the host.
    requireAppShell(m_shell, "the mode popup").stopPlaying();
    if (delegate_) delegate_->modeSelectDidSelectSave(*this);
}

void DVModeSelectViewController::clickColor()
{
    // The grid slides in once; the mode buttons stay out of view until the popup closes.
    if (colorPicker_) return;
    // Taken before anything moves: it is both the start of the buttons' slide and the place where
    // the grid ends up.
    const ui::Rect former = buttonsContainer_->frame();
    {
        colorPicker_ = ui::make<DVColorPickerViewController>();
        // Goes up once per grid built; the early return above keeps it at 1 at most.
        ++m_colorPickersMade;
        colorPicker_->setDelegate(this);
        // The grid waits just past the clipper's right edge, at x = 280, so it is invisible until
        // the animation starts.
        colorPicker_->view().setFrame({clipperView_->bounds().width(), 0, former.width(), former.height()});
        addChild(colorPicker_);
        clipperView_->addSubview(colorPicker_->viewRef());
    }
    // Far enough to bring the container's right edge to the clipper's left edge: 0 + 280 = 280,
    // which leaves it at x = -280.
    const double shift = former.minX() + former.width();
    ui::animate(kColorSlideDuration, [this, former, shift] {
        // Phones must move the constants, because each layout pass calls placePhoneContainer() and
        // would put the buttons back if only their frame had changed. The tablet's layout pass
        // does not touch the container, so its frame is moved directly.
        if (buttonsContainerLeftConstraint_) {
            buttonsContainerLeftConstraint_->setConstant(buttonsContainerLeftConstraint_->constant() - shift);
            buttonsContainerRightConstraint_->setConstant(buttonsContainerRightConstraint_->constant() +
                                                          shift);
            placePhoneContainer();
        } else {
            buttonsContainer_->setFrame(
                {former.minX() - shift, former.minY(), former.width(), former.height()});
        }
        colorPicker_->view().setFrame(former);
    });
}

void DVModeSelectViewController::colorPressed(int colorIndex)
{
    // The popup stays open after a colour is chosen, so several can be tried in a row unless the
    // host closes it.
    if (delegate_) delegate_->modeSelectDidSelectColorIndex(colorIndex);
}

void DVModeSelectViewController::closeView()
{
    if (delegate_) delegate_->modeSelectShouldClose(*this);
}

void DVModeSelectViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event&)
{
    // Only a touch that landed on the close area itself counts, so touches on the box's buttons do
    // not close the popup. Returning after the first match keeps two fingers from asking the host
    // to close twice.
    for (const auto& touch : touches)
        if (touch->view() == viewCloseArea_.get()) {
            closeView();
            return;
        }
}
