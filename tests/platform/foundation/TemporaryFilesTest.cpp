#include "platform/foundation/TemporaryFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A temporary's name gives up its process only when it has the prefix and a process id right after it,
// and that process no longer runs.
TEST(TemporaryFiles, ANameTellsItsRestOnlyWhenItsProcessHasEnded)
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string ended = std::to_string(child);
    const std::string running = std::to_string(::getpid());
    struct Case
    {
        std::string name;
        std::optional<std::string> rest;
    };
    const Case cases[] = {
        {"dv-mix-" + ended + "-3", "-3"},
        {"dv-mix-" + ended, ""},
        {"dv-mix-" + ended + ".wav", ".wav"},
        {"dv-mix-" + running + "-3", std::nullopt},
        {"dv-mix--" + ended + "-3", std::nullopt},
        {"dv-mix-x" + ended, std::nullopt},
        {"dv-mix-0-3", std::nullopt},
        {"other-" + ended + "-3", std::nullopt},
        {"dv-mix-", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rest = foundation::restAfterEndedProcess(c.name, "dv-mix-");
        ASSERT_EQ(rest.has_value(), c.rest.has_value());
        if (rest) {
            EXPECT_EQ(*rest, *c.rest);
        }
    }
}

} // namespace
