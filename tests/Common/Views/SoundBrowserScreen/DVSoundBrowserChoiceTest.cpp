/*
 * Checks the rules by which the sound browser picks its opening source and category, and the free
 * space an import needs. Each row of the choice table is turned into a GroupSnapshot and given to
 * initialChoice, whose answer is compared with the row's last two columns. The keys category and
 * the import space are tested directly, with small tables of their own. No screen, store or audio
 * device is involved, so a new rule needs just another row.
 */
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserChoice.h"
#include "Common/Data/DVPlainTableCellData.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using soundbrowser::GroupSnapshot;

constexpr int kUserSource = DVBrowserItemTypeUserLibrary;
constexpr int kFactorySource = DVBrowserItemTypeFactory;
constexpr int kSample = DVBrowserItemCategorySample;
constexpr int kKit = DVBrowserItemCategoryKit;
constexpr int kInstrument = DVBrowserItemCategoryInstrument;

// The channel's sound: a saved user sample, a bare recording, or a factory sample (or nothing).
enum class Sound { kNone, kSavedUser, kRecording, kFactorySample };

// One row of the table: a name, the state of the group, then the expected answer. Rows are filled
// by position, so a field added or moved here means changing every row.
struct ChoiceCase
{
    const char* name;
    int mode;
    Sound sound;
    // Runs from 0 to 2 in the table. For a saved sound in a pads group with a kit, 0 and 1 still
    // open on kits, while 2 opens on samples.
    int changedLevel;
    bool hasKit;
    // Also serves as the instrument's user flag, see snapshot().
    bool kitIsUser;
    bool hasInstrument;
    bool allEmpty;
    // The expected source and category.
    int type;
    int category;
};

GroupSnapshot snapshot(const ChoiceCase& c)
{
    GroupSnapshot g;
    g.mode = c.mode;
    g.changedLevel = c.changedLevel;
    g.hasKit = c.hasKit;
    g.kitIsUser = c.kitIsUser;
    g.hasInstrument = c.hasInstrument;
    // The table has one user column for kit and instrument. So keys_user_instrument_1 sets it
    // without having a kit, and expects the user library's instruments.
    g.instrumentIsUser = c.kitIsUser;
    g.hasSample = c.sound != Sound::kNone;
    // A recording counts as the user's but not as saved. That difference decides the source:
    // pads_saved_no_kit expects the user library, while pads_recording expects factory samples
    // even inside a user kit.
    g.sampleIsUser = c.sound == Sound::kSavedUser || c.sound == Sound::kRecording;
    g.sampleIsSaved = c.sound == Sound::kSavedUser;
    g.allEmpty = c.allEmpty;
    return g;
}

// Pads (0), keys (1) and recorder (2) groups against the channel's sound, the changed level and what the
// group holds besides.
const ChoiceCase kChoiceCases[] = {
    // name                       mode sound              lvl kit   userKit instr  empty  type      category
    {"pads_saved_kit_unchanged", 0, Sound::kSavedUser, 0, true, false, false, false, kUserSource, kKit},
    {"pads_saved_kit_edited", 0, Sound::kSavedUser, 1, true, false, false, false, kUserSource, kKit},
    {"pads_saved_kit_new_sound", 0, Sound::kSavedUser, 2, true, false, false, false, kUserSource, kSample},
    {"pads_saved_no_kit", 0, Sound::kSavedUser, 0, false, false, false, false, kUserSource, kSample},
    {"keys_saved_instrument", 1, Sound::kSavedUser, 0, false, false, true, false, kUserSource, kInstrument},
    {"keys_saved_no_instrument", 1, Sound::kSavedUser, 2, false, false, false, false, kUserSource, kSample},
    {"recorder_saved", 2, Sound::kSavedUser, 1, true, false, false, false, kUserSource, kSample},
    {"pads_recording", 0, Sound::kRecording, 2, true, true, false, false, kFactorySource, kSample},
    {"keys_recording", 1, Sound::kRecording, 0, false, false, true, false, kFactorySource, kSample},
    {"recorder_recording", 2, Sound::kRecording, 2, false, false, false, false, kFactorySource, kSample},
    {"pads_factory_kit_0", 0, Sound::kFactorySample, 0, true, false, false, false, kFactorySource, kKit},
    {"pads_factory_kit_1", 0, Sound::kFactorySample, 1, true, false, false, false, kFactorySource, kKit},
    {"pads_factory_kit_2", 0, Sound::kFactorySample, 2, true, false, false, false, kFactorySource, kSample},
    {"pads_user_kit_0", 0, Sound::kFactorySample, 0, true, true, false, false, kUserSource, kKit},
    {"pads_user_kit_2", 0, Sound::kFactorySample, 2, true, true, false, false, kFactorySource, kSample},
    {"pads_empty_group_0", 0, Sound::kNone, 0, false, false, false, true, kFactorySource, kKit},
    {"pads_empty_group_1", 0, Sound::kNone, 1, false, false, false, true, kFactorySource, kSample},
    {"pads_no_kit_not_empty", 0, Sound::kFactorySample, 0, false, false, false, false, kFactorySource,
     kSample},
    {"keys_factory_instrument_0", 1, Sound::kFactorySample, 0, false, false, true, false, kFactorySource,
     kInstrument},
    {"keys_factory_instrument_2", 1, Sound::kFactorySample, 2, false, false, true, false, kFactorySource,
     kInstrument},
    {"keys_user_instrument_1", 1, Sound::kFactorySample, 1, false, true, true, false, kUserSource,
     kInstrument},
    {"keys_sample_only", 1, Sound::kFactorySample, 0, false, false, false, false, kFactorySource, kSample},
    {"keys_nothing_0", 1, Sound::kNone, 0, false, false, false, true, kFactorySource, kInstrument},
    {"keys_nothing_1", 1, Sound::kNone, 1, false, false, false, true, kFactorySource, kInstrument},
    {"keys_nothing_2", 1, Sound::kNone, 2, false, false, false, true, kFactorySource, kSample},
    {"recorder_factory_user_kit", 2, Sound::kFactorySample, 0, true, true, false, false, kFactorySource,
     kSample},
    {"recorder_nothing", 2, Sound::kNone, 0, false, false, false, true, kFactorySource, kSample},
};

// Adds nothing to the base; it gives the parameterised test its suite name.
class InitialChoice : public testing::TestWithParam<ChoiceCase>
{};

// Two rows show how the level matters: a factory sample in a user kit opens on user kits at level
// 0 (pads_user_kit_0), but on factory samples at level 2 (pads_user_kit_2). With a factory
// instrument, level 2 still opens on instruments. Recorder rows expect samples whatever else the
// group holds.
TEST_P(InitialChoice, OpensOnTheSourceAndCategoryOfWhatTheGroupHolds)
{
    const ChoiceCase& c = GetParam();
    const soundbrowser::Choice choice = soundbrowser::initialChoice(snapshot(c));
    EXPECT_EQ(choice.type, c.type);
    EXPECT_EQ(choice.category, c.category);
}

INSTANTIATE_TEST_SUITE_P(Groups, InitialChoice, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& param) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold only letters, digits and underscores, as GoogleTest demands.
                             return std::string(param.param.name);
                         });

TEST(KeysCategory, FollowsInstrumentThenSampleThenInstruments)
{
    struct Case
    {
        bool instrument, sample;
        int category;
    };
    // All four combinations: an instrument wins over a sample, and with neither the answer is
    // instruments, not samples.
    for (const Case& c : {Case{true, true, kInstrument}, Case{true, false, kInstrument},
                          Case{false, true, kSample}, Case{false, false, kInstrument}}) {
        EXPECT_EQ(soundbrowser::keysCategory(c.instrument, c.sample), c.category)
            << c.instrument << " " << c.sample;
    }
}

TEST(ImportSpace, NeedsThreeTimesTheSongAsAWavFile)
{
    // Each length except the last comes twice, with free space equal to the need and one byte
    // above it, which pins the strict comparison. At 14,400 s the need of 7,620,480,132 bytes no
    // longer fits in 32 bits. At 1e18 s it exceeds even the largest 64-bit count, and the answer
    // must still be no.
    struct Case
    {
        double seconds;
        std::uint64_t freeBytes;
        bool fits;
    };
    // 60 s: (60 * 176,400 + 44) * 3 = 31,752,132 bytes, which must be strictly less than the free space.
    const Case cases[] = {
        {60, 31'752'132, false},       {60, 31'752'133, true},
        {0.5, 264'733, true},                                          // 88,244 * 3 = 264,732
        {0.5, 264'732, false},         {14'400, 7'620'480'132, false}, // 2,540,160,044 * 3
        {14'400, 7'620'480'133, true}, {1e18, UINT64_MAX, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(soundbrowser::isFreeSpaceAvailableForImport(c.seconds, c.freeBytes), c.fits)
            << c.seconds << " s, " << c.freeBytes << " bytes";
    }
    // The size of one file, before the factor of three: 14,400 * 176,400 + 44. It is already above
    // the largest signed 32-bit value.
    EXPECT_EQ(soundbrowser::importFileBytes(14'400), 2'540'160'044u);
}

} // namespace
