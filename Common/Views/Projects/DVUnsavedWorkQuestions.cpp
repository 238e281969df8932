#include "Common/Views/Projects/DVUnsavedWorkQuestions.h"

#include "platform/foundation/RunLoop.h"

// One kit question on the stack: the question's answers come here and go on to the asker's dialog.
class DVUnsavedWorkQuestions::Asked : public DVUnsavedWorkDelegate
{
public:
    Asked(DVUnsavedWorkQuestions& owner, const std::shared_ptr<DVUnsavedWorkDialog>& dialog)
        : m_owner(owner), m_key(dialog.get()), m_dialog(dialog),
          m_question(ui::make<DVUnsavedWorkViewController>(owner.m_shell))
    {
        m_question->setKitSaving(true);
        m_question->setMessage(dialog->message);
        m_question->setDelegate(this);
    }
    ~Asked() override
    {
        m_question->setDelegate(nullptr);
        // The question may be answering from inside its own kit save: it goes once that has returned.
        foundation::RunLoop::main().post([question = std::move(m_question)] {});
    }

    DVUnsavedWorkViewController& question() const { return *m_question; }
    // Held weakly: an asker that went away hears nothing.
    std::shared_ptr<DVUnsavedWorkDialog> dialog() const { return m_dialog.lock(); }

    void unsavedWorkDidCancel() override { m_owner.answer(m_key, DVUnsavedWorkAnswer::Cancel); }
    void unsavedWorkDidDiscard() override { m_owner.answer(m_key, DVUnsavedWorkAnswer::Discard); }
    // Only after the kit is in the user library (a failed save never answers).
    void unsavedWorkDidSave() override { m_owner.answer(m_key, DVUnsavedWorkAnswer::Save); }

private:
    DVUnsavedWorkQuestions& m_owner;
    const DVUnsavedWorkDialog* m_key;
    std::weak_ptr<DVUnsavedWorkDialog> m_dialog;
    ui::Ref<DVUnsavedWorkViewController> m_question;
};

DVUnsavedWorkQuestions::DVUnsavedWorkQuestions(DVDialogManager& manager, DVDialogService& plain,
                                               DVAppShell& shell)
    : m_manager(manager), m_plain(plain), m_shell(shell)
{
    DVDialogService::setShared(this);
}

DVUnsavedWorkQuestions::~DVUnsavedWorkQuestions()
{
    if (DVDialogService::shared() == this) DVDialogService::setShared(&m_plain);
    for (auto& [key, asked] : m_kitQuestions) m_manager.hideDialog(asked->question());
}

void DVUnsavedWorkQuestions::showDialog(const std::shared_ptr<DVUnsavedWorkDialog>& dialog)
{
    if (!dialog) return;
    if (!dialog->kitSaving) {
        m_plain.showDialog(dialog);
        return;
    }
    if (m_kitQuestions.count(dialog.get())) return;
    auto asked = std::make_unique<Asked>(*this, dialog);
    DVUnsavedWorkViewController& question = asked->question();
    m_kitQuestions[dialog.get()] = std::move(asked);
    m_manager.showDialog(question);
}

void DVUnsavedWorkQuestions::hideDialog(const std::shared_ptr<DVUnsavedWorkDialog>& dialog)
{
    if (!dialog) return;
    if (!dialog->kitSaving) {
        m_plain.hideDialog(dialog);
        return;
    }
    const auto it = m_kitQuestions.find(dialog.get());
    if (it == m_kitQuestions.end()) return;
    const std::unique_ptr<Asked> asked = std::move(it->second);
    m_kitQuestions.erase(it);
    // A kit save still open over the question ends with it: nothing answers into a question that is gone.
    if (DVSaveKitDialog* save = asked->question().saveKitDialog()) save->close();
    m_manager.hideDialog(asked->question());
}

DVUnsavedWorkViewController* DVUnsavedWorkQuestions::questionFor(const DVUnsavedWorkDialog& dialog) const
{
    const auto it = m_kitQuestions.find(&dialog);
    return it == m_kitQuestions.end() ? nullptr : &it->second->question();
}

void DVUnsavedWorkQuestions::answer(const DVUnsavedWorkDialog* key, DVUnsavedWorkAnswer answer)
{
    const auto it = m_kitQuestions.find(key);
    if (it == m_kitQuestions.end()) return;
    const std::shared_ptr<DVUnsavedWorkDialog> dialog = it->second->dialog();
    if (!dialog) return;
    // Off the stack first: the answer may show the next dialog.
    hideDialog(dialog);
    if (dialog->onAnswer) dialog->onAnswer(answer);
}
