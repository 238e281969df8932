// drumvale-factory-gen OUT [--install-to RESOURCES]: synthesises the factory library, writes the blank kit
// and the feature-discovery pages and icons into OUT and, when asked, brings the program's resources
// folder in line with it. Run by the build; deterministic, so the library's bytes never need to live in
// the repository.
#include "tools/factory-gen/BlankKit.h"
#include "tools/factory-gen/FactoryLibrary.h"
#include "tools/factory-gen/FeaturePages.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--install-to") == 0)) {
        std::fprintf(stderr, "usage: drumvale-factory-gen OUT [--install-to RESOURCES]\n");
        return 2;
    }
    std::string error;
    factorygen::FactoryLibrary library(argv[1]);
    if (!library.write(&error) || !factorygen::writeBlankKit(argv[1], &error) ||
        !factorygen::writeFeaturePages(argv[1], &error) ||
        (argc == 4 && !factorygen::syncLibrary(argv[1], argv[3], &error))) {
        std::fprintf(stderr, "drumvale-factory-gen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
