# The few words every folder of the project uses:
#   quellin_library(quellin_core TREE DEPENDS ...)
#   quellin_tests(quellin_core_tests TREE DEPENDS quellin_core)
#   quellin_benchmark(bench_memory SOURCES ... DEPENDS quellin_core)
# TREE takes every .cpp/.c below the calling folder: for a library all files outside
# `Tests/` folders, for a test program all files inside them. DIRS names single folders
# (relative to the calling CMakeLists.txt) and SOURCES single files; all three combine.

include_guard(GLOBAL)

option(QUELLIN_BATCH_BUILD "Compile programs and script libraries in batches of sources" ON)
# Clang 14 (the libFuzzer build's compiler) crashes instantiating the script runtime's
# registration lambdas from a precompiled header.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  option(QUELLIN_PRECOMPILED_HEADERS "Precompile the headers most sources of a target include" ON)
else()
  option(QUELLIN_PRECOMPILED_HEADERS "Precompile the headers most sources of a target include" OFF)
endif()

# Every compile goes through cmake/batch-compile, which passes all but a batch file straight on
# and splits a batch whose sources clash (see below).
set(quellin_launcher)
if(QUELLIN_BATCH_BUILD)
  set(quellin_launcher ${PROJECT_SOURCE_DIR}/cmake/batch-compile)
endif()
find_program(QUELLIN_CCACHE ccache)
if(QUELLIN_CCACHE AND QUELLIN_PRECOMPILED_HEADERS)
  # A compile that reads a precompiled header may find a cached object only when the .gch it
  # reads is the same, byte for byte: ccache 4 hashes the .gch named in the preprocessed text
  # (-fpch-preprocess) into the compile's key, so an object compiled against another checkout's
  # header (another branch's declarations) is never handed to this one. Without ccache 4, no
  # cache.
  execute_process(COMMAND ${QUELLIN_CCACHE} --version OUTPUT_VARIABLE ccache_version ERROR_QUIET)
  if(NOT ccache_version MATCHES "version ([0-9]+)\\." OR CMAKE_MATCH_1 LESS 4)
    message(STATUS "ccache older than 4 or of unknown version: compiles are not cached")
    set(QUELLIN_CCACHE "")
  endif()
endif()
if(QUELLIN_CCACHE)
  # CCACHE_BASEDIR makes paths relative so clean clones in other folders share the cache.
  # Precompiled headers: ccache cannot see the macros or time stamps a .gch was made with, and the
  # .gch is always newer than the compile that reads it, so it needs these sloppinesses to hit at
  # all (the .gch itself comes from the cache too, byte for byte, so its users still match).
  set(quellin_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${quellin_launcher}
      ${QUELLIN_CCACHE})
  # In ccache's preprocessor mode GCC must name the .gch instead of pasting the header's text.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fpch-preprocess)
  endif()
endif()
# A build folder that can check its sources without making code (scripts/check-clang): every
# compile and link goes through cmake/check-only, which runs them as they are unless
# QUELLIN_CHECK_ONLY=1 is set, and then only checks each source (-fsyntax-only) and skips links.
option(QUELLIN_CHECK_ONLY_LAUNCHER "Compile and link through cmake/check-only" OFF)
if(QUELLIN_CHECK_ONLY_LAUNCHER)
  list(APPEND quellin_launcher ${PROJECT_SOURCE_DIR}/cmake/check-only)
  set(CMAKE_C_LINKER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/check-only)
  set(CMAKE_CXX_LINKER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/check-only)
endif()
if(quellin_launcher)
  set(CMAKE_C_COMPILER_LAUNCHER ${quellin_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${quellin_launcher})
endif()

# Results must not depend on FMA contraction; 128-bit compare-and-swap needs cmpxchg16b.
add_compile_options(-ffp-contract=off -mcx16 -Wall -Wextra -Wno-unused-parameter)
# A class's reflection checks every member it lists in one fold expression, which clang nests
# once per member and stops at 256 by default; the battle HUD lists some 270.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fbracket-depth=1024>)
endif()

# Warnings as errors for the project's own sources (third-party headers are system includes, whose
# warnings the compiler keeps to itself). Off by default: the tree is kept free of warnings on the
# compiler CI uses (GCC 12), and another compiler or version warns of other things, which should
# not stop a user's build. `make` turns it on where CI is set (docs/testing.md).
option(QUELLIN_WARNINGS_AS_ERRORS "Treat compiler warnings in the project's sources as errors" OFF)
if(QUELLIN_WARNINGS_AS_ERRORS)
  set(CMAKE_COMPILE_WARNING_AS_ERROR ON)
endif()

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

# A cold build compiles the same headers over and over. Every target made by the words below (and
# any other a folder names with quellin_build_faster) is, once all folders are read:
# - compiled in batches of QUELLIN_BATCH_SIZE sources, where all of its sources are linked
#   anyway (programs, object libraries, and the script libraries, linked whole); the sources keep
#   their order. A source that defines a macro before one of its includes sets up those headers
#   for itself and is compiled on its own, as is a source generated at build time; the macros a
#   source defines are saved before it and restored after it, so none leaks into the next source
#   of its batch.
#   Names at file scope (also in anonymous namespaces) meet the other sources of the batch: where
#   two clash, cmake/batch-compile compiles the later one on its own and says so in a note; give
#   such names a word of their source to keep the batch whole, or list the source in
#   cmake/compile-alone.txt (or set QUELLIN_COMPILE_ALONE on it in its CMakeLists.txt), which
#   compiles it on its own without first failing its batch.
# - given a precompiled header of the headers a quarter of its sources include themselves (the
#   standard library, GoogleTest, the engine's and the script runtime's headers; not a test's own
#   helpers), when it has more than one unit to compile.
# 0 puts all of a target's sources in one unit: a build that way shows every clash of names that
# some later batching could bring together.
set(QUELLIN_BATCH_SIZE 8 CACHE STRING "Sources per compiled unit of a batch build (0: one unit per target)")

# Set by a source before its includes without making it order-dependent: every header that reads
# it while being included sets and restores it itself (the script image the classes register in).
set(_QUELLIN_SELF_RESTORED_MACROS SCRIPTRT_IMAGE)
# Closes the last batch of a target (a name no source has).
set(_QUELLIN_END_OF_SOURCES "<end of sources>")

# The test programs' optimization level (and that of the targets their precompiled headers come
# from: a precompiled header serves only compiles with the flags it was made with).
function(_quellin_test_program_flags target)
  # A test's own code calls the engine (built at -O2) and checks; optimizing the large bodies
  # GoogleTest's macros expand to costs most of a test source's compile and gains nothing. -Og
  # compiles a test source in about three quarters of -O1's time (-O1 in two thirds of -O2's)
  # and still makes fair code of the engine's inline functions whose copy from a test object the
  # linker keeps. -O0 saves little more (a sixth) and leaves those copies unoptimized. Unlike
  # -O1, -Og drops an allocation whose result is unused, which is how a test calls operator new
  # to see it fail: -fno-allocation-dce keeps the call.
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Og -fno-allocation-dce>)
endfunction()

# quellin_build_faster(<target> [TEST_PROGRAM]) for a target made without the words below;
# TEST_PROGRAM gives it the test programs' optimization level too.
function(quellin_build_faster target)
  cmake_parse_arguments(Q "TEST_PROGRAM" "" "" ${ARGN})
  if(Q_TEST_PROGRAM)
    _quellin_test_program_flags(${target})
    set_property(TARGET ${target} PROPERTY QUELLIN_TEST_PROGRAM ON)
  endif()
  set_property(GLOBAL APPEND PROPERTY QUELLIN_FAST_TARGETS ${target})
  get_property(deferred GLOBAL PROPERTY QUELLIN_FAST_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY QUELLIN_FAST_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _quellin_build_faster_all)
  endif()
endfunction()

# What one source's preprocessor lines say: the headers it includes outside any #if, the macros it
# defines or undefines, and whether a macro is defined before an include (order-dependent).
function(_quellin_scan_source file)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*(include|if|ifdef|ifndef|endif|define|undef)[ \t<\"]")
  set(depth 0)
  set(includes)
  set(macros)
  set(defined_before FALSE)
  set(order_dependent FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"][^>\"]+[>\"])")
      if(defined_before)
        set(order_dependent TRUE)
      endif()
      if(depth EQUAL 0)
        list(APPEND includes "${CMAKE_MATCH_1}")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*if")
      math(EXPR depth "${depth} + 1")
    elseif(line MATCHES "^[ \t]*#[ \t]*endif")
      math(EXPR depth "${depth} - 1")
    elseif(line MATCHES "^[ \t]*#[ \t]*(define|undef)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND macros ${CMAKE_MATCH_2})
      if(NOT CMAKE_MATCH_2 IN_LIST _QUELLIN_SELF_RESTORED_MACROS)
        set(defined_before TRUE)
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES macros)
  set(scan_includes "${includes}" PARENT_SCOPE)
  set(scan_macros "${macros}" PARENT_SCOPE)
  set(scan_order_dependent ${order_dependent} PARENT_SCOPE)
endfunction()

# The file an include names, if it is a header of the source tree (or a standard or GoogleTest
# header, kept in its <> form); empty for anything else (system and generated headers).
function(_quellin_resolve_include out spelled from_dir roots)
  set(${out} "" PARENT_SCOPE)
  string(SUBSTRING "${spelled}" 1 -1 name)
  string(LENGTH "${name}" length)
  math(EXPR length "${length} - 1")
  string(SUBSTRING "${name}" 0 ${length} name)
  set(dirs ${roots})
  if(spelled MATCHES "^\"")
    list(PREPEND dirs ${from_dir})
  endif()
  foreach(dir IN LISTS dirs)
    if(EXISTS "${dir}/${name}" AND NOT IS_DIRECTORY "${dir}/${name}")
      file(STRINGS "${dir}/${name}" once REGEX "^#pragma once" LIMIT_COUNT 1)
      if(once)
        cmake_path(SET path NORMALIZE "${dir}/${name}")
        set(${out} "${path}" PARENT_SCOPE)
      endif()
      return()
    endif()
  endforeach()
  if(spelled MATCHES "^<" AND (NOT name MATCHES "[./]" OR name MATCHES "^g(test|mock)/g(test|mock)\\.h$"))
    set(${out} "${spelled}" PARENT_SCOPE)
  endif()
endfunction()

function(_quellin_build_faster_all)
  get_property(targets GLOBAL PROPERTY QUELLIN_FAST_TARGETS)
  # The sources known to clash with their batch, by absolute path.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/cmake/compile-alone.txt)
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/compile-alone.txt listed REGEX "^[^#]")
  set(compile_alone)
  foreach(line IN LISTS listed)
    string(STRIP "${line}" line)
    if(line)
      list(APPEND compile_alone ${PROJECT_SOURCE_DIR}/${line})
    endif()
  endforeach()
  set(_QUELLIN_COMPILE_ALONE ${compile_alone})
  # The source tree's include folders: the headers a precompiled header may name.
  set(roots ${PROJECT_SOURCE_DIR})
  foreach(target IN LISTS targets)
    foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(dirs ${target} ${property})
      if(NOT dirs)
        continue()
      endif()
      foreach(dir IN LISTS dirs)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${dir}" in_sources)
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${dir}" in_build)
        if(in_sources AND NOT in_build AND NOT dir MATCHES "\\$<")
          list(APPEND roots ${dir})
        endif()
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES roots)
  foreach(target IN LISTS targets)
    _quellin_build_faster_one(${target} "${roots}")
  endforeach()
  _quellin_share_test_headers(base)
  _quellin_share_test_headers(engine)
endfunction()

# What a test program's compiles share with those of the targets a shared header is made for:
# <out_links> is TRUE where one of <targets> links <wanted> (directly or through the libraries it
# links); <out_macros> lists which of the macros in <watched> the compiles define, from the
# targets' own definitions and options and those of everything they link.
function(_quellin_compile_traits out_links out_macros wanted watched)
  # Each entry: <1 if its usage requirements reach the compiles, else 0>|<target>. A library's
  # private dependencies are linked too, but their definitions and options stay its own.
  set(links FALSE)
  set(flags)
  set(queue)
  foreach(target IN LISTS ARGN)
    list(APPEND queue "1|${target}")
  endforeach()
  set(seen)
  while(queue)
    list(POP_FRONT queue entry)
    string(SUBSTRING "${entry}" 0 1 compiles)
    string(SUBSTRING "${entry}" 2 -1 current)
    if(current STREQUAL wanted)
      set(links TRUE)
    endif()
    if("${entry}" IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen "${entry}")
    get_target_property(type ${current} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    if(compiles)
      list(APPEND properties INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
      if(current IN_LIST ARGN AND NOT type STREQUAL "INTERFACE_LIBRARY")
        list(APPEND properties COMPILE_DEFINITIONS COMPILE_OPTIONS)
      endif()
    endif()
    foreach(property IN LISTS properties)
      get_target_property(values ${current} ${property})
      if(NOT values)
        continue()
      endif()
      if(NOT property MATCHES "LINK_LIBRARIES$")
        list(APPEND flags ${values})
        continue()
      endif()
      # What a target links privately reaches its own compiles only; a library's interface reaches
      # those of whoever links it.
      set(passes ${compiles})
      if(property STREQUAL "LINK_LIBRARIES" AND NOT current IN_LIST ARGN)
        set(passes 0)
      endif()
      foreach(item IN LISTS values)
        set(item_passes ${passes})
        # $<LINK_LIBRARY:FEATURE,name> (the script libraries' whole archives) names a target too;
        # $<LINK_ONLY:name> is linked without its usage requirements.
        if(item MATCHES "^\\$<LINK_LIBRARY:[^,]+,([^>]+)>$")
          set(item ${CMAKE_MATCH_1})
        elseif(item MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
          set(item ${CMAKE_MATCH_1})
          set(item_passes 0)
        endif()
        if(item AND NOT item MATCHES "[$<>]" AND NOT item MATCHES "^::@")
          list(APPEND queue "${item_passes}|${item}")
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(macros)
  foreach(macro IN LISTS watched)
    if(flags MATCHES "(^|;|-D)${macro}(=|;|$)" OR (macro STREQUAL "_REENTRANT" AND flags MATCHES "(^|;)-pthread(;|$)"))
      list(APPEND macros ${macro})
    endif()
  endforeach()
  set(${out_links} ${links} PARENT_SCOPE)
  set(${out_macros} "${macros}" PARENT_SCOPE)
endfunction()

# About 130 test programs made a precompiled header each, most of them of nearly the same headers
# (GoogleTest, the standard library, the script runtime's and the engine's most used ones), at
# 3-10 s apiece. Instead each kind of test program shares one, made once by a small object
# library with the test programs' flags:
# - engine: the programs that link the test support (and with it the whole engine); its header
#   holds what a tenth of all their sources include, the engine's headers too.
# - base: all others (programs below the engine, tools' tests, end-to-end tests running child
#   processes); only the standard library's and GoogleTest's headers, which all of them can use.
# <links> gives the object library the usage requirements (include folders, definitions) its kind
# of program has. A definition a program adds that one of these headers reads makes GCC refuse the
# shared header for that program's compiles (-Winvalid-pch says so in the build): such a program
# compiles as if without it, slower but right.
# The libraries each kind's shared header is made with: what its programs all link.
set(_QUELLIN_TEST_HEADERS_base GTest::gtest GTest::gmock)
set(_QUELLIN_TEST_HEADERS_engine quellin_test_support GTest::gtest GTest::gmock)
# Macros that headers in each kind's shared one read (the C library's threads, defined by some
# packages' flags; the image the script runtime's classes register in): a program whose compiles
# define one of them otherwise than its kind's shared header was made is refused that header by
# GCC (-Winvalid-pch), so it takes another kind's, makes its own, or has none.
set(_QUELLIN_TEST_HEADER_MACROS_base _REENTRANT)
set(_QUELLIN_TEST_HEADER_MACROS_engine _REENTRANT SCRIPTRT_IMAGE)

function(_quellin_share_test_headers kind)
  get_property(members GLOBAL PROPERTY QUELLIN_TEST_PCH_${kind}_TARGETS)
  get_property(counted GLOBAL PROPERTY QUELLIN_TEST_PCH_${kind}_HEADERS)
  get_property(sources GLOBAL PROPERTY QUELLIN_TEST_PCH_${kind}_SOURCES)
  if(NOT members OR NOT sources)
    return()
  endif()
  set(project_headers FALSE)
  if(kind STREQUAL "engine")
    set(project_headers TRUE)
  endif()
  set(donor quellin_test_headers_${kind})
  set(source ${PROJECT_BINARY_DIR}/QuellinTestHeaders/${kind}.cxx)
  file(CONFIGURE OUTPUT ${source} CONTENT "/* makes the precompiled header ${kind} test programs share (cmake/Quellin.cmake) */\n")
  add_library(${donor} OBJECT ${source})
  target_link_libraries(${donor} PRIVATE ${_QUELLIN_TEST_HEADERS_${kind}})
  _quellin_test_program_flags(${donor})
  _quellin_precompile(${donor} "${counted}" ${sources} 10 ${project_headers})
  foreach(member IN LISTS members)
    target_precompile_headers(${member} REUSE_FROM ${donor})
  endforeach()
endfunction()

function(_quellin_build_faster_one target roots)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batched 0)
  set(alone 0)
  set(cxx_sources 0)
  set(macros)
  set(counted)
  set(batch_sources)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" generated)
    get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} QUELLIN_COMPILE_ALONE)
    if(path IN_LIST _QUELLIN_COMPILE_ALONE)
      set(skip TRUE)
    endif()
    if(generated OR NOT EXISTS ${path})
      # Not there to read before the build: compiled on its own, as it is.
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES
                                  SKIP_PRECOMPILE_HEADERS ON)
      math(EXPR alone "${alone} + 1")
      continue()
    endif()
    _quellin_scan_source(${path})
    if(scan_order_dependent)
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES
                                  SKIP_PRECOMPILE_HEADERS ON)
      math(EXPR alone "${alone} + 1")
      continue()
    endif()
    # C sources stay out of the C++ batch files.
    if(skip OR path MATCHES "\\.c$")
      math(EXPR alone "${alone} + 1")
    else()
      math(EXPR batched "${batched} + 1")
      list(APPEND batch_sources "${source}")
      list(APPEND macros ${scan_macros})
    endif()
    if(path MATCHES "\\.c$")
      continue()
    endif()
    math(EXPR cxx_sources "${cxx_sources} + 1")
    cmake_path(GET path PARENT_PATH from_dir)
    set(seen)
    foreach(spelled IN LISTS scan_includes)
      _quellin_resolve_include(header "${spelled}" ${from_dir} "${roots}")
      # A test's helpers (in Tests/ folders) stay out: they would meet test sources written
      # without them.
      if(header AND NOT header IN_LIST seen AND NOT header MATCHES "/Tests/")
        list(APPEND seen "${header}")
        list(APPEND counted "${header}")
      endif()
    endforeach()
  endforeach()

  # Batches only where every source is linked anyway: in programs, object libraries, and the
  # script libraries (linked whole). In an ordinary library a batch would link all its sources
  # wherever one is needed.
  get_target_property(type ${target} TYPE)
  get_target_property(linked_whole ${target} QUELLIN_LINKED_WHOLE)
  set(units ${alone})
  if(QUELLIN_BATCH_BUILD AND (type MATCHES "^(EXECUTABLE|OBJECT_LIBRARY)$" OR linked_whole) AND batched GREATER 1)
    if(QUELLIN_BATCH_SIZE GREATER 0)
      math(EXPR units "${units} + (${batched} + ${QUELLIN_BATCH_SIZE} - 1) / ${QUELLIN_BATCH_SIZE}")
    else()
      math(EXPR units "${units} + 1")
    endif()
    set(before "")
    set(after "")
    list(REMOVE_DUPLICATES macros)
    foreach(macro IN LISTS macros)
      string(APPEND before "#pragma push_macro(\"${macro}\")\n")
      string(APPEND after "#undef ${macro}\n#pragma pop_macro(\"${macro}\")\n")
    endforeach()
    # The sources of a batch are included files to the compiler, which then warns of every test
    # fixture in an anonymous namespace as if a header declared it.
    target_compile_options(${target} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
    # The batch files are the project's own: each includes its sources in their order, so the
    # order of their static initializers (GoogleTest's order of tests in a whole run) stays as
    # the target lists them. A batch file is rewritten only when its text changes.
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(size ${QUELLIN_BATCH_SIZE})
    if(size EQUAL 0)
      set(size ${batched})
    endif()
    # A source compiled on its own keeps its place among the batches (it ends the batch before
    # it), so the order of static initializers, and with it the order in which global test
    # environments set up (a later one may register over an earlier one's fakes), stays the
    # target's order.
    set(ordered)
    set(text "")
    set(count 0)
    set(index 0)
    foreach(source IN LISTS sources ITEMS "${_QUELLIN_END_OF_SOURCES}")
      set(in_batch FALSE)
      if(source IN_LIST batch_sources)
        set(in_batch TRUE)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
        string(APPEND text "${before}#include \"${path}\"\n${after}\n")
        math(EXPR count "${count} + 1")
      endif()
      set(compiled_alone FALSE)
      if(NOT in_batch AND (source STREQUAL "${_QUELLIN_END_OF_SOURCES}" OR source MATCHES "\\$<"
                           OR source MATCHES "\\.(c|cc|cpp|cxx|o)$"))
        set(compiled_alone TRUE)
      endif()
      if(count GREATER 0 AND (count EQUAL size OR compiled_alone))
        set(file ${binary_dir}/QuellinBatches/${target}/batch_${index}.cxx)
        file(GENERATE OUTPUT ${file} CONTENT "/* the sources of one compiled unit (cmake/Quellin.cmake) */\n\n${text}")
        list(APPEND ordered ${file})
        set(text "")
        set(count 0)
        math(EXPR index "${index} + 1")
      endif()
      if(NOT in_batch AND NOT source STREQUAL "${_QUELLIN_END_OF_SOURCES}")
        list(APPEND ordered "${source}")
      endif()
    endforeach()
    math(EXPR units "${alone} + ${index}")
    set_property(TARGET ${target} PROPERTY SOURCES ${ordered})
  else()
    math(EXPR units "${units} + ${batched}")
  endif()

  if(NOT QUELLIN_PRECOMPILED_HEADERS OR cxx_sources LESS 1)
    return()
  endif()
  get_target_property(test_program ${target} QUELLIN_TEST_PROGRAM)
  if(test_program)
    # Test programs share one precompiled header per kind (see _quellin_share_test_headers): its
    # headers are counted over all of that kind's sources.
    _quellin_compile_traits(engine unused quellin_test_support "" ${target})
    set(kinds base)
    if(engine)
      # A program with a single unit gains nothing from a header of its own: where the engine's
      # shared one does not fit it, the base one may.
      set(kinds engine)
      if(units LESS 2)
        list(APPEND kinds base)
      endif()
    endif()
    set(kind "")
    foreach(candidate IN LISTS kinds)
      _quellin_compile_traits(unused own "" "${_QUELLIN_TEST_HEADER_MACROS_${candidate}}" ${target})
      _quellin_compile_traits(unused made "" "${_QUELLIN_TEST_HEADER_MACROS_${candidate}}"
                              ${_QUELLIN_TEST_HEADERS_${candidate}})
      if(own STREQUAL made)
        set(kind ${candidate})
        break()
      endif()
    endforeach()
  endif()
  if(test_program AND kind)
    set_property(GLOBAL APPEND PROPERTY QUELLIN_TEST_PCH_${kind}_TARGETS ${target})
    set_property(GLOBAL APPEND PROPERTY QUELLIN_TEST_PCH_${kind}_HEADERS ${counted})
    get_property(sources_so_far GLOBAL PROPERTY QUELLIN_TEST_PCH_${kind}_SOURCES)
    if(NOT sources_so_far)
      set(sources_so_far 0)
    endif()
    math(EXPR sources_so_far "${sources_so_far} + ${cxx_sources}")
    set_property(GLOBAL PROPERTY QUELLIN_TEST_PCH_${kind}_SOURCES ${sources_so_far})
    return()
  endif()
  if(units LESS 2 OR cxx_sources LESS 2)
    return()
  endif()
  # Headers a quarter of the C++ sources include (at least two of them).
  _quellin_precompile(${target} "${counted}" ${cxx_sources} 4 TRUE)
endfunction()

# Gives <target> a precompiled header of the headers in <counted> (one entry per source that
# includes it) that at least 1/<share> of <sources> sources include (and at least two), most
# included first; the standard library's before the rest. With <project_headers> FALSE only the
# standard library's and GoogleTest's headers are taken.
function(_quellin_precompile target counted sources share project_headers)
  math(EXPR needed "(${sources} + ${share} - 1) / ${share}")
  if(needed LESS 2)
    set(needed 2)
  endif()
  set(distinct)
  foreach(header IN LISTS counted)
    string(MAKE_C_IDENTIFIER "${header}" id)
    if(NOT DEFINED count_${id})
      set(count_${id} 0)
      list(APPEND distinct "${header}")
    endif()
    math(EXPR count_${id} "${count_${id}} + 1")
  endforeach()
  set(standard)
  set(others)
  foreach(header IN LISTS distinct)
    string(MAKE_C_IDENTIFIER "${header}" id)
    if(count_${id} GREATER_EQUAL needed)
      math(EXPR key "100000 - ${count_${id}}")
      if(header MATCHES "^<")
        list(APPEND standard "${key}|${header}")
      elseif(project_headers)
        list(APPEND others "${key}|${header}")
      endif()
    endif()
  endforeach()
  list(SORT standard)
  list(SORT others)
  set(entries)
  foreach(item IN LISTS standard others)
    string(REGEX REPLACE "^[0-9]+\\|" "" header "${item}")
    # The project's own headers by their name under the include root, not by absolute path: the
    # .gch and its dependency file then hold paths relative to the build folder, the same in every
    # checkout. With absolute paths a .gch the cache made in another checkout named that
    # checkout's headers, so after a header changed here the build never remade it.
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${header}" NORMALIZE under_root)
    if(under_root)
      cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      set(header "<${header}>")
    endif()
    # A standard header's closing > would end the expression early.
    string(REPLACE ">" "$<ANGLE-R>" header "${header}")
    list(APPEND entries "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  if(entries)
    target_precompile_headers(${target} PRIVATE ${entries})
  endif()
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
  quellin_build_faster(${name})
endfunction()

find_package(GTest REQUIRED)
include(GoogleTest)

# The project's data built once per test run by the fixture tests of Tests/Support (project_bundle,
# and project_bundle_vr for the VR form), read by the tests that name the fixture
# (Tests/Support/ProjectBundle.h).
set(QUELLIN_PROJECT_BUNDLE ${PROJECT_BINARY_DIR}/test-bundle)
set(QUELLIN_PROJECT_VR_BUNDLE ${PROJECT_BINARY_DIR}/test-bundle-vr)

# CTest runs each test in a process of its own, where what one test leaves behind (a setting
# still on, an object freed under a reference) never reaches the next. WholeProgram.<name> (label
# whole-program) also runs the program once with all its tests in one process, so that such a
# test fails the suite. quellin_tests adds it to every program but the END_TO_END ones: each of
# their tests plays the real programs in child processes with homes of their own, the part of the
# suite that costs most, and `make sanitize` runs them whole.
function(quellin_whole_program_test name)
  cmake_parse_arguments(Q "" "" "PROPERTIES;FIXTURES" ${ARGN})
  # The whole run goes at the same time as the program's single tests, and many tests name their
  # scratch folder after themselves under the temporary folder: a temporary folder of its own
  # keeps the two runs of one test out of each other's files. A short one, under /tmp as theirs
  # is, since some tests quote their scratch paths in messages that cut long text.
  string(MD5 scratch_key "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  string(SUBSTRING "${scratch_key}" 0 10 scratch_key)
  set(scratch /tmp/quellin-whole-${scratch_key})
  add_test(NAME WholeProgram.${name} COMMAND sh -c "mkdir -p '${scratch}' && exec \"$0\" --gtest_brief=1"
                                             $<TARGET_FILE:${name}>)
  set_tests_properties(WholeProgram.${name} PROPERTIES LABELS whole-program)
  if(Q_PROPERTIES)
    set_tests_properties(WholeProgram.${name} PROPERTIES ${Q_PROPERTIES})
  endif()
  if(Q_FIXTURES)
    set_tests_properties(WholeProgram.${name} PROPERTIES FIXTURES_REQUIRED "${Q_FIXTURES}")
  endif()
  set_property(TEST WholeProgram.${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION "TMPDIR=set:${scratch}")
endfunction()

# WholeProgram.<name>.WithoutMesa: the program whole with Mesa out of sight (an EGL vendor list
# that names no file) and CI unset, as on a machine without Mesa: its drawn tests must skip, and
# a fixture that goes on after its base's skip fails it by crashing. For programs whose fixtures
# derive from a drawn base.
function(quellin_without_mesa_test name)
  add_test(NAME WholeProgram.${name}.WithoutMesa
           COMMAND ${CMAKE_COMMAND} -E env --unset=CI __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl-vendor.json
                   $<TARGET_FILE:${name}> --gtest_brief=1)
  set_tests_properties(WholeProgram.${name}.WithoutMesa PROPERTIES LABELS whole-program)
endfunction()

# FIXTURES names the CTest fixtures every test of the program requires (FIXTURES_REQUIRED; the
# discovered tests' PROPERTIES cannot carry a list). A program that names project_bundle or
# project_bundle_vr gets the bundle's folder as QUELLIN_PROJECT_BUNDLE or QUELLIN_PROJECT_VR_BUNDLE.
# END_TO_END marks a program whose tests run the player or other programs in child processes: it
# gets no whole-program run in the suite (below).
function(quellin_tests name)
  cmake_parse_arguments(Q "TREE;END_TO_END" "" "DIRS;SOURCES;DEPENDS;PROPERTIES;FIXTURES" ${ARGN})
  set(tree)
  if(Q_TREE)
    set(tree TREE)
  endif()
  _quellin_collect(files tests ${tree} DIRS ${Q_DIRS} SOURCES ${Q_SOURCES})
  add_executable(${name} ${files})
  # Every test program also checks, after its last test, that each script class it built has every
  # byte of its object registered (Tests/Support/LayoutCheck).
  target_link_libraries(${name} PRIVATE ${Q_DEPENDS} quellin_test_layout_check GTest::gtest GTest::gtest_main
                        GTest::gmock)
  quellin_build_faster(${name} TEST_PROGRAM)
  # Discovery at test time keeps the build free of test runs. PROPERTIES go to every test found
  # (fixtures a program's tests need, their environment).
  if(Q_PROPERTIES)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${Q_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
  if(NOT Q_END_TO_END)
    quellin_whole_program_test(${name} PROPERTIES ${Q_PROPERTIES} FIXTURES ${Q_FIXTURES})
  endif()
  if(Q_FIXTURES)
    # Read by CTest after the discovered tests, which it lists in ${name}_TESTS.
    set(fixtures_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_fixtures.cmake)
    file(WRITE ${fixtures_file}
         "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES FIXTURES_REQUIRED \"${Q_FIXTURES}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${fixtures_file})
  endif()
  if(project_bundle IN_LIST Q_FIXTURES)
    target_compile_definitions(${name} PRIVATE QUELLIN_PROJECT_BUNDLE="${QUELLIN_PROJECT_BUNDLE}")
  endif()
  if(project_bundle_vr IN_LIST Q_FIXTURES)
    target_compile_definitions(${name} PRIVATE QUELLIN_PROJECT_VR_BUNDLE="${QUELLIN_PROJECT_VR_BUNDLE}")
  endif()
  if(project_bundle IN_LIST Q_FIXTURES OR project_bundle_vr IN_LIST Q_FIXTURES)
    # The fixture's programs, for a `ctest -R` after building this program alone.
    add_dependencies(${name} quellin-test-bundle quellin-content)
  endif()
endfunction()

# A benchmark program also runs once as the CTest BenchSmoke.<name> (label bench-smoke), each of its
# benchmarks for one iteration, so that a program that stops building, crashes or reports an error
# fails the suite. QUELLIN_BENCH_SMOKE=1 in its environment shrinks the benchmarks that fix their
# own iteration or frame counts (Benchmarks/BenchSmoke.h).
# Only the bench preset's build (QUELLIN_BENCHMARKS_MEASURED) is for measuring: the others compile
# the programs' own sources as the test programs are and link them without symbols, which their
# single runs do not need.
function(quellin_benchmark name)
  cmake_parse_arguments(Q "" "" "SOURCES;DEPENDS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${Q_SOURCES})
  target_link_libraries(${name} PRIVATE ${Q_DEPENDS} benchmark::benchmark benchmark::benchmark_main)
  # The programs' shared headers (Benchmarks/Bench*.h), also for programs that link no engine.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(NOT QUELLIN_BENCHMARKS_MEASURED)
    _quellin_test_program_flags(${name})
    target_link_options(${name} PRIVATE -Wl,--strip-all)
  endif()
  # Google Benchmark 1.7 takes the minimum time in seconds: at 0 each benchmark (each argument and
  # thread count) stops after its first iteration, unless it fixes its own iteration count.
  add_test(NAME BenchSmoke.${name} COMMAND ${name} --benchmark_min_time=0 --benchmark_repetitions=1)
  # A benchmark that skips with an error still exits 0.
  set_tests_properties(BenchSmoke.${name} PROPERTIES LABELS bench-smoke ENVIRONMENT QUELLIN_BENCH_SMOKE=1
                       FAIL_REGULAR_EXPRESSION "ERROR OCCURRED" TIMEOUT 600)
endfunction()

# Sources several benchmark programs build in, compiled once for all of them (an object library
# they name among their DEPENDS), with the benchmark programs' flags.
function(quellin_benchmark_objects name)
  cmake_parse_arguments(Q "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} OBJECT ${Q_SOURCES})
  target_link_libraries(${name} PUBLIC ${Q_DEPENDS})
  if(NOT QUELLIN_BENCHMARKS_MEASURED)
    _quellin_test_program_flags(${name})
  endif()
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
  set_property(TARGET ${name}_archive PROPERTY QUELLIN_LINKED_WHOLE ON)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_archive>")
endfunction()
