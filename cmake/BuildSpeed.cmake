# How the trees are compiled and linked quickly: unity builds, precompiled headers for the test and
# benchmark frameworks, and a faster linker where one is installed. None of it changes what is built or
# what the sanitizers report (file and line stay in every report).

# Unity builds: each library's sources are compiled in batches of a few files (dv_add_library sets this
# per target). Small batches keep an error readable and make a clash of file-local names unlikely; a name
# that clashes is renamed. The test programs stay file by file (their fixtures and helpers share names
# freely) and share a precompiled GoogleTest instead. -DDV_UNITY=OFF compiles every file on its own.
# The fuzz targets compile the readers they exercise themselves and also link the libraries around them;
# there a batch of a library would bring a second copy of such a reader, so the fuzz tree builds file by file.
if(DV_FUZZ)
    set(DV_UNITY_DEFAULT OFF)
else()
    set(DV_UNITY_DEFAULT ON)
endif()
option(DV_UNITY "Compile each library in batches of sources (unity build)" ${DV_UNITY_DEFAULT})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
if(DV_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes every source after the first in a batch for a header, and warns about a class with a
    # base or member from an anonymous namespace as if a header declared it.
    add_compile_options(-Wno-subobject-linkage)
endif()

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

# dv_share_framework_pch(<target> <kind> HEADERS <header>... LIBS <lib>...): the framework headers every
# program of one kind (tests, benchmarks) includes, precompiled once per tree and shared by all of them.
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
    cmake_parse_arguments(P "" "" "HEADERS;LIBS" ${ARGN})
    if(NOT TARGET dv_pch_${kind})
        file(WRITE ${CMAKE_BINARY_DIR}/dv_pch_${kind}.cpp "// The shared ${kind} header's own object.\n")
        add_library(dv_pch_${kind} OBJECT ${CMAKE_BINARY_DIR}/dv_pch_${kind}.cpp)
        target_compile_options(dv_pch_${kind} PRIVATE -pthread)
        target_link_libraries(dv_pch_${kind} PRIVATE ${P_LIBS})
        target_precompile_headers(dv_pch_${kind} PRIVATE ${P_HEADERS})
    endif()
    target_compile_options(${target} PRIVATE -pthread)
    target_precompile_headers(${target} REUSE_FROM dv_pch_${kind})
endfunction()
