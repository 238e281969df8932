/*
 * Turns touches on an XY pad and moves of a mix slider into parameter values of one effect slot,
 * and shows that slot's state. build creates the views, viewDidLoad styles them, and
 * viewDidLayoutSubviews measures the knob's travel, which the conversions between positions and
 * values depend on. Touches pass through frameForTouch into setSliderToFrame, directly or by way
 * of the glide timer, and from there into the slot. In the other direction selectFxIndex reads the
 * slot and places the knob without sending anything. Both directions share the last X and Y and
 * the current knob frame, by which they recognise what has changed.
 */
#include "Common/Views/Mixer/DVFXViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

// The panel's own placement of its parts; the code relies only on the outlets.
struct PanelMetrics
{
    ui::Size size;         // the panel; 0 width: the screen's width
    ui::Rect placeholder;  // the pad; 0 width: the panel's width less x and the right margin
    double rightMargin;    // of the pad and the slider, when they follow the panel's width
    double knob;           // the knob's side
    double headHeight;     // the title row
    double labelThickness; // X and Y labels across their text
    double mixY;           // top of the mix row
    double titleFont;
};

// The rows must fit under each other. Here the pad ends at 48 + 230 = 278, the X label runs from
// 284 to 302, and the mix row, 36 high, from 308 to 344 of 350. Check the same sums when changing
// any of the three sets.
constexpr PanelMetrics kPanelPad{{330, 350}, {40, 48, 276, 230}, 14, 44, 42, 18, 308, 17};
constexpr PanelMetrics kPanelPadPro{{420, 424}, {44, 52, 360, 300}, 16, 52, 46, 20, 384, 19};
constexpr PanelMetrics kPanelPhone{{0, 292}, {38, 44, 0, 184}, 12, 40, 40, 16, 252, 16};

// Grey levels of the pad: background and lines, by device and by whether the unit runs an effect.
struct GridGreys
{
    double background, lines;
};
constexpr GridGreys kGridEffect[2] = {{43, 68}, {35, 58}};   // iPhone, iPad; also the loaded look
constexpr GridGreys kGridNoEffect[2] = {{58, 66}, {48, 58}}; // "No Effect"

ui::Color grey(double level)
{
    return ui::Color::fromWhite(level / 255.0);
}

double labelLength(const ui::Label& label)
{
    ui::TextStyle style;
    style.font = label.font();
    // The 8 extra points leave room around the text, and the length is cut to whole points: a text
    // 51.3 wide gives 59.
    return std::trunc(ui::measureText(label.text(), style).width + 8);
}

} // namespace

DVFXViewController::DVFXViewController() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

DVFXViewController::~DVFXViewController()
{
    // The timer's callback uses this object through a raw pointer, so the timer must be gone
    // before the members are destroyed.
    stopGlide();
    releaseUI();
}

void DVFXViewController::registerLayout()
{
    // Runs once however many panels are constructed. The outlet names listed here are the ones
    // build passes to ctx.outlet, so a renamed or added outlet has to change in both places.
    static const bool registered = [] {
        ui::layouts().add<DVFXViewController>(
            kLayoutName, &DVFXViewController::build,
            {"fxSlider", "fxSliderImageView", "fxTitleLabel", "mixLabel", "mixSlider", "userInteractionView",
             "xEffectLabel", "yEffectLabel", "fxNumberImageView", "fxSelectionArrow",
             "gridBackgroundImageView", "gridBorderImageView", "gridPlaceholderView", "gridBg"},
            [](const std::string&) -> ui::Ref<ui::ViewController> { return ui::make<DVFXViewController>(); });
        return true;
    }();
    (void)registered;
}

void DVFXViewController::build(ui::LayoutContext& ctx, DVFXViewController& owner)
{
    const PanelMetrics m = ui::variantMetrics<PanelMetrics>(ctx.profile(), {{"", kPanelPad},
                                                                            {"Pro", kPanelPadPro},
                                                                            {"5", kPanelPhone},
                                                                            {"6", kPanelPhone},
                                                                            {"6Plus", kPanelPhone}});
    const double width = m.size.width > 0 ? m.size.width : ctx.profile().bounds().width();
    // Kept for later, because viewDidLoad, the layout pass and the colours choose by it after the
    // build context is gone.
    owner.m_isPad = ctx.profile().isPad();
    const ui::Size size{width, m.size.height};
    ui::Rect pad = m.placeholder;
    // On a screen 375 wide the phone's pad becomes 375 - 38 - 12 = 325 wide.
    if (pad.size.width <= 0) pad.size.width = width - pad.origin.x - m.rightMargin;
    const bool followsWidth = m.size.width <= 0;

    auto root = ui::make<ui::View>(ui::Rect({0, 0}, size));
    root->setAutoresizingMask(followsWidth ? unsigned(ui::kFlexibleWidth) : 0u);

    // The title row: badge, effect name and the arrow; the whole row opens the effect list.
    const double badgeH = 22;
    auto& badge = ctx.outlet("fxNumberImageView", owner.m_fxNumberImageView,
                             ui::make<ui::ImageView>(ui::Rect(14, (m.headHeight - badgeH) / 2, 40, badgeH)));
    badge.setContentMode(ui::ContentMode::ScaleAspectFit);
    root->addSubview(owner.m_fxNumberImageView);
    // The title leaves 8 points to its neighbours on each side: the badge ends at 14 + 40 = 54 and
    // the title starts at 62; it ends 44 before the right edge, where the arrow starts at 36.
    auto& title = ctx.outlet("fxTitleLabel", owner.m_fxTitleLabel,
                             ui::make<ui::Label>(ui::Rect(62, 0, width - 62 - 44, m.headHeight)));
    title.setFont(ui::Font::named("HelveticaNeue-Medium", m.titleFont));
    title.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_fxTitleLabel);
    auto& arrow = ctx.outlet("fxSelectionArrow", owner.m_fxSelectionArrow,
                             ui::make<ui::ImageView>(ui::Rect(width - 36, (m.headHeight - 20) / 2, 20, 20)));
    arrow.setContentMode(ui::ContentMode::ScaleAspectFit);
    arrow.setAutoresizingMask(ui::kFlexibleLeftMargin);
    root->addSubview(owner.m_fxSelectionArrow);
    // The button has no title and is added after the badge, the name and the arrow, so it lies
    // over them and takes the taps of the whole row.
    auto select = ui::make<ui::Button>(ui::Rect(0, 0, width, m.headHeight));
    select->accessibilityLabel = "Select Effect";
    select->setAutoresizingMask(ui::kFlexibleWidth);
    select->addTarget(ui::action(&owner, &DVFXViewController::showVariantsSelected), ui::kTouchUpInside);
    root->addSubview(select);

    // The pad: its backdrop and border around the placeholder, which holds the grid, the knob and the
    // touch area.
    const ui::Rect around{pad.origin.x - 2, pad.origin.y - 2, pad.size.width + 4, pad.size.height + 4};
    auto& bg = ctx.outlet("gridBackgroundImageView", owner.m_gridBackgroundImageView,
                          ui::make<ui::ImageView>(around));
    bg.setBackgroundColor(grey(24));
    bg.layer().cornerRadius = 5;
    bg.setAutoresizingMask(followsWidth ? unsigned(ui::kFlexibleWidth) : 0u);
    root->addSubview(owner.m_gridBackgroundImageView);
    auto& placeholder =
        ctx.outlet("gridPlaceholderView", owner.m_gridPlaceholderView, ui::make<ui::View>(pad));
    placeholder.setAutoresizingMask(followsWidth ? unsigned(ui::kFlexibleWidth) : 0u);
    root->addSubview(owner.m_gridPlaceholderView);
    auto& grid = ctx.outlet("gridBg", owner.m_gridBg, ui::make<DVGridView>(ui::Rect({0, 0}, pad.size)));
    grid.turnOnGrid();
    grid.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    placeholder.addSubview(owner.m_gridBg);
    auto& knob = ctx.outlet("fxSlider", owner.m_fxSlider, ui::make<ui::View>(ui::Rect(0, 0, m.knob, m.knob)));
    // The knob takes no touches itself: the touch view covers the whole pad and the knob follows
    // the points it reports.
    knob.setUserInteractionEnabled(false);
    placeholder.addSubview(owner.m_fxSlider);
    auto& knobImage = ctx.outlet("fxSliderImageView", owner.m_fxSliderImageView,
                                 ui::make<ui::ImageView>(ui::Rect(0, 0, m.knob, m.knob)));
    knobImage.setImage(ui::Image::named("FXSlider"));
    knob.addSubview(owner.m_fxSliderImageView);
    // Added after the grid and the knob, so it lies on top of them. Its frame here is provisional;
    // viewDidLayoutSubviews sets the one the touch calculations use.
    auto& touch = ctx.outlet("userInteractionView", owner.m_userInteractionView,
                             ui::make<DVUserInteractionView>(ui::Rect({0, 0}, pad.size)));
    touch.accessibilityLabel = "XY Pad";
    placeholder.addSubview(owner.m_userInteractionView);
    auto& border =
        ctx.outlet("gridBorderImageView", owner.m_gridBorderImageView, ui::make<ui::ImageView>(around));
    border.layer().cornerRadius = 5;
    border.layer().borderWidth = 1;
    border.layer().borderColor = grey(70);
    // The border lies above the pad, so it must let touches through to the touch view below.
    border.setUserInteractionEnabled(false);
    border.setAutoresizingMask(followsWidth ? unsigned(ui::kFlexibleWidth) : 0u);
    root->addSubview(owner.m_gridBorderImageView);

    // Parameter names: X centred under the pad, Y turned along its left side.
    const ui::Font labelFont = ui::Font::named("HelveticaNeue", m.labelThickness - 6);
    // The width of 80 is only a start, for both labels: layoutEffectLabels fits them to their
    // text. The X label keeps the top given here.
    auto& xLabel =
        ctx.outlet("xEffectLabel", owner.m_xEffectLabel,
                   ui::make<ui::Label>(ui::Rect(pad.origin.x, pad.maxY() + 6, 80, m.labelThickness)));
    xLabel.setFont(labelFont);
    xLabel.setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(owner.m_xEffectLabel);
    auto& yLabel = ctx.outlet("yEffectLabel", owner.m_yEffectLabel,
                              ui::make<ui::Label>(ui::Rect(kYLabelX, pad.origin.y, 80, m.labelThickness)));
    yLabel.setFont(labelFont);
    yLabel.setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(owner.m_yEffectLabel);

    // The mix row.
    auto& mixLabel =
        ctx.outlet("mixLabel", owner.m_mixLabel, ui::make<ui::Label>(ui::Rect(14, m.mixY, 40, 36)));
    mixLabel.setFont(ui::Font::named("HelveticaNeue", 14));
    mixLabel.setText("Mix");
    root->addSubview(owner.m_mixLabel);
    auto& mix = ctx.outlet("mixSlider", owner.m_mixSlider,
                           ui::make<DVFXSlider>(ui::Rect(58, m.mixY, width - 58 - m.rightMargin, 36)));
    mix.accessibilityLabel = "Mix";
    mix.setAutoresizingMask(followsWidth ? unsigned(ui::kFlexibleWidth) : 0u);
    root->addSubview(owner.m_mixSlider);
    owner.setView(root);
}

EffectInfo* DVFXViewController::effectSlot() const
{
    // The slot is looked up on each call and not stored, so the panel holds no pointer to a slot
    // between calls.
    if (m_fxChannelIndex < 0) return nullptr;
    return ProjectInfo::get().getEffect(static_cast<int>(m_fxChannelIndex));
}

void DVFXViewController::viewDidLoad()
{
    // Loading resets the binding and the enabled flag. A unit or flag set before the view is
    // loaded is therefore lost: hosts set them afterwards.
    m_fxChannelIndex = -1;
    m_enabled = true;
    m_mixSlider->setDelegate(this);
    UILabelDVAdditional::setTextWithKern(*m_fxTitleLabel, m_fxTitleLabel->text(), kLabelKern);
    UILabelDVAdditional::setTextWithKern(*m_mixLabel, m_mixLabel->text(), kLabelKern);
    m_gridPlaceholderView->layer().cornerRadius = 3;
    const GridGreys g = kGridEffect[m_isPad ? 1 : 0];
    m_gridBg->setBgColor(grey(g.background));
    m_gridBg->setGridColor(grey(g.lines));
    for (ui::Label* label : {m_xEffectLabel.get(), m_yEffectLabel.get()}) {
        label->setTextColor(m_isPad ? UIColorDVAdditional::textFXLabelColorIpad()
                                    : UIColorDVAdditional::textFXLabelColor());
        label->setBackgroundColor(m_isPad ? UIColorDVAdditional::textFXLabelBkgColorIpad()
                                          : UIColorDVAdditional::textFXLabelBkgColor());
    }
    // A quarter turn makes the text read upwards. From here on the label is placed by its bounds
    // and centre.
    m_yEffectLabel->setTransform(ui::AffineTransform::rotation(-std::numbers::pi / 2));
    view().setClipsToBounds(false);
    // Unbound until a host binds it: the no-effect look, no knob.
    selectFxIndex(0);
}

void DVFXViewController::viewDidLayoutSubviews()
{
    if (!m_gridPlaceholderView) return;
    const ui::Rect p = m_gridPlaceholderView->frame();
    const double margin = m_isPad ? 3 : 2;
    // The touch area starts a few points below the pad's top. On the 330-point panel, with a pad
    // of 276 by 230, it becomes 276 by 227 at y 3.
    m_userInteractionView->setFrame({0, margin, p.width(), p.height() - margin});
    m_mixSlider->prepareSlider();
    const ui::Rect area = m_userInteractionView->frame();
    m_userInteractionArea = area.size;
    // Connected here and not in viewDidLoad, so touches do not reach the panel before its first
    // layout pass.
    m_userInteractionView->setDelegate(this);
    m_sliderYOffset = static_cast<std::int64_t>(area.origin.y);
    m_sliderXOffset = static_cast<std::int64_t>(area.origin.x);
    m_sliderRib = static_cast<std::int64_t>(m_fxSlider->frame().width());
    m_sliderHalfRib = m_sliderRib / 2;
    // The knob's travel is the area less the knob's side, since positions refer to its top left
    // corner. With a side of 44 the 276 by 227 area gives 232 across and 183 down.
    m_sliderMaxXValue = static_cast<std::int64_t>(area.width() - static_cast<double>(m_sliderRib));
    m_sliderMaxYValue = static_cast<std::int64_t>(area.height() - static_cast<double>(m_sliderRib));
    m_gridBg->setNeedsDisplay();
    // The travel may have changed, so the knob has to be placed again for the same X and Y.
    selectFxIndex(0);
}

void DVFXViewController::setChannelIndex(std::int64_t unit)
{
    if (unit != m_fxChannelIndex) {
        m_fxChannelIndex = unit;
        refreshFxNumber();
    }
    // Show the unit's effect without selecting it again: selecting stops its running tails in the engine
    // and marks the project edited.
    selectFxIndex(0);
}

void DVFXViewController::setFxIndex(std::int64_t fx)
{
    EffectInfo* slot = effectSlot();
    // An effect that is already current is not set again, which spares its running tails. Without
    // a slot nothing is stored and the panel shows its unbound look.
    if (slot != nullptr && fx != slot->getCurrentFX()) slot->setCurrentFX(static_cast<Audio::eFX>(fx));
    selectFxIndex(fx);
}

void DVFXViewController::selectFxIndex(std::int64_t)
{
    // Before loading there are no labels or sliders to fill. viewDidLoad calls this again once
    // they exist.
    if (!isViewLoaded()) return;
    EffectInfo* slot = effectSlot();
    const EffectInfo::Entry* entry = slot != nullptr ? &slot->entry(slot->getCurrentFX()) : nullptr;
    UILabelDVAdditional::setTextWithKern(*m_fxTitleLabel, entry != nullptr ? entry->name : std::string(),
                                         kLabelKern);
    m_xEffectLabel->setText(entry != nullptr ? entry->xLabel : std::string());
    m_yEffectLabel->setText(entry != nullptr ? entry->yLabel : std::string());
    // The labels are measured by their text, so this must follow the two setText calls.
    layoutEffectLabels();
    // Without a slot the knob and the mix slider keep their last positions; refreshFxNumber then
    // hides the knob and disables the slider.
    if (slot != nullptr) {
        m_mixSlider->setValue(slot->getCurrentMix(), false);
        placeSliderForValues(slot->getCurrentX(), slot->getCurrentY());
    }
    refreshFxNumber();
}

void DVFXViewController::layoutEffectLabels()
{
    const ui::Size v = view().bounds().size;
    const double xLength = labelLength(*m_xEffectLabel);
    ui::Rect x = m_xEffectLabel->frame();
    // Centred on the whole panel's width: a length of 59 on a panel 330 wide gives floor(135.5) =
    // 135.
    m_xEffectLabel->setFrame({std::floor((v.width - xLength) / 2), x.origin.y, xLength, x.height()});
    // The Y label is turned: its frame's width is its thickness, its height the text's length.
    const double yLength = labelLength(*m_yEffectLabel);
    const double thickness = m_yEffectLabel->bounds().height();
    const double g = m_gridBackgroundImageView->frame().origin.y;
    // Centres the text between the backdrop's top and the panel's bottom. With height 350,
    // backdrop top 46 and length 59 that is floor(122.5) + 46 = 168, so the label's centre lies at
    // 197.5.
    const double y = std::floor((v.height - yLength - g) / 2) + g;
    m_yEffectLabel->setBounds({0, 0, yLength, thickness});
    m_yEffectLabel->setCenter({kYLabelX + thickness / 2, y + yLength / 2});
}

void DVFXViewController::placeSliderForValues(float x, float y)
{
    const ui::Rect knob = m_fxSlider->frame();
    const double nx = static_cast<double>(static_cast<float>(m_sliderMaxXValue) * x);
    // Y grows upwards while frames grow downwards, hence 1 - y. With a travel of 183 and an offset
    // of 3, y 1 gives 3, y 0 gives 186 and y 0.25 gives 140.25.
    const double ny = static_cast<double>(static_cast<float>(m_sliderMaxYValue) * (1.0f - y) +
                                          static_cast<float>(m_sliderYOffset));
    const ui::Rect placed{nx, ny, knob.width(), knob.height()};
    // Equal values alone are not enough to return: a new layout changes the frame for the same X
    // and Y, and the view itself may stand elsewhere than the stored frame says.
    if (x == m_xValue && y == m_yValue && placed == m_currentSliderFrame && placed == knob) return;
    // Storing the values without sending them keeps showing apart from editing. setSliderToFrame
    // later compares with them and sends only real changes.
    m_xValue = x;
    m_yValue = y;
    m_currentSliderFrame = placed;
    m_fxSlider->setFrame(placed);
}

ui::Rect DVFXViewController::frameForTouch(ui::Point p) const
{
    // The point is in the touch area's coordinates, the result in the placeholder's, so Y gains
    // the area's offset. The knob is centred on the finger and kept inside the pad. With side 44,
    // travel 232 by 183 and offset 3, a touch at (100, 50) gives x 78 and y 50 + 3 - 22 = 31; a
    // touch at y 220 lies beyond 183 + 22 and gives 186, where the knob's lower edge meets the
    // pad's bottom at 230.
    const auto px = static_cast<std::int64_t>(p.x);
    const auto py = static_cast<std::int64_t>(p.y);
    double x = 0;
    if (px - m_sliderHalfRib < m_sliderXOffset)
        x = static_cast<double>(m_sliderXOffset);
    else if (px > m_sliderMaxXValue + m_sliderHalfRib)
        x = static_cast<double>(m_sliderMaxXValue);
    else
        x = std::floor(p.x - static_cast<double>(m_sliderHalfRib));
    double y = 0;
    if (py < m_sliderHalfRib)
        y = static_cast<double>(m_sliderYOffset);
    else if (py > m_sliderMaxYValue + m_sliderHalfRib)
        y = static_cast<double>(m_sliderMaxYValue + m_sliderYOffset);
    else
        y = std::floor(p.y + static_cast<double>(m_sliderYOffset - m_sliderHalfRib));
    const ui::Rect knob = m_fxSlider->frame();
    return {x, y, knob.width(), knob.height()};
}

void DVFXViewController::setSliderToFrame(ui::Rect frame)
{
    // The knob moves even when no value can be sent, so these lines come before the check of slot
    // and ranges.
    m_currentSliderFrame = frame;
    m_fxSlider->setFrame(frame);
    EffectInfo* slot = effectSlot();
    // Before layout the touch area may be no larger than the knob: the ranges are then 0 or negative and
    // there is no value to send (a division would hand NaN or infinity to the effect engine).
    const std::int64_t xRange = m_sliderMaxXValue - m_sliderXOffset;
    if (slot == nullptr || xRange <= 0 || m_sliderMaxYValue <= 0) return;
    const float x = static_cast<float>(frame.origin.x - static_cast<double>(m_sliderXOffset)) /
                    static_cast<float>(xRange);
    // X and Y are compared separately, so a purely horizontal drag sends X alone.
    if (x != m_xValue) {
        m_xValue = x;
        slot->setCurrentX(x);
    }
    // Turns the vertical position round, so the top of the pad gives 1. A frame at y 31 with
    // offset 3 and travel 183 gives (183 - 28) / 183, about 0.847, the inverse of
    // placeSliderForValues.
    const float y = static_cast<float>(static_cast<double>(m_sliderMaxYValue) -
                                       (frame.origin.y - static_cast<double>(m_sliderYOffset))) /
                    static_cast<float>(m_sliderMaxYValue);
    if (y != m_yValue) {
        m_yValue = y;
        slot->setCurrentY(y);
    }
}

void DVFXViewController::userInteractionTouchBeganAtPoin(DVUserInteractionView*, ui::Point p)
{
    m_fxSliderImageView->setImage(ui::Image::named("FXSliderActivated"));
    // The knob's frame is in the placeholder's coordinates, so the touch is shifted into them
    // before the test.
    const ui::Point inPad{p.x, p.y + static_cast<double>(m_sliderYOffset)};
    // A touch on the knob takes hold of it at once and centres it on the finger; any other touch
    // starts a glide.
    if (m_currentSliderFrame.contains(inPad)) {
        setSliderToFrame(frameForTouch(p));
        return;
    }
    // The glide starts from where the knob stands now, which during a running glide is a point on
    // its way. Each tick computes from this start and the two deltas.
    m_startSliderFrame = m_currentSliderFrame;
    m_moveToSliderFrame = frameForTouch(p);
    m_xDelta = static_cast<std::int64_t>(m_moveToSliderFrame.origin.x - m_startSliderFrame.origin.x);
    m_yDelta = static_cast<std::int64_t>(m_moveToSliderFrame.origin.y - m_startSliderFrame.origin.y);
    const double distance = std::sqrt(static_cast<double>(m_xDelta * m_xDelta + m_yDelta * m_yDelta));
    const ui::Size area = m_userInteractionView->frame().size;
    const double diagonal = std::sqrt(area.width * area.width + area.height * area.height);
    // The time grows with the distance, so all glides run at about the same speed. On a 276 by 227
    // area the diagonal is about 357, so a move of 120 across and 90 up, a distance of 150, takes
    // 62 ms after cutting.
    const double ms = diagonal > 0 ? distance / diagonal * kGlideFullDiagonalMs : 0;
    runAnimationMovingWithDuration(static_cast<std::int64_t>(ms));
}

void DVFXViewController::userInteractionTouchMovedToPoin(DVUserInteractionView*, ui::Point p)
{
    // A moving finger takes over from the glide. Otherwise the next tick would pull the knob back
    // onto the glide's path.
    stopGlide();
    setSliderToFrame(frameForTouch(p));
}

void DVFXViewController::userInteractionTouchEndedAtPoinWithAcceleration(DVUserInteractionView*, ui::Point p,
                                                                         float)
{
    m_fxSliderImageView->setImage(ui::Image::named("FXSlider"));
    // After a short tap the glide is still under way and is left to finish; setting the frame here
    // would make the knob jump to its end.
    if (!m_isAnimatedMoving) setSliderToFrame(frameForTouch(p));
}

void DVFXViewController::runAnimationMovingWithDuration(std::int64_t ms)
{
    // Set before the early return on purpose: a new target during a glide restarts the clock, and
    // the timer already running carries on with the new deltas.
    m_movingTime = ms;
    m_activatingTime = foundation::RunLoop::main().now();
    if (m_isAnimatedMoving) return;
    m_isAnimatedMoving = true;
    // The timer dies with the panel (destructor), so it may hold the raw pointer.
    m_movingTimer = foundation::RunLoop::main().scheduleTimer(
        kGlideTickSeconds, true, [this] { processTimerTick(); }, foundation::TimerMode::Default);
}

void DVFXViewController::processTimerTick()
{
    // Whole milliseconds; the small bias keeps a tick due at exactly k × 5 ms from reading as one less
    // when the clock's seconds do not hold that time exactly.
    const double elapsed = (foundation::RunLoop::main().now() - m_activatingTime) * 1000.0;
    const auto ms = static_cast<std::int64_t>(std::floor(elapsed + 1e-6));
    float t = 1.0f;
    // A time of 0, from a very short move, keeps t at 1, so the first tick ends the glide and
    // nothing is divided by zero. The limit of 1 keeps a late tick from overshooting.
    if (m_movingTime > 0) t = std::min(static_cast<float>(ms) / static_cast<float>(m_movingTime), 1.0f);
    if (t >= 1.0f) stopGlide();
    // Computing from the start frame, not from the last step, keeps the cut fractions from adding
    // up. After 30 of 62 ms, deltas of 120 and -90 give offsets of 58 and -43; the last tick
    // applies the deltas in full.
    ui::Rect frame = m_startSliderFrame;
    frame.origin.x += static_cast<double>(static_cast<std::int64_t>(t * static_cast<float>(m_xDelta)));
    frame.origin.y += static_cast<double>(static_cast<std::int64_t>(t * static_cast<float>(m_yDelta)));
    setSliderToFrame(frame);
}

void DVFXViewController::stopGlide()
{
    // Also called when no glide runs, from a drag or a release; then there is no timer to
    // invalidate.
    if (m_movingTimer != foundation::kInvalidTimerId)
        foundation::RunLoop::main().invalidateTimer(m_movingTimer);
    m_movingTimer = foundation::kInvalidTimerId;
    m_isAnimatedMoving = false;
}

void DVFXViewController::sliderValueChangedShouldAnimate(DVSlider& slider, double value, bool shouldAnimate)
{
    EffectInfo* slot = effectSlot();
    if (slot == nullptr) return;
    slot->setCurrentMix(static_cast<float>(value));
    // The slider is set from the slot and not from the value passed in, so it shows what the slot
    // holds.
    slider.setValue(slot->getCurrentMix(), shouldAnimate);
}

void DVFXViewController::setEnabled(bool enabled)
{
    // The host's wish is stored apart from the look, so a panel disabled while unbound still
    // follows it once it is bound.
    m_enabled = enabled;
    applyEnabledLook();
}

void DVFXViewController::applyEnabledLook()
{
    if (!isViewLoaded()) return;
    // An unbound panel has nothing to play: it looks disabled whatever its host set.
    const bool on = m_enabled && effectSlot() != nullptr;
    m_fxSlider->setHidden(!on);
    m_xEffectLabel->setHidden(!on);
    m_yEffectLabel->setHidden(!on);
    m_mixSlider->setEnabled(on);
}

void DVFXViewController::refreshFxNumber()
{
    if (!isViewLoaded()) return;
    EffectInfo* slot = effectSlot();
    // Two conditions are kept apart here: a bound unit without an effect gets the greyed colours
    // and badge, but its knob stays, because applyEnabledLook asks only for a slot.
    const bool effect = slot != nullptr && slot->getCurrentFX() != Audio::kFXNone;
    m_fxTitleLabel->setTextColor(effect ? UIColorDVAdditional::textFXEnabledColor()
                                        : UIColorDVAdditional::textFXDisabledColor());
    m_mixLabel->setTextColor(effect ? UIColorDVAdditional::textEnabledColor()
                                    : UIColorDVAdditional::textFXDisabledDarkColor());
    if (slot != nullptr) {
        // Image names count units from 1: unit 0 with an effect uses "FX1NumberBkg", without one
        // "FX1NumberDisabledBkg".
        const std::string n = std::to_string(m_fxChannelIndex + 1);
        m_fxNumberImageView->setImage(
            ui::Image::named(effect ? "FX" + n + "NumberBkg" : "FX" + n + "NumberDisabledBkg"));
    } else {
        m_fxNumberImageView->setImage(nullptr);
    }
    m_fxNumberImageView->setAlpha(effect ? 1 : 0.5);
    const GridGreys g = (effect ? kGridEffect : kGridNoEffect)[m_isPad ? 1 : 0];
    m_gridBg->setBgColor(grey(g.background));
    m_gridBg->setGridColor(grey(g.lines));
    m_fxSelectionArrow->setImage(ui::Image::named(effect ? "FXSelectionArrow" : "FXSelectionArrowDisabled"));
    m_gridBg->setNeedsDisplay();
    // Each refresh ends here, so a change of binding also updates the knob, the labels and the mix
    // slider.
    applyEnabledLook();
}

void DVFXViewController::showVariantsSelected()
{
    // The panel only asks for the list; the delegate opens it and brings the choice back through
    // the panel's setters.
    if (m_delegate != nullptr) m_delegate->showEffectsForController(*this);
}

void DVFXViewController::releaseUI()
{
    stopGlide();
    // Both views hold plain pointers to this panel, cleared in case the views outlive it. The
    // checks cover a panel whose view was never built.
    if (m_userInteractionView) m_userInteractionView->setDelegate(nullptr);
    if (m_mixSlider) m_mixSlider->setDelegate(nullptr);
}
