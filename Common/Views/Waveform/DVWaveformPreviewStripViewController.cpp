/*
 * Keeps the takes in a packed row: slots 0 to m_usedButtons - 1 each hold a waveform, and the
 * button with the same index lies over it. Adding fills the next free slot, removing shifts the
 * later takes one slot left, and updateEnables then matches the buttons to the count. Taps arrive
 * through the sampleNClick methods, which end in selectButton, where the highlight moves and the
 * delegate is told. The buttons come from build, so the view has to be loaded before takes are
 * added.
 */
#include "Common/Views/Waveform/DVWaveformPreviewStripViewController.h"

#include "Common/Views/Waveform/WaveformView.h"
#include "platform/ui/Image.h"

namespace {

// Slot i takes the name at index i, and build indexes this array up to kMaxTakes, so both have to
// change together.
const char* const kButtonOutlets[] = {"sample1Button", "sample2Button", "sample3Button", "sample4Button",
                                      "sample5Button"};

} // namespace

DVWaveformPreviewStripViewController::DVWaveformPreviewStripViewController() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

DVWaveformPreviewStripViewController::~DVWaveformPreviewStripViewController()
{
    // Takes the waveform views out of the strip, since a view tree can outlast its controller. The
    // isViewLoaded test avoids loading a view merely to remove it.
    for (auto& take : m_waveforms)
        if (take && take->isViewLoaded()) take->view().removeFromSuperview();
}

void DVWaveformPreviewStripViewController::registerLayout()
{
    // A function-local static is initialised once, so each constructor can call this and the
    // layout is still added a single time.
    static const bool registered = [] {
        ui::layouts().add<DVWaveformPreviewStripViewController>(
            kLayoutName, &DVWaveformPreviewStripViewController::build,
            {std::begin(kButtonOutlets), std::end(kButtonOutlets)});
        return true;
    }();
    (void)registered;
}

void DVWaveformPreviewStripViewController::build(ui::LayoutContext& ctx,
                                                 DVWaveformPreviewStripViewController& owner)
{
    const Metrics m = ui::variantMetrics<Metrics>(
        ctx.profile(), {{"", {{600, 72}}}, {"5", {{320, 52}}}, {"6", {{375, 56}}}, {"6Plus", {{414, 60}}}});
    ctx.root().setFrame({{0, 0}, m.size});
    ctx.root().setBackgroundColor(ui::Color::clear());
    // The strip is split evenly: 320 points over five takes give 64 each, so button 2 starts at x
    // = 128.
    const double width = m.size.width / kMaxTakes;
    using Click = void (DVWaveformPreviewStripViewController::*)();
    // Same order as the slots: clicks[i] must be the handler that selects index i.
    const Click clicks[] = {&DVWaveformPreviewStripViewController::sample1Click,
                            &DVWaveformPreviewStripViewController::sample2Click,
                            &DVWaveformPreviewStripViewController::sample3Click,
                            &DVWaveformPreviewStripViewController::sample4Click,
                            &DVWaveformPreviewStripViewController::sample5Click};
    for (int i = 0; i < kMaxTakes; ++i) {
        const auto index = static_cast<std::size_t>(i);
        auto& button = ctx.outlet(kButtonOutlets[index], owner.m_buttons[index],
                                  ui::make<ui::Button>(ui::Rect(width * i, 0, width, m.size.height)));
        button.setBackgroundImage(ui::Image::named("SamplePreview"), ui::kStateNormal);
        button.setBackgroundImage(ui::Image::named("SamplePreviewSelected"), ui::kStateSelected);
        button.accessibilityLabel = "Take " + std::to_string(i + 1);
        button.addTarget(ui::action(&owner, clicks[index]), ui::kTouchUpInside);
        button.addTarget(ui::action(&owner, &DVWaveformPreviewStripViewController::sampleLeave),
                         ui::kTouchDragExit);
        ctx.root().addSubview(owner.m_buttons[index]);
    }
}

void DVWaveformPreviewStripViewController::viewDidLoad()
{
    // Highlighted and selected are combined here, so this image is for pressing a take that is
    // already selected.
    for (auto& button : m_buttons)
        button->setBackgroundImage(ui::Image::named("SamplePreviewDown"),
                                   ui::kStateHighlighted | ui::kStateSelected);
    m_currentSelection = -1;
    clearContent();
}

// Reached when a finger is dragged out of a button; the selection stays as it is.
void DVWaveformPreviewStripViewController::sampleLeave()
{
    if (m_delegate) m_delegate->sampleDidLeave();
}

void DVWaveformPreviewStripViewController::addSamplePreview(const MidiChannel* channel, bool autoselection)
{
    if (m_usedButtons >= kMaxTakes) return;
    // Fetched before the slot is worked out: loading the view creates the buttons, and viewDidLoad
    // sets the count back to 0.
    ui::View& strip = view();
    const auto slot = static_cast<std::size_t>(m_usedButtons);
    auto take = ui::make<WaveformView>();
    ui::Rect frame = m_buttons[slot]->frame();
    // Leaves a one-point gap on either side: a button at x = 64, 64 wide, gets a waveform at x =
    // 65, 62 wide.
    frame.origin.x += 1;
    frame.size.width -= 2;
    take->view().setFrame(frame);
    strip.addSubview(take->viewRef());
    // Comes after the frame is set, because the waveform sizes its model from its view's bounds
    // when it first receives data.
    take->setDataFromChannel(channel);
    strip.bringSubviewToFront(*m_buttons[slot]);
    m_waveforms[slot] = take;
    ++m_usedButtons;
    if (autoselection) selectButton(m_usedButtons - 1, false);
    updateEnables();
}

// Empties one slot and does nothing if it is already empty. The count, the buttons and the order
// of the other takes are left to the caller.
void DVWaveformPreviewStripViewController::dropTake(int index)
{
    auto& take = m_waveforms[static_cast<std::size_t>(index)];
    if (!take) return;
    take->clear();
    take->view().removeFromSuperview();
    take.reset();
}

void DVWaveformPreviewStripViewController::removeSamplePreviewAtPos(int index, bool autoselection)
{
    if (index < 0 || index >= m_usedButtons) return;
    dropTake(index);
    // Closes the gap. With four takes and index 1 removed, takes 2 and 3 move to slots 1 and 2,
    // and the count drops to 3.
    for (int i = index + 1; i < m_usedButtons; ++i) {
        const auto from = static_cast<std::size_t>(i);
        m_waveforms[from]->view().setFrame(m_buttons[from - 1]->frame());
        m_waveforms[from - 1] = std::move(m_waveforms[from]);
    }
    --m_usedButtons;
    m_waveforms[static_cast<std::size_t>(m_usedButtons)].reset();
    updateEnables();
    if (!autoselection) {
        deselectAllButtons();
        return;
    }
    if (index == m_usedButtons) {
        // The last take went: its neighbour takes the selection (none when the strip is empty).
        selectButton(m_usedButtons - 1, false);
    } else if (m_currentSelection >= 0 && m_currentSelection < m_usedButtons) {
        m_buttons[static_cast<std::size_t>(m_currentSelection)]->setSelected(true);
    }
}

void DVWaveformPreviewStripViewController::updateEnables()
{
    // Buttons in use are shown and raised above the waveforms so that they get the taps; the rest
    // lose their highlight and are hidden.
    for (int i = 0; i < kMaxTakes; ++i) {
        ui::Button& button = *m_buttons[static_cast<std::size_t>(i)];
        if (i < m_usedButtons) {
            button.setHidden(false);
            view().bringSubviewToFront(button);
        } else {
            button.setSelected(false);
            button.setHidden(true);
        }
    }
}

void DVWaveformPreviewStripViewController::selectButton(int index, bool notify)
{
    // Accepts -1 for no selection and the indexes of existing takes; anything else is ignored, so
    // with two takes index 2 does nothing.
    if (index >= std::min(m_usedButtons, kMaxTakes) || index < -1) return;
    // The other takes give up their audio source but keep their picture, because the drawing view
    // holds its own copy of the vertices.
    for (int i = 0; i < m_usedButtons; ++i)
        if (i != index && m_waveforms[static_cast<std::size_t>(i)])
            m_waveforms[static_cast<std::size_t>(i)]->removeBackingData();
    deselectAllButtons();
    // Sent for taps and for selections made in code, whereas sampleDidPress below needs notify.
    // m_currentSelection is set last, so currentSelection() still gives the earlier value during
    // both calls.
    if (m_delegate) m_delegate->sampleIndexDidChange(index);
    if (index == -1) return;
    m_buttons[static_cast<std::size_t>(index)]->setSelected(true);
    if (notify && m_delegate) m_delegate->sampleDidPress(index);
    m_currentSelection = index;
}

void DVWaveformPreviewStripViewController::deselectAllButtons()
{
    for (auto& button : m_buttons)
        if (button) button->setSelected(false);
}

void DVWaveformPreviewStripViewController::clearContent()
{
    // Goes through all slots, not just the used ones, which is fine because dropTake skips empty
    // ones. The delegate is not told.
    for (int i = 0; i < kMaxTakes; ++i) dropTake(i);
    for (auto& button : m_buttons)
        if (button) button->setHidden(true);
    m_usedButtons = 0;
}
