/*
 * Shows a note-repeat rate as a symbol with two highlights beside it. The constructor builds the
 * three image views once, and each setBeats call then looks the rate up in a table to swap the
 * symbol, move the highlights and set their alphas.
 */
#include "Common/Views/Input/Velocity/DVNoteRepeatWidget.h"

#include "platform/ui/Image.h"

namespace {

struct RateLook
{
    int rate;
    const char* symbol;
    double leftX; // negative: the highlight stays where it is
    double rightX;
};

// Each row's two x values are the places of the neighbouring rates: rate 8 sits at 19, so its
// highlights go to 9 and 29. The first row is also the fallback for an unlisted rate.
constexpr RateLook kRates[] = {
    {4, "1-4_note.png", -1, 19},    {8, "1-8_note.png", 9, 29},    {16, "1-16_note.png", 19, 39},
    {24, "1-16T_note.png", 29, 49}, {32, "1-32_note.png", 39, -1},
};

ui::Ref<ui::ImageView> imageViewAtImageSize(const char* name)
{
    ui::Ref<ui::Image> image = ui::Image::named(name);
    auto view = ui::make<ui::ImageView>(image);
    if (image) view->setFrame({{0, 0}, image->size()});
    return view;
}

} // namespace

DVNoteRepeatWidget::DVNoteRepeatWidget(ui::Rect frame) : ui::View(frame)
{
    setUpView();
}

void DVNoteRepeatWidget::setUpView()
{
    if (m_finishedInit) return;
    m_finishedInit = true;
    setUserInteractionEnabled(false);
    m_beatImage = imageViewAtImageSize("1-4_note.png");
    m_leftInd = imageViewAtImageSize("note_highlight.png");
    m_rightInd = imageViewAtImageSize("note_highlight.png");
    addSubview(m_beatImage);
    addSubview(m_leftInd);
    addSubview(m_rightInd);
}

void DVNoteRepeatWidget::setBeats(int rate, float leftAlpha, float rightAlpha)
{
    const RateLook* look = &kRates[0];
    for (const RateLook& r : kRates)
        if (r.rate == rate) look = &r;
    m_shownRate = look->rate;
    m_beatImage->setImage(ui::Image::named(look->symbol));
    // Both highlights take the left one's size, so they line up on the row.
    const ui::Size size = m_leftInd->frame().size;
    // At rate 4 the left highlight keeps its last x, as the right one does at 32, so only the
    // alpha passed in can hide it.
    if (look->leftX >= 0) m_leftInd->setFrame({{look->leftX, kHighlightY}, size});
    if (look->rightX >= 0) m_rightInd->setFrame({{look->rightX, kHighlightY}, size});
    m_leftInd->setAlpha(leftAlpha);
    m_rightInd->setAlpha(rightAlpha);
}
