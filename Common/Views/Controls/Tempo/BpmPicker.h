#pragma once
// The tempo wheel: three digit wheels (hundreds, tens, ones) the user drags and flicks, several at once
// with several fingers. Each runs on a kinetic scroller that snaps to whole rows; the picker decides which
// moves the limits allow, wraps a wheel from 9 to 0 and back while carrying into or borrowing from the
// wheel on its left, and reports the tempo, clamped to minValue..maxValue, once the wheels have come to
// rest. Values set in code are not reported. Each digit column is 12 rows: 9, 0, 1, ..., 8, 9, 0, so offset
// d × R shows digit d in the middle of a three-row window. Main thread only.
#include "Common/Views/Scroll/ScrollBehaviour.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <memory>
#include <string>

class BpmPicker;

class BpmPickerDelegate
{
public:
    virtual ~BpmPickerDelegate() = default;
    virtual void bpmPickerDidChangeValue(BpmPicker& picker, float value) = 0;
};

class BpmPicker : public ui::ViewController, public ScrollBehaviourDelegate
{
public:
    static constexpr const char* kLayoutName = "BpmPicker";
    static constexpr float kNumberWidth = 101;
    static constexpr int kColumnRows = 12;
    // How long a report waits for wheels still moving when one comes to rest.
    static constexpr double kReportDelay = 0.3;

    enum Wheel { Left = 0, Center = 1, Right = 2 };
    struct WheelParts
    {
        ui::Ref<ui::ScrollView> sview;
        ui::Ref<ui::View> numbers;
        ui::Ref<ui::View> touch;
        std::array<ui::Ref<ui::Label>, 10> labels;
        std::shared_ptr<ScrollBehaviour> scroller;
        int labelCount = 10;
        int minDigit = 0, maxDigit = 9;
    };

    explicit BpmPicker(std::string layoutName = kLayoutName);
    ~BpmPicker() override;
    static void registerLayout();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void setNumber(int value, bool animated);
    int number() const { return leftNumber() * 100 + centerNumber() * 10 + rightNumber(); }
    void setLeftNumber(int digit, bool animated) { setDigit(Left, digit, animated); }
    void setCenterNumber(int digit, bool animated) { setDigit(Center, digit, animated); }
    void setRightNumber(int digit, bool animated) { setDigit(Right, digit, animated); }
    int leftNumber() const { return digit(Left); }
    int centerNumber() const { return digit(Center); }
    int rightNumber() const { return digit(Right); }

    int minValue() const { return m_minValue; }
    void setMinValue(int v) { m_minValue = v; }
    int maxValue() const { return m_maxValue; }
    void setMaxValue(int v) { m_maxValue = v; }
    BpmPickerDelegate* delegate() const { return m_delegate; }
    void setDelegate(BpmPickerDelegate* d) { m_delegate = d; }
    float numberHeight() const { return m_fNumberHeight; }
    const WheelParts& wheel(Wheel w) const { return m_wheels[w]; }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

    std::optional<bool> canScrollFromOffset(ScrollBehaviour& s, ui::Point from, ui::Point to) override;
    void scrollBehaviourDidScroll(ScrollBehaviour& s) override;
    void scrollingEnded(ScrollBehaviour& s, std::int32_t status) override;

private:
    static void build(ui::LayoutContext& ctx, BpmPicker& owner);
    void layoutWheels();
    void setDigit(Wheel w, int digit, bool animated);
    int digit(Wheel w) const;
    int wheelOf(const ScrollBehaviour& s) const;
    int wheelOf(const ui::View* touchView) const;
    int clamped(int value) const;
    void correctSelectionIndicator(Wheel w);
    void endAllScrolls();
    void scheduleReport();
    void setNewBPMValue();

    BpmPickerDelegate* m_delegate = nullptr;
    int m_minValue = 20;
    int m_maxValue = 999;
    float m_fNumberHeight = 61; // a row of digits: the profile's, from the build
    float m_fNumberWidth = kNumberWidth;
    std::array<WheelParts, 3> m_wheels;
    foundation::TimerId m_reportTimer = foundation::kInvalidTimerId;
};
