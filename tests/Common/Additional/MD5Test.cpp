/*
 * Checks MD5 digests taken from bytes, from text and from an open file descriptor, against two
 * known values and against one another.
 */
#include "Common/Additional/NSData+MD5.h"
#include "Common/Additional/NSFileHandle+MD5.h"
#include "Common/Additional/NSString+MD5.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {
constexpr const char* kEmpty = "d41d8cd98f00b204e9800998ecf8427e";
constexpr const char* kAbc = "900150983cd24fb0d6963f7d28e17f72";
} // namespace

TEST(MD5, DataAndText)
{
    EXPECT_EQ(NSDataMD5::MD5({}), kEmpty);
    EXPECT_EQ(NSDataMD5::MD5({'a', 'b', 'c'}), kAbc);
    EXPECT_EQ(NSStringMD5::MD5(""), kEmpty);
    EXPECT_EQ(NSStringMD5::MD5("abc"), kAbc);
    using namespace std::string_literals;
    // The s suffix keeps all seven characters in the string, so the cut at the zero byte happens
    // inside MD5 and not in the literal.
    EXPECT_EQ(NSStringMD5::MD5("abc\0def"s), kAbc); // up to the first zero byte
}

TEST(MD5, FileHandleFromItsCurrentPosition)
{
    ASSERT_TRUE(foundation::createDirectories(foundation::tmpPath()));
    const std::string empty = foundation::appendingPathComponent(foundation::tmpPath(), "empty.bin");
    const std::string big = foundation::appendingPathComponent(foundation::tmpPath(), "big.bin");
    ASSERT_TRUE(foundation::writeFileAtomically(empty, std::string_view()));
    // Larger than one 4096-byte read, and not a multiple of it.
    std::string bytes(3 * 4096 + 17, '\0');
    // The values run 7, 38, 69 and wrap at 256, so the content is not uniform and a read that
    // starts at the wrong byte changes the digest.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    ASSERT_TRUE(foundation::writeFileAtomically(big, "xyz" + bytes));

    int fd = ::open(empty.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(NSFileHandleMD5::MD5(fd), kEmpty);
    ::close(fd);

    fd = ::open(big.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Skips the "xyz" prefix: the digests agree only if hashing starts at the descriptor's
    // position and not at the start of the file.
    ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
    EXPECT_EQ(NSFileHandleMD5::MD5(fd), NSDataMD5::MD5(foundation::Data(bytes.begin(), bytes.end())));
    ::close(fd);

    // A bad descriptor yields no value, unlike an empty file, which has a digest.
    EXPECT_FALSE(NSFileHandleMD5::MD5(-1).has_value());
}
