/*
 * Builds the Link settings screen and keeps its switch and peer count in step with the Link
 * handle. The controller's layout makes the header and an empty container, and viewDidLoad puts a
 * DVLinkSettingsView into it. The handle holds the true state: a flip of the switch is written to
 * it and then read back through refresh, which also runs on the Link notifications and whenever
 * the screen appears. Back and Done are only passed on to the delegate.
 */
#include "Common/Views/Performance/DVAbletonLinkViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Views/Controls/Switch/DVAnimatedSwitch.h"
#include "Common/Views/Dialogs/DVDialogSheet.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Path.h"

#include <cstdio>

namespace {

// Shared by the header buttons and the container below them: on the tablet, 484 - 44 leaves 440
// for the settings.
constexpr double kLinkHeadHeight = 44;
// The tablet's popover holds the settings in a box; a phone shows them on the whole screen.
struct LinkHostMetrics
{
    ui::Size size;
};
constexpr LinkHostMetrics kLinkHostTablet{{345, 484}};
constexpr LinkHostMetrics kLinkHostPhone{DVDialogSheet::kFillsScreen};

} // namespace

// The subviews get their places later in layoutSubviews. The switch has no action yet, so a view
// made without create shows the state but cannot change it.
DVLinkSettingsView::DVLinkSettingsView(ABLLinkRef link, ui::Rect frame) : ui::View(frame), m_link(link)
{
    setBackgroundColor(ui::Color::from255(36, 36, 38));
    m_titleLabel = ui::make<ui::Label>();
    m_titleLabel->setText("Ableton Link");
    m_titleLabel->setFont(ui::Font::named("HelveticaNeue", 15));
    m_titleLabel->setTextColor(UIColorDVAdditional::textEnabledColor());
    addSubview(m_titleLabel);
    m_enableSwitch = ui::make<DVAnimatedSwitch>(ui::Rect(0, 0, 60, 31));
    m_enableSwitch->accessibilityLabel = "Link enabled";
    m_enableSwitch->setOn(ABLLinkIsEnabled(m_link));
    addSubview(m_enableSwitch);
    m_peersLabel = ui::make<ui::Label>();
    m_peersLabel->setFont(ui::Font::named("HelveticaNeue-Light", 14));
    m_peersLabel->setTextColor(UIColorDVAdditional::textDisabledColor());
    m_peersLabel->accessibilityLabel = "Link peers";
    addSubview(m_peersLabel);
    m_hintLabel = ui::make<ui::Label>();
    m_hintLabel->setText("Play in time with other programs on the same network.");
    m_hintLabel->setFont(ui::Font::named("HelveticaNeue-Light", 13));
    m_hintLabel->setTextColor(UIColorDVAdditional::textDisabledColor());
    m_hintLabel->setNumberOfLines(0);
    addSubview(m_hintLabel);
    // Fills the peers label, which has no text until now.
    refresh();
}

ui::Ref<DVLinkSettingsView> DVLinkSettingsView::create(ABLLinkRef link, ui::Rect frame)
{
    auto view = ui::make<DVLinkSettingsView>(link, frame);
    view->m_enableSwitch->addTarget(ui::action(view.get(), &DVLinkSettingsView::changeEnabled),
                                    ui::kValueChanged);
    return view;
}

std::string DVLinkSettingsView::peersText(bool enabled, std::size_t peers)
{
    if (!enabled) return "Disabled";
    if (peers == 0) return "No peers connected";
    if (peers == 1) return "1 peer connected";
    // Large enough for any count: a 64-bit number has at most 20 digits, and the words and the
    // terminator add 17 characters.
    char text[48];
    std::snprintf(text, sizeof text, "%zu peers connected", peers);
    return text;
}

void DVLinkSettingsView::refresh()
{
    const bool enabled = ABLLinkIsEnabled(m_link);
    // After the user's own flip has been accepted the two agree, and the switch is not set a
    // second time.
    if (m_enableSwitch->isOn() != enabled) m_enableSwitch->setOn(enabled);
    m_peersLabel->setText(peersText(enabled, ABLLinkNumPeers(m_link)));
}

// With no handle nothing is written. The refresh at the end runs in every case, so the switch
// falls back to what the handle reports if the change did not take effect.
void DVLinkSettingsView::changeEnabled()
{
    if (m_link != nullptr && ABLLinkIsEnabled(m_link) != m_enableSwitch->isOn())
        ABLLinkSetEnabled(m_link, m_enableSwitch->isOn());
    refresh();
}

void DVLinkSettingsView::layoutSubviews()
{
    // At a width of 345 the title spans 16 to 261 and the switch 269 to 329, which leaves a gap of
    // 8 between them and a margin of 16 on the right.
    const double w = bounds().width();
    m_titleLabel->setFrame({16, 16, w - 100, 31});
    m_enableSwitch->setFrame({w - 76, 16, 60, 31});
    m_peersLabel->setFrame({16, 55, w - 32, 22});
    m_hintLabel->setFrame({16, 85, w - 32, 40});
}

DVAbletonLinkViewController::DVAbletonLinkViewController() : ui::ViewController(kLayoutName)
{
    // The base class is given only the layout's name, so the layout has to be registered before
    // anything loads the view.
    registerLayout();
}

// The observers capture this object and must not outlive it.
DVAbletonLinkViewController::~DVAbletonLinkViewController()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_settingsView) m_settingsView->removeFromSuperview();
}

void DVAbletonLinkViewController::registerLayout()
{
    // The initialiser of a function's static runs once, so the layout is added a single time
    // however many controllers are made; the bool exists only to trigger it.
    static const bool registered = [] {
        ui::layouts().add<DVAbletonLinkViewController>(kLayoutName, &DVAbletonLinkViewController::build,
                                                       {"linkSubView"});
        return true;
    }();
    (void)registered;
}

void DVAbletonLinkViewController::build(ui::LayoutContext& ctx, DVAbletonLinkViewController& owner)
{
    const auto sheet =
        DVDialogSheet::build(ctx, ui::tabletAndPhones(kLinkHostTablet, kLinkHostPhone), true).first;
    const ui::Size size = sheet.size;
    const ui::Ref<ui::View>& root = sheet.root;
    // The slot is a reference to one of the owner's members, so the owner keeps the button it
    // later adds a target to.
    auto makeButton = [&](ui::Ref<ui::Button>& slot, const char* title, ui::Rect frame) {
        slot = ui::make<ui::Button>(frame);
        slot->setTitle(title, ui::kStateNormal);
        slot->setTitleFont(ui::Font::named("HelveticaNeue", 15));
        slot->setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
        slot->setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
        slot->accessibilityLabel = title;
        root->addSubview(slot);
    };
    makeButton(owner.m_backButton, "Back", {0, 0, 70, kLinkHeadHeight});
    owner.m_backButton->addTarget(ui::action(&owner, &DVAbletonLinkViewController::backPressed),
                                  ui::kTouchUpInside);
    makeButton(owner.m_doneButton, "Done", {size.width - 70, 0, 70, kLinkHeadHeight});
    // Keeps Done at the right edge when the root's width changes after the build; Back needs no
    // mask for this since it starts at x = 0.
    owner.m_doneButton->setAutoresizingMask(ui::kFlexibleLeftMargin);
    owner.m_doneButton->addTarget(ui::action(&owner, &DVAbletonLinkViewController::donePressed),
                                  ui::kTouchUpInside);
    // The outlet name must match the one listed in registerLayout.
    auto& sub = ctx.outlet(
        "linkSubView", owner.m_linkSubView,
        ui::make<ui::View>(ui::Rect(0, kLinkHeadHeight, size.width, size.height - kLinkHeadHeight)));
    sub.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->addSubview(owner.m_linkSubView);
    owner.setView(root);
}

void DVAbletonLinkViewController::viewDidLoad()
{
    // The settings view keeps this handle for its whole life; without a session manager it is
    // null. The view must exist before the observers below are added, because their handler uses
    // it unchecked.
    m_settingsView = DVLinkSettingsView::create(g_sessionMgr ? g_sessionMgr->GetLinkRef() : nullptr,
                                                m_linkSubView->bounds());
    m_linkSubView->addSubview(m_settingsView);
    m_linkSubView->setClipsToBounds(true);
    auto& centre = foundation::NotificationCenter::defaultCenter();
    // One handler serves both notifications, since refresh reads the enabled state and the peer
    // count together.
    for (const char* name :
         {sessionnote::kAbletonLinkConnectedChanged, sessionnote::kAbletonLinkEnabledChanged})
        centre.addObserver(
            name, [this](const foundation::Notification&) { m_settingsView->refresh(); }, this);
}

void DVAbletonLinkViewController::viewWillAppear(bool)
{
    if (m_settingsView) m_settingsView->refresh();
}

void DVAbletonLinkViewController::viewDidLayoutSubviews()
{
    if (m_settingsView) m_settingsView->setFrame(m_linkSubView->bounds());
    // The path is made from fixed bounds and does not follow a resize, so it is rebuilt on each
    // layout pass. Only the bottom corners are rounded, as the header sits directly above the
    // container.
    m_linkSubView->layer().mask = ui::Path::roundedRect(m_linkSubView->bounds(), kBottomRadius,
                                                        ui::kCornerBottomLeft | ui::kCornerBottomRight);
}

// The controller does not close itself: without a delegate, Back and Done do nothing.
void DVAbletonLinkViewController::backPressed()
{
    if (m_delegate) m_delegate->clickAbletonLinkBack();
}

void DVAbletonLinkViewController::donePressed()
{
    if (m_delegate) m_delegate->clickAbletonLinkDone();
}
