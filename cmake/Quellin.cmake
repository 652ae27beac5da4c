# The few words every folder of the project uses:
#   quellin_library(quellin_core TREE DEPENDS ...)
#   quellin_tests(quellin_core_tests TREE DEPENDS quellin_core)
#   quellin_benchmark(bench_memory SOURCES ... DEPENDS quellin_core)
# TREE takes every .cpp/.c below the calling folder: for a library all files outside
# `Tests/` folders, for a test program all files inside them. DIRS names single folders
# (relative to the calling CMakeLists.txt) and SOURCES single files; all three combine.

include_guard(GLOBAL)

find_program(QUELLIN_CCACHE ccache)
if(QUELLIN_CCACHE)
  # CCACHE_BASEDIR makes paths relative so clean clones in other folders share the cache.
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${QUELLIN_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

# Results must not depend on FMA contraction; 128-bit compare-and-swap needs cmpxchg16b.
add_compile_options(-ffp-contract=off -mcx16 -Wall -Wextra -Wno-unused-parameter)

option(QUELLIN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUELLIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)

function(_quellin_collect out tree_mode)
  cmake_parse_arguments(Q "TREE" "" "DIRS;SOURCES" ${ARGN})
  set(files ${Q_SOURCES})
  if(Q_TREE)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    foreach(f IN LISTS found)
      string(FIND "${f}" "/Tests/" in_tests)
      if(tree_mode STREQUAL "tests" AND NOT in_tests EQUAL -1)
        list(APPEND files ${f})
      elseif(tree_mode STREQUAL "library" AND in_tests EQUAL -1)
        list(APPEND files ${f})
      endif()
    endforeach()
  endif()
  foreach(d IN LISTS Q_DIRS)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(quellin_library name)
  cmake_parse_arguments(Q "TREE" "" "DIRS;SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  set(tree)
  if(Q_TREE)
    set(tree TREE)
  endif()
  _quellin_collect(files library ${tree} DIRS ${Q_DIRS} SOURCES ${Q_SOURCES})
  add_library(${name} STATIC ${files})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${Q_DEPENDS} Threads::Threads PRIVATE ${Q_PRIVATE_DEPENDS})
endfunction()

find_package(GTest REQUIRED)
include(GoogleTest)

function(quellin_tests name)
  cmake_parse_arguments(Q "TREE" "" "DIRS;SOURCES;DEPENDS;PROPERTIES" ${ARGN})
  set(tree)
  if(Q_TREE)
    set(tree TREE)
  endif()
  _quellin_collect(files tests ${tree} DIRS ${Q_DIRS} SOURCES ${Q_SOURCES})
  add_executable(${name} ${files})
  target_link_libraries(${name} PRIVATE ${Q_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Discovery at test time keeps the build free of test runs. PROPERTIES go to every test found
  # (fixtures a program's tests need, their environment).
  if(Q_PROPERTIES)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${Q_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

function(quellin_benchmark name)
  cmake_parse_arguments(Q "" "" "SOURCES;DEPENDS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${Q_SOURCES})
  target_link_libraries(${name} PRIVATE ${Q_DEPENDS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Script-side code (classes declared with SCRIPT_CLASS / SCRIPT_REFLECT):
#   add_script_library(quellin_scriptapi IMAGE "QuellinEngine.dll" TREE DEPENDS ...)
# The classes register themselves from static initialisers, so consumers link the archive whole
# (the target `name` is an interface over the archive `name_archive`). Script code keeps the
# script language's integer wrap-around and unfused float arithmetic.
function(add_script_library name)
  cmake_parse_arguments(Q "TREE" "IMAGE" "DIRS;SOURCES;DEPENDS" ${ARGN})
  if(NOT Q_IMAGE)
    message(FATAL_ERROR "add_script_library(${name}) needs IMAGE")
  endif()
  set(tree)
  if(Q_TREE)
    set(tree TREE)
  endif()
  quellin_library(${name}_archive ${tree} DIRS ${Q_DIRS} SOURCES ${Q_SOURCES}
                  DEPENDS quellin_kit_scriptruntime ${Q_DEPENDS})
  target_compile_definitions(${name}_archive PRIVATE SCRIPTRT_IMAGE="${Q_IMAGE}")
  target_compile_options(${name}_archive PRIVATE -fwrapv -ffp-contract=off)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_archive>")
endfunction()
