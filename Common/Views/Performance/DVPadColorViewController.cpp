/*
 * Shows a colour grid, with a pads page above it where the layout has one, and passes a tapped
 * colour to the session manager for the group's current pad. Construction registers the layout and
 * makes the picker, build places the containers, viewDidLoad fills them, and each layout pass
 * sizes the contents and starts the pads. The first pass that finds the group's own page stops it
 * and remembers it weakly; releasePads hands it back. Once releasePads has run, later layout
 * passes leave the panel's pads stopped.
 */
#include "Common/Views/Performance/DVPadColorViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Dialogs/DVDialogSheet.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"

namespace {

constexpr int kPadColorFeature = dvfeature::kPadColours;
constexpr double kHeadHeight = 44;

} // namespace

// The panel's size and where the pads and the palette go; a layout without pads has no pads container.
struct DVPadColorViewController::Metrics
{
    ui::Size size; // or the screen's
    bool hasPads;
    double paletteTop;    // from the bottom (negative: above it)
    double paletteBottom; // from the bottom
};

namespace {
// The tablet shows the group's pads beside the sample screen, so its panel holds the grid alone. The
// 480-point phone, which shares the 320-point phones' entry, sets the palette as the tablet does and has
// no room for the pads above it; the 568-point phone shows them.
constexpr DVPadColorViewController::Metrics kTablet{{320, 200},
                                                    false,
                                                    DVPadColorViewController::kPaletteTopFromBottom,
                                                    DVPadColorViewController::kPaletteBottomFromBottom};
// The palette is 170 points high here, from 180 points above the bottom edge to 10 above it.
constexpr DVPadColorViewController::Metrics kSmallPhone{DVDialogSheet::kFillsScreen, true, -180, 10};
constexpr DVPadColorViewController::Metrics kTallPhone{DVDialogSheet::kFillsScreen, true, -180, 10};
} // namespace

// Builds on the layout-only constructor, which leaves m_shell null; the shell is needed once a
// layout pass asks for the group's page.
DVPadColorViewController::DVPadColorViewController(DVAppShell& shell) : DVPadColorViewController(LayoutOnly{})
{
    m_shell = &shell;
}

DVPadColorViewController::DVPadColorViewController(LayoutOnly) : ui::ViewController(kLayoutName)
{
    registerLayout();
    // Made here rather than in viewDidLoad because colorPickerVC() dereferences it, and an owner
    // may call that before the view is loaded.
    m_colorPickerVC = ui::make<DVColorPickerViewController>();
}

DVPadColorViewController::~DVPadColorViewController()
{
    // The picker is reference counted and may outlive the panel, so its pointer back to the panel
    // is cleared first.
    if (m_colorPickerVC) {
        m_colorPickerVC->setDelegate(nullptr);
        if (m_colorPickerVC->isViewLoaded()) m_colorPickerVC->view().removeFromSuperview();
    }
    // Covers an owner that lets the panel go without Back; after an earlier release the group's
    // page is not activated a second time.
    releasePads();
    if (m_padsVC && m_padsVC->isViewLoaded()) m_padsVC->view().removeFromSuperview();
}

void DVPadColorViewController::registerLayout()
{
    // The initialiser of a static local runs once, so constructing further panels does not
    // register the layout again. padsContainer is missing from the listed names because build
    // makes it on some devices only.
    static const bool registered = [] {
        ui::layouts().add<DVPadColorViewController>(
            kLayoutName, &DVPadColorViewController::build, {"colorPickerContainer", "backButton"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::Ref<DVPadColorViewController>(new DVPadColorViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

void DVPadColorViewController::build(ui::LayoutContext& ctx, DVPadColorViewController& owner)
{
    const auto [sheet, m] = DVDialogSheet::build<Metrics>(
        ctx, {{"", kTablet}, {"5", kSmallPhone}, {"6", kTallPhone}, {"6Plus", kTallPhone}});
    const ui::Size size = sheet.size;
    const ui::Ref<ui::View>& root = sheet.root;
    // A short phone takes the tablet's palette place instead of its own entry's: on a 480-point
    // screen the palette runs from 480 - 122 = 358 to 480 - 6 = 474.
    const double paletteTop = ctx.profile().isShortPhone() ? kPaletteTopFromBottom : m.paletteTop;
    const double paletteBottom = ctx.profile().isShortPhone() ? kPaletteBottomFromBottom : m.paletteBottom;

    auto& back =
        ctx.outlet("backButton", owner.m_backButton, ui::make<ui::Button>(ui::Rect(0, 0, 70, kHeadHeight)));
    back.setTitle("Back", ui::kStateNormal);
    back.setTitleFont(ui::Font::named("HelveticaNeue", 15));
    back.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
    back.setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
    back.accessibilityLabel = "Back";
    back.addTarget(ui::action(&owner, &DVPadColorViewController::clickBack), ui::kTouchUpInside);
    root->addSubview(owner.m_backButton);

    if (m.hasPads && !ctx.profile().isShortPhone()) {
        // The largest square that leaves 10 points at each side and 10 points above the palette.
        // At 320 by 568 the choice is between 300 and 568 - 180 - 44 - 10 = 334, so the pads are
        // 300 wide, start at x 10 and end at y 344, above the palette's 388.
        const double padsSide = std::min(size.width - 20, size.height + m.paletteTop - kHeadHeight - 10);
        auto& pads = ctx.outlet(
            "padsContainer", owner.m_padsContainer,
            ui::make<ui::View>(ui::Rect((size.width - padsSide) / 2, kHeadHeight, padsSide, padsSide)));
        pads.setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin);
        pads.setClipsToBounds(true);
        root->addSubview(owner.m_padsContainer);
    }
    // The height stays zero until placePalette sets it; the x and width given here are kept.
    ctx.outlet("colorPickerContainer", owner.m_colorPickerContainer,
               ui::make<ui::View>(ui::Rect(10, 0, size.width - 20, 0)));
    root->addSubview(owner.m_colorPickerContainer);
    owner.m_paletteTop.emplace(paletteTop, 1000, "paletteTopFromBottom", root.get());
    owner.m_paletteBottom.emplace(paletteBottom, 1000, "paletteBottomFromBottom", root.get());
    owner.setView(root);
}

void DVPadColorViewController::viewDidLoad()
{
    m_colorPickerVC->setDelegate(this);
    if (m_padsContainer) m_padsVC = ui::make<DVPadsViewController>();
    m_colorPickerContainer->addSubview(m_colorPickerVC->viewRef());
    if (m_padsVC) m_padsContainer->addSubview(m_padsVC->viewRef());
}

void DVPadColorViewController::placePalette()
{
    // The view's height cancels out of the palette's: the constants -180 and 10 give 170 points
    // and -122 and 6 give 116, whatever the screen. The view's height decides the position alone.
    const ui::Rect b = view().bounds();
    const double top = b.height() + (m_paletteTop ? m_paletteTop->constant() : kPaletteTopFromBottom);
    const double bottom =
        b.height() - (m_paletteBottom ? m_paletteBottom->constant() : kPaletteBottomFromBottom);
    ui::Rect frame = m_colorPickerContainer->frame();
    m_colorPickerContainer->setFrame({frame.minX(), top, frame.width(), std::max(0.0, bottom - top)});
}

void DVPadColorViewController::viewDidLayoutSubviews()
{
    // The container is placed first because the picker's view takes its bounds.
    placePalette();
    m_colorPickerVC->view().setFrame(m_colorPickerContainer->bounds());
    if (!m_padsVC) return;
    m_padsVC->view().setFrame(m_padsContainer->bounds());
    // A panel on its way out keeps its pads off (a layout pass may come while it slides away).
    if (m_padsReleased) return;
    const int group = g_sessionMgr ? g_sessionMgr->GetSelectedGroup() : 0;
    m_padsVC->setGroupIndex(group);
    if (GroupInfo* info = ProjectInfo::get().getGroup(group)) {
        const int pad = info->getCurrentChannel();
        // The pads are numbered 0 to 15; a channel outside that range leaves the page's selection
        // as it was.
        if (pad >= 0 && pad < 16) m_padsVC->setCurrentSelectedPadIndex(static_cast<unsigned>(pad));
    }
    // The flag is set only once a page was found, so a pass that finds none is followed by another
    // try. The group's page stops before the panel's own pads start below, which keeps the two
    // from being active together.
    if (!m_groupPageDeactivated) {
        if (DVBaseInputViewController* page =
                requireAppShell(m_shell, "the pad colour panel").groupPadsPage()) {
            page->willDeactivateView();
            page->deactivateView();
            // The shell gives a plain pointer. The aliasing constructor shares the owner's
            // reference count but points at the page's input type, so the weak pointer expires
            // when the page is destroyed.
            if (const std::shared_ptr<ui::ViewController> owner = page->weak_from_this().lock())
                m_groupPadsPage = std::shared_ptr<DVBaseInputViewController>(owner, page);
            m_groupPageDeactivated = true;
        }
    }
    m_padsVC->activateView();
}

void DVPadColorViewController::colorPressed(int colorIndex)
{
    // Without a session, outside pads mode or without group info the tap is dropped, and the
    // feature step is not marked either.
    if (g_sessionMgr == nullptr) return;
    const int group = g_sessionMgr->GetSelectedGroup();
    if (g_sessionMgr->GetGroupMode(group) != eGroupDataModePads) return;
    GroupInfo* info = ProjectInfo::get().getGroup(group);
    if (info == nullptr) return;
    g_sessionMgr->SetColorForPad(group, info->getCurrentChannel(), colorIndex);
    DVFeatureManager::instance().markFeatureStepComplete(kPadColorFeature, 0);
}

void DVPadColorViewController::releasePads()
{
    m_padsReleased = true;
    if (m_padsVC) m_padsVC->deactivateView();
    if (!m_groupPageDeactivated) return;
    // Cleared before the page is looked up, so the hand-back is tried once: a second call, as from
    // the destructor after Back, ends at the test above.
    m_groupPageDeactivated = false;
    const std::shared_ptr<DVBaseInputViewController> page = m_groupPadsPage.lock();
    m_groupPadsPage.reset();
    // The page is given back only while it is still the selected group's pads: after a group switch under
    // the panel the switch has activated the new group's page, and a second active page would double the
    // pads' lights and notices.
    if (!page || g_sessionMgr == nullptr) return;
    const int group = g_sessionMgr->GetSelectedGroup();
    if (page->groupIndex() == group && g_sessionMgr->GetGroupMode(group) == eGroupDataModePads)
        page->activateView();
}

void DVPadColorViewController::clickBack()
{
    // The group's page is active again before the delegate hears of the closing, and nothing here
    // is touched after a call that may let the panel go.
    releasePads();
    if (m_delegate) m_delegate->padColorPickerShouldClose();
}
