// main() of every test program: each run gets a temporary sandbox root of its own, so tests never touch
// the user's data and never see each other's files.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    std::string tmpl = (std::filesystem::temp_directory_path() / "drumvale-test-XXXXXX").string();
    const char* root = mkdtemp(tmpl.data());
    if (root == nullptr) return 2;
    setenv("DRUMVALE_ROOT", root, 1);

    const int rc = RUN_ALL_TESTS();

    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return rc;
}
