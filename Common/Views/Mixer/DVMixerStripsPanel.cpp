/*
 * Makes four fader strips, one per group, and passes refreshes, colour changes and meter starts
 * and stops on to them. Both direct calls and session notifications drive it. refresh,
 * startPlaying and stopPlaying ask for the view first, because the strips they loop over exist
 * only once it has loaded.
 */
#include "Common/Views/Mixer/DVMixerStripsPanel.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "platform/foundation/NotificationCenter.h"

DVMixerStripsPanel::DVMixerStripsPanel(std::string layoutName) : ui::ViewController(std::move(layoutName)) {}

// The observers capture this object and the strips are shared references that may outlive it, so
// both links are cut here.
DVMixerStripsPanel::~DVMixerStripsPanel()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    for (auto& s : m_strips)
        if (s) s->setDelegate(nullptr);
}

void DVMixerStripsPanel::loadStrips()
{
    for (int g = 0; g < 4; ++g) {
        auto strip = ui::make<DVFXFaderViewController>(DVFXFaderViewController::kLayoutName, g);
        strip->setDelegate(this);
        addChild(strip);
        m_faders[index(g)]->addSubview(strip->viewRef());
        m_strips[index(g)] = strip;
    }
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.addObserver(
        sessionnote::kSequencerDidStartPlaying,
        [this](const foundation::Notification&) {
            // A start that arrives while another screen is shown is dropped; refresh makes up for
            // it by checking the transport itself.
            if (isMixerShown()) startPlaying();
        },
        this);
    center.addObserver(
        sessionnote::kGroupButtonColorChange, [this](const foundation::Notification&) { updateColors(); },
        this);
}

void DVMixerStripsPanel::refresh()
{
    (void)view();
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kShouldRefreshGroupButtons);
    for (auto& s : m_strips) s->refresh();
    if (g_sessionMgr != nullptr && g_sessionMgr->IsPlaying() && metersStartOnRefresh()) startPlaying();
}

void DVMixerStripsPanel::startPlaying()
{
    (void)view();
    m_metersRunning = true;
    for (auto& s : m_strips) s->startLoop();
}

void DVMixerStripsPanel::stopPlaying()
{
    (void)view();
    m_metersRunning = false;
    for (auto& s : m_strips) s->stopLoop();
}

// Does not load the view, so strips that have not been made yet are skipped.
void DVMixerStripsPanel::updateColors()
{
    for (auto& s : m_strips)
        if (s) s->updateColors();
}

void DVMixerStripsPanel::muteDidChange(bool)
{
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kShouldRefreshGroupButtons);
}
