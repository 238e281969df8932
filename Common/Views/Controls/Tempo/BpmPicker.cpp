/*
 * Shows a tempo as three digit columns and turns the drags on them back into one number. No digit
 * is stored: digit() reads it from a column's offset, so the offsets are the picker's state. A
 * touch is matched to a wheel by the clear view it landed on and goes to that wheel's scroller,
 * whose callbacks come back here to be refused, wrapped or reported. The scrollers exist only once
 * viewDidLoad has run, so setNumber and setDigit call view() first.
 */
#include "Common/Views/Controls/Tempo/BpmPicker.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kWheelNames[3] = {"Left", "Center", "Right"};

// The digits a column shows from the top: the one across the wrap at each end.
constexpr int kColumnDigits[BpmPicker::kColumnRows] = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};

} // namespace

BpmPicker::BpmPicker(std::string layoutName) : ui::ViewController(std::move(layoutName))
{
    registerLayout();
}

BpmPicker::~BpmPicker()
{
    // The pending report captures a raw this, so it is cancelled before anything else goes.
    foundation::RunLoop::main().cancelPerform(m_reportTimer);
    for (auto& w : m_wheels) {
        // A picker whose view was never loaded has no scrollers.
        if (!w.scroller) continue;
        // The scroller is shared and its delegate is a plain pointer. Clearing it before stop()
        // keeps a last callback from reaching a half-destroyed picker.
        w.scroller->delegate = nullptr;
        w.scroller->stop();
    }
}

void BpmPicker::registerLayout()
{
    // The static's initialiser runs once, however many pickers are made, so the layout is added a
    // single time. The outlet names must match those build() asks for, such as m_sviewLeft,
    // m_viewLeftNumbers, m_viewTouchLeft and m_lblLeft0.
    static const bool registered = [] {
        std::vector<std::string> outlets;
        for (const char* w : kWheelNames) {
            outlets.push_back(std::string("m_sview") + w);
            outlets.push_back(std::string("m_view") + w + "Numbers");
            outlets.push_back(std::string("m_viewTouch") + w);
            for (int d = 0; d < 10; ++d) outlets.push_back(std::string("m_lbl") + w + std::to_string(d));
        }
        ui::layouts().add<BpmPicker>(kLayoutName, &BpmPicker::build, outlets);
        return true;
    }();
    (void)registered;
}

void BpmPicker::build(ui::LayoutContext& ctx, BpmPicker& owner)
{
    // The frames below are multiples of R, so the row height has to be settled before the first
    // view is made.
    owner.m_fNumberHeight = ui::variantMetrics<float>(ctx.profile(), ui::tabletAndPhones(61.f, 58.f));
    ui::View& root = ctx.root();
    const double R = owner.m_fNumberHeight, W = owner.m_fNumberWidth;
    for (int i = 0; i < 3; ++i) {
        WheelParts& w = owner.m_wheels[static_cast<std::size_t>(i)];
        const std::string name = kWheelNames[i];
        ctx.outlet("m_sview" + name, w.sview, ui::make<ui::ScrollView>(ui::Rect{0, 0, W, 3 * R}));
        root.addSubview(w.sview);
        auto& column = ctx.outlet("m_view" + name + "Numbers", w.numbers,
                                  ui::make<ui::View>(ui::Rect{0, 0, W, kColumnRows * R}));
        column.setBackgroundColor(ui::Color::fromWhite(0.18));
        for (int row = 0; row < kColumnRows; ++row) {
            auto label = ui::make<ui::Label>(ui::Rect{0, row * R, W, R});
            label->setText(std::to_string(kColumnDigits[row]));
            label->setFont(ui::Font::named("HelveticaNeue-Light", R * 0.72));
            label->setTextColor(ui::Color::fromWhite(0.92));
            label->setBackgroundColor(ui::Color::clear());
            label->setTextAlignment(ui::TextAlignment::Center);
            column.addSubview(label);
            // Rows 1 to 10 hold the digits 0 to 9 and get outlets, hence row - 1. Rows 0 and 11
            // are the second 9 and the second 0, there only for the wrap.
            if (row >= 1 && row <= 10)
                ctx.outlet("m_lbl" + name + std::to_string(row - 1),
                           w.labels[static_cast<std::size_t>(row - 1)], label);
        }
        auto& touch = ctx.outlet("m_viewTouch" + name, w.touch, ui::make<ui::View>(ui::Rect{0, 0, W, 3 * R}));
        touch.accessibilityLabel = "m_viewTouch" + name;
        root.addSubview(w.touch);
    }
}

void BpmPicker::viewDidLoad()
{
    for (auto& w : m_wheels) {
        w.labelCount = 10;
        w.minDigit = 0;
        w.maxDigit = 9;
    }
    // Frames come first, because each scroller below is created with the size of its window.
    layoutWheels();
    for (auto& w : m_wheels) {
        w.sview->setBackgroundColor(ui::Color::clear());
        // ScrollBehaviour moves the content, so the scroll view's own scrolling stays off;
        // otherwise two drivers would compete for one offset.
        w.sview->setScrollEnabled(false);
        w.sview->setUserInteractionEnabled(true);
        w.sview->showsIndicators = false;
        w.sview->addSubview(w.numbers);
        w.scroller = ScrollBehaviour::create(w.sview, w.numbers->frame().size, w.sview->frame().size);
        w.scroller->setSizeSubView({m_fNumberWidth, m_fNumberHeight});
        w.scroller->delegate = this;
        w.scroller->setAnimationDuration(0.3f);
        // The touch view must lie on top: wheelOf() knows only that view, and a touch landing on a
        // label would be ignored.
        view().bringSubviewToFront(*w.touch);
        w.touch->setBackgroundColor(ui::Color::clear());
        w.touch->setMultipleTouchEnabled(true);
    }
}

void BpmPicker::viewDidLayoutSubviews()
{
    layoutWheels();
}

void BpmPicker::layoutWheels()
{
    // The three wheels and the two one-point gaps between them, centred in the picker's own bounds (the
    // last wheel reached a point past the placeholder that clips it).
    const ui::Rect b = view().bounds();
    // With a width of 305 and wheels of 101 this is 152.5 - 151.5 - 1 = 0, so the wheels start at
    // 0, 102 and 204 and the last ends at 305.
    const double x0 = b.x() + b.width() * 0.5 - 1.5 * m_fNumberWidth - 1;
    for (int i = 0; i < 3; ++i) {
        const ui::Rect r{x0 + i * (m_fNumberWidth + 1), 0, m_fNumberWidth, 3.0 * m_fNumberHeight};
        m_wheels[static_cast<std::size_t>(i)].sview->setFrame(r);
        m_wheels[static_cast<std::size_t>(i)].touch->setFrame(r);
    }
}

int BpmPicker::clamped(int value) const
{
    // The lower limit is tested first and wins if the two limits are ever crossed, a case
    // std::clamp leaves undefined.
    return value < m_minValue ? m_minValue : std::min(value, m_maxValue);
}

void BpmPicker::setNumber(int value, bool animated)
{
    // Loads the view if needed, which creates the scrollers the digits are set on.
    view();
    value = clamped(value);
    // 128 splits into 1, then 28 / 10 = 2, then 8; a value below 100 gets 0 hundreds.
    const int hundreds = static_cast<int>(std::trunc(static_cast<float>(value) / 100.f));
    const int tens = static_cast<int>(std::trunc(static_cast<float>(value - 100 * hundreds) / 10.f));
    const int ones = value - 100 * hundreds - 10 * tens;
    setLeftNumber(hundreds, animated);
    setCenterNumber(tens, animated);
    setRightNumber(ones, animated);
}

void BpmPicker::setDigit(Wheel w, int d, bool animated)
{
    view();
    WheelParts& p = m_wheels[w];
    p.scroller->setContentOffsetY(static_cast<float>(d - p.minDigit) * m_fNumberHeight, animated);
    correctSelectionIndicator(w);
}

// Rounds the offset to the nearest row: 430 with R = 61 is 7.05, so 7. An overscrolled wheel can
// read -1 or 10, and number() still adds up: 1, 2 and -1 make 119, the value a borrow from 120
// leads to. Before the view is built the digit is 0.
int BpmPicker::digit(Wheel w) const
{
    const WheelParts& p = m_wheels[w];
    if (!p.sview) return 0;
    return static_cast<int>(std::lroundf(static_cast<float>(p.sview->contentOffset().y) / m_fNumberHeight +
                                         static_cast<float>(p.minDigit)));
}

int BpmPicker::wheelOf(const ScrollBehaviour& s) const
{
    for (int i = 0; i < 3; ++i)
        if (m_wheels[static_cast<std::size_t>(i)].scroller.get() == &s) return i;
    return -1;
}

// The null test matters because the wheels' own touch refs are null until the view is built, and a
// null argument would match the first of them.
int BpmPicker::wheelOf(const ui::View* touchView) const
{
    for (int i = 0; i < 3; ++i)
        if (touchView != nullptr && m_wheels[static_cast<std::size_t>(i)].touch.get() == touchView) return i;
    return -1;
}

void BpmPicker::touchesBegan(const ui::TouchSet&, const ui::Event& event)
{
    // The event's whole set of touches is walked, so the phase test is what keeps fingers already
    // down from starting their wheels again.
    for (const auto& t : event.allTouches()) {
        const int w = wheelOf(t->view());
        if (w < 0 || t->phase() != ui::TouchPhase::Began) continue;
        WheelParts& p = m_wheels[static_cast<std::size_t>(w)];
        p.scroller->startScrollWithPos(t->locationIn(p.sview.get()));
    }
}

void BpmPicker::touchesMoved(const ui::TouchSet&, const ui::Event& event)
{
    for (const auto& t : event.allTouches()) {
        const int w = wheelOf(t->view());
        if (w < 0 || t->phase() != ui::TouchPhase::Moved) continue;
        WheelParts& p = m_wheels[static_cast<std::size_t>(w)];
        // A tens drag the limits stopped picks up again from here.
        if (w == Center && !p.scroller->getIsAnimating())
            p.scroller->startScrollWithPos(t->previousLocationIn(p.sview.get()));
        p.scroller->scrollWithPos(t->locationIn(p.sview.get()));
    }
}

void BpmPicker::touchesEnded(const ui::TouchSet&, const ui::Event& event)
{
    for (const auto& t : event.allTouches()) {
        // One lifted finger ends the scrolling of all three wheels, so the first such touch
        // settles it.
        if (t->phase() == ui::TouchPhase::Ended || t->phase() == ui::TouchPhase::Cancelled) {
            endAllScrolls();
            return;
        }
    }
}

void BpmPicker::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event)
{
    touchesEnded(touches, event);
}

void BpmPicker::endAllScrolls()
{
    for (auto& w : m_wheels) w.scroller->endScroll();
}

// Answers false to refuse a move. A growing offset means a growing digit, so "higher" is checked
// against the maximum and "lower" against the minimum; a move with no vertical change is refused
// by neither.
std::optional<bool> BpmPicker::canScrollFromOffset(ScrollBehaviour& s, ui::Point from, ui::Point to)
{
    const bool higher = to.y > from.y, lower = to.y < from.y;
    // The limits are split into digits: a minimum of 20 gives hundreds 0 and tens 2, a maximum of
    // 250 gives 2 and 5.
    const int minLeft = m_minValue / 100, minCenter = m_minValue / 10 - 10 * minLeft;
    const int maxLeft = m_maxValue / 100, maxCenter = m_maxValue / 10 - 10 * maxLeft;
    switch (wheelOf(s)) {
    case Right:
        // The ones wheel can carry through the whole number, so the whole number is compared, not
        // its last digit.
        if (higher && number() >= m_maxValue) return false;
        if (lower && number() <= m_minValue) return false;
        return true;
    case Left:
        // Only the hundreds digit counts here. The other digits may still put the sum outside the
        // limits, which setNewBPMValue() evens out in its report.
        if (higher && leftNumber() >= maxLeft) return false;
        if (lower && leftNumber() <= minLeft) return false;
        return true;
    case Center:
        // The floor depends on the hundreds of this moment, so it is lifted on each call and set
        // again below only if it still applies. For a minimum of 20 and R = 61 it is 122.
        s.setOffsetMinY(0);
        if (higher && leftNumber() >= maxLeft && centerNumber() >= maxCenter) return false;
        if (lower && leftNumber() <= minLeft) {
            // Coasting and the spring back stop at the lowest tens digit while the hundreds are lowest.
            s.setOffsetMinY(static_cast<float>(minCenter) * m_fNumberHeight);
            return centerNumber() > minCenter;
        }
        return true;
    default:
        return true;
    }
}

void BpmPicker::scrollBehaviourDidScroll(ScrollBehaviour& s)
{
    const int w = wheelOf(s);
    if (w >= 0) correctSelectionIndicator(static_cast<Wheel>(w));
}

void BpmPicker::correctSelectionIndicator(Wheel w)
{
    WheelParts& p = m_wheels[w];
    const float y = p.scroller->getContentOffsetY();
    const float R = m_fNumberHeight;
    const float C = static_cast<float>(p.numbers->frame().height());
    const int minLeft = m_minValue / 100, minCenter = m_minValue / 10 - 10 * minLeft;
    const int maxLeft = m_maxValue / 100, maxCenter = m_maxValue / 10 - 10 * maxLeft;
    // The hundreds have no wheel to their left; w - 1 would be out of range.
    ScrollBehaviour* left = w == Left ? nullptr : m_wheels[w - 1].scroller.get();
    // The distance past the last whole row, in whole points; it needs R to be at least 1.
    const auto rem = [R](float t) { return static_cast<float>(static_cast<int>(t) % static_cast<int>(R)); };

    if (y < -0.8f * R) {
        bool wrap = false;
        // number() already counts the overscrolled wheel as -1. At 20 with a minimum of 20 it
        // reads 19, so there is no wrap.
        if (w == Right) wrap = number() > m_minValue;
        if (w == Center) wrap = !(leftNumber() <= minLeft && centerNumber() <= minCenter);
        if (w == Left) wrap = leftNumber() > minLeft;
        if (!wrap) return;
        p.scroller->setContentOffsetY(y + C - 2 * R, false);
        if (left) {
            // Aims at a whole row even if the neighbour is in motion: 130 - 61 = 69, less the
            // remainder 8, is 61. A neighbour at 0 is sent to -R, past its own lower mark, which
            // is how a borrow can travel on to the hundreds.
            const float t = left->getContentOffsetY() - R;
            left->setContentOffsetY(t - rem(t), true);
        }
    } else if (y > C - 2.6f * R) {
        bool wrap = false;
        if (w == Right) wrap = number() < m_maxValue;
        if (w == Center) wrap = !(leftNumber() >= maxLeft && centerNumber() >= maxCenter);
        if (w == Left) wrap = leftNumber() < maxLeft;
        if (!wrap) return;
        p.scroller->setContentOffsetY(y - C + 2 * R, false);
        if (left) {
            // Here the row is added after cutting: 70 + 61 - 9 = 122, the digit after 1.
            const float t = left->getContentOffsetY();
            left->setContentOffsetY(t + R - rem(t), true);
        }
    }
}

void BpmPicker::scrollingEnded(ScrollBehaviour& s, std::int32_t status)
{
    if (status != 1) return;
    // Lifts the floor canScrollFromOffset() may have set, so it does not outlast the scroll it was
    // meant for.
    if (wheelOf(s) == Center) s.setOffsetMinY(0);
    const bool moving = std::any_of(m_wheels.begin(), m_wheels.end(),
                                    [](const WheelParts& w) { return w.scroller->getIsAnimating(); });
    if (!moving) {
        // A report left waiting would repeat the one made now.
        foundation::RunLoop::main().cancelPerform(m_reportTimer);
        m_reportTimer = foundation::kInvalidTimerId;
        setNewBPMValue();
        return;
    }
    scheduleReport();
}

void BpmPicker::scheduleReport()
{
    // One report once all wheels rest: a wheel still animating a carry ends without a coasting report of
    // its own, so the report waits for it here.
    if (foundation::RunLoop::main().isTimerValid(m_reportTimer)) return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The raw this is used only after the weak pointer proves the picker alive. The id is cleared
    // before rescheduling, since scheduleReport() does nothing while a timer is valid; the check
    // thus repeats every kReportDelay until all wheels rest.
    m_reportTimer = foundation::RunLoop::main().performAfterDelay(kReportDelay, [weak, this] {
        if (!weak.lock()) return;
        m_reportTimer = foundation::kInvalidTimerId;
        const bool moving = std::any_of(m_wheels.begin(), m_wheels.end(),
                                        [](const WheelParts& w) { return w.scroller->getIsAnimating(); });
        if (moving)
            scheduleReport();
        else
            setNewBPMValue();
    });
}

void BpmPicker::setNewBPMValue()
{
    // Clamps only what is reported and leaves the wheels where they are: 5 on the wheels with a
    // minimum of 20 is reported as 20.
    const int value = clamped(number());
    if (m_delegate) m_delegate->bpmPickerDidChangeValue(*this, static_cast<float>(value));
}
