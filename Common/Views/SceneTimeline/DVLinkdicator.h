#pragma once
// The tempo-sync indicator: empty while Link is off, a slowly pulsing block in the Link colour while Link is
// on without peers, and the phase meter while linked. Between start and stop the engine's Link
// notifications move it between these looks with short fades. Main thread only.
#include "Common/Views/SceneTimeline/DVPhaseMeter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"

#include <cstdint>

class DVLinkdicator : public ui::View
{
public:
    enum State : std::int32_t { kOff = 0, kNoPeers = 1, kLinked = 2 };

    explicit DVLinkdicator(ui::Rect frame = {});
    ~DVLinkdicator() override;

    // Takes the state from the engine and follows its Link notifications.
    void start();
    // Stops following the engine and fades to off.
    void stop();
    void transitionToState(std::int32_t state);
    std::int32_t state() const { return m_state; }

    DVPhaseMeter& phaseMeter() const { return *m_phaseMeter; }
    ui::View& offlineBlinker() const { return *m_offlineBlinker; }
    // True while the no-peers pulse runs.
    bool isPulsing() const { return m_pulsing; }

    void layoutSubviews() override;

private:
    void onLinkEnabledChanged(const foundation::Notification& note);
    void onLinkConnectedChanged(const foundation::Notification& note);
    void transitionToStateForEnabled(bool enabled, bool connected);
    void removeNotifications();
    void animateNoPeers();

    ui::Ref<DVPhaseMeter> m_phaseMeter;
    ui::Ref<ui::View> m_offlineBlinker;
    std::int32_t m_state = kOff;
    bool m_pulsing = false;
};
