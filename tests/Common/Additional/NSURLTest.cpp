/*
 * Checks which differences between two addresses still count as equal, from one table that is run
 * in both directions.
 */
#include "Common/Additional/NSURL+DVAdditions.h"

#include <gtest/gtest.h>

#include <array>

TEST(NSURLDVAdditions, IsEqualToUrl)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool equal;
    };
    // Scheme and host ignore letter case; path and query do not. Ports compare as numbers, so 0080
    // equals 80, but a missing port is not filled in with the scheme's default. Fragments are
    // ignored. "%41" decodes to "A" and matches it, while "%61" decodes to "a" and does not. Text
    // that is no URL must match exactly.
    for (const Case& c : std::to_array<Case>({
             {"http://example.com/a", "http://example.com/a", true},
             {"HTTP://example.com/a", "http://example.com/a", true},
             {"http://EXAMPLE.com/a", "http://example.com/a", true},
             {"http://example.com/A", "http://example.com/a", false},
             {"http://example.com:80/a", "http://example.com:0080/a", true},
             {"http://example.com:80/a", "http://example.com:81/a", false},
             {"http://example.com:80/a", "http://example.com/a", false},
             {"http://example.com/a?x=1", "http://example.com/a?x=1", true},
             {"http://example.com/a?x=1", "http://example.com/a?X=1", false},
             {"http://example.com/a?x=1", "http://example.com/a", false},
             {"http://example.com/a#one", "http://example.com/a#two", true},
             {"https://example.com/a", "http://example.com/a", false},
             {"/local/path", "/local/path/", true}, // paths are compared without a trailing "/"
             {"http://example.com/a%20b", "http://example.com/a%20b/", true},
             {"http://example.com/%41", "http://example.com/A", true}, // and with escapes decoded
             {"http://example.com/%61", "http://example.com/A", false},
             {"http://example.com/", "http://example.com", false},              // "/" against no path
             {"http://example.com/a?x=%41", "http://example.com/a?x=A", false}, // queries stay as written
             {"not a url", "not a url", true},
             {"not a url", "NOT A URL", false},
         })) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(NSURLDVAdditions::isEqualToUrl(c.a, c.b), c.equal);
        // Equality must not depend on the order of the arguments, so a rule applied to one side
        // only would fail here.
        EXPECT_EQ(NSURLDVAdditions::isEqualToUrl(c.b, c.a), c.equal);
    }
}
