/*
 * Sets the menu's list and content panel side by side as child controllers and passes the list's
 * requests on to the root. Loading makes both children and places them once; on the large tablet
 * each layout pass then splits the screen again. Loading and both delegate answers go through
 * root(), which ends the program if no root was given.
 */
#include "ipad/Screens/DVMenuViewController.h"

#include "ipad/Screens/DVRootViewController.h"
#include "ipad/Screens/DVScreens.h"

#include <cstdio>
#include <cstdlib>

void DVMenuViewController::build(ui::LayoutContext& ctx, DVMenuViewController& owner)
{
    ctx.root().setBackgroundColor(ui::Color::from255(20, 21, 24));
    ctx.root().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    owner.m_largeTabletSplit = ui::variantMetrics<bool>(ctx.profile(), {{"", false}, {"Pro", true}});
}

void DVMenuViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVMenuViewController>(
            kLayoutName, &DVMenuViewController::build, {}, [](const std::string&) {
                // With a null root, running viewDidLoad on this instance would abort in root().
                return ui::Ref<ui::ViewController>(ui::make<DVMenuViewController>(nullptr));
            });
        DVMenuLeftViewController::registerLayout();
        DVMenuRightViewController::registerLayout();
        return true;
    }();
    (void)registered;
}

DVMenuViewController::DVMenuViewController(DVRootViewController* root)
    : ui::ViewController(kLayoutName), m_root(root)
{
    registerLayout();
}

DVRootViewController& DVMenuViewController::root() const
{
    // An explicit check with a message, which unlike an assert also stops builds that define
    // NDEBUG.
    if (m_root == nullptr) {
        std::fprintf(stderr, "drumvale: the tablet menu was used without the root that owns it\n");
        std::abort();
    }
    return *m_root;
}

void DVMenuViewController::viewDidLoad()
{
    ui::View& screen = view();
    // The panel comes first because the list's constructor takes its view without owning it;
    // m_right keeps that view's controller alive.
    m_right = ui::make<DVMenuRightViewController>();
    m_left = ui::make<DVMenuLeftViewController>(root().shell(), &m_right->view());
    m_left->delegate = this;
    // The panel starts where the list's own width ends: a 368-point list puts it at x 368, ending
    // at 944.
    const double listWidth = m_left->view().frame().width();
    m_left->view().setFrame({0, 0, listWidth, screen.bounds().height()});
    m_right->view().setFrame({listWidth, 0, DVMenuRightViewController::kWidth, screen.bounds().height()});
    m_right->view().setAutoresizingMask(ui::kFlexibleHeight);
    addChild(m_left);
    addChild(m_right);
    screen.addSubview(m_left->viewRef());
    screen.addSubview(m_right->viewRef());
    screen.setClipsToBounds(true);
}

void DVMenuViewController::viewDidLayoutSubviews()
{
    // The children are null until viewDidLoad, and a layout pass may come before that.
    if (m_largeTabletSplit && m_left && m_right)
        DVPadProLayoutHelper::layoutLeft(m_left->view(), m_right->view(), view().bounds());
}

void DVMenuViewController::menuLeftShouldClose()
{
    root().moveToScreen(DVScreenPerformance);
}

bool DVMenuViewController::isDrumvale1InTheAppStore()
{
    return root().isDrumvale1InTheAppStore();
}
