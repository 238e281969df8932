// Random walks through the program from its own start-up, on the tablet and the 320 x 568 phone: for each
// fixed seed 700 actions (kActions), each a tap, double tap, long press, drag or key, the taps weighted to
// what the screen offers (the enabled controls, table rows and views with gestures of the running window's
// view tree), some anywhere. The main loop runs between two actions, so posted tasks, timers and
// animations go on as they would. Nothing leaves the program: the desktop's opener is a no-op and the
// network is this machine. The walk fails on any sanitizer report, exception or stop, and when it reached
// fewer screens and panels than kPlacesFloor (one held behind a modal panel reaches few; each case prints
// those it reached). At its end the program must still answer, and its quit must leave a working copy
// that loads with nothing lost: the documents before and after compare exactly (sameProject); a quit that
// keeps no working copy, as for a project read without the content library, skips that part with its
// reason. On a failure it prints its seed, how far it got, its last actions and how to replay it
// (replayHint).
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/ProjectIO/FileRW/ExporterDV2.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "tests/Common/Main/Program.h"
#include "tests/Common/Main/RandomWalk.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace programrandomwalktest {

using dvtest::randomwalk::FailureReporter;
using dvtest::randomwalk::Places;
using dvtest::randomwalk::RandomWalk;
using dvtest::randomwalk::record;

namespace {

// The actions of each case: they run under the address sanitizer on two cores in the suite.
constexpr int kActions = 700;
// The screens and panels (Places: view controllers and dialogs, by class) a case must reach. Today's seeds
// reach 50 to 57 on the tablet and 41 to 49 on the phone, 11 and 8 of them at the start.
constexpr std::size_t kPlacesFloor = 30;

struct WalkCase
{
    const char* profile;
    const char* device; // the case's name
    std::uint32_t seed;
    int actions;
};

// The rerun of a failed walk: the same seed makes the same choices on the same screens (a song playing on
// the audio thread's own clock may still land a recorded note elsewhere).
std::string replayHint(std::uint32_t seed, int actions)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return "replay: DV_RANDOM_WALK_SEED=" + std::to_string(seed) +
           " DV_RANDOM_WALK_ACTIONS=" + std::to_string(actions) + " " +
           std::filesystem::read_symlink("/proc/self/exe").string() +
           " --gtest_filter=" + test->test_suite_name() + "." + test->name();
}

std::optional<long> environmentNumber(const char* name)
{
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::strtol(v, nullptr, 10);
}

// The case as ctest names it.
void PrintTo(const WalkCase& c, std::ostream* out)
{
    *out << c.profile << ", seed " << c.seed << ", " << c.actions << " actions";
}

class ProgramRandomWalk : public testing::TestWithParam<WalkCase>
{};

} // namespace

TEST_P(ProgramRandomWalk, StaysWholeAndKeepsTheWork)
{
    const WalkCase& c = GetParam();
    const auto seed = std::uint32_t(environmentNumber("DV_RANDOM_WALK_SEED").value_or(c.seed));
    const int actions = int(environmentNumber("DV_RANDOM_WALK_ACTIONS").value_or(c.actions));
    // The desktop's opener ("Open with…", links) is this no-op, so nothing outside the program starts.
    dvtest::EnvGuard opener("DRUMVALE_URL_OPENER", "true");
    FailureReporter reporter;
    const std::string title = std::string(c.profile) + ", seed " + std::to_string(seed) + ", " +
                              std::to_string(actions) + " actions";
    SCOPED_TRACE(title);

    // The record ends with the test, however it ends (after the program's quit, which is part of the walk).
    struct EndRecord
    {
        ~EndRecord() { record().stop(); }
    } endRecord;
    auto p = std::make_unique<dvtest::Program>(c.profile);
    ASSERT_TRUE(p->ready) << "the content database was never ready";
    RandomWalk walk(*p, seed);
    Places places;
    places.note(p->host.window());
    const std::size_t atStart = places.reached().size();
    record().start(title, replayHint(seed, actions));
    int done = 0;
    try {
        for (done = 1; done <= actions; ++done) {
            walk.step([done](std::string what) { record().add(done, std::move(what)); });
            walk.pause();
            ASSERT_TRUE(dvtest::randomwalk::finishBackgroundWork(*p))
                << record().report("the global queue never went idle");
            places.note(p->host.window());
        }
    } catch (const std::exception& e) {
        FAIL() << record().report("exception") << "    " << e.what();
    }
    std::printf("[ reached  ] %zu screens and panels (%zu at the start): %s\n", places.reached().size(),
                atStart, places.list().c_str());
    std::fflush(stdout);
    // Only a full walk is held to the floor (a replay may be shorter).
    if (actions >= c.actions)
        EXPECT_GE(places.reached().size(), kPlacesFloor)
            << record().report("the walk reached too few screens and panels") << "    reached "
            << places.list();

    // Still answering: the main loop runs what is posted, draws, and Space starts and stops the song.
    bool ran = false;
    foundation::RunLoop::main().post([&ran] { ran = true; });
    p->settle();
    EXPECT_TRUE(ran) << record().report("the main loop stopped");
    for (int press = 0; press < 2; ++press) {
        const bool playing = p->session.IsPlaying();
        p->key("Space");
        p->settle();
        EXPECT_NE(p->session.IsPlaying(), playing) << record().report("Space did not answer");
    }
    if (p->session.IsPlaying()) p->key("Space");
    p->settle();
    p->host.renderPNG(uiprobe::fixturePath(std::string("random-walk-") + c.profile + "-seed" +
                                           std::to_string(seed) + "-end.png"));

    // Quit as closing the window does: the working copy holds the project as the walk left it, and the
    // next start reads it back whole.
    const std::filesystem::path scratch =
        std::filesystem::path(ConstStrings::sharedString().tmpProjectPath()).parent_path() / "walk-check";
    std::filesystem::create_directories(scratch);
    const std::string beforeQuit = (scratch / "before-quit.dvlprj").string();
    const std::string kept = (scratch / "working-copy.dvlprj").string();
    const std::string reread = (scratch / "reread.dvlprj").string();
    ASSERT_TRUE(p->session.SaveProjectV2(beforeQuit, eExportOptionDV2Autosave));
    record().add(done, "quit");
    p.reset();
    record().stop();
    if (ProjectIO::isWorkingCopyHeldBack())
        GTEST_SKIP() << "the quit kept no working copy to read back: the project was read without the "
                        "content library, so it holds none of its samples";
    const std::string workingCopy = ConstStrings::sharedString().tmpProjectFileName();
    ASSERT_TRUE(std::filesystem::exists(workingCopy)) << record().report("the quit left no working copy");
    EXPECT_TRUE(dvtest::randomwalk::sameProject(workingCopy, beforeQuit))
        << record().report("the quit saved another project than the walk's");
    std::filesystem::copy_file(workingCopy, kept, std::filesystem::copy_options::overwrite_existing);
    dvtest::Program next(c.profile, [&] {
        std::filesystem::create_directories(ConstStrings::sharedString().tmpProjectPath());
        std::filesystem::copy_file(kept, workingCopy, std::filesystem::copy_options::overwrite_existing);
    });
    ASSERT_TRUE(next.ready);
    ASSERT_TRUE(next.session.SaveProjectV2(reread, eExportOptionDV2Autosave));
    EXPECT_TRUE(dvtest::randomwalk::sameProject(reread, kept))
        << record().report("the next start lost part of the working copy");
}

// The walk's comparison of two project documents: a number the walk changed shows, however little it
// moved, but for one written from a rounded value (writtenFromARoundedValue), which may move in its sixth
// digit, and the length of a note still held when the copy was saved.
TEST(ProgramRandomWalkDocuments, AChangedNumberShowsButForOnesWrittenFromARoundedValue)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {R"(<project bpm="120" swing="0">)", R"(<project bpm="120.001" swing="0">)", false},
        {R"(<padchan pan="0.5" pitch="0">)", R"(<padchan pan="0.500001" pitch="0">)", false},
        {R"(<zone samrate="44100" tune="0">)", R"(<zone samrate="44101" tune="0">)", false},
        {R"(<zone name="Kick 2" />)", R"(<zone name="Kick 3" />)", false},
        {R"(<group volume="0.700001" pan="0.5">)", R"(<group volume="0.700002" pan="0.5">)", true},
        {R"(<zone samrate="44100" tune="-0.123457">)", R"(<zone samrate="44100" tune="-0.123459">)", true},
        {R"(<delay time="1.11098" outmix="15">)", R"(<delay time="1.11099" outmix="15">)", true},
        {R"(<lofi samrate="22.05" bircrush="6">)", R"(<lofi samrate="22.0501" bircrush="6">)", true},
        {R"(<lofi samrate="22.05" bircrush="6">)", R"(<lofi samrate="22.06" bircrush="6">)", false},
        {R"(<event ticks="0" duration="0" />)", R"(<event ticks="0" duration="60" />)", true},
        {R"(<event ticks="0" duration="0" />)", R"(<event ticks="1" duration="0" />)", false},
    };
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "walk-documents";
    std::filesystem::create_directories(dir);
    const std::string a = (dir / "a.dvlprj").string(), b = (dir / "b.dvlprj").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        std::ofstream(a, std::ios::trunc) << "<document>\n    " << c.a << "\n</document>\n";
        std::ofstream(b, std::ios::trunc) << "<document>\n    " << c.b << "\n</document>\n";
        EXPECT_EQ(bool(dvtest::randomwalk::sameProject(a, b)), c.same);
    }
    std::filesystem::remove_all(dir);
}

// Two devices, three seeds each; each case is a test of its own so that ctest runs them side by side.
INSTANTIATE_TEST_SUITE_P(Walks, ProgramRandomWalk,
                         testing::Values(WalkCase{"ipad", "Tablet", 1, kActions},
                                         WalkCase{"ipad", "Tablet", 2, kActions},
                                         WalkCase{"ipad", "Tablet", 5, kActions},
                                         WalkCase{"iphone5", "Phone320", 1, kActions},
                                         WalkCase{"iphone5", "Phone320", 2, kActions},
                                         WalkCase{"iphone5", "Phone320", 5, kActions}),
                         [](const testing::TestParamInfo<WalkCase>& info) {
                             return std::string(info.param.device) + "Seed" + std::to_string(info.param.seed);
                         });

} // namespace programrandomwalktest
