/*
 * Checks the song model: SceneList, an ordered list of up to 32 scenes found by id, and
 * ProjectData, which joins that list with four groups of four patterns and their modes, colours
 * and zones. A scene names one pattern per group, or -1 for none, and song queries go from a scene
 * id through those slots to the patterns' notes. Patterns are addressed as {group, pattern}.
 * Channels come 18 to a group, pads first, so group 1 starts at channel 18.
 */
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/PatternClasses/SceneList.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

SceneItem scene(std::int32_t a, std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0)
{
    SceneItem s;
    s.m_aPatterns = {a, b, c, d};
    return s;
}

std::vector<int> idsOf(const SceneList& list)
{
    std::vector<int> ids;
    for (int pos = 0; pos < list.GetNumberOfScenes(); ++pos) ids.push_back(list.GetSceneIDForPos(pos));
    return ids;
}

// The event is valid, has its own id and no start, so its place in time comes from the tick it is
// added at.
PatternEvent noteOn(std::int32_t channel, std::int32_t noteNumber = 60, std::int32_t lengthTicks = 100)
{
    PatternEvent e(true);
    e.m_nChannel = channel;
    e.m_nNote = noteNumber;
    e.m_nLengthTicks = lengthTicks;
    return e;
}

} // namespace

TEST(SceneList, NewListIsEmptyAndFreshItemsDrawGrowingIds)
{
    const SceneList list;
    EXPECT_EQ(list.GetNumberOfScenes(), 0);
    EXPECT_EQ(list.GetSceneIDForPos(0), -1);
    EXPECT_EQ(list.GetLastItemSceneID(), -1);
    EXPECT_EQ(list.GetPosForSceneID(0), -1) << "zeroed spare slots are never found";
    const SceneItem a, b;
    // Only the order is checked: the id counter is static, so absolute values depend on which
    // tests ran before.
    EXPECT_GT(b.m_nSceneID, a.m_nSceneID);
    EXPECT_EQ(a.m_aPatterns, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    const SceneItem copy = a;
    EXPECT_EQ(copy.m_nSceneID, a.m_nSceneID);
}

TEST(SceneList, AddRemoveReorderDuplicate)
{
    SceneList list;
    ASSERT_TRUE(list.AddSceneAtEnd(scene(0)));
    ASSERT_TRUE(list.AddSceneAtEnd(scene(1)));
    ASSERT_TRUE(list.AddSceneAtEnd(scene(2)));
    const std::vector<int> ids = idsOf(list);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_EQ(list.GetLastItemSceneID(), ids[2]);

    SceneItem got;
    ASSERT_TRUE(list.GetScene(ids[1], got));
    EXPECT_EQ(got.m_aPatterns[0], 1);
    got.m_aPatterns[3] = -1;
    // SetScene finds the entry by the id inside the item, so a changed copy can be written
    // straight back.
    list.SetScene(got);
    ASSERT_TRUE(list.GetScene(ids[1], got));
    EXPECT_EQ(got.m_aPatterns[3], -1);

    EXPECT_TRUE(list.ReorderScene(ids[0], ids[2]));
    // The two scenes change places. Moving ids[0] behind ids[2] would have given 1, 2, 0 instead.
    EXPECT_EQ(idsOf(list), (std::vector<int>{ids[2], ids[1], ids[0]}));
    EXPECT_FALSE(list.ReorderScene(ids[0], 123456));

    // The duplicate goes directly behind its original under a new id, and the later scenes move up
    // one position: 2, 1, 0 becomes 2, new, 1, 0.
    ASSERT_TRUE(list.DuplicateSceneInPlace(ids[2]));
    std::vector<int> now = idsOf(list);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[0], ids[2]);
    EXPECT_GT(now[1], ids[2]);
    ASSERT_TRUE(list.GetSceneForPos(1, got));
    EXPECT_EQ(got.m_aPatterns[0], 2);
    EXPECT_EQ((std::vector<int>(now.begin() + 2, now.end())), (std::vector<int>{ids[1], ids[0]}));

    ASSERT_TRUE(list.DuplicateSceneAtEnd(ids[1]));
    ASSERT_TRUE(list.GetSceneForPos(4, got));
    EXPECT_EQ(got.m_aPatterns[3], -1);
    EXPECT_FALSE(list.DuplicateSceneAtEnd(123456));

    list.RemoveScene(ids[1]); // middle: later scenes move down
    EXPECT_EQ(list.GetNumberOfScenes(), 4);
    // Before the removal the order was 2, new, 1, 0, copy of 1; taking out 1 moves 0 from position
    // 3 to 2.
    EXPECT_EQ(list.GetPosForSceneID(ids[0]), 2);
    EXPECT_EQ(list.GetPosForSceneID(ids[1]), -1);
    list.RemoveScene(123456);
    EXPECT_EQ(list.GetNumberOfScenes(), 4);
}

TEST(SceneList, FullListAndRemovalOfTheLastOf32)
{
    SceneList list;
    // 32 is the capacity. Adding and both kinds of duplicating must then refuse and leave the list
    // as it was.
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(list.AddSceneAtEnd(scene(i % 4)));
    const std::vector<int> ids = idsOf(list);
    EXPECT_FALSE(list.AddSceneAtEnd(scene(0)));
    EXPECT_FALSE(list.DuplicateSceneAtEnd(ids[0]));
    EXPECT_FALSE(list.DuplicateSceneInPlace(ids[0]));
    EXPECT_EQ(list.GetNumberOfScenes(), 32);

    list.RemoveScene(ids[31]);
    EXPECT_EQ(list.GetNumberOfScenes(), 31);
    EXPECT_EQ(idsOf(list), std::vector<int>(ids.begin(), ids.end() - 1)) << "nothing moved";
    EXPECT_EQ(list.GetLastItemSceneID(), ids[30]);

    // The removed scene's stale copy beyond the count is never found, so a repeated removal cannot take
    // the real last scene and the removed scene cannot be read, changed, moved or duplicated.
    SceneItem got;
    EXPECT_FALSE(list.GetScene(ids[31], got));
    EXPECT_EQ(list.GetPosForSceneID(ids[31]), -1);
    list.RemoveScene(ids[31]);
    EXPECT_EQ(list.GetNumberOfScenes(), 31);
    EXPECT_FALSE(list.ReorderScene(ids[31], ids[0]));
    EXPECT_FALSE(list.DuplicateSceneAtEnd(ids[31]));
    EXPECT_EQ(list.GetNumberOfScenes(), 31);
    ASSERT_TRUE(list.AddSceneAtEnd(scene(3)));
    EXPECT_NE(list.GetLastItemSceneID(), ids[31]);
}

TEST(ProjectData, DefaultsAndIndexChecks)
{
    const ProjectData song;
    EXPECT_EQ(song.GetBpm(), 120.f);
    EXPECT_EQ(song.GetSelectedScene().m_nSceneID, -1);
    EXPECT_EQ(song.GetSceneList().GetNumberOfScenes(), 0);
    // Groups in a song start in colours 2, 4, 6 and 8, and their pads follow. A GroupData made on
    // its own starts at 1.
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(song.GetGroupColor(g), 2 + 2 * g);
        EXPECT_EQ(song.GetPadColor(g, 5), 2 + 2 * g);
        EXPECT_EQ(song.GetGroupMode(g), eGroupDataModePads);
        // Pattern 0 is not marked as existing in a new song, although GetNumberOfPatterns answers
        // 4: that number is the slots, not the patterns in use.
        EXPECT_FALSE(song.DoesGroupPatternExist({g, 0}));
    }
    EXPECT_EQ(song.GetGroupColor(4), -1);
    EXPECT_EQ(song.GetPadColor(-1, 0), -1);
    EXPECT_EQ(song.GetNumberOfPatterns(4), 0);
    EXPECT_EQ(song.GetNumberOfPatterns(3), 4);
    EXPECT_EQ(song.GetPatternLength({0, 4}), 0);
    EXPECT_TRUE(song.IsGroupPatternEmpty({5, 0}));
    EXPECT_EQ(GroupData().GetColor(), 1);
    EXPECT_EQ(GroupData().GetPadColor(0), 1);
    const ProjectData fromNull(static_cast<const ProjectData*>(nullptr));
    EXPECT_EQ(fromNull, song) << "a copy of no song is a new song";
}

TEST(ProjectData, CopiesAreDeepWithoutZonesAndWithAValidPattern)
{
    ProjectData song;
    song.SetBpm(97.5f);
    song.GetSceneList().AddSceneAtEnd(scene(0));
    song.SetSelectedScene(SelectedScene(song.GetSceneList().GetLastItemSceneID()));
    // Group 1 is the only group given an existing pattern, and it is not pattern 0. This sets up
    // both cases checked below: a copy gives pattern 0 to a group without one, while group 1 is
    // left with pattern 2.
    song.SetGroupPatternExists({1, 2}, true);
    song.SetPatternLength({1, 2}, 1);
    song.AddEventToPattern({1, 2}, 0, noteOn(18));
    song.SetGroupMode(2, eGroupDataModeRecorder);
    GroupStreamZone zone;
    zone.m_uNote = 3;
    zone.m_uStreamID = 7;
    zone.m_filePath = "User Library/Audio Tracks/a.wav";
    ASSERT_TRUE(song.SetGroupZones(2, {zone}));

    const ProjectData copy(song);
    const ProjectData fromPointer(&song);
    ProjectData assigned;
    assigned = song;
    // Copy constructor, pointer constructor and assignment must give the same result. The cast
    // gives the braced list a single element type, which the loop needs.
    for (const ProjectData* c : {&copy, &fromPointer, static_cast<const ProjectData*>(&assigned)}) {
        EXPECT_EQ(c->GetBpm(), 97.5f);
        EXPECT_EQ(c->GetSelectedScene(), song.GetSelectedScene());
        EXPECT_EQ(c->GetSceneList(), song.GetSceneList()) << "scene ids survive a copy";
        EXPECT_FALSE(c->IsGroupPatternEmpty({1, 2}));
        EXPECT_EQ(c->GetGroupMode(2), eGroupDataModeRecorder);
        std::vector<GroupStreamZone> zones;
        c->GetGroupZones(2, zones);
        EXPECT_TRUE(zones.empty());
        EXPECT_TRUE(c->DoesGroupPatternExist({0, 0})) << "group without a valid pattern gets pattern 0";
        EXPECT_TRUE(c->DoesGroupPatternExist({1, 2}));
        EXPECT_FALSE(c->DoesGroupPatternExist({1, 0}));
    }
    std::vector<std::string> names;
    song.GetStreamAudioFileNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"User Library/Audio Tracks/a.wav"}));
    // A write to the copy must not show in the source, even if the two share note storage until
    // then.
    assigned.ClearPattern({1, 2});
    EXPECT_FALSE(song.IsGroupPatternEmpty({1, 2}));
}

TEST(ProjectData, ZonesFromOutsideAreRangeChecked)
{
    ProjectData song;
    GroupStreamZone good, silent, badNote, badStream;
    good.m_uNote = 127;
    good.m_uStreamID = 511;
    silent.m_uNote = 5; // its file was not found: no stream, but it stays in the song
    silent.m_uStreamID = GroupStreamZone::kNoStream;
    badNote.m_uNote = 128;
    badStream.m_uStreamID = 512;
    // The call returns false when a zone is refused but still stores the good ones, in their
    // order. Notes go up to 127 and streams up to 511, with kNoStream accepted besides.
    EXPECT_FALSE(song.SetGroupZones(0, {good, badNote, silent, badStream}));
    std::vector<GroupStreamZone> zones;
    song.GetGroupZones(0, zones);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].m_uNote, 127u);
    EXPECT_EQ(zones[1].m_uNote, 5u);
    EXPECT_FALSE(song.SetGroupZones(4, {good}));
}

TEST(ProjectData, SceneEventsAreShiftedByTheSceneStartAndSkipTheExcludedPattern)
{
    ProjectData song;
    std::array<std::uint32_t, 4> ids{};
    for (int g = 0; g < 4; ++g) {
        song.SetGroupPatternExists({g, 1}, true);
        song.SetPatternLength({g, 1}, 1);
        // Group g's note sits at tick 960 * g, a quarter bar later each time: 960 * 16384 / 3840 =
        // 4096 units. Its time in the result therefore tells which group it came from.
        const PatternEvent e = noteOn(g * 18);
        ids[static_cast<std::size_t>(g)] = e.m_uId;
        song.AddEventToPattern({g, 1}, 960 * g, e);
    }
    song.GetSceneList().AddSceneAtEnd(scene(1, 1, -1, 1));
    const int id = song.GetSceneList().GetLastItemSceneID();
    std::vector<PatternEvent> events;
    const std::int32_t idsDrawn = SceneItem::m_nextSceneID;
    ASSERT_TRUE(song.GetEventsInRange(SeqSelectedScene(id, 100000), 100000, 100000 + 16384, events));
    EXPECT_EQ(song.GetBarLengthForSceneID(id), 1);
    EXPECT_EQ(SceneItem::m_nextSceneID, idsDrawn) << "queries on the playback path draw no scene ids";
    ASSERT_EQ(events.size(), 3u); // group 2 plays no pattern
    EXPECT_EQ(events[0].m_tStart.Get(), 100000);
    EXPECT_EQ(events[1].m_tStart.Get(), 100000 + 4096);
    EXPECT_EQ(events[2].m_tStart.Get(), 100000 + 3 * 4096);

    events.clear();
    ASSERT_TRUE(song.GetEventsInRange(SeqSelectedScene(id, 0), SelectedPattern(1, 1), 0, 16384, events));
    // Pattern 1 of group 1 is excluded and group 2 plays none, which leaves groups 0 and 3.
    EXPECT_EQ(events.size(), 2u);
    // The list still holds two events here. A scene id of -1 answers false regardless, while an
    // unknown id adds nothing and answers by whether the list holds events. Clear the list first
    // if the answer must speak for one query.
    EXPECT_FALSE(song.GetEventsInRange(SeqSelectedScene(-1, 0), 0, 16384, events));
    EXPECT_TRUE(song.GetEventsInRange(SeqSelectedScene(987654, 0), 0, 16384, events)) << "list not empty";

    // The lookup goes by tick and channel, not by id: the event passed in is a fresh one, yet the
    // stored event's id comes back. Another tick, another channel or a bad group gives -1.
    EXPECT_EQ(song.GetPatternEventID({1, 1}, 960, noteOn(18)), static_cast<int>(ids[1]));
    EXPECT_EQ(song.GetPatternEventID({1, 1}, 961, noteOn(18)), -1);
    EXPECT_EQ(song.GetPatternEventID({1, 1}, 960, noteOn(19)), -1);
    EXPECT_EQ(song.GetPatternEventID({7, 1}, 960, noteOn(18)), -1);
}

TEST(ProjectData, SceneAndSongLengths)
{
    ProjectData song;
    song.GetSceneList().AddSceneAtEnd(scene(-1, -1, -1, -1));
    const int empty = song.GetSceneList().GetLastItemSceneID();
    // A scene without patterns still lasts one bar, so it takes time in the song, whereas an id
    // not in the list has length 0.
    EXPECT_EQ(song.GetBarLengthForSceneID(empty), 1);
    EXPECT_EQ(song.GetBarLengthForSceneID(123456), 0);
    EXPECT_EQ(song.GetSceneMusicLength(SelectedScene(123456)).Get(), 0);

    song.SetPatternLength({2, 3}, 4);
    song.GetSceneList().AddSceneAtEnd(scene(0, 0, 3, 0));
    const int four = song.GetSceneList().GetLastItemSceneID();
    // The scene lasts as long as its longest pattern: group 2 brings 4 bars, while the other
    // groups' patterns have no length set. The song below adds up its scenes, 1 + 4 bars.
    EXPECT_EQ(song.GetBarLengthForSceneID(four), 4);
    EXPECT_EQ(song.GetLengthForSceneID(four).Get(), 4 * 16384);
    EXPECT_EQ(song.GetProjectMusicLength().Get(), 5 * 16384);
    EXPECT_EQ(ProjectData().GetProjectMusicLength().Get(), 0);

    EXPECT_EQ(song.GetSelectedPattern(SelectedScene(four), SelectedGroup(2)), SelectedPattern(2, 3));
    EXPECT_EQ(song.GetSelectedPattern(SelectedScene(four), SelectedGroup(4)), SelectedPattern(-1, -1));
    EXPECT_EQ(song.GetSelectedPattern(SelectedScene(-5), SelectedGroup(0)), SelectedPattern(-1, -1));
    EXPECT_EQ(song.GetSelectedPattern(SelectedScene(123456), SelectedGroup(0)), SelectedPattern(-1, -1));
}

TEST(ProjectData, DeletingAPatternUnassignsItFromScenes)
{
    ProjectData song;
    song.SetGroupPatternExists({1, 2}, true);
    song.SetPatternLength({1, 2}, 1);
    song.AddEventToPattern({1, 2}, 0, noteOn(18));
    song.GetSceneList().AddSceneAtEnd(scene(0, 2, 0, 0));
    song.GetSceneList().AddSceneAtEnd(scene(0, 1, 0, 2));
    // Clearing the flag does three things: the pattern stops existing, its notes go, and scenes
    // that play it in group 1 get -1 in that slot. The second scene uses pattern 1 there and
    // pattern 2 only in group 3, so it stays as it is.
    song.SetGroupPatternExists({1, 2}, false);
    EXPECT_FALSE(song.DoesGroupPatternExist({1, 2}));
    EXPECT_TRUE(song.IsGroupPatternEmpty({1, 2}));
    SceneItem s;
    ASSERT_TRUE(song.GetSceneList().GetSceneForPos(0, s));
    EXPECT_EQ(s.m_aPatterns, (std::array<std::int32_t, 4>{0, -1, 0, 0}));
    ASSERT_TRUE(song.GetSceneList().GetSceneForPos(1, s));
    EXPECT_EQ(s.m_aPatterns, (std::array<std::int32_t, 4>{0, 1, 0, 2})) << "other groups' slot 2 untouched";
}

TEST(ProjectData, PatternEditing)
{
    ProjectData song;
    song.SetPatternLength({0, 0}, 1);
    song.AddEventToPattern({0, 0}, 100, noteOn(0));
    // Unlike PatternData::DoubleMap, this also doubles the length, from 1 to 2 bars, so the copied
    // note lies inside the pattern.
    song.DoublePattern({0, 0});
    EXPECT_EQ(song.GetPatternLength({0, 0}), 2);
    std::vector<PatternEvent> events;
    ASSERT_TRUE(song.GetPatternEvents({0, 0}, events));
    EXPECT_EQ(events.size(), 2u);

    // Duplicate within the destination's group.
    song.AddEventToPattern({1, 0}, 0, noteOn(18));
    song.SetPatternLength({1, 0}, 1);
    song.SetGroupPatternExists({1, 0}, true);
    // Only the pattern number of the source is used; the group is taken from the destination.
    // Pattern 0 of group 1 is copied here, not the empty one of group 3.
    song.DuplicateGroupPattern({3, 0}, {1, 3});
    EXPECT_TRUE(song.DoesGroupPatternExist({1, 3}));
    EXPECT_EQ(song.GetPatternLength({1, 3}), 1);
    EXPECT_FALSE(song.IsGroupPatternEmpty({1, 3}));
    // The source group must still be in range, or nothing is copied.
    song.DuplicateGroupPattern({4, 0}, {1, 2});
    EXPECT_TRUE(song.IsGroupPatternEmpty({1, 2}));
    song.DuplicateGroupPattern({2, 3}, {1, 3}); // slot 3 of group 1 onto itself
    EXPECT_FALSE(song.IsGroupPatternEmpty({1, 3}));
    EXPECT_EQ(song.GetPatternLength({1, 3}), 1);

    song.ResetPatternsForGroup(1);
    EXPECT_TRUE(song.IsGroupPatternEmpty({1, 0}));
    EXPECT_TRUE(song.DoesGroupPatternExist({1, 0}));
    EXPECT_FALSE(song.DoesGroupPatternExist({1, 3}));

    EXPECT_EQ(song.GetMemSizeForAllPatterns(), 0) << "group 0's patterns are not valid";
    // Adding notes or setting a length does not mark a pattern as existing, so the flag is needed
    // before its two notes count.
    song.SetGroupPatternExists({0, 0}, true);
    EXPECT_EQ(song.GetMemSizeForAllPatterns(), static_cast<std::int64_t>(2 * sizeof(PatternEvent)));

    song.EraseAllEventsOnChannel({0, 0}, 0);
    EXPECT_FALSE(song.AreTherePatternEventsOnChannel({0, 0}, 0));
    EXPECT_FALSE(song.AddEventToPattern({0, 0}, 0, noteOn(73)));
    EXPECT_FALSE(song.AddEventToPattern({0, 4}, 0, noteOn(1)));

    std::vector<PatternEvent> all;
    song.AddEventToPattern({2, 1}, 0, noteOn(36));
    song.SetPatternLength({2, 1}, 1);
    song.AddEventToPattern({2, 3}, 0, noteOn(37));
    song.SetPatternLength({2, 3}, 1);
    // Notes are gathered in pattern order, from pattern 1 and then 3, although neither was marked
    // as existing.
    ASSERT_TRUE(song.GetAllEventsForGroup(2, all));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].m_nChannel, 36);

    // A pattern without a length has nothing to double: its notes stay, neither stacked nor dropped.
    song.ClearPattern({3, 0});
    song.AddEventToPattern({3, 0}, 0, noteOn(54));
    song.AddEventToPattern({3, 0}, 500, noteOn(55));
    song.DoublePattern({3, 0});
    EXPECT_EQ(song.GetPatternLength({3, 0}), 0);
    PatternData zeroLength;
    ASSERT_TRUE(song.GetPattern({3, 0}, zeroLength));
    EXPECT_EQ(zeroLength.GetEventCount(), 2);
}

TEST(ProjectData, StepsOwnTheirHalfStepBoundaryConsistently)
{
    // A step owns (d, d + 1,024] with d half a sixteenth before it, so a note exactly on a half-step
    // boundary (the last 32nd of a bar) belongs to the step before. Display and erasing agree on that.
    ProjectData song;
    // A bar of 16384 units has 16 steps of 1024. Step 15 of bar 0 starts at 15360 and owns (14848,
    // 15872]. Step 0 of bar 0 owns (-512, 512], whose negative part is the end of the two-bar
    // pass, above 32256.
    const SelectedPattern p(0, 0);
    song.SetPatternLength(p, 2);
    const int pad = 4;
    PatternEvent lastOfBar0 = noteOn(pad); // 15,872: step 15 of bar 0
    PatternEvent lastOfPass = noteOn(pad); // 32,256: step 15 of bar 1
    PatternEvent justAfter = noteOn(pad);  // 32,257: step 0 of bar 0
    // Added at the same tick as lastOfPass but one unit later by its own start: the start decides
    // the step, not the tick.
    justAfter.m_tStart = 32257;
    song.AddEventToPattern(p, 3720, lastOfBar0);
    song.AddEventToPattern(p, 7560, lastOfPass);

    std::vector<bool> bar0, bar1, want(16, false);
    song.GetPadStepStatesForPatternAndBar(pad, 0, p, bar0);
    song.GetPadStepStatesForPatternAndBar(pad, 1, p, bar1);
    want[15] = true;
    EXPECT_EQ(bar0, want);
    EXPECT_EQ(bar1, want);

    song.EraseEventFromPattern(p, static_cast<int>(lastOfPass.m_uId));
    song.GetPadStepStatesForPatternAndBar(pad, 0, p, bar0);
    song.GetPadStepStatesForPatternAndBar(pad, 1, p, bar1);
    EXPECT_EQ(bar0, want) << "the last 32nd of bar 0 shows in bar 0";
    EXPECT_EQ(bar1, std::vector<bool>(16, false));

    song.AddEventToPattern(p, 7560, lastOfPass);
    song.AddEventToPattern(p, 7560, justAfter);
    std::vector<int> ids;
    // The order here is channel, step, bar, while GetPadStepStatesForPatternAndBar takes the pad
    // and then the bar. The ids of the erased events come back in the list.
    song.RemoveEventsAtStep(pad, 0, 0, p, ids);
    EXPECT_EQ(ids, (std::vector<int>{static_cast<int>(justAfter.m_uId)}))
        << "step 0 leaves the last 32nd of the pass alone";
    ids.clear();
    song.RemoveEventsAtStep(pad, 15, 1, p, ids);
    EXPECT_EQ(ids, (std::vector<int>{static_cast<int>(lastOfPass.m_uId)}));
    ids.clear();
    song.RemoveEventsAtStep(pad, 15, 0, p, ids);
    EXPECT_EQ(ids, (std::vector<int>{static_cast<int>(lastOfBar0.m_uId)}));
}

TEST(GroupData, PadColoursAndDirtyLevel)
{
    GroupData g;
    g.SetColor(5);
    // Stored as -1, the mark for a pad that follows its group, so it turns to 6 with the group
    // although it was set to 5. Pad 4 has a different colour and keeps its 9.
    g.SetPadColor(3, 5); // equal to the group colour: follows it
    g.SetPadColor(4, 9);
    g.SetPadColor(16, 9);
    g.SetPadColor(-1, 9);
    g.SetColor(6);
    EXPECT_EQ(g.GetPadColor(3), 6);
    EXPECT_EQ(g.GetPadColor(4), 9);
    EXPECT_EQ(g.GetPadColor(16), -1);
    EXPECT_EQ(g.GetPadColors()[3], -1);

    g.SetDirtyPatch(GroupDirtyLevelNewSound);
    // A lower level does not replace a higher one. Setting None clears the level, after which the
    // lower one can be set.
    g.SetDirtyPatch(GroupDirtyLevelSampleSettings);
    EXPECT_EQ(g.HasDirtyPatch(), GroupDirtyLevelNewSound);
    g.SetDirtyPatch(GroupDirtyLevelNone);
    EXPECT_EQ(g.HasDirtyPatch(), GroupDirtyLevelNone);
    g.SetDirtyPatch(GroupDirtyLevelSampleSettings);
    EXPECT_EQ(g.HasDirtyPatch(), GroupDirtyLevelSampleSettings);
}

TEST(ProjectData, PadStepStatesUsedNotesAndStepRemoval)
{
    ProjectData song;
    const SelectedPattern p(1, 0);
    song.SetPatternLength(p, 2);
    // Channel 23 is pad 5 of group 1. The step display takes the pad within the group, 5, while
    // notes and RemoveEventsAtStep use the channel; in group 0 the two numbers are the same.
    const int pad = 18 + 5;
    song.AddEventToPattern(p, 0, noteOn(pad));               // bar 0 step 0
    // Tick 820 is 3498 units, still within step 3's (2560, 3584]. Tick 1390 below is 5930 and
    // falls in step 6's (5632, 6656].
    song.AddEventToPattern(p, 240 * 3 + 100, noteOn(pad));   // late in step 3 -> still step 3
    song.AddEventToPattern(p, 240 * 6 - 50, noteOn(pad));    // early: rounds to step 6
    // Tick 7620 is 32512 units, past the 32256 at which step 0 takes over for the next pass.
    song.AddEventToPattern(p, 2 * 3840 - 60, noteOn(pad));   // end of the pass: step 0 of bar 0
    song.AddEventToPattern(p, 3840 + 240 * 15, noteOn(pad)); // bar 1 step 15
    song.AddEventToPattern(p, 240 * 9, noteOn(18 + 6));      // another pad
    PatternEvent invalid = noteOn(pad);
    invalid.m_bValid = false;
    song.AddEventToPattern(p, 240 * 12, invalid);

    std::vector<bool> flags;
    song.GetPadStepStatesForPatternAndBar(5, 0, p, flags);
    std::vector<bool> want(16, false);
    want[0] = want[3] = want[6] = true;
    EXPECT_EQ(flags, want);
    song.GetPadStepStatesForPatternAndBar(5, 1, p, flags);
    want.assign(16, false);
    want[15] = true;
    EXPECT_EQ(flags, want);

    // In pads mode a flag's index is the channel less the group's first one: 23 and 24 give 5 and
    // 6.
    song.GetUsedNotesInPattern(p, flags);
    want.assign(16, false);
    want[5] = want[6] = true;
    EXPECT_EQ(flags, want);
    // In keys mode the flags come from note numbers instead, and the pad events count too: their
    // note 60 sets flag 0, the new note 61 sets flag 1.
    song.SetGroupMode(1, eGroupDataModeKeys);
    PatternEvent keys = noteOn(18 + 16, 61);
    song.AddEventToPattern(p, 100, keys);
    song.GetUsedNotesInPattern(p, flags);
    want.assign(16, false);
    want[0] = want[1] = true; // notes 60 and 61
    EXPECT_EQ(flags, want);
    song.SetGroupMode(1, eGroupDataModeRecorder);
    song.GetUsedNotesInPattern(p, flags);
    want.assign(16, false);
    want[0] = true;
    EXPECT_EQ(flags, want);

    // Step 0 of bar 0 owns the tail of the pass too.
    std::vector<int> ids;
    // Erases the notes at ticks 0 and 7620. The keys note at tick 100 also lies in step 0 but
    // stays, as it is on channel 34.
    song.RemoveEventsAtStep(pad, 0, 0, p, ids);
    EXPECT_EQ(ids.size(), 2u);
    song.SetGroupMode(1, eGroupDataModePads);
    song.GetPadStepStatesForPatternAndBar(5, 0, p, flags);
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[3]);
    ids.clear();
    song.RemoveEventsAtStep(pad, 3, 0, p, ids);
    EXPECT_EQ(ids.size(), 1u);
    ids.clear();
    song.RemoveEventsAtStep(pad, 12, 0, p, ids);
    EXPECT_TRUE(ids.empty()) << "invalid events are not erased by a step";
    EXPECT_TRUE(song.AreTherePatternEventsOnChannel(p, 18 + 6));
    EXPECT_FALSE(song.AreTherePatternEventsOnChannel(p, 18 + 7));
}
