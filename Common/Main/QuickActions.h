#pragma once
// The phone's home-screen quick actions (record a sample, new project), which the desktop gives as
// command-line options: a waiting action, a question first when the project has unsaved changes, then the
// project emptied and the right screen opened. The completion gets whether the action was carried out.
// A part of the phone's application delegate, which owns it: the question goes up on the delegate's root
// with the delegate answering it, and the delegate hands the answers back here. This is the one queue of
// quick actions: one that arrives before the root's content is ready (a content database rebuild) waits
// for the working copy to load and then asks as above, since running it at once would keep the working
// copy from loading and the next autosave would overwrite it. Main thread.
#include "platform/ui/Application.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kRecordSampleShortcutSuffix = ".recordsampleshortcut";
inline constexpr std::string_view kNewProjectShortcutSuffix = ".newprojectshortcut";

class AppDelegatePhone;

class QuickActions
{
public:
    // `owner`: the delegate that holds this (it outlives it).
    explicit QuickActions(AppDelegatePhone& owner);
    ~QuickActions();
    QuickActions(const QuickActions&) = delete;
    QuickActions& operator=(const QuickActions&) = delete;

    void perform(const ui::ShortcutItem& item, std::function<void(bool)> completion);
    // The unsaved-work dialog's answers.
    void unsavedWorkDidCancel();
    void unsavedWorkDidDiscard() { process(); }
    void unsavedWorkDidSave() { process(); }

    bool isWaiting() const { return m_waiting.has_value(); }
    // Carries out the waiting action; false when none waits or its type is unknown.
    bool process();

    // The quick action a command-line option names ("record-sample", "new-project"), for the bundle id.
    static std::optional<ui::ShortcutItem> fromOption(std::string_view option, std::string_view bundleId);

private:
    // Carries the waiting action out, or asks first when the project has unsaved changes.
    void goOn();
    void finish(bool done);

    AppDelegatePhone& m_owner;
    std::optional<ui::ShortcutItem> m_waiting;
    std::function<void(bool)> m_completion;
};
