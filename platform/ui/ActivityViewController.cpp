/*
 * Shows a sheet with one row for each activity that can handle the items, plus a Cancel row, and
 * reports the outcome once. The constructor fixes the list of shown activities, and loadView
 * builds rows with the same indexes. A tap goes to choose, which prepares the activity and then
 * either presents its screen or performs it. The activity answers through activityDidFinish, which
 * leads to finish, as cancelling does; finish dismisses what is presented, clears the running
 * state and calls completion.
 */
#include "platform/ui/ActivityViewController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/Image.h"

#include <filesystem>

namespace ui {

namespace {
constexpr double kActivityIconInset = 8;
// Also the side of the icon's square at the left end of a row.
constexpr double kActivityRowHeight = 44;
// What a sheet over a whole screen leaves visible of the screen below it.
constexpr double kActivitySheetDimAlpha = 0.4;
} // namespace

// The link to the sheet is set by choose and cleared when the sheet is done, so a call outside
// that span does nothing. The cast relies on choose being what sets it.
void Activity::activityDidFinish(bool completed)
{
    if (auto sheet = m_sheet.lock()) static_cast<ActivityViewController&>(*sheet).finish(this, completed);
}

bool OpenWithActivity::canPerform(const std::vector<std::string>& items) const
{
    // The size test comes first, so front() is not reached on an empty list.
    return items.size() == 1 && std::filesystem::exists(items.front());
}

void OpenWithActivity::prepare(const std::vector<std::string>& items)
{
    m_target = items.empty() ? std::string() : items.front();
}

void ShowInFolderActivity::prepare(const std::vector<std::string>& items)
{
    // The target is the containing folder: "/music/a.wav" gives "/music".
    m_target = items.empty() ? std::string() : std::filesystem::path(items.front()).parent_path().string();
}

void OpenWithActivity::perform()
{
    const std::string url = foundation::fileUrlFromPath(m_target);
    if (opener) {
        // A given opener runs synchronously, so finish can run before perform returns.
        activityDidFinish(opener(url));
        return;
    }
    // The opener blocks until the desktop has taken the file: off the main thread, answer back on it.
    std::weak_ptr<ViewController> sheet = m_sheet;
    // The worker uses only the copied url, not the activity. Back on the main queue, a sheet that
    // still locks also keeps this activity alive through its shown list; if the sheet is gone, the
    // result is dropped.
    foundation::dispatch::globalQueue().async([this, sheet, url] {
        const bool ok = foundation::openUrl(url);
        foundation::dispatch::mainQueue().async([this, sheet, ok] {
            if (sheet.lock()) activityDidFinish(ok);
        });
    });
}

ActivityViewController::ActivityViewController(std::vector<std::string> items,
                                               std::vector<Ref<Activity>> activities)
    : m_items(std::move(items))
{
    // A program's own version of a desktop activity (same type) takes that activity's place.
    auto given = [&activities](const char* type) {
        for (const auto& a : activities)
            if (a && a->type() == type) return true;
        return false;
    };
    if (!given(OpenWithActivity::kType)) activities.push_back(std::make_shared<OpenWithActivity>());
    if (!given(ShowInFolderActivity::kType)) activities.push_back(std::make_shared<ShowInFolderActivity>());
    // Null entries and activities that cannot handle the items get no row. The others keep their
    // order, the caller's before the added defaults.
    for (auto& a : activities)
        if (a && a->canPerform(m_items)) m_shown.push_back(a);
    // The extra row is Cancel: two shown activities give 44 * 3 = 132.
    preferredContentSize = {320, kActivityRowHeight * double(m_shown.size() + 1)};
}

// The index counts shown activities, without Cancel. Before loadView there are no buttons, so the
// answer is null.
Button* ActivityViewController::buttonForActivity(std::size_t index) const
{
    return index < m_buttons.size() ? m_buttons[index].get() : nullptr;
}

void ActivityViewController::loadView()
{
    const Size s = preferredContentSize;
    // The controller owns the view and its buttons, so a strong reference in their handlers would
    // form a cycle and keep the sheet alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Over a whole screen, a tap on the dimmed part beside the rows cancels, as the Cancel row does.
    auto root = make<Button>(Rect{{0, 0}, s});
    root->setBackgroundColor(Color::black().withAlpha(kActivitySheetDimAlpha));
    root->accessibilityLabel = "Dismiss";
    root->addTarget(
        [weak](Control&, const Event*) {
            if (auto self = weak.lock()) static_cast<ActivityViewController&>(*self).finish(nullptr, false);
        },
        kTouchUpInside);
    m_panel = make<View>(Rect{{0, 0}, s});
    m_panel->setBackgroundColor(Color::fromWhite(0.97));
    // When the root grows to a whole screen, the panel widens, keeps its height and stays at the
    // bottom edge.
    m_panel->setAutoresizingMask(kFlexibleWidth | kFlexibleTopMargin);
    root->addSubview(m_panel);
    auto add = [&](const std::string& title, const Ref<Image>& icon,
                   std::function<void(ActivityViewController&)> fn) {
        // The row's position comes from the buttons stored so far, so each result must be pushed
        // before the next add. After two activities, Cancel lands at 88.
        auto b =
            make<Button>(Rect(0, kActivityRowHeight * double(m_buttons.size()), s.width, kActivityRowHeight));
        // The activity's icon sits in a square at the row's left end (placed by viewDidLayoutSubviews);
        // the title stays centred.
        if (icon) b->setImage(icon, kStateNormal);
        b->setTitle(title, kStateNormal);
        b->setTitleColor(Color::from255(0, 122, 255), kStateNormal);
        b->accessibilityLabel = title;
        b->setAutoresizingMask(kFlexibleWidth);
        b->addTarget(
            [weak, fn](Control&, const Event*) {
                if (auto self = weak.lock()) fn(static_cast<ActivityViewController&>(*self));
            },
            kTouchUpInside);
        m_panel->addSubview(b);
        return b;
    };
    for (std::size_t i = 0; i < m_shown.size(); ++i)
        m_buttons.push_back(add(m_shown[i]->title(), m_shown[i]->image(),
                                [i](ActivityViewController& self) { self.choose(i); }));
    m_cancel = add("Cancel", nullptr, [](ActivityViewController& self) { self.finish(nullptr, false); });
    setView(root);
}

// The right inset leaves a square as wide as the row is high: at width 320 it is 320 - 8 - 44 =
// 268, so the icon spans 8 to 52. It depends on the width, so it is set again at each layout.
void ActivityViewController::viewDidLayoutSubviews()
{
    // The rows follow the panel's width: the icon square keeps to the left end.
    for (const Ref<Button>& b : m_buttons)
        if (b->imageForState(kStateNormal))
            b->setImageEdgeInsets(
                {0, kActivityIconInset, 0, b->bounds().width() - kActivityIconInset - kActivityRowHeight});
}

void ActivityViewController::choose(std::size_t index)
{
    // While one activity runs, further taps on rows are ignored.
    if (index >= m_shown.size() || m_running) return;
    m_running = m_shown[index];
    // Must be set before perform, which may report back at once and would otherwise find no sheet.
    m_running->m_sheet = weak_from_this();
    m_running->prepare(m_items);
    m_activityScreen = m_running->viewController();
    // An activity with its own screen is not performed; the sheet then waits for its
    // activityDidFinish.
    if (m_activityScreen)
        present(m_activityScreen, Presentation::FullScreen, true);
    else
        m_running->perform();
}

void ActivityViewController::finish(Activity* activity, bool completed)
{
    // The first outcome wins: a late answer or a second tap during the dismissal must not call
    // completion again.
    if (m_finished) return;
    m_finished = true;
    const std::string type = activity ? activity->type() : std::string();
    // Dismissing may release the last other owner, so the callback holds the sheet until it has
    // run.
    auto keep = shared_from_this();
    auto done = [keep, type, completed] {
        auto& self = static_cast<ActivityViewController&>(*keep);
        if (self.m_running) self.m_running->m_sheet.reset();
        self.m_running.reset();
        self.m_activityScreen.reset();
        if (self.completion) self.completion(type, completed);
    };
    // The presenter, when there is one, is asked to dismiss; otherwise the sheet dismisses the
    // activity's screen above itself. With neither, there is nothing to wait for and done runs at
    // once.
    if (presentingViewController() || presentedViewController())
        (presentingViewController() ? *presentingViewController() : *this).dismiss(true, done);
    else
        done();
}

} // namespace ui
