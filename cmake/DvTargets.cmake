# dv_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Creates the static library dv_<name> with the alias dv::<name>; the source root is its include root.
function(dv_add_library name)
    cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(dv_${name} STATIC ${L_SOURCES})
    add_library(dv::${name} ALIAS dv_${name})
    set_target_properties(dv_${name} PROPERTIES UNITY_BUILD ${DV_UNITY})
    set_property(GLOBAL APPEND PROPERTY DV_LIBRARIES dv_${name})
    target_include_directories(dv_${name} PUBLIC ${DV_SOURCE_ROOT})
    target_link_libraries(dv_${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

# dv_add_test(<name> SOURCES ... [LIBS ...])
# One GoogleTest program per library target, each test registered with CTest. Tests run with a
# temporary sandbox root of their own (see tests/support/TestMain.cpp).
function(dv_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${DV_UNITY} UNITY_BUILD_BATCH_SIZE 0)
    target_link_libraries(${name} PRIVATE ${T_LIBS} dv_testsupport GTest::gtest GTest::gmock)
    target_compile_options(${name} PRIVATE ${DV_TEST_OPTIMIZE})
    dv_share_framework_pch(${name} test HEADERS <gtest/gtest.h> <gmock/gmock.h> LIBS GTest::gtest GTest::gmock
                           OPTIONS ${DV_TEST_OPTIMIZE})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# dv_add_bench(<name> SOURCES ... [LIBS ...])
function(dv_add_bench name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark_main)
    dv_share_framework_pch(${name} bench HEADERS <benchmark/benchmark.h> LIBS benchmark::benchmark)
    set_property(GLOBAL APPEND PROPERTY DV_BENCHMARKS ${name})
endfunction()

# dv_link_httplib(<target>): the loopback test server (cpp-httplib). Debian builds it as a shared library
# whose OpenSSL/zlib/Brotli switches change its classes, so its pkg-config flags are used when present; a
# plain header-only copy needs just the include folder.
function(dv_link_httplib target)
    pkg_check_modules(CPP_HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
    if(CPP_HTTPLIB_FOUND)
        target_link_libraries(${target} PRIVATE PkgConfig::CPP_HTTPLIB)
    else()
        target_include_directories(${target} PRIVATE ${HTTPLIB_INCLUDE_DIR})
    endif()
endfunction()
