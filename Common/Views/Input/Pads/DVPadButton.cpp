/*
 * Chooses an image for each control state of a pad or step and manages the glow view above it. The
 * pictures come from DVPadButtonDrawing. changeImagesOfPad stores the flags that setSelected and
 * setGlowOpacity later rely on, and it alone creates the glow, so both leave the glow alone until
 * it has drawn once.
 */
#include "Common/Views/Input/Pads/DVPadButton.h"

#include "Common/Views/Input/Pads/DVPadButtonDrawing.h"

namespace {

using D = DVPadButtonDrawing;
constexpr unsigned kSelectedHighlighted = ui::kStateSelected | ui::kStateHighlighted;

} // namespace

DVPadButton::DVPadButton(ui::Rect frame) : ui::Button(frame) {}

// The flag stays set until changeImagesOfPad runs, even if the old index is put back before then.
void DVPadButton::setColorIndex(int index)
{
    if (index != _colorIndex) _colorDirty = true;
    _colorIndex = index;
}

void DVPadButton::changeImagesOfPad(bool muted, bool loaded, bool selectMode)
{
    // Has to be worked out before the fields below are overwritten, or no change would ever be
    // seen.
    const bool changed = muted != m_muted || loaded != m_loaded || selectMode != m_selectMode || _colorDirty;
    m_muted = muted;
    m_loaded = loaded;
    m_selectMode = selectMode;
    // Compares the origin as well as the size, so a pad that has only moved sets its images again.
    const bool sameFrame = frame() == _originalFrame;
    _originalFrame = frame();
    _colorDirty = false;
    if (!changed && sameFrame) return;

    const ui::Rect r = localFrame();
    const int c = _colorIndex;
    ++m_drawCount;
    if (!loaded) {
        // The selected-and-highlighted image is left as it was.
        const auto empty = D::imageOfPadEmptyWithPadFrame(r, c);
        setImage(empty, ui::kStateNormal);
        setImage(empty, ui::kStateHighlighted);
        setImage(empty, ui::kStateSelected);
    } else if (!muted && selectMode) {
        setImage(D::imageOfPadUnselectedWithPadFrame(r, c), ui::kStateNormal);
        setImage(D::imageOfPadUnselectedActiveWithPadFrame(r, c), ui::kStateHighlighted);
        setImage(D::imageOfPadInactiveWithPadFrame(r, c), ui::kStateSelected);
        setImage(D::imageOfPadWithPadFrame(r, c), kSelectedHighlighted);
    } else if (!muted) {
        // Play mode: every state shows the normal image; a lit pad is that image under the glow.
        setImage(D::imageOfPadInactiveWithPadFrame(r, c), ui::kStateNormal);
        setImage(nullptr, ui::kStateHighlighted);
        setImage(nullptr, ui::kStateSelected);
        setImage(nullptr, kSelectedHighlighted);
    } else {
        const auto mutedImage = D::imageOfPadMutedWithPadFrame(r, c);
        const auto playing = D::imageOfPadMutedPlayingWithPadFrame(r, c);
        setImage(mutedImage, ui::kStateNormal);
        setImage(playing, ui::kStateHighlighted);
        // Select mode and play mode swap these two: a selected muted pad shows the playing look in
        // play mode, but in select mode only while it is also highlighted.
        setImage(selectMode ? mutedImage : playing, ui::kStateSelected);
        setImage(selectMode ? playing : mutedImage, kSelectedHighlighted);
    }

    if (!m_glow) {
        m_glow = std::make_shared<ui::ImageView>();
        // The glow covers the whole pad, so it must let touches through to the button.
        m_glow->setUserInteractionEnabled(false);
        m_glow->setHidden(!isSelected() || selectMode);
        addSubview(m_glow);
    }
    m_glow->setImage(D::imageOfPadOverlayWithPadFrame(r));
    m_glow->setFrame(r);
    // An existing glow is only hidden here; setSelected is what shows it again.
    if (selectMode) m_glow->setHidden(true);
}

// Sets the images on each call without comparing anything, and leaves the stored flags, the dirty
// mark and the glow's frame as they are.
void DVPadButton::setupImagesOfPadForStep(bool muted)
{
    const ui::Rect r = localFrame();
    const int c = _colorIndex;
    ++m_drawCount;
    setImage(D::imageOfPadEmptyWithPadFrame(r, c), ui::kStateNormal);
    setImage(D::imageOfPadMutedWithPadFrame(r, c), ui::kStateHighlighted);
    if (muted) {
        setImage(D::imageOfPadMutedWithPadFrame(r, c), ui::kStateSelected);
        setImage(D::imageOfPadMutedPlayingWithPadFrame(r, c), kSelectedHighlighted);
    } else {
        setImage(D::imageOfPadInactiveWithPadFrame(r, c), ui::kStateSelected);
        setImage(D::imageOfPadWithPadFrame(r, c), kSelectedHighlighted);
    }
    if (m_glow) m_glow->setImage(D::imageOfPadOverlayWithPadFrame(r));
}

void DVPadButton::setSelected(bool selected)
{
    ui::Button::setSelected(selected);
    if (m_glow) {
        // The size may have changed since the last drawing, so image and frame are both renewed
        // before the glow is shown.
        m_glow->setImage(D::imageOfPadOverlayWithPadFrame(localFrame()));
        m_glow->setFrame(localFrame());
        m_glow->setHidden(!selected || m_selectMode);
    }
    if (m_muted) setGlowOpacity(0.1f);
}

void DVPadButton::setGlowOpacity(float opacity)
{
    if (!m_glow) return;
    // An opacity of 0 still gives about 0.29 on an unmuted pad, and 0.3 gives 0.7 / 1.4 = 0.5.
    m_glow->setAlpha(m_muted ? 0.25 : (static_cast<double>(opacity) + 0.4) / 1.4);
}
