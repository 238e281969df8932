/*
 * Turns a group's output peak into the positions of five small views. The timer calls runLoop(),
 * which scales the peak for setValue(); that shapes and smooths it, hands it to updateCurLevel()
 * for the bar and, when enabled, drives the peak marker and the clip light. The smoothed level,
 * the marker level and the counters persist between updates, so holds and falls are counted in
 * calls, not in seconds. The views must exist before they are moved, hence the view() calls that
 * open setValue() and the colour and image setters.
 */
#include "Common/Main/LevelMeterView.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr ui::Size kMeterSize{12, 120};

} // namespace

LevelMeterView::LevelMeterView() : ui::ViewController(kLayoutName)
{
    // A meter registers its own layout, since registerScreenLayouts() does not list it.
    registerLayout();
}

LevelMeterView::~LevelMeterView()
{
    stop();
}

void LevelMeterView::registerLayout()
{
    static const bool registered = [] {
        // These outlet names are the ones build() passes to ctx.outlet(), so a renamed outlet has
        // to change in both places.
        ui::layouts().add<LevelMeterView>(
            kLayoutName, &LevelMeterView::build,
            {"m_ivCurValueTop", "m_ivCurValueBottom", "m_ivCurValue", "m_ivMaxValue", "m_ivClip"});
        return true;
    }();
    (void)registered;
}

void LevelMeterView::build(ui::LayoutContext& ctx, LevelMeterView& owner)
{
    const double w = kMeterSize.width, h = kMeterSize.height;
    auto root = ui::make<ui::View>(ui::Rect{{0, 0}, kMeterSize});
    root->setUserInteractionEnabled(false);
    ctx.outlet("m_ivCurValue", owner.m_ivCurValue,
               ui::make<ui::ImageView>(ui::Image::named("LevelMeterBody")))
        .setFrame({0, h - 10, 10, 0});
    ctx.outlet("m_ivCurValueBottom", owner.m_ivCurValueBottom,
               ui::make<ui::ImageView>(ui::Image::named("LevelMeterBottom")))
        .setFrame({0, h - 5, 10, 5});
    ctx.outlet("m_ivCurValueTop", owner.m_ivCurValueTop,
               ui::make<ui::ImageView>(ui::Image::named("LevelMeterTop")))
        .setFrame({0, h - 10, 10, 6});
    ctx.outlet("m_ivMaxValue", owner.m_ivMaxValue, ui::make<ui::View>(ui::Rect{1, h - 4, w - 2, 4}));
    auto& clip =
        ctx.outlet("m_ivClip", owner.m_ivClip, ui::make<ui::ImageView>(ui::Image::named("LevelMeterClip")));
    clip.setFrame({0, 0, w, 16});
    clip.setHidden(true);
    for (const ui::Ref<ui::View>& v :
         {ui::Ref<ui::View>(owner.m_ivCurValue), ui::Ref<ui::View>(owner.m_ivCurValueBottom),
          ui::Ref<ui::View>(owner.m_ivCurValueTop), owner.m_ivMaxValue, ui::Ref<ui::View>(owner.m_ivClip)})
        root->addSubview(v);
    owner.setView(root);
}

void LevelMeterView::viewDidLoad()
{
    const ui::Rect f = view().frame();
    m_fViewHeight = static_cast<float>(f.height());
    m_fViewWidth = static_cast<float>(f.width());
    m_fhighValueWithoutClip = m_fViewHeight;
    m_fMaxImageHeight = static_cast<float>(m_ivMaxValue->frame().height());
    m_fMaxImageWidth = static_cast<float>(m_ivMaxValue->frame().width());
    setFrame(f);
    m_ivMaxValue->setBackgroundColor(ui::Color{0.863, 0.447, 0.133, 1});
    // Applies a flag set before the view existed, when setPeakIndicatorEnabled() had no marker to
    // show or hide.
    setPeakIndicatorEnabled(peakIndicatorEnabled);
    m_ivClip->setHidden(true);
    m_iClipIndicatorOnCounterMax = 10;
    // -1 means the light is off and nothing is being counted.
    m_iClipIndicatorOnCounter = -1;
    view().bringSubviewToFront(*m_ivClip);
    m_ivCurValue->setHidden(true);
    m_ivCurValueTop->setHidden(true);
    m_ivCurValueBottom->setHidden(true);
}

void LevelMeterView::viewDidUnload()
{
    m_delegate = nullptr;
    stop();
}

void LevelMeterView::startWithGroup(int group)
{
    (void)view();
    m_iGroup = group;
    // Without this, a second start would overwrite the id of a timer that is still running.
    stop();
    // The timer dies with the meter (destructor), so it may hold the raw pointer.
    m_Timer = foundation::RunLoop::main().scheduleTimer(
        kPollInterval, true, [this] { runLoop(); }, foundation::TimerMode::Default,
        foundation::TimerPace::WhileActive);
}

void LevelMeterView::stop()
{
    if (m_Timer != foundation::kInvalidTimerId) foundation::RunLoop::main().invalidateTimer(m_Timer);
    m_Timer = foundation::kInvalidTimerId;
}

void LevelMeterView::setFrame(ui::Rect r)
{
    view().setFrame(r);
    const double h = r.height(), w = r.width();
    m_fViewHeight = static_cast<float>(h);
    m_fViewWidth = static_cast<float>(w);
    m_fhighValueWithoutClip = m_fViewHeight;
    m_ivCurValueBottom->setFrame({0, h - 5, 10, 6});
    m_ivCurValueTop->setFrame({0, h - 10, 10, 6});
    m_ivCurValue->setFrame({0, h - 10, 10, 0});
    // Parks the marker 4 points below the bottom edge, where decayMaxLevel() reads a level under
    // zero and returns 0.
    m_ivMaxValue->setFrame({1, h + 4, w - 2, 4});
    m_ivClip->setFrame({-1, -1, 12, 16});
}

void LevelMeterView::runLoop()
{
    const GroupInfo* group = ProjectInfo::get().getGroup(m_iGroup);
    // With no such group the poll changes nothing, and the meter keeps its last picture.
    if (group == nullptr) return;
    setValue(static_cast<float>(static_cast<double>(group->getOutputPeak()) * kPeakScale));
}

void LevelMeterView::setValue(float value)
{
    (void)view();
    float v = std::clamp(value, 0.0f, 1.0f);
    // The fourth root lifts quiet levels: 0.0625 becomes 0.5. The flag switches only this shaping;
    // the averaging below runs either way.
    if (smoothingEnabled) v = static_cast<float>(std::sqrt(std::sqrt(static_cast<double>(v))));
    const float s0 = m_fOldLevelSmooth;
    const float f = v < s0 ? fCurLevelSmoothFactor : fCurLevelSmoothFactorFast;
    // By default a rise keeps 0.3 of the old value and a fall 0.9: from 0 towards 0.5 the first
    // step gives 0.35, from 0.5 towards 0 it gives 0.45.
    const float s = s0 * f + v * (1.0f - f);
    // The delegate is called inside, before the two fields below are stored, so oldLevel() and
    // oldLevelSmooth() still give the previous update's values there.
    updateCurLevel(s);
    m_fOldLevel = v;
    m_fOldLevelSmooth = s;

    if (peakIndicatorEnabled) {
        ++m_iMaxLevelCounter;
        if (s > m_fOldLevelMax) {
            updateMaxLevel(s);
            m_iMaxLevelCounter = 0;
            m_fDecayValue = m_fDecayValueInit;
            m_fOldLevelMax = s;
        } else if (m_iMaxLevelCounter >= m_iMaxLevelCounterMax) {
            // The counter is not reset here, so once the hold is over the marker falls on each
            // update until it reaches 0 or the bar rises past it.
            m_fOldLevelMax = decayMaxLevel();
            if (m_fOldLevelMax == 0) {
                m_iMaxLevelCounter = 0;
                m_fDecayValue = m_fDecayValueInit;
            }
        }
    }
    if (clipIndicatorEnabled) {
        if (m_iClipIndicatorOnCounter != -1) ++m_iClipIndicatorOnCounter;
        // This tests the shaped level, so with shaping on the light needs an input above about
        // 0.85 (0.96 to the fourth power).
        if (v > m_fClipThreshold) {
            m_iClipIndicatorOnCounter = 0;
            m_ivClip->setHidden(false);
        } else if (m_iClipIndicatorOnCounter > m_iClipIndicatorOnCounterMax) {
            // The loud update set the count to 0, so the light goes out on the eleventh quieter
            // one.
            m_iClipIndicatorOnCounter = -1;
            m_ivClip->setHidden(true);
        }
    }
}

void LevelMeterView::updateCurLevel(float x)
{
    const float full = m_fhighValueWithoutClip;
    const float h = full * x;
    // A smoothed fall only creeps towards 0, so a small cut-off decides when the bar disappears.
    if (h <= 0.01f) {
        m_ivCurValue->setHidden(true);
        m_ivCurValueTop->setHidden(true);
        m_ivCurValueBottom->setHidden(true);
    } else {
        m_ivCurValue->setHidden(false);
        m_ivCurValueTop->setHidden(false);
        m_ivCurValueBottom->setHidden(false);
        // The body gives up 10 points for the caps. At half level on 120 points h is 60, so the
        // body is 50 tall from y 65 and the top cap starts at 59; below 11 points the caps alone
        // remain.
        const double a = std::trunc(std::max(static_cast<double>(h) - 10, 0.0));
        const double y = static_cast<double>(full) - a - 5;
        m_ivCurValue->setFrame({0, y, 10, a});
        m_ivCurValueTop->setFrame({0, y - 6, 10, 6});
    }
    if (m_delegate != nullptr) m_delegate->levelMeterDidSetValue(*this, x);
}

void LevelMeterView::updateMaxLevel(float x)
{
    m_ivMaxValue->setFrame({0, (1.0 - static_cast<double>(x)) * static_cast<double>(m_fViewHeight),
                            static_cast<double>(m_fViewWidth), static_cast<double>(m_fMaxImageHeight)});
}

float LevelMeterView::decayMaxLevel()
{
    const float y = static_cast<float>(m_ivMaxValue->frame().y());
    // The level is read back from the marker's position: y 30 on a height of 120 gives 0.75.
    const float level = m_fViewHeight > 0 ? 1.0f - y / m_fViewHeight : 0.0f;
    float result = level - m_fDecayValue;
    if (!(result > 0)) result = 0;
    // With steps of 0.001, 0.002, 0.003 and so on, a fall from 1 ends at the 45th step, where
    // their sum (1.035) passes 1.
    m_fDecayValue = std::min(m_fDecayValue + m_fDecayValueInit, m_fDecayValueMax);
    updateMaxLevel(result);
    return result;
}

void LevelMeterView::setSmoothingValue(float value)
{
    // One value now serves both directions, so the faster rise is given up: 0 follows the level at
    // once, and 1 would hold the bar still.
    fCurLevelSmoothFactor = value;
    fCurLevelSmoothFactorFast = value;
}

void LevelMeterView::setPeakIndicatorEnabled(bool enabled)
{
    peakIndicatorEnabled = enabled;
    if (m_ivMaxValue) m_ivMaxValue->setHidden(!enabled);
}

void LevelMeterView::setLevelColor(ui::Color color)
{
    (void)view();
    for (ui::ImageView* v : {m_ivCurValue.get(), m_ivCurValueTop.get(), m_ivCurValueBottom.get()}) {
        v->setImage(nullptr);
        v->setBackgroundColor(color);
    }
}

void LevelMeterView::setLevelCenterImage(ui::Ref<ui::Image> center, ui::Ref<ui::Image> top,
                                         ui::Ref<ui::Image> bottom)
{
    (void)view();
    m_ivCurValue->setImage(std::move(center));
    m_ivCurValueTop->setImage(std::move(top));
    m_ivCurValueBottom->setImage(std::move(bottom));
    // Clears a colour left by setLevelColor(), which could show through transparent parts of the
    // images.
    for (ui::ImageView* v : {m_ivCurValue.get(), m_ivCurValueTop.get(), m_ivCurValueBottom.get()})
        v->setBackgroundColor(ui::Color::clear());
}
