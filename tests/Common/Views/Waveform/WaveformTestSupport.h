#pragma once
// What the waveform tests share: a sample with a known shape, a pad channel holding it, a delegate that
// logs every message, a stage that shows a controller's view on the offscreen host, and a wait for the
// import queue's messages.
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/Views/Waveform/WaveformView.h"
#include "platform/ui/HeadlessHost.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace wavetest {

// A decaying tone of `frames` frames with start and end set.
inline void fillSample(SampleData& sample, int frames, std::uint32_t start, std::uint32_t end)
{
    sample.allocateMemory(frames, false, "take");
    std::int16_t* pcm = sample.getLeftBuffer();
    for (int i = 0; i < frames; ++i) {
        const double envelope = std::exp(-3.0 * i / frames) * (0.3 + 0.7 * std::fabs(std::sin(i / 3000.0)));
        pcm[i] = static_cast<std::int16_t>(28000 * envelope * std::sin(i * 0.05));
    }
    sample.setSampleRate(44100);
    sample.setSampleStart(start);
    sample.setSampleEnd(end);
}

// A pad channel holding the sample in its one zone, loaded from a file.
struct PadChannel
{
    MidiChannel channel{nullptr, nullptr};
    explicit PadChannel(SampleData* sample, int zones = 1, std::int32_t state = MidiChannel::kLoaded)
    {
        for (int i = 0; i < zones; ++i) channel.getNewZone()->setSampleData(sample);
        channel.setLoadState(state);
    }
};

struct Recorder : WaveformDelegate
{
    std::vector<std::string> log;
    float editStart = -1, editDuration = -1, zoomDuration = -1;
    std::string error;
    void waveDidScroll(float) override { log.push_back("scroll"); }
    void waveDidZoom(float, float duration) override
    {
        log.push_back("zoom");
        zoomDuration = duration;
    }
    void waveDidLoad() override { log.push_back("load"); }
    void waveDidAbort() override { log.push_back("abort"); }
    void waveDidFailWithError(const std::string& e) override
    {
        log.push_back("fail");
        error = e;
    }
    void setEditPosition(float start, float duration, float) override
    {
        log.push_back("edit");
        editStart = start;
        editDuration = duration;
    }
    bool heard(const std::string& what) const { return std::find(log.begin(), log.end(), what) != log.end(); }
};

// A screen-sized root on the host with the controller's view placed at `frame`.
struct Stage
{
    ui::test::HeadlessHost host;
    ui::Ref<ui::ViewController> root = ui::make<ui::ViewController>();
    explicit Stage(const char* profile) : host(ui::DeviceProfile::named(profile))
    {
        host.setRoot(root);
        root->view().setBackgroundColor(ui::Color{0.13, 0.13, 0.14, 1});
    }
    void show(ui::ViewController& controller, ui::Rect frame)
    {
        controller.view().setFrame(frame);
        root->view().addSubview(controller.viewRef());
        host.frame();
    }
    // Runs the main loop until `done`, for at most a minute of wall time (the import queue works in real
    // time; nothing here measures it).
    bool runUntil(const std::function<bool()>& done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            host.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        host.frame();
        return true;
    }
};

} // namespace wavetest
