#pragma once
// A headless window whose root controller's view hosts a dialog manager and its dimming overlay: the
// stage the dialog and import tests show their dialogs on.
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "platform/ui/HeadlessHost.h"

#include <memory>

struct DialogStage
{
    ui::test::HeadlessHost host;
    ui::Ref<ui::ViewController> root = ui::make<ui::ViewController>();
    DVDimmingOverlay overlay{[this] { return &root->view(); }};
    std::unique_ptr<DVDialogManager> manager;

    explicit DialogStage(const char* device = "ipad") : host(ui::DeviceProfile::named(device))
    {
        host.setRoot(root);
        DVDialogManager::Environment env;
        env.rootView = [this] { return &root->view(); };
        env.overlay = &overlay;
        env.isPad = host.profile().isPad();
        manager = std::make_unique<DVDialogManager>(env);
    }
};
