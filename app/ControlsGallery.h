#pragma once
// The window's root until the screens exist: the interface layer's controls and the help page in a web
// view, so the window shows what the layer draws and takes clicks, typing and scrolling. Main thread.
#include "platform/ui/ViewController.h"

namespace app {

ui::Ref<ui::ViewController> makeControlsGallery();

} // namespace app
