// The pads page's step mode: the step grid laid over the pads, shown and hidden, and the pads' look under it.
#include "Common/Views/Input/Pads/DVPadsViewController.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Views/Input/Pads/DVPadsPageShared.h"
#include "platform/foundation/NotificationCenter.h"

using padspage::kPadCount;
using padspage::markStep;
using padspage::slot;

// ---- step mode ----

void DVPadsViewController::stepModeOn()
{
    if (groupIndex() != selectedGroup()) return;
    setStepMode(true);
    markStep(dvfeature::kStepSequencing, dvfeature::kStepSequencingModeOn);
}

void DVPadsViewController::stepModeOff()
{
    if (groupIndex() != selectedGroup()) return;
    setStepMode(false);
}

void DVPadsViewController::initPadsStepView()
{
    _padsStepViewController = std::make_shared<DVPadsStepViewController>();
    _padsStepViewController->setDelegate(this);
    _padsStepViewController->setGroupIndex(groupIndex());
    addChild(_padsStepViewController);
    _padsStepViewController->view().setFrame({0, 0, view().bounds().width(), view().bounds().height()});
    view().addSubview(_padsStepViewController->viewRef());
    _padsStepViewController->activateView();
}

void DVPadsViewController::setStepMode(bool on)
{
    if (on) {
        stepMode_ = true;
        if (_padsStepViewController != nullptr)
            _padsStepViewController->activateView();
        else
            initPadsStepView();
        if (g_sessionMgr != nullptr) {
            SessionMgr& session = *g_sessionMgr;
            // An empty pattern gets a bar to edit. That edit is heard at once, and a listener may leave step
            // mode again before it returns (the pattern-edit menu would, were no pattern selected; step mode
            // is entered only with one, a recording's end that takes it back included): that step-mode-off
            // has run to its end, grid released, and stands.
            if (session.GetPatternLength(session.m_selectedPattern) < 1)
                session.SetPatternLength(session.m_selectedPattern, 1);
            if (!stepMode_) return;
            _padsStepViewController->setColorIndex(
                session.GetColorForPad(selectedGroup(), static_cast<int>(m_uCurrentSelected)));
        }
        showSequenceView(true);
        selectPad(static_cast<int>(m_uCurrentSelected));
        for (int i = 0; i < kPadCount; ++i) changeImagesOfPad(i, m_bIsMute[slot(i)], isPadLoaded(i));
        return;
    }
    stepMode_ = false;
    for (int i = 0; i < kPadCount; ++i) {
        padButtons_[slot(i)]->setSelected(false);
        padButtons_[slot(i)]->setHighlighted(false);
        padState_[slot(i)] = false;
    }
    showSequenceView(false);
    if (_padsStepViewController != nullptr) {
        _padsStepViewController->deactivateView();
        _padsStepViewController->setDelegate(nullptr);
        _padsStepViewController->view().removeFromSuperview();
        _padsStepViewController->removeFromParent();
        _padsStepViewController.reset();
    }
    for (int i = 0; i < kPadCount; ++i) changeImagesOfPad(i, m_bIsMute[slot(i)], m_bPadSoundLoaded[slot(i)]);
}

void DVPadsViewController::showSequenceView(bool show)
{
    if (groupIndex() != selectedGroup()) return;
    auto& centre = foundation::NotificationCenter::defaultCenter();
    if (_padsStepViewController != nullptr) _padsStepViewController->view().setHidden(!show);
    setAllHidden(show);
    if (show) {
        if (_padsStepViewController != nullptr && g_sessionMgr != nullptr &&
            !_padsStepViewController->setColorIndex(g_sessionMgr->GetColorForSelectedPad()))
            _padsStepViewController->setMute(m_bIsMute[m_uCurrentSelected]);
        stopTimer();
        if (_padsStepViewController != nullptr) _padsStepViewController->updateStates();
        centre.post(padsnote::kPatternStepModeShowSequencer, nullptr, foundation::Value(m_uCurrentSelected));
    } else {
        // Only an active page lights its pads.
        if (isActivated_) startTimer();
        centre.post(padsnote::kPatternStepModeHideSequencer, nullptr, foundation::Value(m_uCurrentSelected));
    }
}

void DVPadsViewController::stepModeSwitch()
{
    if (groupIndex() != selectedGroup() || _padsStepViewController == nullptr) return;
    const bool show = _padsStepViewController->view().isHidden();
    showSequenceView(show);
    markStep(dvfeature::kStepGridAndPads,
             show ? dvfeature::kStepGridAndPadsGridShown : dvfeature::kStepGridAndPadsPadsShown);
}

void DVPadsViewController::stepModeBarChange()
{
    if (groupIndex() != selectedGroup() || !stepMode_) return;
    if (_padsStepViewController != nullptr && !_padsStepViewController->view().isHidden()) return;
    foundation::NotificationCenter::defaultCenter().post(padsnote::kPatternStepModePadSelected, nullptr,
                                                         foundation::Value(m_uCurrentSelected));
}
