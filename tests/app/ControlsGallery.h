#pragma once
// A test fixture: the interface layer's controls and the help page in a web view on one page, rendered for a
// person to look at what the layer draws. The program itself starts into its device's screens. Main thread.
#include "platform/ui/ViewController.h"

namespace app {

ui::Ref<ui::ViewController> makeControlsGallery();

} // namespace app
