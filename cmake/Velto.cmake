# Helpers shared by every module's CMakeLists.txt.

set(VELTO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers)

# ccache, when installed, is the compiler launcher unless the caller chose one. Its cache lives
# where ccache keeps it by default (~/.cache/ccache, or $CCACHE_DIR), never in the tree; a
# machine without it builds the same way, only without reuse.
option(VELTO_CCACHE "Use ccache as the compiler launcher when it is installed" ON)
if(VELTO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_C_COMPILER_LAUNCHER)
  find_program(VELTO_CCACHE_PROGRAM ccache)
  if(VELTO_CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${VELTO_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${VELTO_CCACHE_PROGRAM})
  endif()
endif()

# LLVM's linker, when installed, links the test programs several times faster than the default
# one (the sanitizer build's programs most of all); without it the default linker is used.
option(VELTO_LLD "Link with lld when it is installed" ON)
if(VELTO_LLD)
  find_program(VELTO_LLD_PROGRAM ld.lld)
  if(VELTO_LLD_PROGRAM)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld VELTO_HAS_FUSE_LD_LLD)
    if(VELTO_HAS_FUSE_LD_LLD)
      add_link_options(-fuse-ld=lld)
    endif()
  endif()
endif()

# Precompiled headers (off by default): the standard library and nlohmann JSON for the
# libraries, GoogleTest and GoogleMock on top for the tests, each compiled once per build folder
# and shared by every target. Measured with GCC 12 on two cores they did not pay: the files
# spend their time instantiating and optimising templates, not parsing those headers, and
# loading a precompiled header of 100+ MB made the test files slower; GCC also reports a few
# false -Warray-bounds warnings from the standard headers through it. Kept to measure again
# with another compiler.
option(VELTO_PCH "Share precompiled standard, JSON and GoogleTest headers" OFF)
if(VELTO_PCH)
  # A precompiled header only serves files compiled with the same macros, and -pthread (which
  # GTK's and libsecret's flags bring) defines _REENTRANT: every file gets it, so that one
  # precompiled header fits all.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-pthread)
  endif()
  # ccache caches a file compiled against a precompiled header only with these allowances (the
  # header is made during the build, and its macros are not hashed): without them every such
  # file would be compiled afresh each time, also when the caller chose ccache as the launcher.
  foreach(lang C CXX)
    if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache$")
      set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CMAKE_${lang}_COMPILER_LAUNCHER})
    endif()
  endforeach()
endif()

# Debug information level for every build that has any: "0" leaves it out (sanitizer stack
# traces then name functions but not lines; a fifth less compile time), "1" keeps the line
# tables and compiles markedly faster than the full level, which stays the default. `make test`
# asks for "0": pass -DVELTO_DEBUG_LEVEL=1 to a build folder to see file and line in a trace.
set(VELTO_DEBUG_LEVEL "" CACHE STRING "Debug information level (-g<level>); empty keeps the build type's own")
if(NOT VELTO_DEBUG_LEVEL STREQUAL "" AND CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
  add_compile_options(-g${VELTO_DEBUG_LEVEL})
endif()

if(VELTO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELTO_FUZZ)
  # Core code is instrumented for coverage; only the fuzz targets link the libFuzzer main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  # -O1, as fuzz builds usually are: it compiles in much less time than -O2 and the sanitizers'
  # checks cost more than the optimisation it leaves out. make test's short smoke run builds at
  # -O0 (VELTO_FUZZ_OPT=0), which compiles in a third of the time; a real fuzzing run keeps -O1.
  set(VELTO_FUZZ_OPT "1" CACHE STRING "Optimisation level of the fuzz build (0-3)")
  add_compile_options(-O${VELTO_FUZZ_OPT})
  add_link_options(-fsanitize=address,undefined)
endif()
# clang (the fuzz and sanitizer builds): clang 16 implements conditionally trivial special
# members but still reports the older concepts level, which hides libstdc++ 12's <expected>, so
# the level it supports is stated; sized deallocation, which GCC has on by default, is turned on;
# GTK's and graphene's initialiser macros are compound literals, which C++ takes as an extension.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L> -Wno-macro-redefined
                      $<$<COMPILE_LANGUAGE:CXX>:-fsized-deallocation> -Wno-c99-extensions)
endif()

set(VELTO_PCH_STD <algorithm> <chrono> <cstdint> <expected> <functional> <map> <memory> <optional>
  <span> <string> <string_view> <unordered_map> <utility> <variant> <vector>)
set(VELTO_PCH_HEADERS_lib ${VELTO_PCH_STD} <nlohmann/json.hpp>)
set(VELTO_PCH_HEADERS_test ${VELTO_PCH_HEADERS_lib} <gtest/gtest.h> <gmock/gmock.h>)

# velto_precompiled(<target> lib|test): <target> reuses the shared precompiled header of that
# kind.
function(velto_precompiled target kind)
  if(NOT VELTO_PCH)
    return()
  endif()
  set(carrier velto_pch_${kind})
  if(NOT TARGET ${carrier})
    set(stub ${CMAKE_BINARY_DIR}/${carrier}.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// Carries the precompiled header that the targets share.\n")
    endif()
    add_library(${carrier} OBJECT EXCLUDE_FROM_ALL ${stub})
    if(kind STREQUAL "test")
      target_link_libraries(${carrier} PRIVATE GTest::gtest GTest::gmock)
    endif()
    target_precompile_headers(${carrier} PRIVATE ${VELTO_PCH_HEADERS_${kind}})
    # -Wpedantic changes the predefined macros, so the carrier compiles with our warnings too.
    target_compile_options(${carrier} PRIVATE ${VELTO_WARNINGS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${carrier})
endfunction()

# Unity builds: the files of each library and test program are compiled joined in batches, so
# the headers they share (the app state, JSON, GoogleTest, the standard library) are read and
# their templates instantiated once per batch instead of once per file; a fresh build takes a
# fraction of the time. Files keep no two file-local helpers of one name and include what they
# use, so everything also compiles file by file (-DVELTO_UNITY=OFF, quicker to rebuild after
# editing one file).
option(VELTO_UNITY "Compile the files of each target joined in batches" ON)
set(VELTO_UNITY_BATCH 16 CACHE STRING "Files per joined batch of a unity build")

# Optimisation level of the tests' own code in an optimised build. The code under test (the
# libraries and the program) keeps the build type's level; when this is set, the files of the
# test programs and their helpers are compiled at it instead. `make test` asks for 1: the test
# files then compile in about half the time of -O2 and are still optimised.
set(VELTO_TEST_CODE_OPT "" CACHE STRING "Optimisation level (-O<level>) of the tests' own files; empty keeps the build type's")

# velto_test_code_level(<folder>): applies VELTO_TEST_CODE_OPT to every target made in <folder>
# and below.
function(velto_test_code_level folder)
  if(VELTO_TEST_CODE_OPT STREQUAL "" OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    return()
  endif()
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${t} PRIVATE -O${VELTO_TEST_CODE_OPT})
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subfolders)
    velto_test_code_level(${sub})
  endforeach()
endfunction()

# velto_unity(<target>): compile the target's files joined when unity builds are on (the
# libraries and test programs made by the functions below get this themselves).
function(velto_unity target)
  if(VELTO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELTO_UNITY_BATCH})
  endif()
endfunction()

function(velto_warnings target)
  target_compile_options(${target} PRIVATE ${VELTO_WARNINGS})
endfunction()

# velto_library(<name> [RECURSE] [EXCLUDE <subdir>...] [DEPS <targets...>])
# A static library from every .cpp in the calling folder (and below with RECURSE,
# minus EXCLUDEd subfolders). Headers are included from src/ as "area/file.hpp".
function(velto_library name)
  cmake_parse_arguments(A "RECURSE" "" "EXCLUDE;DEPS;SOURCES" ${ARGN})
  if(A_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  list(APPEND srcs ${A_SOURCES})
  if(NOT srcs)
    # Headers only (so far): an interface library keeps the dependency graph intact.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  velto_warnings(${name})
  velto_precompiled(${name} lib)
  velto_unity(${name})
endfunction()

# velto_test(<name> [DEPS <targets...>] [LABELS <labels...>] [ENVIRONMENT <VAR=value...>])
# One GoogleTest executable from every .cpp in the calling folder, registered with CTest.
function(velto_test name)
  cmake_parse_arguments(A "" "" "DEPS;LABELS;SOURCES;ENVIRONMENT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${A_SOURCES})
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE VELTO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  velto_warnings(${name})
  velto_precompiled(${name} test)
  velto_unity(${name})
  set(props "")
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  if(A_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${A_ENVIRONMENT}")
  endif()
  velto_register_tests(${name} PROPERTIES ${props})
endfunction()

# How CTest runs a test program. By default the whole program is one CTest test: its cases run
# one after another in one process, as GoogleTest runs them, and a failing case fails it (its
# output names the case). Starting a fresh process per case costs up to a second each under the
# sanitizers (loading GTK and its libraries, the leak scan at exit), more than most cases take.
# With VELTO_CTEST_PER_CASE every case is its own CTest test in its own process instead, for
# picking cases with `ctest -R`.
option(VELTO_CTEST_PER_CASE "Register every GoogleTest case as its own CTest test" OFF)

# velto_register_tests(<target> [PROPERTIES <test properties...>])
function(velto_register_tests target)
  cmake_parse_arguments(A "" "" "PROPERTIES" ${ARGN})
  if(VELTO_CTEST_PER_CASE)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 ${A_PROPERTIES})
  else()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 1500 ${A_PROPERTIES})
  endif()
endfunction()

# velto_bench(<name> [DEPS <targets...>]): one Google Benchmark executable from the calling folder.
function(velto_bench name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${A_SOURCES})
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  velto_warnings(${name})
endfunction()

# velto_fuzz(<name> SOURCE <file> DEPS <targets...> [ASAN_OPTIONS <a=b:c=d>]): one libFuzzer target.
# ASAN_OPTIONS are added to the sanitizer defaults every target has (fuzz/support).
function(velto_fuzz name)
  cmake_parse_arguments(A "" "SOURCE;ASAN_OPTIONS" "DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/support/sanitizer_options.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(A_ASAN_OPTIONS)
    target_compile_definitions(${name} PRIVATE VELTO_FUZZ_ASAN_OPTIONS=":${A_ASAN_OPTIONS}")
  endif()
  set_property(GLOBAL APPEND PROPERTY VELTO_FUZZ_TARGETS ${name})
endfunction()

# velto_versioned_soname(<out var> <library file>): the name a library is opened by at run time
# ("libcurl.so.4"), read from the file the development link points to.
function(velto_versioned_soname out library)
  get_filename_component(real "${library}" REALPATH)
  get_filename_component(file "${real}" NAME)
  string(REGEX MATCH "^lib[^.]+\\.so\\.[0-9]+" soname "${file}")
  if(NOT soname)
    message(FATAL_ERROR "cannot tell the versioned name of ${real}")
  endif()
  set(${out} "${soname}" PARENT_SCOPE)
endfunction()

# Adds every listed subfolder of the calling folder that has a CMakeLists.txt.
function(velto_add_present_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
