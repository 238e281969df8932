#include "tests/Common/AudioEngine/Sequencer/SequencerRig.h"
#include <gtest/gtest.h>
#include <cstdio>
using namespace seqtest;
TEST(Dbg, X) {
  Rig r;
        r.addNote(0, 0);
        r.project.SetPatternLength(SelectedPattern(0, 0), 1);
        r.project.SetGroupPatternExists(SelectedPattern(0, 1), true);
        r.addNote(1, 0, 1024, 100, SelectedPattern(0, 1));
        r.project.SetPatternLength(SelectedPattern(0, 1), 1);
        SceneItem item;
        item.m_aPatterns = {1, 0, 0, 0};
        r.project.GetSceneList().AddSceneAtEnd(item);
        int a = r.project.GetSceneList().GetSceneIDForPos(0);
        int b = r.project.GetSceneList().GetSceneIDForPos(1);
  printf("a=%d b=%d sel=%d\n", a, b, r.seq.m_selectedScene.m_nSceneID);
  r.seq.m_ePlayMode = SeqPlayModeSceneList;
  r.seq.startPlaying(r.project, false, false);
  r.run(0.2);
  r.seq.setOnDeckScene(b);
  for (int i=0;i<120;i++){ r.step(); printf("now=%ld sub=%ld play=%d/%ld sel=%d/%ld msgs=%zu\n", (long)r.seq.GetCurrMusicTime(), (long)r.seq.GetSubmittedTo(), r.seq.m_playingScene.m_nSceneID, (long)r.seq.m_playingScene.m_tStartTime, r.seq.m_selectedScene.m_nSceneID,(long)r.seq.m_selectedScene.m_tStartTime, r.messages.size()); }
}
