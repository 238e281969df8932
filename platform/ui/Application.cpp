#include "platform/ui/Application.h"

namespace ui {

Application& Application::shared()
{
    static Application app;
    return app;
}

} // namespace ui
