#include "ipad/Screens/DVMenuViewController.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "ipad/Screens/DVScreens.h"

namespace {

void build(ui::LayoutContext& ctx, DVMenuViewController&)
{
    ctx.root().setBackgroundColor(ui::Color::from255(20, 21, 24));
    ctx.root().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
}

} // namespace

void DVMenuViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVMenuViewController>(kLayoutName, &build);
        DVMenuLeftViewController::registerLayout();
        DVMenuRightViewController::registerLayout();
        return true;
    }();
    (void)registered;
}

DVMenuViewController::DVMenuViewController(DVMenuHooks hooks)
    : ui::ViewController(kLayoutName), m_hooks(std::move(hooks))
{
    registerLayout();
}

void DVMenuViewController::viewDidLoad()
{
    ui::View& root = view();
    m_right = ui::make<DVMenuRightViewController>();
    m_left = ui::make<DVMenuLeftViewController>(m_hooks, &m_right->view());
    m_left->delegate = this;
    m_left->setAppShell(m_shell);
    const double listWidth = m_left->view().frame().width();
    m_left->view().setFrame({0, 0, listWidth, root.bounds().height()});
    m_right->view().setFrame({listWidth, 0, DVMenuRightViewController::kWidth, root.bounds().height()});
    m_right->view().setAutoresizingMask(ui::kFlexibleHeight);
    addChild(m_left);
    addChild(m_right);
    root.addSubview(m_left->viewRef());
    root.addSubview(m_right->viewRef());
    root.setClipsToBounds(true);
}

void DVMenuViewController::viewDidLayoutSubviews()
{
    if (UIDevicePlatform::isPadPro() && m_left && m_right)
        DVPadProLayoutHelper::layoutLeft(m_left->view(), m_right->view(), view().bounds());
}

void DVMenuViewController::menuLeftShouldClose()
{
    if (m_hooks.moveToPerformance) m_hooks.moveToPerformance();
}

bool DVMenuViewController::isDrumvale1InTheAppStore()
{
    return m_hooks.isDrumvale1InTheAppStore && m_hooks.isDrumvale1InTheAppStore();
}
