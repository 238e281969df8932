#pragma once
// A walk through the program from its own start-up, as a user goes: taps on what the screen shows, the
// window's keys, and the clock. Each step checks the session and what the device's top toolbar shows, and
// is drawn into a PNG of its own in the build tree ("walk-<walk>-<device>-<nn>-<step>.png") and onto one
// page per walk, for a person to look at.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Input/DVBaseInputViewController.h"
#include "tests/Common/Main/Program.h"
#include "tests/support/FixturePage.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace dvtest {

struct WalkDevice
{
    const char* profile;
    bool tablet;
};

inline std::string walkDeviceName(const testing::TestParamInfo<WalkDevice>& info)
{
    return info.param.tablet ? "Tablet" : "Phone375";
}

// The tablet and the 375-point phone.
inline auto walkDevices()
{
    return testing::Values(WalkDevice{"ipad", true}, WalkDevice{"iphone6", false});
}

class Walk
{
public:
    Walk(const char* name, const WalkDevice& device) : p(device.profile), m_name(name), m_device(device)
    {
        EXPECT_TRUE(p.ready) << "the content database was never ready";
    }
    ~Walk()
    {
        if (!m_cells.empty())
            EXPECT_FALSE(uiprobe::writeFixturePage(prefix() + ".png",
                                                   std::string("Walk \"") + m_name +
                                                       "\" from the program's start-up, " + m_device.profile,
                                                   m_cells, m_device.tablet ? 3 : 6, 1)
                             .empty());
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    bool tablet() const { return m_device.tablet; }

    ui::Button& play() const
    {
        return tablet() ? *p.padRoot().topToolbarView().playButton()
                        : p.phoneRoot().topToolbar().playButton();
    }
    ui::Button& rec() const
    {
        return tablet() ? *p.padRoot().topToolbarView().recordButton()
                        : p.phoneRoot().topToolbar().recordButton();
    }

    // The transport as the session has it and as the toolbar shows it agree.
    void expectTransport(bool playing, bool recording)
    {
        p.settle();
        EXPECT_EQ(p.session.IsPlaying(), playing);
        EXPECT_EQ(p.session.IsRecording(), recording);
        EXPECT_EQ(play().isSelected(), playing) << "Play as the toolbar shows it";
        EXPECT_EQ(rec().isSelected(), recording) << "Rec as the toolbar shows it";
    }

    // Draws the window as it is now into the step's own PNG and onto the walk's page.
    void shot(const std::string& step)
    {
        p.host.frame();
        ui::Ref<ui::Image> image = p.host.render();
        char number[8];
        std::snprintf(number, sizeof number, "%02d", static_cast<int>(m_cells.size()) + 1);
        std::string file = step;
        for (char& c : file)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
        EXPECT_TRUE(image->writePng(uiprobe::fixturePath(prefix() + "-" + number + "-" + file + ".png")));
        m_cells.push_back({step, image});
    }

    // The first visible view labelled so, anywhere in the window (throws naming a label nobody carries).
    ui::View& find(const std::string& label) { return requireLabel(p.host.window(), label); }
    // Taps it (covered views too: a label may sit on a view a cell draws over), then lets animations end.
    void tap(const std::string& label)
    {
        p.host.tap(find(label), true);
        p.host.flushAnimations();
    }
    void tap(ui::View& within, const std::string& label)
    {
        p.host.tap(requireLabel(within, label), true);
        p.host.flushAnimations();
    }
    void tap(ui::View& view)
    {
        p.host.tap(view, true);
        p.host.flushAnimations();
    }

    // The selected group's pads page on screen, as the program's shell answers it.
    ui::View& padsPage()
    {
        DVBaseInputViewController* page = p.delegate->shell().groupPadsPage();
        if (page == nullptr) throw std::runtime_error("no pads page on screen");
        return page->view();
    }
    // A pad ("Pad 3") or a step ("Step 3") of that page. The pads take their touches through the page's
    // touch layer over them.
    void tapPad(const std::string& label) { p.host.tap(requireLabel(padsPage(), label), true); }

    Program p;

private:
    std::string prefix() const { return std::string("walk-") + m_name + "-" + m_device.profile; }

    const char* m_name;
    WalkDevice m_device;
    std::vector<uiprobe::PageCell> m_cells;
};

} // namespace dvtest
