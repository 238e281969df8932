#pragma once
// The row of up to five recorded takes on the sample record screen: each take a small waveform with a
// transparent button over it. A tap selects the take and tells the host, which loads it; the host adds a
// take after each recording and removes one when it is erased. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <array>

class MidiChannel;
class WaveformView;

class DVWaveformPreviewStripDelegate
{
public:
    virtual ~DVWaveformPreviewStripDelegate() = default;
    virtual void sampleDidPress(int index) = 0;
    virtual void sampleDidLeave() = 0;
    // The selection changed; -1 for none.
    virtual void sampleIndexDidChange(int /*index*/) {}
};

class DVWaveformPreviewStripViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVWaveformPreviewStripViewController";
    static constexpr int kMaxTakes = 5;

    DVWaveformPreviewStripViewController();
    ~DVWaveformPreviewStripViewController() override;

    static void registerLayout();

    DVWaveformPreviewStripDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVWaveformPreviewStripDelegate* delegate) { m_delegate = delegate; } // not owned

    void sample1Click() { selectButton(0, true); }
    void sample2Click() { selectButton(1, true); }
    void sample3Click() { selectButton(2, true); }
    void sample4Click() { selectButton(3, true); }
    void sample5Click() { selectButton(4, true); }
    void sampleLeave();

    void addSamplePreview(const MidiChannel* channel, bool autoselection);
    void removeSamplePreviewAtPos(int index, bool autoselection);
    void updateEnables();
    void selectButton(int index, bool notify);
    void selectSample(int index) { selectButton(index, false); }
    void deselectAllButtons();
    void clearContent();

    int usedButtons() const { return m_usedButtons; }
    int currentSelection() const { return m_currentSelection; }
    ui::Button* button(int index) const { return m_buttons[static_cast<std::size_t>(index)].get(); }
    WaveformView* waveform(int index) const { return m_waveforms[static_cast<std::size_t>(index)].get(); }

    void viewDidLoad() override;

private:
    struct Metrics
    {
        ui::Size size;
    };
    static void build(ui::LayoutContext& ctx, DVWaveformPreviewStripViewController& owner);
    void dropTake(int index);

    DVWaveformPreviewStripDelegate* m_delegate = nullptr;
    std::array<ui::Ref<ui::Button>, kMaxTakes> m_buttons;
    int m_usedButtons = 0;
    int m_currentSelection = -1;
    std::array<ui::Ref<WaveformView>, kMaxTakes> m_waveforms;
};
