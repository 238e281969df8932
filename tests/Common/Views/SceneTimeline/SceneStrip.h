#pragma once
// The scene strip the strip, cell and drag tests share: a live session with a song of scenes of chosen bar
// lengths, the strip built from its layout on the headless host of a device, and the transport moved by
// rendering the engine offline. Main thread.
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineCell.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/Timeline/TimelineSession.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace scenestrip {

constexpr double kStripTop = 100;

class Strip
{
public:
    explicit Strip(const char* profile = "ipad") : host(ui::DeviceProfile::named(profile)) {}
    ~Strip()
    {
        if (strip) strip->view().removeFromSuperview();
        strip.reset();
        if (session && session->IsPlaying()) session->StopPlaying();
        renderer.reset();
        if (session) destroySessionMgr();
        for (int turn = 0; turn < 100 && foundation::RunLoop::main().runOnce() > 0; ++turn) {}
    }

    // A song of scenes of these bar lengths (one group plays a pattern of that length, the others none),
    // scene ids counted from 0, the first scene selected; then the strip on screen.
    void start(const std::vector<int>& bars)
    {
        session = &timelinetest::startSession(defaults, "scenestrip", false);
        renderer = std::make_unique<OfflineRenderer>(session->GetAudioControl());
        setSong(bars);
        strip = ui::make<DVSceneTimelineViewController>();
        ui::View& view = strip->view();
        view.setFrame({0, kStripTop, host.profile().screen.width, view.bounds().height()});
        host.window().addSubview(strip->view().shared_from_this());
        strip->viewWillAppear(false);
        host.advance(0.05);
    }
    void setSong(const std::vector<int>& bars)
    {
        SceneList& list = session->GetProjectData().GetSceneList();
        list = SceneList();
        // Bar length -> the pattern playing it: each group holds four patterns.
        std::map<int, SelectedPattern> patterns;
        std::vector<SceneItem> scenes(bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const int b = bars[i];
            if (!patterns.count(b)) {
                const int k = static_cast<int>(patterns.size());
                const SelectedPattern pattern(k / engine::kPatternsPerGroup, k % engine::kPatternsPerGroup);
                patterns.emplace(b, pattern);
                session->GetProjectData().SetPatternLength(pattern, b);
            }
            const SelectedPattern& pattern = patterns.at(b);
            scenes[i].m_aPatterns = {-1, -1, -1, -1};
            scenes[i].m_aPatterns[static_cast<std::size_t>(pattern.m_nGroup)] = pattern.m_nPattern;
        }
        // The list hands out the ids; the empty list's slots and the templates took some already.
        SceneItem::m_nextSceneID = 0;
        for (const SceneItem& scene : scenes) list.AddSceneAtEnd(scene);
        session->SetSelectedScene(SelectedScene(list.GetSceneIDForPos(0)), false);
    }

    int sceneCount() const { return session->GetNumActiveScenes(); }
    std::vector<int> order() const
    {
        std::vector<int> ids;
        for (int pos = 0; pos < sceneCount(); ++pos) ids.push_back(session->GetSceneIDForPos(pos));
        return ids;
    }
    int rows() { return strip->numberOfRows(*strip->tableView, 0); }
    DVSceneTimelineCell* cell(int row) const
    {
        return static_cast<DVSceneTimelineCell*>(strip->tableView->cellForRow(ui::IndexPath{0, row}));
    }
    DVSceneTimelineCell* sceneCell(int sceneID) const { return cell(session->GetPosForSceneID(sceneID) + 1); }
    // A point of the table (along the strip: y) in window points.
    ui::Point windowPoint(ui::Point tablePoint) const
    {
        return strip->tableView->convert(tablePoint, nullptr);
    }
    ui::Point tablePoint(ui::Point windowPt) const
    {
        return strip->tableView->convertFrom(windowPt, nullptr);
    }

    void startPlaying()
    {
        session->StartPlaying();
        playCycles(4);
        ASSERT_TRUE(session->IsPlaying());
    }
    void playCycles(int cycles)
    {
        std::vector<tStereo16bit> out(512);
        for (int i = 0; i < cycles; ++i) {
            renderer->renderCycle(out.data(), 512);
            session->RunLoop();
        }
    }
    // Renders until the selected scene's beat position reaches `beats`.
    void playUntilSceneBeat(double beats)
    {
        std::vector<tStereo16bit> out(64);
        for (int cycle = 0; cycle < 200000; ++cycle) {
            if (session->GetBeatPlaybackPosForSceneID(session->GetSelectedScene()) >= beats) return;
            renderer->renderCycle(out.data(), 64);
            session->RunLoop();
        }
        FAIL() << "the scene did not reach beat " << beats;
    }

    ui::test::HeadlessHost host;
    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    std::unique_ptr<OfflineRenderer> renderer;
    ui::Ref<DVSceneTimelineViewController> strip;
};

} // namespace scenestrip
