// Frames of moving interface on a tablet-size window (2048 x 1536 pixels) on the headless host, the two
// cases a frame must handle well under the engine's 10 ms tick (goal under 4 ms): a 1,000-row table
// scrolled a few points per frame (cells recycled and re-labelled as rows come into view), and 16 pads
// fading in and out together (animation tick plus the repaint of every pad).
#include "BenchCounters.h"
#include "platform/ui/Animation.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/TableView.h"
#include "platform/ui/UiConstants.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Rows : ui::TableViewDataSource
{
    int numberOfRows(ui::TableView&, int) override { return 1000; }
    ui::Ref<ui::TableViewCell> cellForRow(ui::TableView& t, ui::IndexPath p) override
    {
        auto cell = t.dequeueReusableCell("row", p);
        cell->setBackgroundColor(ui::Color::fromWhite(p.row % 2 ? 0.22 : 0.26));
        cell->textLabel().setTextColor(ui::Color::white());
        cell->textLabel().setText("Kit " + std::to_string(p.row + 1));
        return cell;
    }
};

// The figure to hold against the 4 ms goal: milliseconds of CPU per frame.
void frameMs(benchmark::State& state, double cpuSeconds)
{
    if (state.iterations() > 0)
        state.counters["msPerFrame"] = 1000.0 * cpuSeconds / double(state.iterations());
}

void BM_TableScrollFrame(benchmark::State& state)
{
    ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
    auto vc = ui::make<ui::ViewController>();
    auto table = ui::make<ui::TableView>(ui::Rect{0, 0, 1024, 768});
    Rows rows;
    table->dataSource = &rows;
    vc->view().addSubview(table);
    host.setRoot(vc);
    table->reloadData();
    host.frame();
    double y = 0;
    const double end = table->maximumOffset().y;
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        y += 7;
        if (y > end) y = 0;
        table->setContentOffset({0, y});
        benchmark::DoNotOptimize(host.frame());
    });
    frameMs(state, cpu);
    table->dataSource = nullptr;
}
BENCHMARK(BM_TableScrollFrame)->Unit(benchmark::kMillisecond);

void BM_AnimatingPadsFrame(benchmark::State& state)
{
    ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
    auto vc = ui::make<ui::ViewController>();
    vc->view().setBackgroundColor(ui::Color::from255(38, 40, 46));
    for (int i = 0; i < 16; ++i) {
        auto pad = ui::make<ui::View>(ui::Rect{300.0 + (i % 4) * 170, 80.0 + (i / 4) * 170, 160, 160});
        pad->setBackgroundColor(ui::Color::fromHsb((i / 4) / 4.0, 0.7, 0.8));
        pad->layer().cornerRadius = 10;
        vc->view().addSubview(pad);
        ui::AnimationOptions o;
        o.duration = 0.5;
        o.repeat = true;
        o.autoreverse = true;
        ui::animate(o, [&] { pad->setAlpha(0.2); });
    }
    host.setRoot(vc);
    host.frame();
    frameMs(state, dvbench::timedCpuSeconds(state, [&] { host.advance(ui::kFrameInterval); }));
}
BENCHMARK(BM_AnimatingPadsFrame)->Unit(benchmark::kMillisecond);

} // namespace
