/*
 * Answers questions about groups, bars and undo history without keeping state of its own: the
 * answers come from the global session, the arguments or named images. A caller turns a group into
 * a page by passing groupMode through playableMode to makePage, and modeOfPage goes the other way,
 * from a page's class to its mode. Comparing the two shows whether a page still fits its group.
 * Without a session, groups count as pads and nothing can be undone or redone.
 */
#include "Common/Views/Performance/DVGroupPages.h"

#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Streaming/DVStreamingViewController.h"

#include <cmath>

namespace {

// A bar of four beats of music time.
constexpr std::int64_t kBar = 4 * engine::kMusicTimePerBeat;

} // namespace

namespace dvgrouppages {

int groupMode(int group)
{
    return g_sessionMgr != nullptr ? static_cast<int>(g_sessionMgr->GetGroupMode(group)) : eGroupDataModePads;
}

int playableMode(int mode)
{
    return mode == eGroupDataModeKeys || mode == eGroupDataModeRecorder ? mode : eGroupDataModePads;
}

int modeOfPage(const DVBaseInputViewController* page)
{
    // A null page fails all three casts and so gives -1 as well.
    if (dynamic_cast<const DVPadsViewController*>(page) != nullptr) return eGroupDataModePads;
    if (dynamic_cast<const DVKeysScrollViewController*>(page) != nullptr) return eGroupDataModeKeys;
    if (dynamic_cast<const DVStreamingViewController*>(page) != nullptr) return eGroupDataModeRecorder;
    return -1;
}

ui::Ref<DVBaseInputViewController> makePage(int mode, const std::string& keysLayout)
{
    switch (playableMode(mode)) {
    case eGroupDataModeKeys:
        return ui::make<DVKeysScrollViewController>(keysLayout);
    case eGroupDataModeRecorder:
        return ui::make<DVStreamingViewController>();
    default:
        return ui::make<DVPadsViewController>();
    }
}

bool CountInBeat::onTheBeat() const
{
    return beatsIntoBar == std::trunc(beatsIntoBar);
}

CountInBeat countInBeat(std::int64_t t)
{
    std::int64_t q = (t / kBar) * kBar;
    // Integer division rounds towards zero, so for a negative t inside a bar q is the bar's end
    // and must go back one bar. At -1.5 beats q goes from 0 to -4 beats, giving 2.5 beats into the
    // bar and beat 3. At exactly -4 beats q is already right, and the beat is 1.
    if (t < q) q -= kBar;
    CountInBeat b;
    b.beatsIntoBar = static_cast<double>(t - q) / static_cast<double>(engine::kMusicTimePerBeat);
    b.beat = static_cast<std::int64_t>(std::trunc(b.beatsIntoBar)) + 1;
    return b;
}

} // namespace dvgrouppages

bool DVUndoStripAnswers::isActiveUndo()
{
    return g_sessionMgr != nullptr && g_sessionMgr->GetCurrentUndoPos() > 0;
}

bool DVUndoStripAnswers::isActiveRedo()
{
    // Positions count from 0, so the last one is count - 1: with a count of 3, position 1 can redo
    // and position 2 cannot.
    return g_sessionMgr != nullptr &&
           g_sessionMgr->GetCurrentUndoPos() + 1 < static_cast<std::int64_t>(g_sessionMgr->GetUndoCount());
}

ui::Ref<ui::Image> DVUndoStripAnswers::undoImage()
{
    return UIImageDVAdditional::stretchableImageNamed("UndoIco");
}

ui::Ref<ui::Image> DVUndoStripAnswers::undoDisableImage()
{
    return UIImageDVAdditional::stretchableImageNamed("UndoDisableIco");
}

ui::Ref<ui::Image> DVUndoStripAnswers::redoImage()
{
    return UIImageDVAdditional::stretchableImageNamed("RedoIco");
}

ui::Ref<ui::Image> DVUndoStripAnswers::redoDisableImage()
{
    return UIImageDVAdditional::stretchableImageNamed("RedoDisableIco");
}

ui::Ref<ui::Image> DVUndoStripAnswers::clearImage()
{
    return UIImageDVAdditional::stretchableImageNamed("ClearIco");
}

ui::Ref<ui::Image> DVUndoStripAnswers::historyImage()
{
    return UIImageDVAdditional::stretchableImageNamed("HistoryIco");
}
