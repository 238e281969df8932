/*
 * Takes one action from arrival to its completion call. perform() stores the action and its
 * completion, goOn() decides whether to ask about unsaved work, process() does the work, and
 * finish() reports the result. Between these steps the state lives in m_waiting and m_completion,
 * so the content notice or a dialog answer can pick the action up later.
 */
#include "Common/Main/QuickActions.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/Main/AppDelegatePhone.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "platform/foundation/NotificationCenter.h"

QuickActions::QuickActions(AppDelegatePhone& owner) : m_owner(owner)
{
    foundation::NotificationCenter::defaultCenter().addObserver(
        DVRootBase::kContentReady,
        [this](const foundation::Notification& n) {
            const DVRootBase* root = m_owner.rootViewController();
            // The notice counts only when it comes from this delegate's own root and an action is
            // waiting.
            if (m_waiting && root != nullptr && n.sender == root) goOn();
        },
        this);
}

QuickActions::~QuickActions()
{
    // The observer captured this object, so it must not outlive it.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void QuickActions::perform(const ui::ShortcutItem& item, std::function<void(bool)> completion)
{
    appnote::post(appnote::kDismissAnyQwertyKeyboard);
    // A newer action replaces one still waiting, which then counts as not carried out.
    if (m_waiting) finish(false);
    // Only the type is kept, as process() reads nothing else.
    m_waiting = ui::ShortcutItem{item.type, ""};
    m_completion = std::move(completion);
    // Until the root's content is ready the action waits; the root's notice goes on with it.
    if (const RootViewController* root = m_owner.rootViewController(); root && !root->isContentReady())
        return;
    goOn();
}

void QuickActions::goOn()
{
    // With unsaved work m_waiting stays set while the question is up, and the answer then ends in
    // process() or unsavedWorkDidCancel().
    if (!m_owner.session().HasCurrentProjectChanged()) {
        process();
        return;
    }
    // Before the root exists there is nowhere to ask, and unsaved work is never dropped unasked.
    if (RootViewController* root = m_owner.rootViewController())
        root->showUnsavedWorkView(&m_owner);
    else
        unsavedWorkDidCancel();
}

void QuickActions::unsavedWorkDidCancel()
{
    m_waiting.reset();
    finish(false);
}

bool QuickActions::process()
{
    if (!m_waiting) return false;
    // Copied first, because the reset destroys the stored item.
    const std::string type = m_waiting->type;
    m_waiting.reset();
    // Only the ending is compared, so the bundle id in front of it does not matter.
    const bool record = type.ends_with(kRecordSampleShortcutSuffix);
    const bool fresh = type.ends_with(kNewProjectShortcutSuffix);
    // An unknown type is turned away before the project is unloaded.
    if (!record && !fresh) {
        finish(false);
        return false;
    }
    DVAppShell& shell = m_owner.shell();
    shell.dispatcher().unloadProjectWithoutUnloadingChannels();
    if (RootViewController* root = m_owner.rootViewController()) {
        if (record) {
            root->pleaseOpenSampleRecord();
        } else {
            root->pleaseOpenDefaultScreen();
            shell.setCurrentScreen(DVScreenPerformance);
        }
    }
    Analytics::passCheckpoint(record ? "QUICKACTIONS Record Sample" : "QUICKACTIONS New Project");
    DVFeatureManager::instance().markFeatureStepComplete(dvfeature::kQuickActions, dvfeature::kFirstStep);
    finish(true);
    return true;
}

void QuickActions::finish(bool done)
{
    // The member is emptied before the call, so a completion that starts a new action does not
    // lose the new completion. An absent completion is passed over, and a second finish() does
    // nothing.
    if (auto completion = std::move(m_completion)) {
        m_completion = nullptr;
        completion(done);
    }
}

std::optional<ui::ShortcutItem> QuickActions::fromOption(std::string_view option, std::string_view bundleId)
{
    std::string_view suffix;
    if (option == "record-sample")
        suffix = kRecordSampleShortcutSuffix;
    else if (option == "new-project")
        suffix = kNewProjectShortcutSuffix;
    else
        return std::nullopt;
    // For the bundle id "app", "new-project" gives "app.newprojectshortcut", an ending process()
    // recognises.
    return ui::ShortcutItem{std::string(bundleId) + std::string(suffix), ""};
}
