# How the trees are compiled and linked quickly: unity builds, precompiled headers for the test and
# benchmark frameworks, and a faster linker where one is installed. None of it changes what is built or
# what the sanitizers report (file and line stay in every report).

# Unity builds: each library's sources are compiled in batches of a few files (dv_add_library sets this
# per target). Small batches keep an error readable and make a clash of file-local names unlikely; a name
# that clashes is renamed. Which files share a batch shifts as files are added, and the fuzz tree's batches
# differ (see below), so two library files may meet first in a merge or in one tree only: library code,
# too, gives a file-local helper a name of its own file. -DDV_UNITY=OFF compiles every file on its own.
#
# Each test program compiles all its files as one unit (dv_add_test), so which files meet never depends on
# how many a program has: a clash shows on the branch that adds the file, not later in a merge. In one
# unit, everything a test file declares outside a named namespace is seen by the files after it: the
# anonymous namespace is one for the whole unit, and so is the effect of a file-scope `using namespace`.
# A clash is a compile error naming both places ("redefinition of '{anonymous}::Stage'", "reference to
# 'Project' is ambiguous"). To avoid or resolve one:
#   - give a helper a name of its own file (TableViewStage rather than Stage), or take the shared one from
#     tests/support (dvtest::sandboxFile, dvtest::namesIn) instead of a local copy;
#   - a file that needs a file-scope `using namespace` or many common names puts everything after its
#     includes into a namespace named after the file (namespace fileparsertest { ... }; TEST works there);
#   - macros a test file defines are #undef'd at its end.
# For a quick edit-compile loop on one test file, configure a tree with -DDV_UNITY=OFF.
# The fuzz targets compile the readers they exercise themselves and also link the libraries around them;
# fuzz/CMakeLists.txt keeps those readers out of the libraries' batches.
option(DV_UNITY "Compile libraries and test programs in batches of sources (unity build)" ON)
# Trees that are only built, never edited file by file (the release, ThreadSanitizer and fuzz trees of
# scripts/test), take 0: each library is one unit, which parses the shared headers once per library rather
# than once per batch. Such a tree meets every pair of a library's files, so a clash of file-local names
# shows there even where the batches of eight keep the two files apart.
set(DV_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity unit of a library (0: the whole library in one)")
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${DV_UNITY_BATCH_SIZE})
if(DV_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes every source after the first in a batch for a header, and warns about a class with a
    # base or member from an anonymous namespace as if a header declared it.
    add_compile_options(-Wno-subobject-linkage)
endif()

# The test programs' own sources (fixtures, tables, assertions) mostly run once per case, while the
# libraries they drive do the work: -DDV_TEST_OPTIMIZE=-O0 compiles just those sources (and the shared test
# framework header) at that level and leaves the libraries at the build type's. The sanitizers check the
# same code either way, with file and line. Empty keeps the build type's level everywhere.
set(DV_TEST_OPTIMIZE "" CACHE STRING "Optimisation flag for the test programs' own sources (empty: the build type's)")

# The linker: mold, else lld, else the default. -DDV_LINKER=default keeps the toolchain's own.
set(DV_LINKER "auto" CACHE STRING "Linker: auto (mold, then lld), mold, lld or default")
if(DV_LINKER STREQUAL "auto")
    find_program(DV_MOLD mold)
    find_program(DV_LLD ld.lld)
    if(DV_MOLD)
        set(DV_LINKER mold)
    elseif(DV_LLD)
        set(DV_LINKER lld)
    else()
        set(DV_LINKER default)
    endif()
endif()
if(NOT DV_LINKER STREQUAL "default")
    add_link_options(-fuse-ld=${DV_LINKER})
endif()

# dv_share_framework_pch(<target> <kind> HEADERS <header>... LIBS <lib>... [OPTIONS <flag>...]): the
# framework headers every program of one kind (tests, benchmarks) includes, precompiled once per tree and
# shared by all of them; OPTIONS are flags every program of the kind is compiled with.
# A program whose flags do not fit the shared header simply parses the headers itself.
# Not in the ThreadSanitizer tree: there GCC 12 inlines differently through the precompiled header and
# reports false array bounds in the standard library; that tree builds only a few programs anyway.
if(DV_TSAN)
    set(DV_PCH_DEFAULT OFF)
else()
    set(DV_PCH_DEFAULT ON)
endif()
option(DV_PCH "Share precompiled framework headers among the test and benchmark programs" ${DV_PCH_DEFAULT})
# A precompiled header is used only where the macros it depends on are defined alike: every user and the
# header itself are compiled with -pthread (some libraries' flags bring it, and with it _REENTRANT). Where
# they still differ GCC parses the headers itself; that costs time, not correctness, so it is no error.
set(CMAKE_CXX_COMPILE_OPTIONS_INVALID_PCH "")
function(dv_share_framework_pch target kind)
    if(NOT DV_PCH)
        return()
    endif()
    cmake_parse_arguments(P "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
    if(NOT TARGET dv_pch_${kind})
        file(WRITE ${CMAKE_BINARY_DIR}/dv_pch_${kind}.cpp "// The shared ${kind} header's own object.\n")
        add_library(dv_pch_${kind} OBJECT ${CMAKE_BINARY_DIR}/dv_pch_${kind}.cpp)
        target_compile_options(dv_pch_${kind} PRIVATE -pthread ${P_OPTIONS})
        target_link_libraries(dv_pch_${kind} PRIVATE ${P_LIBS})
        target_precompile_headers(dv_pch_${kind} PRIVATE ${P_HEADERS})
    endif()
    target_compile_options(${target} PRIVATE -pthread)
    target_precompile_headers(${target} REUSE_FROM dv_pch_${kind})
endfunction()
