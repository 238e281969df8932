// Random walks through the program from its own start-up, on the tablet and the 320 x 568 phone: for each
// fixed seed a few thousand taps, double taps, long presses, drags and keys, the taps weighted to what the
// screen offers (the enabled controls, table rows and views with gestures of the running window's view tree),
// some anywhere. The main loop runs between two actions, so posted tasks, timers and animations go on as
// they would. Nothing leaves the program: the desktop's opener is a no-op and the network is this machine.
// The walk fails on any sanitizer report, exception or stop; at its end the program must still answer and
// its quit must leave a working copy that loads with nothing lost. On a failure it prints its seed, how far
// it got, its last actions and how to replay it (replayHint).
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

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace programrandomwalktest {

using dvtest::randomwalk::FailureReporter;
using dvtest::randomwalk::RandomWalk;
using dvtest::randomwalk::record;

namespace {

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
    record().start(title, replayHint(seed, actions));
    int done = 0;
    try {
        for (done = 1; done <= actions; ++done) {
            walk.step([done](std::string what) { record().add(done, std::move(what)); });
            walk.pause();
            ASSERT_TRUE(dvtest::randomwalk::finishBackgroundWork(*p))
                << record().report("the global queue never went idle");
        }
    } catch (const std::exception& e) {
        FAIL() << record().report("exception") << "    " << e.what();
    }

    // Still answering: the main loop runs what is posted, draws, and Space starts and stops the song.
    bool ran = false;
    foundation::RunLoop::main().post([&ran] { ran = true; });
    p->settle();
    EXPECT_TRUE(ran) << record().report("the main loop stopped");
    EXPECT_NE(p->host.render(), nullptr);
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
    if (ProjectIO::isWorkingCopyHeldBack()) return; // read without the content library: nothing to save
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

// Two devices, three seeds each; each case is a test of its own so that ctest runs them side by side.
INSTANTIATE_TEST_SUITE_P(
    Walks, ProgramRandomWalk,
    testing::Values(WalkCase{"ipad", "Tablet", 1, 700}, WalkCase{"ipad", "Tablet", 2, 700},
                    WalkCase{"ipad", "Tablet", 5, 700}, WalkCase{"iphone5", "Phone320", 1, 700},
                    WalkCase{"iphone5", "Phone320", 2, 700}, WalkCase{"iphone5", "Phone320", 5, 700}),
    [](const testing::TestParamInfo<WalkCase>& info) {
        return std::string(info.param.device) + "Seed" + std::to_string(info.param.seed);
    });

} // namespace programrandomwalktest
