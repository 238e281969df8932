/*
 * Puts up a box with Cancel, Discard and Save and turns the taps into calls on one delegate.
 * Cancel and Discard answer at once, while Save answers only after something has been stored. A
 * kit always goes through the kit dialog, whereas a project is first written in place and reaches
 * the name dialog only when that is not possible. Those dialogs report back through the private
 * delegate methods at the end, which let go of the step before passing the answer on.
 */
#include "Common/Views/Projects/DVUnsavedWorkViewController.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/ProjectIO/ProjectParser.h"
#include "Common/Views/Projects/DVProjectTexts.h"

DVUnsavedWorkViewController::DVUnsavedWorkViewController(DVAppShell& shell)
    : ui::ViewController(kLayoutName), m_shell(&shell)
{
    registerLayout();
}

// Leaves the shell pointer null, which is enough to build and measure the box; clickSave() is
// where a shell is required.
DVUnsavedWorkViewController::DVUnsavedWorkViewController(LayoutOnly) : ui::ViewController(kLayoutName) {}

DVUnsavedWorkViewController::~DVUnsavedWorkViewController()
{
    // A name or kit step still open outlives the question: it must not answer into it.
    if (m_saveProject) m_saveProject->setDelegate(nullptr);
    if (m_saveKit) m_saveKit->setDelegate(nullptr);
}

// The box gets an empty answer callback because the taps are wired as button targets below. Button
// indexes follow the order of the title list: 0 is Cancel, 1 is Discard, 2 is Save, so reordering
// the titles means rewiring the targets.
void DVUnsavedWorkViewController::build(ui::LayoutContext& ctx, DVUnsavedWorkViewController& owner)
{
    auto& box = ctx.outlet(
        "box", owner.m_box,
        ui::make<DVMessageDialogView>(ctx.profile(), owner.m_kitSaving ? kKitTitle : kWorkTitle,
                                      owner.m_message, std::vector<std::string>{"Cancel", "Discard", "Save"},
                                      std::function<void(std::size_t)>()));
    box.styleUnsavedWorkButtons();
    box.button(0)->addTarget(ui::action(&owner, &DVUnsavedWorkViewController::clickCancel),
                             ui::kTouchUpInside);
    box.button(1)->addTarget(ui::action(&owner, &DVUnsavedWorkViewController::clickDiscard),
                             ui::kTouchUpInside);
    box.button(2)->addTarget(ui::action(&owner, &DVUnsavedWorkViewController::clickSave), ui::kTouchUpInside);
    owner.setView(owner.m_box);
}

void DVUnsavedWorkViewController::registerLayout()
{
    // The static initialiser runs once per process, so constructing many questions registers the
    // layout a single time.
    static const bool registered = [] {
        ui::layouts().add<DVUnsavedWorkViewController>(
            kLayoutName, &DVUnsavedWorkViewController::build, {"box"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                auto question =
                    ui::Ref<DVUnsavedWorkViewController>(new DVUnsavedWorkViewController(LayoutOnly{}));
                question->setMessage(textWithName(kOpenProjectMessage, "Club - Breathless"));
                return question;
            });
        return true;
    }();
    (void)registered;
}

void DVUnsavedWorkViewController::setMessage(const std::string& message)
{
    // Kept even before the view exists: build() reads the stored text, and a box already built is
    // updated directly.
    m_message = message;
    if (m_box) m_box->setMessageToFit(message);
}

void DVUnsavedWorkViewController::setKitSaving(bool kitSaving)
{
    m_kitSaving = kitSaving;
    if (m_box) m_box->setTitle(kitSaving ? kKitTitle : kWorkTitle);
}

void DVUnsavedWorkViewController::viewWillAppear(bool)
{
    if (m_box) m_box->setTitle(m_kitSaving ? kKitTitle : kWorkTitle);
}

void DVUnsavedWorkViewController::clickCancel()
{
    if (isCovered()) return;
    if (m_delegate) m_delegate->unsavedWorkDidCancel();
}

void DVUnsavedWorkViewController::clickDiscard()
{
    if (isCovered()) return;
    if (m_delegate) m_delegate->unsavedWorkDidDiscard();
}

void DVUnsavedWorkViewController::clickSave()
{
    if (isCovered()) return;
    DVAppShell& shell = requireAppShell(m_shell, "the unsaved-work question");
    if (m_kitSaving) {
        shell.lockUI(false);
        m_saveKit = std::make_shared<DVSaveKitDialog>();
        m_saveKit->setLoadOnSuccess(false);
        m_saveKit->setDelegate(this);
        m_saveKit->show();
        return;
    }
    // The direct save is tried only for a path in the user library. If it fails, control falls
    // through to the name step instead of answering, so the delegate never hears Save for an
    // unwritten project.
    const std::string path = ProjectInfo::get().getProjectPath();
    if (ProjectParser::isUserProject(path) && shell.dispatcher().saveProject(path)) {
        ProjectParser::updateProjects();
        if (m_delegate) m_delegate->unsavedWorkDidSave();
        return;
    }
    // Never saved, a factory or template project, or the direct save failed: ask for a name.
    shell.lockUI(false);
    m_saveProject = std::make_shared<DVSaveProjectDialog>(shell);
    m_saveProject->setDelegate(this);
    m_saveProject->show();
}

void DVUnsavedWorkViewController::saveProjectDidSave()
{
    // The finished step is dropped first and the delegate is called last, because the owner takes
    // this question off the stack in response.
    m_saveProject.reset();
    if (m_delegate) m_delegate->unsavedWorkDidSave();
}

// Cancelling the name step cancels the whole question, so the asker does not go on to replace the
// project.
void DVUnsavedWorkViewController::saveProjectDidCancel()
{
    m_saveProject.reset();
    if (m_delegate) m_delegate->unsavedWorkDidCancel();
}

void DVUnsavedWorkViewController::didSaveKit()
{
    m_saveKit.reset();
    if (m_delegate) m_delegate->unsavedWorkDidSave();
}
