#pragma once
// A performance pad or a step of the step grid: a button whose image for each control state is the pad
// drawing in the pad's colour, at the button's current size, with a white glow overlay that lights the pad
// in play mode. Images are redrawn only when the flags, the colour or the frame changed. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

class DVPadButton : public ui::Button
{
public:
    explicit DVPadButton(ui::Rect frame = {});

    int colorIndex() const { return _colorIndex; }
    // Marks the colour dirty when the index differs from the stored one.
    void setColorIndex(int index);
    bool colorDirty() const { return _colorDirty; }
    void setColorDirty(bool dirty) { _colorDirty = dirty; }
    const ui::Rect& originalFrame() const { return _originalFrame; }
    void setOriginalFrame(const ui::Rect& frame) { _originalFrame = frame; }

    // The pads page's way to draw a pad: play mode lights a selected pad with the glow, step (select) mode
    // shows the step looks and hides the glow.
    void changeImagesOfPad(bool muted, bool loaded, bool selectMode);
    // The step grid's way to draw a step. Gives an existing glow the overlay for the current size.
    void setupImagesOfPadForStep(bool muted);
    // Muted pads glow at 0.25 whatever the opacity; others at (o + 0.4) / 1.4, full from o = 1 on.
    void setGlowOpacity(float opacity);
    void setSelected(bool selected) override;

    bool isMuted() const { return m_muted; }
    bool isLoaded() const { return m_loaded; }
    bool isSelectMode() const { return m_selectMode; }
    // The glow view, null until the first pad drawing.
    ui::ImageView* glowView() const { return m_glow.get(); }
    // How many times the state images were set: a check that unchanged calls draw nothing.
    int drawCount() const { return m_drawCount; }

private:
    ui::Rect localFrame() const { return {0, 0, frame().size.width, frame().size.height}; }

    bool m_muted = false;
    bool m_loaded = false;
    bool m_selectMode = false;
    ui::Ref<ui::ImageView> m_glow;
    bool _colorDirty = false;
    int _colorIndex = 0;
    ui::Rect _originalFrame;
    int m_drawCount = 0;
};
