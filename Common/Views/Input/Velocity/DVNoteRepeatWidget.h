#pragma once
// The small widget above a finger that chooses the note-repeat rate by pressure: the rate as a note symbol,
// and two highlights on the places of the next lower and the next higher rate that fade in as the pressure
// nears their thresholds. The host screen owns, places and fades the widgets (one per held channel) in
// answer to "DVShowNoteRepeatWidget" and "DVUpdateNoteRepeatWidget". Main thread only.
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class DVNoteRepeatWidget : public ui::View
{
public:
    static constexpr ui::Size kSize{62, 63};
    // The highlights' row; the five rates sit at x = 9, 19, 29, 39 and 49 on it.
    static constexpr double kHighlightY = 50;

    explicit DVNoteRepeatWidget(ui::Rect frame = {});

    // Runs once: the symbol at rate 4 and both highlights.
    void setUpView();
    // The rate (4, 8, 16, 24 or 32 notes per bar; anything else shows as 4) and the highlights' alphas.
    void setBeats(int rate, float leftAlpha, float rightAlpha);

    bool inUse() const { return m_inUse; }
    void setInUse(bool inUse) { m_inUse = inUse; }
    // Group x 18 + index; -1 when shown for none.
    int channel() const { return m_channel; }
    void setChannel(int channel) { m_channel = channel; }

    ui::ImageView& beatImage() const { return *m_beatImage; }
    ui::ImageView& leftIndicator() const { return *m_leftInd; }
    ui::ImageView& rightIndicator() const { return *m_rightInd; }
    int shownRate() const { return m_shownRate; }

private:
    ui::Ref<ui::ImageView> m_beatImage;
    ui::Ref<ui::ImageView> m_leftInd;
    ui::Ref<ui::ImageView> m_rightInd;
    bool m_finishedInit = false;
    bool m_inUse = false;
    int m_channel = -1;
    int m_shownRate = 4;
};
