// The phones as the program starts them: the pattern-edit menu's rows show each title whole after its icon
// and scroll in the space the pager shows, never lying under the group buttons; the group buttons lie
// whole above the bottom toolbar; and a sideways drag in a place a finger finds (the band above the group
// buttons where there is one, the group buttons themselves everywhere) pulls the undo and redo panels,
// while a tap on a group button still presses it and a roll across the pads stays the pads'.
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Controls/DVPatternEditButton.h"
#include "Common/Views/GroupButtonsPanel/DVGroupButtonsPanelViewController.h"
#include "Common/Views/Input/InputNavigation/DVInputNavigationViewController.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "Common/Views/Performance/DVPatternEditScrollView.h"
#include "Common/Views/Timeline/DVUndoRedoView.h"
#include "iphone/Views/RootViewController.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/DeviceRoot.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kPhones[] = {"iphone4s", "iphone5", "iphone6", "iphone6plus"};

int g_stores = 0; // each test's content store is a new file

std::string str(const ui::Rect& r)
{
    std::ostringstream out;
    out << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
    return out.str();
}

// A view's frame in window points.
ui::Rect inWindow(const ui::View& v)
{
    return v.convert(v.bounds(), nullptr);
}

bool shown(const ui::View& v)
{
    for (const ui::View* a = &v; a != nullptr; a = a->superview())
        if (a->isHidden() || a->alpha() < 0.01) return false;
    return true;
}

// The phone's root, started by the program's delegate on one phone, with a content store of its own.
class PhoneReach : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        const fs::path sandbox = std::getenv("DRUMVALE_ROOT");
        ASSERT_TRUE(CoreDataManager::sharedInstance().setupCoreDataStackWithStoreURL(
            sandbox / "stores" / ("phone-reach-" + std::to_string(++g_stores) + ".sqlite")));
        device = std::make_unique<dvtest::DeviceRoot>(GetParam());
        std::function<RootViewController*(ui::ViewController&)> find = [&](ui::ViewController& vc) {
            if (auto* r = dynamic_cast<RootViewController*>(&vc)) return r;
            for (const auto& child : vc.children())
                if (RootViewController* r = find(*child)) return r;
            return static_cast<RootViewController*>(nullptr);
        };
        ui::ViewController* top = device->host.window().rootViewController();
        ASSERT_NE(top, nullptr);
        root = find(*top);
        ASSERT_NE(root, nullptr) << "the phone's root";
        // What loading the working copy ends with (the start-up here leaves the load out): the pages and
        // their menus are made for the project.
        root->processLoadingNewProject();
        device->host.flushAnimations();
        device->host.runUntilIdle();
    }
    void TearDown() override
    {
        device.reset();
        CoreDataManager::sharedInstance().shutDown();
    }

    MainView& main() { return root->mainViewController(); }
    ui::View& groupBar() { return main().groupButtonsPanelView().view(); }
    DVGroupButton& groupButton(int g) { return *main().groupButtonsPanelView().buttonAtIndex(g); }
    // The bottom of the shown pads page, in window points.
    double padsBottom()
    {
        const auto& pages = main().inputViews();
        const std::size_t group = static_cast<std::size_t>(ProjectInfo::get().getCurrentGroup());
        return inWindow(pages.at(group)->view()).maxY();
    }
    // Drags sideways from `from` by `dx` in small steps and reports the strip's state and how far its
    // undo (dx < 0) or redo panel moved while the finger was still down; then lifts.
    struct Pull
    {
        int state;
        double moved;
    };
    Pull pull(ui::Point from, double dx, const std::string& picture = {})
    {
        DVUndoRedoView& strip = main().undoRedoView();
        const ui::Ref<ui::ImageView>& panel = dx < 0 ? strip.undoPanel() : strip.redoPanel();
        const double rest = panel->frame().x();
        const int finger = device->host.touchDown(from);
        for (int i = 1; i <= 12; ++i) {
            device->host.advance(0.016);
            device->host.move(finger, {from.x + dx * i / 12, from.y});
        }
        const Pull seen{strip.undoRedoState(), panel->frame().x() - rest};
        if (!picture.empty()) EXPECT_TRUE(device->host.renderPNG(uiprobe::fixturePath(picture)));
        device->host.up(finger);
        device->host.advance(0.6);
        device->host.flushAnimations();
        device->host.runUntilIdle();
        return seen;
    }

    std::unique_ptr<dvtest::DeviceRoot> device;
    RootViewController* root = nullptr;
};

} // namespace

// Every row of the menu shows its title whole after its icon and its icon within the row; the menu's
// scroll view ends above the group buttons, and reaches every row by scrolling.
TEST_P(PhoneReach, PatternEditRowsShowWholeTitlesAndScrollAboveTheGroupButtons)
{
    ASSERT_EQ(device->tapInTurn({"Edit"}), "") << "not shown";
    const auto& menus = main().patternEditViews();
    const auto group = static_cast<std::size_t>(ProjectInfo::get().getCurrentGroup());
    ASSERT_LT(group, menus.size());
    DVPatternEditMenuViewController& menu = *menus[group];
    ui::ScrollView& scroll = *menu.containerScrollView();
    const ui::Rect bar = inWindow(groupBar());
    const ui::Rect shownMenu = inWindow(scroll);
    EXPECT_LE(shownMenu.maxY(), bar.y())
        << "the menu " << str(shownMenu) << " reaches under the group buttons " << str(bar);
    int rows = 0;
    double lowest = 0;
    std::function<void(ui::View&)> visit = [&](ui::View& v) {
        if (auto* row = dynamic_cast<DVPatternEditButton*>(&v); row && shown(*row)) {
            ++rows;
            lowest = std::max(lowest, row->frame().maxY());
            const std::string name = row->bkgButton().accessibilityLabel;
            SCOPED_TRACE(name);
            const ui::Rect box = row->bounds();
            double after = 0;
            const ui::ImageView& icon = row->icon();
            if (const auto& image = icon.image()) {
                // Centred in its frame, as the icon draws.
                const ui::Rect f = icon.convert(icon.bounds(), row);
                const ui::Size s = image->size();
                const double left = f.x() + (f.width() - s.width) / 2;
                after = left + s.width;
                EXPECT_GE(left, box.x() - 0.5) << "icon cut on the left";
                EXPECT_LE(after, box.maxX() + 0.5) << "icon cut: " << s.width << " in " << box.width();
            }
            const ui::Label& title = row->titleLabel();
            if (!title.text().empty()) {
                const ui::Rect t = title.convert(title.bounds(), row);
                EXPECT_GE(t.x(), after) << "title " << str(t) << " over the icon";
                EXPECT_LE(t.maxX(), box.maxX() + 0.5);
                const double needs =
                    title.sizeThatFits({std::numeric_limits<double>::max(), t.height()}).width;
                EXPECT_LE(needs, t.width() + 0.5) << "title " << title.text() << " cut: " << str(t);
            }
        }
        for (const auto& sub : v.subviews()) visit(*sub);
    };
    visit(scroll);
    EXPECT_GE(rows, 9) << "length, clear, double, step edit, erase, mute, undo, redo, history";
    EXPECT_GE(scroll.contentSize().height, lowest) << "the last row is reached by scrolling";
    if (scroll.contentSize().height > scroll.bounds().height()) EXPECT_TRUE(scroll.isScrollEnabled());
    // For a person to look at: phone-reach-<profile>-pattern-edit.png.
    EXPECT_TRUE(device->host.renderPNG(
        uiprobe::fixturePath(std::string("phone-reach-") + GetParam() + "-pattern-edit.png")));
}

// The group buttons lie whole between the pads and the bottom toolbar.
TEST_P(PhoneReach, TheGroupButtonsLieWholeAboveTheBottomToolbar)
{
    const ui::Rect toolbar = inWindow(root->bottomView());
    const ui::Rect center = inWindow(root->centerView());
    for (int g = 0; g < 4; ++g) {
        const ui::Rect b = inWindow(groupButton(g));
        SCOPED_TRACE("group " + std::to_string(g) + " " + str(b));
        EXPECT_LE(b.maxY(), toolbar.y()) << "under the bottom toolbar " << str(toolbar);
        EXPECT_LE(b.maxY(), center.maxY()) << "cut by the screens' view " << str(center);
        EXPECT_GE(b.y(), padsBottom() - 0.5) << "over the pads";
    }
}

// After Clear, a sideways drag on the group buttons, and on the band above them where the pads leave one
// a finger finds, pulls the undo panel one way, which undoes the clear, and the redo panel the other, which
// redoes it; a tap on a group button still selects its group, and a roll across the pads
// leaves the panels alone.
TEST_P(PhoneReach, ASidewaysDragOnTheGroupButtonsOrTheBandAbovePullsTheUndoPanels)
{
    const int selected = ProjectInfo::get().getCurrentGroup();
    SessionMgr& session = device->session;
    ASSERT_EQ(device->tapInTurn({"Edit"}), "") << "not shown";
    // The shown group's menu (the other groups' lie beside it, out of sight).
    DVPatternEditMenuViewController& menu = *main().patternEditViews().at(static_cast<std::size_t>(selected));
    device->host.tap(menu.itemButton(DVPatternEditMenuViewController::kClear)->bkgButton());
    ASSERT_EQ(device->tapInTurn({"Edit"}), "") << "not shown";
    const std::int64_t cleared = session.GetCurrentUndoPos();
    ASSERT_GT(cleared, 0) << "Clear leaves a step to undo";
    const ui::Point onBar = device->host.center(groupButton(selected));
    std::vector<std::pair<std::string, ui::Point>> places{{"group buttons", onBar}};
    const double band = inWindow(groupBar()).y() - padsBottom();
    if (band >= 30) places.push_back({"band", {onBar.x, padsBottom() + band / 2}});
    for (const auto& [where, p] : places) {
        SCOPED_TRACE(where);
        // For a person to look at: phone-reach-<profile>-undo-swipe-<where>.png, the finger still down.
        std::string picture = std::string("phone-reach-") + GetParam() + "-undo-swipe-" + where + ".png";
        std::replace(picture.begin(), picture.end(), ' ', '-');
        const Pull undo = pull(p, -140, picture);
        EXPECT_NE(undo.state, DVUndoRedoView::kIdle);
        EXPECT_LT(undo.moved, -20) << "the undo panel comes in from the right";
        EXPECT_EQ(session.GetCurrentUndoPos(), cleared - 1) << "the clear undone";
        const Pull redo = pull(p, 140);
        EXPECT_NE(redo.state, DVUndoRedoView::kIdle);
        EXPECT_GT(redo.moved, 20) << "the redo panel comes in from the left";
        EXPECT_EQ(session.GetCurrentUndoPos(), cleared) << "the clear redone";
        EXPECT_EQ(ProjectInfo::get().getCurrentGroup(), selected) << "no group switched";
        EXPECT_EQ(main().undoRedoView().undoRedoState(), DVUndoRedoView::kIdle) << "home after the lift";
    }
    // A roll across the bottom row of pads is the pads'.
    const Pull roll = pull({40, padsBottom() - 20}, 200);
    EXPECT_EQ(roll.state, DVUndoRedoView::kIdle);
    EXPECT_EQ(roll.moved, 0);
    // A tap still presses a group button.
    const int other = (selected + 2) % 4;
    device->host.tap(groupButton(other));
    device->host.advance(0.6);
    device->host.flushAnimations();
    device->host.runUntilIdle();
    EXPECT_EQ(ProjectInfo::get().getCurrentGroup(), other);
    EXPECT_EQ(main().undoRedoView().undoRedoState(), DVUndoRedoView::kIdle);
}

INSTANTIATE_TEST_SUITE_P(Phones, PhoneReach, testing::ValuesIn(kPhones));
