#include "platform/foundation/File.h"

#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using foundation::File;

TEST(File, SeeksReadsExactlyAndKeepsItsPositionWhenSized)
{
    const std::string path = foundation::appendingPathComponent(foundation::sandboxRootPath(), "file.bin");
    {
        File out(path, File::Mode::ReadWrite);
        ASSERT_TRUE(out);
        ASSERT_TRUE(out.write("0123456789", 10));
        // Bytes still buffered for writing count, and the size leaves the position where it was.
        EXPECT_EQ(out.size(), 10);
        ASSERT_TRUE(out.seek(2));
        EXPECT_EQ(out.size(), 10);
        char two[2];
        ASSERT_TRUE(out.readExactly(two, 2));
        EXPECT_EQ(std::string(two, 2), "23");
        EXPECT_TRUE(out.close());
        EXPECT_FALSE(out.close()); // nothing left to close
    }
    File in(path, File::Mode::Read);
    EXPECT_FALSE(in.seek(-1));
    ASSERT_TRUE(in.seek(8));
    char buffer[12] = {};
    EXPECT_FALSE(in.readExactly(buffer, 4)); // two bytes left: not exactly four
    EXPECT_FALSE(in.hasError());             // the end of the file is not an error
    ASSERT_TRUE(in.seek(0));
    EXPECT_EQ(in.read(buffer, 3, 4), 3u); // ten bytes: three whole items of three
    EXPECT_FALSE(in.write("x", 1));       // opened for reading

    File moved = std::move(in);
    EXPECT_FALSE(in.isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_EQ(moved.size(), 10);

    EXPECT_FALSE(File(path + ".missing", File::Mode::Read).isOpen());
    File none;
    EXPECT_EQ(none.size(), -1);
    EXPECT_FALSE(none.readExactly(buffer, 1));
}
