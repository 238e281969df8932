#include "Common/Views/SceneTimeline/DVPhaseMeter.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/DVColorConsts.h"

#include <cmath>

namespace {

constexpr double kBeatsPerBar = 4;

} // namespace

DVPhaseMeter::DVPhaseMeter(ui::Rect frame) : ui::View(frame), m_barColor(DVColorConsts::abletonLinkColor())
{
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    // The link is made once; it lives in the main loop only while the meter runs. The meter invalidates it
    // before it goes, so the raw pointer never outlives the meter.
    m_displayLink = ui::DisplayLink::create([this](ui::DisplayLink&) { setNeedsDisplay(); });
}

DVPhaseMeter::~DVPhaseMeter()
{
    stop();
    m_displayLink->invalidate();
}

void DVPhaseMeter::start()
{
    if (m_started) return;
    m_started = true;
    m_displayLink->add(foundation::TimerMode::Common);
}

void DVPhaseMeter::stop()
{
    if (!m_started) return;
    m_started = false;
    m_displayLink->remove();
}

double DVPhaseMeter::filledFraction(double beats)
{
    double b = std::fmod(beats, kBeatsPerBar);
    if (b < 0) b += kBeatsPerBar;
    return b / kBeatsPerBar;
}

void DVPhaseMeter::draw(ui::GraphicsContext& ctx, const ui::Rect& dirty)
{
    (void)dirty;
    const ui::Rect r = bounds();
    ctx.clearRect(r);
    if (!m_started) return;
    const double beats = g_sessionMgr ? g_sessionMgr->GetCurrentBeatCount() : 0;
    ctx.setFillColor(m_barColor);
    ctx.fillRect({r.x(), r.y(), r.width() * filledFraction(beats), r.height()});
}
