/*
 * Checks the list of recorded takes with its selected position, and the text form of CGuid.
 * Adding, deleting and selecting are separate steps in SamplingHistory: only selecting or clearing
 * moves the position, where -1 means that nothing is selected. Indexes outside the list are
 * ignored, not reported.
 */
#include "Common/AudioIO/SamplingHistory.h"
#include "Common/AudioIO/CGuid.h"

#include <gtest/gtest.h>

#include <cctype>

TEST(SamplingHistory, PositionFollowsTakes)
{
    SamplingHistory h;
    EXPECT_EQ(h.getSamplingCount(), 0);
    EXPECT_EQ(h.getSamplingPos(), -1);
    h.setSamplingPos(0);
    EXPECT_EQ(h.getSamplingPos(), -1);

    for (const char* p : {"a.wav", "b.wav", "c.wav"}) h.setNewSamplingPath(p);
    EXPECT_EQ(h.getSamplingPos(), -1); // appending does not select
    h.setSamplingPos(2);
    EXPECT_EQ(h.getSamplingPos(), 2);
    // With three takes the last valid index is 2, so 3 is ignored and the old selection stays. -1
    // is accepted and deselects.
    h.setSamplingPos(3);
    EXPECT_EQ(h.getSamplingPos(), 2);
    h.setSamplingPos(-1);
    EXPECT_EQ(h.getSamplingPos(), -1);
    h.setSamplingPos(1);

    // The later takes move down by one but the position stays 1, so it now points at c.wav instead
    // of b.wav.
    h.deleteSamplingAtPos(0);
    EXPECT_EQ(h.getSamplingCount(), 2);
    EXPECT_EQ(h.getSamplingPathAtPos(0), "b.wav");
    EXPECT_EQ(h.getSamplingPos(), 1); // callers adjust the position
    h.deleteSamplingAtPos(5);
    h.deleteSamplingAtPos(-1);
    EXPECT_EQ(h.getSamplingCount(), 2);
}

TEST(SamplingHistory, ListsAppendAndClear)
{
    SamplingHistory h;
    h.setNewSamplingPath("x.wav");
    h.setSamplingStartStopPos(0, 10, 20, 22050.0f);
    // Despite its name this call appends, and the range stored for x.wav stays with it. The new
    // takes start with -1 and 44,100 Hz.
    h.setSamplingHistory({"y.wav", "z.wav"});
    EXPECT_EQ(h.getSamplingHistory(), (std::vector<std::string>{"x.wav", "y.wav", "z.wav"}));
    EXPECT_EQ(h.getSamplingInfoAtPos(0).start, 10);
    EXPECT_EQ(h.getSamplingInfoAtPos(0).sampleRate, 22050.0f);
    EXPECT_EQ(h.getSamplingInfoAtPos(1).start, -1);
    EXPECT_EQ(h.getSamplingInfoAtPos(1).sampleRate, 44100.0f);
    h.setSamplingPos(2);
    h.clearSamplingHistory();
    EXPECT_EQ(h.getSamplingCount(), 0);
    EXPECT_EQ(h.getSamplingPos(), -1);
}

TEST(CGuid, FreshValuesAreDistinctUuidTexts)
{
    const std::string a = CGuid::GenerateNewValue().GetString();
    const std::string b = CGuid::GenerateNewValue().GetString();
    EXPECT_NE(a, b);
    for (const std::string& s : {a, b}) {
        ASSERT_EQ(s.size(), 36u);
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Hyphens split the 36 characters into groups of 8, 4, 4, 4 and 12; the rest must be
            // digits or upper-case A to F.
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ(s[i], '-');
            else
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(s[i])) || (s[i] >= 'A' && s[i] <= 'F'))
                    << s;
        }
    }
    EXPECT_EQ(CGuid().GetString(), "");
}
