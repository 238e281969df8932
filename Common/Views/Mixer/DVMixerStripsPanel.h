#pragma once
// What the tablet mixer's right half and the phone's mixer do alike with the four group strips: they make
// them in the containers their layouts place, keep them showing the project and the groups' colours, run
// their meters while the transport plays and the mixer is shown, and have the group buttons redraw after a
// mute. The device screens lay the strips out. Main thread only.
#include "Common/Views/Mixer/DVFXFaderViewController.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <string>

class DVMixerStripsPanel : public ui::ViewController, public DVFXFaderDelegate
{
public:
    ~DVMixerStripsPanel() override;

    // The group buttons redraw, the strips show the project, and the meters start while playing.
    void refresh();
    void startPlaying();
    void stopPlaying();
    void updateColors();

    // DVFXFaderDelegate
    void muteDidChange(bool changed) override;

    DVFXFaderViewController& fxFaderView(int group) const { return *m_strips[index(group)]; }
    ui::View* fader(int group) const { return m_faders[index(group)].get(); }

protected:
    explicit DVMixerStripsPanel(std::string layoutName);
    // Whether the mixer is the screen shown: playback started on another screen starts no meter.
    virtual bool isMixerShown() const = 0;
    // Whether a refresh while playing starts the meters.
    virtual bool metersStartOnRefresh() const { return true; }
    // Makes the four strips in their containers, once, when the view loads.
    void loadStrips();
    static std::size_t index(int group)
    {
        return static_cast<std::size_t>(group < 0 ? 0 : group > 3 ? 3 : group);
    }

    // The strips' containers, outlets of the device screen's layout.
    std::array<ui::Ref<ui::View>, 4> m_faders;
    std::array<ui::Ref<DVFXFaderViewController>, 4> m_strips;
    // Between startPlaying and stopPlaying.
    bool m_metersRunning = false;
};
