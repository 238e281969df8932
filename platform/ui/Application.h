#pragma once
// The application object as far as the views need it now: the delegate (which owns the window and, on
// phones, the root controller that hosts dialogs). The life cycle, URL opening and background tasks come
// with the window host. Main thread only.
#include "platform/ui/DeviceProfile.h"

namespace ui {

class View;
class ViewController;
class Window;

class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual Window* window() const = 0;
    // On phones: the controller standing at the root of the screens, and the view of it that hosts dialogs
    // and overlays. Tablets use the window's root controller and its view.
    virtual ViewController* phoneRootController() const { return nullptr; }
    virtual View* phoneRootView() const { return nullptr; }
};

class Application
{
public:
    static Application& shared();

    // Non-owning: the delegate outlives its registration (it clears it in its destructor).
    void setDelegate(ApplicationDelegate* delegate) { m_delegate = delegate; }
    ApplicationDelegate* delegate() const { return m_delegate; }
    Idiom idiom() const { return DeviceProfile::current().idiom; }

private:
    ApplicationDelegate* m_delegate = nullptr;
};

} // namespace ui
