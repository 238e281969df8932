/*
 * Runs a two-page panel of four wheels, root and scale on the first page, chord mode and chord
 * type on the second, and keeps them in step with the session. build creates the views and
 * viewDidLayoutSubviews gives them their places. A chosen row is written to the session in
 * willEndSelecting, and the delegate hears the final value in didEndSelecting. The chord type
 * wheel depends on the scale and chord mode wheels, so it is reloaded after either changes its
 * family of rows.
 */
#include "Common/Views/Controls/ScaleChord/DVScaleChordViewController.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/Controls/ScaleChord/DVScaleChordConsts.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"

#include <algorithm>
#include <cmath>

namespace {

// The default frame matters: its height of 1 is read back later as the thickness of the marker
// lines. These views take no touches, so the ones lying over the wheels do not block them.
ui::Ref<ui::View> plainView(ui::View& parent, const ui::Color& color, ui::Rect frame = {0, 0, 1, 1})
{
    auto v = ui::make<ui::View>(frame);
    v->setBackgroundColor(color);
    v->setUserInteractionEnabled(false);
    parent.addSubview(v);
    return v;
}

} // namespace

DVScaleChordViewController::DVScaleChordViewController(std::string layoutName)
    : ui::ViewController(std::move(layoutName))
{
    registerLayout();
}

void DVScaleChordViewController::registerLayout()
{
    // The static's initialiser runs once however many controllers are made. Each name in the list
    // is filled by build through ctx.outlet under the same spelling.
    static const bool registered = [] {
        ui::layouts().add<DVScaleChordViewController>(
            kLayoutName, &DVScaleChordViewController::build,
            {"scrollView",          "scaleLeftPicker",      "scaleRightPicker",
             "chordLeftPicker",     "chordRightPicker",     "barView",
             "bottomShadowView",    "topShadowView",        "scaleDividerView",
             "chordDividerView",    "leftScaleTopLine",     "leftScaleBottomLine",
             "rightScaleTopLine",   "rightScaleBottomLine", "leftChordTopLine",
             "leftChordBottomLine", "rightChordTopLine",    "rightChordBottomLine",
             "bottomFadeOverlay",   "topFadeOverlay"});
        return true;
    }();
    (void)registered;
}

// Views are added from back to front: the band, the wheels, then fades, dividers and lines, with
// the shadows on the root above the scroll view. The profile and row count are stored first
// because the wheels ask this object for them once it is their data source.
void DVScaleChordViewController::build(ui::LayoutContext& ctx, DVScaleChordViewController& owner)
{
    // The largest tablet's taller panel shows more rows of each wheel.
    owner.m_profile = ctx.profile();
    owner.m_visibleRows =
        ui::variantMetrics<int>(ctx.profile(), {{"", 5}, {"Pro", 7}, {"5", 5}, {"6", 5}, {"6Plus", 5}});
    ui::View& root = ctx.root();
    root.setBackgroundColor(ui::Color::fromWhite(0.13));
    root.setClipsToBounds(true);
    const ui::Rect r = root.bounds();
    auto& scroll = ctx.outlet("scrollView", owner.scrollView, ui::make<ui::ScrollView>(r));
    scroll.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root.addSubview(owner.scrollView);

    // Behind the wheels: the band marking the selected row across both pages.
    ctx.outlet("barView", owner.barView, plainView(scroll, ui::Color{0.17, 0.45, 0.66, 1}));
    const auto picker = [&](const char* name, ui::Ref<DVPriceIsRightPicker>& slot) {
        auto& p = ctx.outlet(name, slot, ui::make<DVPriceIsRightPicker>(r));
        // One object serves all four wheels and tells them apart by address. Setting the source
        // does not recompute the row height; that happens at the setFrame in
        // viewDidLayoutSubviews.
        p.setPirdatasource(&owner);
        p.setPirdelegate(&owner);
        p.accessibilityLabel = name;
        scroll.addSubview(slot);
    };
    picker("scaleLeftPicker", owner.scaleLeftPicker);
    picker("scaleRightPicker", owner.scaleRightPicker);
    picker("chordLeftPicker", owner.chordLeftPicker);
    picker("chordRightPicker", owner.chordRightPicker);

    const ui::Color fade = ui::Color::fromWhite(0.05, 0.45);
    ctx.outlet("bottomFadeOverlay", owner.bottomFadeOverlay, plainView(scroll, fade));
    ctx.outlet("topFadeOverlay", owner.topFadeOverlay, plainView(scroll, fade));
    const ui::Color divider = ui::Color::fromWhite(1, 0.12);
    ctx.outlet("scaleDividerView", owner.scaleDividerView, plainView(scroll, divider));
    ctx.outlet("chordDividerView", owner.chordDividerView, plainView(scroll, divider));
    const ui::Color line = ui::Color::fromWhite(1, 0.35);
    const auto lineView = [&](const char* name, ui::Ref<ui::View>& slot) {
        ctx.outlet(name, slot, plainView(scroll, line));
    };
    lineView("leftScaleTopLine", owner.leftScaleTopLine);
    lineView("leftScaleBottomLine", owner.leftScaleBottomLine);
    lineView("rightScaleTopLine", owner.rightScaleTopLine);
    lineView("rightScaleBottomLine", owner.rightScaleBottomLine);
    lineView("leftChordTopLine", owner.leftChordTopLine);
    lineView("leftChordBottomLine", owner.leftChordBottomLine);
    lineView("rightChordTopLine", owner.rightChordTopLine);
    lineView("rightChordBottomLine", owner.rightChordBottomLine);

    const ui::Color shadow = ui::Color::fromWhite(0, 0.35);
    ctx.outlet("bottomShadowView", owner.bottomShadowView,
               plainView(root, shadow, {0, r.height() - 3, r.width(), 3}));
    ctx.outlet("topShadowView", owner.topShadowView, plainView(root, shadow, {0, 0, r.width(), 3}));
    owner.scaleDividerView->setFrame({0, 0, 1, r.height()});
    owner.chordDividerView->setFrame({0, 0, 1, r.height()});
}

void DVScaleChordViewController::viewDidLoad()
{
    // Each page is one view width, so paging stops at either the scale pair or the chord pair.
    scrollView->pagingEnabled = true;
    scrollView->delegate = this;
    scrollView->showsIndicators = false;
}

void DVScaleChordViewController::viewDidLayoutSubviews()
{
    const ui::Rect frame = view().frame();
    // A pass with the same frame must stop here, because the reloads below rebuild each wheel and
    // would cut short one that is still turning.
    if (frame == m_currentFrame) return;
    m_currentFrame = frame;
    const double W = frame.width(), H = frame.height();
    const double h2 = std::floor(W / 2);
    const double n = numberOfVisibleRows(*scaleLeftPicker);
    // Rounded as the picker rounds its own row height, so the band is as high as one cell.
    const double row = std::floor(H / n);

    scrollView->setFrame({0, 0, W, H});
    scrollView->setContentSize({2 * W, H});
    scaleLeftPicker->setFrame({0, 0, h2, H});
    scaleRightPicker->setFrame({h2, 0, h2, H});
    chordLeftPicker->setFrame({W, 0, h2, H});
    chordRightPicker->setFrame({W + h2, 0, h2, H});

    // The middle row's top edge: with H 200 and 5 rows, topY is 100 - 20 = 80 and bottomY 120,
    // which matches a cell placed after two blanks of 40.
    const double topY = std::floor(H / 2 - (H / n) / 2);
    const double bottomY = topY + row;
    const double lineHeight = leftScaleTopLine->frame().height();
    const struct
    {
        ui::View* top;
        ui::View* bottom;
        double x;
    } lines[] = {
        {leftScaleTopLine.get(), leftScaleBottomLine.get(), 16},
        {rightScaleTopLine.get(), rightScaleBottomLine.get(), h2 + 16},
        {leftChordTopLine.get(), leftChordBottomLine.get(), 2 * h2 + 16},
        {rightChordTopLine.get(), rightChordBottomLine.get(), 3 * h2 + 16},
    };
    // Each line is inset 16 points on both sides of its wheel: a view 320 wide has wheels of 160
    // and lines of 128, starting at 16, 176, 336 and 496.
    for (const auto& l : lines) {
        l.top->setFrame({l.x, topY, h2 - 32, lineHeight});
        l.bottom->setFrame({l.x, bottomY, h2 - 32, lineHeight});
    }
    barView->setFrame({0, topY, 2 * W, row});
    scaleDividerView->setFrame({h2, 0, scaleDividerView->frame().width(), H});
    chordDividerView->setFrame({W + h2, 0, chordDividerView->frame().width(), H});

    const ui::Rect bottomLine = leftChordBottomLine->frame();
    bottomFadeOverlay->setFrame({0, bottomLine.y() + bottomLine.height(), 2 * W, H - bottomLine.y()});
    topFadeOverlay->setFrame({0, 0, 2 * W, leftChordTopLine->frame().y()});
    bottomShadowView->setFrame(
        {0, H - bottomShadowView->frame().height(), W, bottomShadowView->frame().height()});
    topShadowView->setFrame({0, 0, W, topShadowView->frame().height()});

    // Needed because setFrame leaves the placed cells where they were. The chord type wheel comes
    // last, since its rows are counted from the selections of the scale and chord mode wheels.
    for (auto* p :
         {scaleLeftPicker.get(), scaleRightPicker.get(), chordLeftPicker.get(), chordRightPicker.get()})
        p->reloadData();

    // Built on the first layout pass, when the wheel has its real width. It lies on the page and
    // not inside the wheel, so the wheel's offset plays no part: for a wheel 160 wide, an image of
    // 312 by 100 shrinks to 156 by 50.
    if (!m_scaleDisabledOverlay) {
        const ui::Ref<ui::Image> image = ui::Image::named(kDisabledOverlayImage);
        ui::Size size = image ? image->size() : ui::Size{};
        const ui::Rect wheel = scaleRightPicker->frame();
        if (size.width > 0 && size.width >= wheel.width() - 4) {
            size.height = std::floor(size.height * (wheel.width() - 4) / size.width);
            size.width = wheel.width() - 4;
        }
        m_scaleDisabledOverlay = ui::make<ui::ImageView>(
            ui::Rect{wheel.x() + std::floor((wheel.width() - size.width) / 2),
                     std::floor((wheel.height() - size.height) / 2), size.width, size.height});
        m_scaleDisabledOverlay->setImage(image);
        m_scaleDisabledOverlay->setUserInteractionEnabled(false);
        m_scaleDisabledOverlay->accessibilityLabel = "scaleDisabledOverlay";
        scrollView->addSubview(m_scaleDisabledOverlay);
        m_scaleDisabledOverlay->setHidden(true);
    }
    // Comes after the overlay exists, which starts hidden and has to show at once if the session
    // is already in chord set mode.
    updateScaleEnabled();
}

void DVScaleChordViewController::showScaleMode(bool animated)
{
    scrollView->setContentOffset({0, 0}, animated);
}

void DVScaleChordViewController::showChordMode(bool animated)
{
    scrollView->setContentOffset({view().frame().width(), 0}, animated);
}

// Read from the wheel and not from the session. The picker stores its new row before it reports,
// so inside willEndSelecting this already gives the new state.
bool DVScaleChordViewController::scaleOn() const
{
    return scaleRightPicker->selectedIndex() != 0;
}

// Copies the session into the wheels without reporting to the delegate, since setSelectedIndex
// sends no report itself. The session must exist.
void DVScaleChordViewController::refresh()
{
    // Makes sure the view is loaded, because the pickers are created in build.
    view();
    scaleLeftPicker->setSelectedIndex(g_sessionMgr->GetRootKey());
    scaleRightPicker->setSelectedIndex(g_sessionMgr->GetScale());
    chordLeftPicker->setSelectedIndex(g_sessionMgr->GetChordMode());
    // Has to follow the three wheels above: the scale and chord mode decide which family of chord
    // types is listed.
    showEngineChordType();
    updateScaleEnabled();
}

void DVScaleChordViewController::showEngineChordType()
{
    // The row count and names may belong to another family now, so the cells are rebuilt before a
    // row is selected.
    chordRightPicker->reloadData();
    // A stored type one past its family (a file from an older version) still shows a row the wheel has.
    const int rows = numberOfRowsInPicker(*chordRightPicker);
    // With a scale the harmonizer has 7 rows, so a stored index of 7 shows row 6. The inner max
    // keeps the bounds in order if the wheel has no rows.
    chordRightPicker->setSelectedIndex(
        std::clamp(g_sessionMgr->GetChordTypeRelativeIndex(), 0, std::max(0, rows - 1)));
}

// Chord sets do not use the scale wheel, so it is dimmed and locked in that mode. With no session
// it stays enabled, and before the first layout there is no overlay to switch.
void DVScaleChordViewController::updateScaleEnabled()
{
    const bool enabled = g_sessionMgr == nullptr || g_sessionMgr->GetChordMode() != DVChordModeChordSet;
    scaleRightPicker->setEnabled(enabled);
    if (m_scaleDisabledOverlay) m_scaleDisabledOverlay->setHidden(enabled);
}

int DVScaleChordViewController::numberOfRowsInPicker(DVPriceIsRightPicker& picker)
{
    if (&picker == scaleLeftPicker.get()) return DVScaleChordConsts::getCountForScaleRoot();
    if (&picker == scaleRightPicker.get()) return DVScaleChordConsts::getCountForScaleType();
    if (&picker == chordLeftPicker.get()) return DVScaleChordConsts::getCountForChordMode();
    // This count changes with two other wheels, and the picker asks for it only when it reloads or
    // settles, so a change there calls for showEngineChordType.
    if (&picker == chordRightPicker.get())
        return DVScaleChordConsts::getCountForChordTypeForMode(chordLeftPicker->selectedIndex(), scaleOn());
    return 0;
}

std::string DVScaleChordViewController::textForRow(DVPriceIsRightPicker& picker, int row)
{
    std::optional<std::string> name;
    if (&picker == scaleLeftPicker.get())
        name = DVScaleChordConsts::getNameForScaleRoot(row);
    else if (&picker == scaleRightPicker.get())
        name = DVScaleChordConsts::getNameForScaleType(m_profile, row);
    else if (&picker == chordLeftPicker.get())
        name = DVScaleChordConsts::getNameForChordMode(row);
    else if (&picker == chordRightPicker.get())
        name =
            DVScaleChordConsts::getNameForChordType(row + DVScaleChordConsts::getIndexOffsetForChordMode(
                                                              chordLeftPicker->selectedIndex(), scaleOn()));
    else
        return "---";
    // A value without a name leaves its row blank; the dashes above are only for a picker that is
    // not one of the four.
    return name.value_or("");
}

int DVScaleChordViewController::numberOfVisibleRows(DVPriceIsRightPicker&)
{
    // The same for all wheels, because the band and lines are laid out for a single row height.
    return m_visibleRows;
}

// Writes the row to the session while the wheel may still be moving. The delegate's modeWillChange
// follows the write, so it can already read the new value there.
void DVScaleChordViewController::willEndSelecting(DVPriceIsRightPicker& picker, int row)
{
    if (g_sessionMgr == nullptr) return;
    if (&picker == scaleLeftPicker.get()) {
        g_sessionMgr->SetRootKey(static_cast<DVScaleRootEnum>(row));
        if (m_delegate) m_delegate->modeWillChange();
    } else if (&picker == scaleRightPicker.get()) {
        // Read before SetScale overwrites it, as the test below needs both values.
        const int old = g_sessionMgr->GetScale();
        g_sessionMgr->SetScale(static_cast<DVScaleTypeEnum>(row));
        if (m_delegate) m_delegate->modeWillChange();
        // Switching the scale on or off changes the harmonizer's family.
        if (chordLeftPicker->selectedIndex() == DVChordModeHarmonizer && (row == 0 || old == 0)) {
            showEngineChordType();
            if (m_delegate) m_delegate->chordModeDidChange(g_sessionMgr->GetChordType());
        }
    } else if (&picker == chordLeftPicker.get()) {
        // The chord type wheel is not rebuilt here but in didEndSelecting, once this wheel has
        // come to rest.
        g_sessionMgr->SetChordMode(static_cast<DVChordModeEnum>(row));
        if (m_delegate) m_delegate->modeWillChange();
    } else if (&picker == chordRightPicker.get()) {
        const int offset =
            DVScaleChordConsts::getIndexOffsetForChordMode(chordLeftPicker->selectedIndex(), scaleOn());
        // The session stores the full type and not the row: row 5 of the chord sets is stored as
        // 405.
        g_sessionMgr->SetChordType(static_cast<DVChordTypeEnum>(row + offset));
        if (m_delegate) m_delegate->modeWillChange();
    }
}

void DVScaleChordViewController::didEndSelecting(DVPriceIsRightPicker& picker, int row)
{
    if (&picker == scaleLeftPicker.get()) {
        if (m_delegate) m_delegate->scaleRootDidChange(row);
    } else if (&picker == scaleRightPicker.get()) {
        if (m_delegate) m_delegate->scaleTypeDidChange(row);
    } else if (&picker == chordLeftPicker.get()) {
        if (g_sessionMgr == nullptr) return;
        // Relies on willEndSelecting having put the new mode into the session, from which both
        // calls read. The delegate then gets the session's chord type, not the mode's row.
        showEngineChordType();
        updateScaleEnabled();
        if (m_delegate) m_delegate->chordModeDidChange(g_sessionMgr->GetChordType());
    } else if (&picker == chordRightPicker.get()) {
        // The row alone is ambiguous between families, so the delegate gets the same sum that
        // willEndSelecting stored.
        const int offset =
            DVScaleChordConsts::getIndexOffsetForChordMode(chordLeftPicker->selectedIndex(), scaleOn());
        if (m_delegate) m_delegate->chordModeDidChange(row + offset);
    }
}
