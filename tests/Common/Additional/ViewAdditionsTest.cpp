// The view, button, image, label and application additions, on the headless host.
#include "Common/Additional/DVView.h"
#include "Common/Additional/NSString+DVAdditional.h"
#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/Additional/UIView+DVAdditional.h"
#include "Common/Additional/ViewAttributes+DVAdditional.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ImageContext.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ui;

namespace {

// Paints one colour over the whole size at scale 1, so points and pixels agree and a test can tell
// images apart by their size alone.
Ref<Image> solid(Size size, Color c)
{
    ImageContext ic(size, false, 1);
    ic.context().setFillColor(c);
    ic.context().fillRect({{0, 0}, size});
    return ic.image();
}

// A resources folder of the test's own with the named PNGs.
struct Resources
{
    // The files have to exist before they are looked up, and the cache is cleared so that images
    // loaded by name in an earlier test aren't served in place of these. The folder carries the
    // running test's name, so the constructor needs a test to be running.
    explicit Resources(const std::vector<std::pair<std::string, Size>>& images)
    {
        dir = std::filesystem::path(foundation::sandboxRootPath()) /
              ("res-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir / "images");
        for (const auto& [name, size] : images)
            solid(size, Color::white())->writePng((dir / "images" / (name + ".png")).string());
        foundation::setResourcesPathOverride(dir.string());
        Image::clearNamedCache();
    }
    // Runs also when an ASSERT leaves the test early, so later tests get the normal resources back
    // and no cached image of this folder.
    ~Resources()
    {
        foundation::setResourcesPathOverride(std::nullopt);
        Image::clearNamedCache();
    }
    std::filesystem::path dir;
};

} // namespace

TEST(ButtonAdditions, StateImagesFallBackWhereTheSetLacksThem)
{
    // The Rec files differ in width among themselves, and so do the Loop files, so the width read
    // back tells which file a state got. Loop_off_pressed and DialogRightBtnDisabled are absent,
    // which is what the fallback checks below rest on.
    Resources res({{"Rec", {10, 10}},
                   {"RecTouch", {11, 10}},
                   {"RecDown", {12, 10}},
                   {"RecDownTouch", {13, 10}},
                   {"RecDisabled", {14, 10}},
                   {"Loop_off", {30, 20}},
                   {"Loop_on", {31, 20}},
                   {"Loop_on_pressed", {32, 20}},
                   {"Loop_disabled", {33, 20}},
                   {"DialogRightBtn", {40, 44}},
                   {"DialogRightBtnTouch", {40, 44}}});
    Button b;
    UIButtonDVAdditional::setImagesForAllStates(b, "Rec");
    const std::pair<unsigned, double> states[] = {{kStateNormal, 10},
                                                  {kStateHighlighted, 11},
                                                  {kStateSelected, 12},
                                                  {kStateSelected | kStateHighlighted, 13},
                                                  {kStateDisabled, 14}};
    for (const auto& [state, width] : states) EXPECT_EQ(b.imageForState(state)->size().width, width) << state;

    Button loop;
    UIButtonDVAdditional::setResizeableImagesForAllStates(loop, "Loop", "Loop");
    // No "_off_pressed": highlighted shows "_off"; the foreground keeps no caps, the background has 10
    // points.
    const std::pair<unsigned, double> loopStates[] = {{kStateNormal, 30},
                                                      {kStateHighlighted, 30},
                                                      {kStateSelected, 31},
                                                      {kStateSelected | kStateHighlighted, 32},
                                                      {kStateDisabled, 33}};
    for (const auto& [state, width] : loopStates) {
        EXPECT_EQ(loop.imageForState(state)->size().width, width) << state;
        EXPECT_FALSE(loop.imageForState(state)->isResizable());
        EXPECT_EQ(loop.backgroundImageForState(state)->capInsets(), (EdgeInsets{10, 10, 10, 10}));
    }
    EXPECT_EQ(UIButtonDVAdditional::iconImageName(loop), "DONTUSETHIS!");
    EXPECT_EQ(UIButtonDVAdditional::backgroundImageName(loop), "DONTUSETHIS!");

    Button dialog;
    UIButtonDVAdditional::setDialogStyle(dialog, "DialogRightBtn", "OK", 2, "Bold");
    // The insets run top, left, bottom, right. Left 2 and right 37 take 39 of the 40 points of
    // width, which leaves a column of one point to stretch; top 5 and bottom 10 leave 29 of the 44
    // in height.
    EXPECT_EQ(dialog.backgroundImageForState(kStateNormal)->capInsets(), (EdgeInsets{5, 2, 10, 37}));
    // The set has no disabled file, so the disabled state takes over the highlighted image.
    EXPECT_EQ(dialog.backgroundImageForState(kStateDisabled),
              dialog.backgroundImageForState(kStateHighlighted));
    EXPECT_EQ(dialog.titleForState(kStateHighlighted), "OK");
    EXPECT_EQ(dialog.titleFont(), Font::named("HelveticaNeue-Bold", 16));
    EXPECT_EQ(dialog.titleColorForState(kStateDisabled), UIColorDVAdditional::buttonGreyTextColorDisabled());
    EXPECT_EQ(dialog.titleEdgeInsets(), (EdgeInsets{-1, 0, 0, 0}));
}

TEST(ImageAdditions, StretchableCapsTakeTheWholeImageAndMasksHideWhite)
{
    struct Case
    {
        Size size;
        EdgeInsets caps;
    };
    // The left and top caps are half the size rounded down, the right and bottom ones the rest:
    // width 21 splits into 10 and 11, height 9 into 4 and 5, and a single point into 0 and 1. Each
    // pair adds up to the whole image.
    for (const Case& c :
         {Case{{21, 9}, {4, 10, 5, 11}}, Case{{20, 10}, {5, 10, 5, 10}}, Case{{1, 1}, {0, 0, 1, 1}}})
        EXPECT_EQ(UIImageDVAdditional::stretchableImageFromImage(solid(c.size, Color::white()))->capInsets(),
                  c.caps);
    EXPECT_EQ(UIImageDVAdditional::stretchableImageFromImage(nullptr), nullptr);

    // The left pixel of the mask is painted white and the right one stays unpainted, so the red
    // image should lose its left pixel and keep its right one.
    ImageContext mask({2, 1}, true, 1);
    mask.context().setFillColor(Color::white());
    mask.context().fillRect({0, 0, 1, 1});
    const auto masked =
        UIImageDVAdditional::maskImage(solid({2, 1}, Color::from255(255, 0, 0)), mask.image());
    EXPECT_LT(masked->pixel(0, 0).alpha, 0.05);
    EXPECT_GT(masked->pixel(1, 0).alpha, 0.95);
}

TEST(ViewAdditions, AlignFadeAndSpring)
{
    test::HeadlessHost host;
    auto vc = make<ViewController>();
    auto parent = make<View>(Rect{0, 0, 200, 100});
    auto v = make<View>(Rect{0, 0, 101, 31});
    parent->addSubview(v);
    vc->view().addSubview(parent);
    host.setRoot(vc);
    UIViewDVAdditional::alignToCenterOf(*v, *parent);
    // (200 - 101) / 2 is 49.5 and (100 - 31) / 2 is 34.5; both go down to whole points.
    EXPECT_EQ(v->frame(), (Rect{49, 34, 101, 31}));

    // Showing a shown view does nothing; hiding fades out and ends hidden; showing again ends visible.
    UIViewDVAdditional::showViewWithFade(*v, true, 0.3, 0);
    EXPECT_EQ(v->alpha(), 1);
    UIViewDVAdditional::showViewWithFade(*v, false, 0.3, 0.1);
    // With a delay of 0.1 the fade has run 0.15 of its 0.3 seconds here, so alpha lies between the
    // ends and the view isn't hidden yet. It finishes at 0.4, before the 0.45 reached by the next
    // advance.
    host.advance(0.25);
    EXPECT_GT(v->alpha(), 0);
    EXPECT_LT(v->alpha(), 1);
    EXPECT_FALSE(v->isHidden());
    host.advance(0.2);
    EXPECT_EQ(v->alpha(), 0);
    EXPECT_TRUE(v->isHidden());
    UIViewDVAdditional::showViewWithFade(*v, true, 0.3, 0);
    EXPECT_FALSE(v->isHidden());
    // A hide started during the show replaces it; the view ends hidden.
    host.advance(0.1);
    UIViewDVAdditional::showViewWithFade(*v, false, 0.1, 0);
    host.advance(0.2);
    // By now 0.3 seconds have passed since the show began, its full length, so an ending of the
    // replaced show would have left the view visible.
    EXPECT_TRUE(v->isHidden());

    // The spring hides to a zero-size, visible view at the old centre, and shows back to the frame.
    auto s = make<View>(Rect{10.5, 20.25, 50, 40});
    vc->view().addSubview(s);
    UIViewDVAdditional::showViewWithSpring(*s, false, 0.4, 0);
    host.advance(0.5);
    // The old centre is (35.5, 40.25), from 10.5 + 25 and 20.25 + 20, and the frame's origin drops
    // to whole points.
    EXPECT_EQ(s->frame(), (Rect{35, 40, 0, 0}));
    EXPECT_FALSE(s->isHidden());
    EXPECT_EQ(s->alpha(), 1);
    EXPECT_DOUBLE_EQ(UIViewDVAdditional::springProgress(1, 0.8, 1), 1);
    EXPECT_GT(UIViewDVAdditional::springProgress(0.5, 0.8, 1), 0.9);
}

TEST(LabelAdditions, KernTruncationAndOutlinedStyles)
{
    test::HeadlessHost host(DeviceProfile::named("iphone6"));
    Label l(Rect{0, 0, 60, 24});
    UILabelDVAdditional::setTextWithKern(l, std::string("Kit"), 0.64);
    // Without a text the call changes nothing: the old text stays, and the kern of 2.1 isn't taken
    // over.
    UILabelDVAdditional::setTextWithKern(l, std::nullopt, 2.1);
    EXPECT_EQ(l.text(), "Kit");
    EXPECT_EQ(l.kern(), 0.64);
    EXPECT_FALSE(UILabelDVAdditional::textWillTruncate(l));
    l.setText("A much longer name than sixty points");
    l.setLineBreakMode(LineBreakMode::WordWrap);
    EXPECT_TRUE(UILabelDVAdditional::textWillTruncate(l));

    OutlinedLabel o;
    const Color green{0.2, 0.9, 0.4, 1};
    UILabelDVAdditional::setSelectedStyle(o, true, green, false, true);
    EXPECT_EQ(o.textColor(), green);
    EXPECT_EQ(o.shadowBlur(), 17);
    // The stroke is the selected colour with its channels cut to a fifth, here 0.04, 0.18 and
    // 0.08, at an alpha of 0.85.
    EXPECT_EQ(o.strokeColor(), (Color{0.2 * 0.2, 0.9 * 0.2, 0.4 * 0.2, 0.85}));
    EXPECT_EQ(o.strokeSize(), 1);
    EXPECT_EQ(o.strokePosition(), StrokePosition::Outside);
    // The same label is reused, so this also checks that deselecting takes back the outline set
    // above. With no colour passed, the text falls to the grey of the device, which is why the
    // host names a phone.
    UILabelDVAdditional::setSelectedStyle(o, false);
    EXPECT_EQ(o.textColor(), Color::from255(193, 193, 193)) << "phone grey";
    EXPECT_EQ(o.shadowOffset(), (Size{0, -1}));
    EXPECT_EQ(o.strokeSize(), 0);
    UILabelDVAdditional::setSelectedStyle(o, false, green);
    EXPECT_FALSE(o.shadowColor().has_value());
}

TEST(AttributeAdditions, RowHeightMultiplyColourBorderAndConstraintDescription)
{
    for (const auto& p : DeviceProfile::all()) {
        test::HeadlessHost host(p);
        EXPECT_EQ(UITableViewDVAdditional::heightForRow(), p.isPad() ? 49 : 41) << p.name;
    }
    ImageView iv(solid({4, 4}, Color::white()));
    UIImageViewDVAdditional::setMultiplyColor(iv, Color::from255(255, 0, 0));
    EXPECT_TRUE(iv.image()->isTemplate());
    // The getter answers purple although red was set, so it can't be used to read the tint back.
    EXPECT_EQ(UIImageViewDVAdditional::multiplyColor(iv), Color::purple());
    View v;
    CALayerXibConfiguration::setBorderUIColor(v, Color::white());
    EXPECT_EQ(CALayerXibConfiguration::borderUIColor(v), Color::white());
    EXPECT_EQ(NSLayoutConstraintDVAdditional::description(LayoutConstant(12.5, 750, "padGap")),
              "id: padGap, constant: 12.500000");

    // Five setter calls give four lines, because DVImageView's setCenter logs nothing. The count
    // is asserted before the lines are indexed.
    const auto lines = dvtest::capturedLog([] {
        DVView d;
        d.setFrame({1.5, 2, 10, 10});
        d.setHidden(true);
        d.setAlpha(0.25);
        DVImageView di;
        di.setCenter({3, 4});
        di.setHidden(false);
    });
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("setFrame: 1.5, 2"), std::string::npos);
    EXPECT_NE(lines[1].find("setHidden: 1"), std::string::npos);
    EXPECT_NE(lines[2].find("setAlpha: 0.250000"), std::string::npos);
    EXPECT_NE(lines[3].find("setHidden: 0"), std::string::npos);
}

namespace {

// Holds plain pointers and owns nothing: the test's host and root controller have to outlive their
// use through it. The root view is derived from phoneRoot and is null as long as that is.
struct TestDelegate : ApplicationDelegate
{
    Window* window() const override { return win; }
    ViewController* phoneRootController() const override { return phoneRoot; }
    View* phoneRootView() const override { return phoneRoot ? &phoneRoot->view() : nullptr; }
    Window* win = nullptr;
    ViewController* phoneRoot = nullptr;
};

} // namespace

TEST(ApplicationAdditions, RootViewActiveButtonsAndPresentation)
{
    for (const char* profile : {"ipad", "iphone5"}) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        TestDelegate delegate;
        // The shared application outlives this local delegate, so the end of the round has to
        // unset it before the delegate goes.
        Application::shared().setDelegate(&delegate);
        EXPECT_EQ(UIApplicationDVAdditional::baseAppDelegate(), &delegate);
        auto root = make<ViewController>();
        host.setRoot(root);
        delegate.win = &host.window();
        delegate.phoneRoot = root.get();
        EXPECT_EQ(UIApplicationDVAdditional::rootView(), &root->view());

        auto panel = make<View>(Rect{0, 0, 300, 300});
        auto button = make<Button>(Rect{100, 100, 60, 60});
        panel->addSubview(button);
        root->view().addSubview(panel);
        EXPECT_TRUE(UIApplicationDVAdditional::isButtonActive(*button));
        // Added after the panel and therefore above it. It spans 120 to 140 on both axes, around
        // the button's centre at 130, so it takes touches there although most of the button stays
        // in view.
        auto cover = make<View>(Rect{120, 120, 20, 20});
        root->view().addSubview(cover);
        EXPECT_FALSE(UIApplicationDVAdditional::isButtonActive(*button));
        cover->setUserInteractionEnabled(false);
        EXPECT_TRUE(UIApplicationDVAdditional::isButtonActive(*button));

        EXPECT_FALSE(UIApplicationDVAdditional::isPresentingViewController());
        root->present(make<ViewController>(), Presentation::FullScreen, false);
        EXPECT_TRUE(UIApplicationDVAdditional::isPresentingViewController());
        // The presented screen lies beside the root view, not in it: the test looks at the root view only.
        EXPECT_TRUE(UIApplicationDVAdditional::isButtonActive(*button));
        root->dismiss(false);
        EXPECT_FALSE(UIApplicationDVAdditional::isPresentingViewController());
        Application::shared().setDelegate(nullptr);
    }
    // With the delegate unset there is no root to find, and the caller gets null.
    EXPECT_EQ(UIApplicationDVAdditional::rootView(), nullptr);
}

TEST(StringAdditions, SizeOfStringForFontIsTheOneLineSize)
{
    const Font f = Font::named("HelveticaNeue-Medium", 14);
    const Size one = NSStringDVAdditional::sizeOfStringForFont("Kit 1", f);
    const Size two = NSStringDVAdditional::sizeOfStringForFont("Kit 1 Kit 1", f);
    EXPECT_GT(one.width, 0);
    // The longer string holds the shorter one twice plus a space, so about double the width is
    // expected; 1.8 leaves room for kerning and rounding.
    EXPECT_GT(two.width, one.width * 1.8);
    EXPECT_EQ(one.height, two.height);
    EXPECT_GT(NSStringDVAdditional::sizeOfStringForFont("Kit", Font::named("HelveticaNeue", 21)).height,
              one.height);
}
