#pragma once
// The phone's home-screen quick actions (record a sample, new project), which the desktop gives as
// command-line options: a waiting action, a question first when the project has unsaved changes, then the
// project emptied and the right screen opened. The completion gets whether the action was carried out.
// Main thread.
#include "platform/ui/Application.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kRecordSampleShortcutSuffix = ".recordsampleshortcut";
inline constexpr std::string_view kNewProjectShortcutSuffix = ".newprojectshortcut";

class QuickActions
{
public:
    // What carrying out an action needs of the rest of the program.
    struct Hooks
    {
        std::function<void()> dismissKeyboard;              // "DVDismissAnyQwertyKeyboard"
        std::function<bool()> hasUnsavedChanges;            // the open project changed since saved
        std::function<void()> askAboutUnsavedWork;          // shows the unsaved-work dialog
        std::function<void()> unloadProjectKeepingChannels; // empties the project
        std::function<void()> openSampleRecord;             // blank kit on group D, pad 0, recording
        std::function<void()> openDefaultScreen;            // menus closed, performance screen
        std::function<void(const std::string&)> logEvent;   // analytics
        std::function<void()> markFeatureStepComplete;      // feature 16, step 0
    };

    explicit QuickActions(Hooks hooks) : m_hooks(std::move(hooks)) {}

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
    void finish(bool done);

    Hooks m_hooks;
    std::optional<ui::ShortcutItem> m_waiting;
    std::function<void(bool)> m_completion;
};
