// Frames of a tablet-size window (1024 x 768 points at scale 2: 2048 x 1536 pixels) on the headless host: a
// full frame repaints everything (the first frame, a rotation, a page switch: goal under 16 ms); a one-pad
// frame repaints a single pad of a 4 x 4 grid that switches between its two looks, which are drawn once and
// cached as the pad artwork caches them (goal under 1 ms).
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/Label.h"

#include <benchmark/benchmark.h>

namespace {

class Pad : public ui::View
{
public:
    explicit Pad(ui::Color c) : m_color(c) {}
    void setLit(bool lit)
    {
        m_lit = lit;
        setNeedsDisplay();
    }
    void draw(ui::GraphicsContext& ctx, const ui::Rect&) override
    {
        ui::Ref<ui::Image>& look = m_lit ? m_litLook : m_look;
        if (!look) {
            ui::ImageContext ic(bounds().size, false, 0);
            drawLook(ic.context());
            look = ic.image();
        }
        ctx.drawImage(*look, bounds());
    }

private:
    void drawLook(ui::GraphicsContext& ctx)
    {
        const ui::Rect b = bounds().insetBy(3, 3);
        const ui::Path shape = ui::Path::roundedRect(b, 10);
        ctx.save();
        ctx.setShadow({0, 2}, 4, ui::Color::black().withAlpha(0.6));
        ctx.setFillColor(m_lit ? ui::Color::white() : m_color);
        ctx.fill(shape);
        ctx.restore();
        ctx.innerShadow(shape, {0, 1}, 3, ui::Color::white().withAlpha(0.4));
    }

    ui::Color m_color;
    bool m_lit = false;
    ui::Ref<ui::Image> m_look;
    ui::Ref<ui::Image> m_litLook;
};

struct Page
{
    Page() : host(ui::DeviceProfile::named("ipad"))
    {
        auto vc = ui::make<ui::ViewController>();
        vc->view().setBackgroundColor(ui::Color::from255(38, 40, 46));
        for (int i = 0; i < 16; ++i) {
            auto pad = ui::make<Pad>(ui::Color::fromHsb((i / 4) / 4.0, 0.7, 0.8));
            pad->setFrame({300.0 + (i % 4) * 170, 80.0 + (i / 4) * 170, 160, 160});
            vc->view().addSubview(pad);
            pads.push_back(pad);
        }
        for (int i = 0; i < 12; ++i) {
            auto b = ui::make<ui::Button>(ui::Rect{20, 80.0 + i * 52, 250, 44});
            b->setBackgroundColor(ui::Color::fromWhite(0.25));
            b->layer().cornerRadius = 6;
            b->setTitle("Channel " + std::to_string(i + 1), ui::kStateNormal);
            vc->view().addSubview(b);
        }
        auto title = ui::make<ui::Label>(ui::Rect{20, 20, 600, 40});
        title->setText("GROUP A", 2.1);
        title->setTextColor(ui::Color::white());
        vc->view().addSubview(title);
        host.setRoot(vc);
        host.frame();
    }
    ui::test::HeadlessHost host;
    std::vector<ui::Ref<Pad>> pads;
};

void BM_FullTabletFrame(benchmark::State& state)
{
    Page page;
    for (auto _ : state) {
        page.host.window().dirtyRegion().addAll();
        page.host.frame();
    }
    state.counters["pixels"] = 2048.0 * 1536.0;
}
BENCHMARK(BM_FullTabletFrame)->Unit(benchmark::kMillisecond);

void BM_OnePadChangeFrame(benchmark::State& state)
{
    Page page;
    bool lit = false;
    for (auto _ : state) {
        lit = !lit;
        page.pads[5]->setLit(lit);
        page.host.frame();
    }
}
BENCHMARK(BM_OnePadChangeFrame)->Unit(benchmark::kMicrosecond);

// A pad whose look is already drawn moves (a restack or a highlight by transform): composite only.
void BM_OnePadMoveFrame(benchmark::State& state)
{
    Page page;
    double dx = 1;
    for (auto _ : state) {
        dx = -dx;
        const ui::Point c = page.pads[5]->center();
        page.pads[5]->setCenter({c.x + dx, c.y});
        page.host.frame();
    }
}
BENCHMARK(BM_OnePadMoveFrame)->Unit(benchmark::kMicrosecond);

} // namespace
