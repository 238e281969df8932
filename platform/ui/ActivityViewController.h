#pragma once
// The share sheet: one file path as its item, the program's own activities and two desktop ones ("Open
// with…" hands the file to the desktop's opener, "Show in folder" opens its folder). An activity may show
// its own screen or perform at once; either way it reports completion with activityDidFinish, the sheet
// dismisses and its completion gets the activity type and whether it completed. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {

class Image;
class ActivityViewController;

class Activity
{
public:
    virtual ~Activity() = default;
    virtual std::string type() const = 0;
    virtual std::string title() const = 0;
    virtual Ref<Image> image() const { return nullptr; }
    virtual bool canPerform(const std::vector<std::string>& items) const = 0;
    virtual void prepare(const std::vector<std::string>& items) { (void)items; }
    // A screen of its own, presented in place of the sheet; nullptr means perform() runs instead.
    virtual Ref<ViewController> viewController() { return nullptr; }
    virtual void perform() { activityDidFinish(true); }
    // Called by the activity when it is done.
    void activityDidFinish(bool completed);

protected:
    // The sheet running the activity (set by it).
    std::weak_ptr<ViewController> m_sheet;

private:
    friend class ActivityViewController;
};

// The desktop activities. The opener runs on a background queue; `opener` may be replaced in tests.
class OpenWithActivity : public Activity
{
public:
    static constexpr const char* kType = "org.drumvale.activity.open-with";
    std::string type() const override { return kType; }
    std::string title() const override { return "Open with\u2026"; }
    bool canPerform(const std::vector<std::string>& items) const override;
    void prepare(const std::vector<std::string>& items) override;
    void perform() override;
    std::function<bool(const std::string& url)> opener;

protected:
    std::string m_target;
};

class ShowInFolderActivity : public OpenWithActivity
{
public:
    static constexpr const char* kType = "org.drumvale.activity.show-in-folder";
    std::string type() const override { return kType; }
    std::string title() const override { return "Show in folder"; }
    void prepare(const std::vector<std::string>& items) override;
};

class ActivityViewController : public ViewController
{
public:
    using Completion = std::function<void(const std::string& activityType, bool completed)>;

    // `items`: one file path. The desktop activities follow the application's own, unless the application
    // gives its own version of one (an activity of the same type).
    ActivityViewController(std::vector<std::string> items, std::vector<Ref<Activity>> activities);

    const std::vector<std::string>& items() const { return m_items; }
    // The activities that can perform on the items, in the order shown.
    const std::vector<Ref<Activity>>& shownActivities() const { return m_shown; }
    Button* buttonForActivity(std::size_t index) const;
    Button* cancelButton() const { return m_cancel.get(); }
    // The rows' panel: the whole view as a popover or form sheet; presented over a whole phone screen
    // it keeps its height at the bottom edge and the rest of the view dims what lies below.
    View* panel() const { return m_panel.get(); }
    Completion completion;

    void loadView() override;
    void viewDidLayoutSubviews() override;
    void choose(std::size_t index);
    void finish(Activity* activity, bool completed);

private:
    std::vector<std::string> m_items;
    std::vector<Ref<Activity>> m_shown;
    Ref<View> m_panel;
    std::vector<Ref<Button>> m_buttons;
    Ref<Button> m_cancel;
    Ref<Activity> m_running;
    Ref<ViewController> m_activityScreen;
    bool m_finished = false;
};

} // namespace ui
