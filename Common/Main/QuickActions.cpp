#include "Common/Main/QuickActions.h"

void QuickActions::perform(const ui::ShortcutItem& item, std::function<void(bool)> completion)
{
    if (m_hooks.dismissKeyboard) m_hooks.dismissKeyboard();
    // A newer action replaces one still waiting, which then counts as not carried out.
    if (m_waiting) finish(false);
    m_waiting = ui::ShortcutItem{item.type, ""};
    m_completion = std::move(completion);
    if (m_hooks.hasUnsavedChanges && m_hooks.hasUnsavedChanges() && m_hooks.askAboutUnsavedWork)
        m_hooks.askAboutUnsavedWork();
    else
        process();
}

void QuickActions::unsavedWorkDidCancel()
{
    m_waiting.reset();
    finish(false);
}

bool QuickActions::process()
{
    if (!m_waiting) return false;
    const std::string type = m_waiting->type;
    m_waiting.reset();
    const bool record = type.ends_with(kRecordSampleShortcutSuffix);
    const bool fresh = type.ends_with(kNewProjectShortcutSuffix);
    if (!record && !fresh) {
        finish(false);
        return false;
    }
    if (m_hooks.unloadProjectKeepingChannels) m_hooks.unloadProjectKeepingChannels();
    const auto& open = record ? m_hooks.openSampleRecord : m_hooks.openDefaultScreen;
    if (open) open();
    if (m_hooks.logEvent)
        m_hooks.logEvent(record ? "QUICKACTIONS Record Sample" : "QUICKACTIONS New Project");
    if (m_hooks.markFeatureStepComplete) m_hooks.markFeatureStepComplete();
    finish(true);
    return true;
}

void QuickActions::finish(bool done)
{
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
    return ui::ShortcutItem{std::string(bundleId) + std::string(suffix), ""};
}
