# Shared build helpers for every module.

set(PELMORA_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources")

# Several checkouts of the same sources share one compiler cache.
find_program(PELMORA_CCACHE ccache)
if(PELMORA_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${PELMORA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

# CI builds every preset with warnings as errors (scripts/test.sh); a
# developer's build only reports them.
option(PELMORA_WERROR "Treat compiler warnings as errors" OFF)
if(PELMORA_WERROR)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
endif()

# The native tree of the bench preset goes without them: a benchmark's
# instructions are counted under valgrind, which cannot run a sanitized program.
option(PELMORA_SANITIZERS "Build the native tree under ASan and UBSan" ON)
if(PELMORA_NATIVE)
  if(PELMORA_SANITIZERS)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
  endif()
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
else()
  # One self-contained executable: no compiler runtime DLL travels with it.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501 WINVER=0x0501)
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
  # Run-time checks for the code no sanitizer sees: stack canaries, the C
  # library's checked copies and the C++ library's bounds assertions. A
  # fault stops the program at once instead of corrupting what follows.
  add_compile_options(-fstack-protector-strong)
  add_compile_definitions(_FORTIFY_SOURCE=2 _GLIBCXX_ASSERTIONS)
  add_link_options(-fstack-protector-strong)
  link_libraries(ssp)
  # Each tree links some two hundred programs, each with the whole program's
  # debug sections inside (40 to 100 MB apiece): 5 GB for the i686 tree and
  # 8 GB for the x86_64 one, which filled the disk of a machine that builds
  # both. They link without them (Wine's debugger is off in the tests, so
  # nothing reads them); the program keeps its own beside it (pl32.dbg,
  # PELMORA_KEEP_DEBUG).
  add_link_options($<$<NOT:$<BOOL:$<TARGET_PROPERTY:PELMORA_KEEP_DEBUG>>>:-Wl,--strip-debug>)
endif()

# pelmora_test(name SOURCES ... LIBS ...): a GoogleTest program registered with
# ctest; on Windows builds ctest runs it through the emulator (Wine).
function(pelmora_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gtest GTest::gtest_main)
  if(WIN32)
    target_link_options(${name} PRIVATE -mconsole)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  pelmora_gtest_run(${name})
  pelmora_win64_skips(${name})
endfunction()

# pelmora_gtest_run(name): marks a ctest test that runs a GoogleTest program
# (a pelmora_test, or a slice of one added with add_test). The label lets the
# Windows suite judge it by the framework's closing summary, not its exit
# code alone; under the emulator its time limit stretches.
function(pelmora_gtest_run name)
  set_property(TEST ${name} APPEND PROPERTY LABELS gtest)
  if(PELMORA_TEST_TIME_SCALE GREATER 1)
    # At the end of the directory, after any time limit of its own is set; a
    # deferred call reads its variables when it runs, so the name goes in as text.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL pelmora_emulated_test [[${name}]])")
  endif()
endfunction()

# pelmora_gtest_shards(name count): runs the test of the GoogleTest program
# `name` (test and program of one name, as pelmora_test makes them) as `count`
# slices (name, name_2, ...) through the framework's sharding, so a program
# whose cases take long on a busy machine stays far inside its limit.
function(pelmora_gtest_shards name count)
  get_test_property(${name} TIMEOUT seconds)
  get_test_property(${name} ENVIRONMENT environment)
  if(NOT environment)
    set(environment "")
  endif()
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "GTEST_TOTAL_SHARDS=${count}" "GTEST_SHARD_INDEX=0")
  math(EXPR last "${count} - 1")
  foreach(index RANGE 1 ${last})
    math(EXPR number "${index} + 1")
    add_test(NAME ${name}_${number} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}_${number} PROPERTIES TIMEOUT ${seconds} ENVIRONMENT "${environment}")
    set_property(TEST ${name}_${number} APPEND PROPERTY ENVIRONMENT "GTEST_TOTAL_SHARDS=${count}" "GTEST_SHARD_INDEX=${index}")
    pelmora_gtest_run(${name}_${number})
  endforeach()
endfunction()

# Where the tests run several times slower than the machine (the i686 build
# under the user-mode emulator, scripts/emu32.sh), their time limits stretch
# with them (the tests' own deadlines read PELMORA_TIME_SCALE), and a test
# program of the stage there (tests/i686-stage.txt) runs the cases its line
# names with "cases=".
set(PELMORA_TEST_TIME_SCALE 1 CACHE STRING "Multiplies the time limits of the tests")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/i686-stage.txt)
function(pelmora_emulated_test name)
  get_test_property(${name} TIMEOUT seconds)
  if(seconds)
    math(EXPR seconds "${seconds} * ${PELMORA_TEST_TIME_SCALE}")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${seconds})
  endif()
  file(STRINGS ${PROJECT_SOURCE_DIR}/tests/i686-stage.txt lines REGEX "^${name} +cases=")
  foreach(line IN LISTS lines)
    if(line MATCHES "^${name} +cases=([^ ]+)")
      set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=${CMAKE_MATCH_1}")
    endif()
  endforeach()
endfunction()

# pelmora_frame_program_test(name SOURCE file DIR subdir [TIMEOUT s]
#                            [PROGRAMS MACRO=target ...]): a test that runs the
# whole program in its own process on a demo (tests/support/frame_script.h).
# It carries the program's resources with their glyphs, lives in a directory
# of its own (the program reads fenwold.ini beside itself), is told where
# mkdemo, import32 and any further programs are, and has the display to itself.
function(pelmora_frame_program_test name)
  cmake_parse_arguments(T "" "SOURCE;DIR;TIMEOUT" "PROGRAMS" ${ARGN})
  set(rc ${PROJECT_SOURCE_DIR}/resources/pl32.rc)
  pelmora_test(${name} SOURCES ${T_SOURCE} ${rc} LIBS frame_script)
  # The glyphs' function comes with the shell, after the modules; a deferred
  # call reads its variables when it runs, so they go in as text now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL pelmora_attach_glyphs [[${name}]] [[${rc}]])")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${T_DIR})
  set(programs MKDEMO_EXE=mkdemo IMPORT32_EXE=import32 ${T_PROGRAMS})
  foreach(pair IN LISTS programs)
    string(REPLACE "=" ";" parts ${pair})
    list(GET parts 0 macro)
    list(GET parts 1 program)
    target_compile_definitions(${name} PRIVATE ${macro}="$<TARGET_FILE:${program}>")
    add_dependencies(${name} ${program})
  endforeach()
  set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  if(T_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
  # The resource compiler's includes are not tracked: the test's copy of the
  # program's resources follows every resource file they include.
  file(GLOB resources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.rc ${PROJECT_SOURCE_DIR}/resources/*.h)
  list(REMOVE_ITEM resources ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${resources})
endfunction()

# The x86_64 test build (for machines that cannot run 32-bit code) leaves out
# the cases listed in tests/win64_skips.cmake.
function(pelmora_win64_skips name)
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    include(${PROJECT_SOURCE_DIR}/tests/win64_skips.cmake)
    if(PELMORA_WIN64_SKIP_${name} STREQUAL "*")
      set_tests_properties(${name} PROPERTIES DISABLED TRUE)
    elseif(DEFINED PELMORA_WIN64_SKIP_${name})
      set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${PELMORA_WIN64_SKIP_${name}}")
    endif()
  endif()
endfunction()

# pelmora_fuzz(name SOURCES ... LIBS ... CORPUS dir): a fuzz target
# (LLVMFuzzerTestOneInput) linked with our replay-and-mutate driver. ctest runs
# the corpus plus a fixed number of seeded mutations, so every run is repeatable,
# stopped after a minute so a loaded machine shortens the run instead of
# reaching the test's limit (a failure names its seed and run either way).
function(pelmora_fuzz name)
  if(NOT PELMORA_NATIVE)
    return()  # fuzzing runs natively, under the sanitizers
  endif()
  cmake_parse_arguments(F "" "CORPUS;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz_driver.cpp)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_test(NAME ${name} COMMAND ${name} --runs=${F_RUNS} --max-seconds=60 ${F_CORPUS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# pelmora_program_library(lib): a static library that goes into pl32.exe. Its
# PUBLIC links name the lower libraries it calls (no library calls a higher
# one), so they link in order; window tests that need the whole program link
# the `program_libs` target.
function(pelmora_program_library lib)
  set_property(GLOBAL APPEND PROPERTY PELMORA_PROGRAM_LIBS ${lib})
endfunction()

# pelmora_part: the usual shape of a module's part — a portable library with
# its tests and fuzz targets, then on Windows the library around it with its
# tests.
#   PORTABLE lib  SOURCES ...  LIBS ...   TESTS ... (test program lib_tests)
#   [TEST_NAME name]  [TEST_LIBS ...]  (for the portable tests and fuzz targets)
#   FUZZ fuzz_x[:runs[:corpus]] ...   (tests/fuzz_x.cpp over tests/corpus/x)
#   WIN32 lib  WIN32_SOURCES ...  WIN32_LIBS ...  WIN32_TESTS ...
#   [WIN32_TEST_NAME name (default lib_tests)]  [WIN32_TEST_LIBS ...]
# The Windows library links the portable one; a part may have either half.
function(pelmora_part)
  cmake_parse_arguments(P "" "PORTABLE;WIN32;TEST_NAME;WIN32_TEST_NAME"
                        "SOURCES;LIBS;TESTS;TEST_LIBS;FUZZ;WIN32_SOURCES;WIN32_LIBS;WIN32_TESTS;WIN32_TEST_LIBS" ${ARGN})
  if(P_PORTABLE)
    add_library(${P_PORTABLE} STATIC ${P_SOURCES})
    target_include_directories(${P_PORTABLE} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${P_PORTABLE} PUBLIC ${P_LIBS})
    if(P_TESTS)
      if(NOT P_TEST_NAME)
        set(P_TEST_NAME ${P_PORTABLE}_tests)
      endif()
      pelmora_test(${P_TEST_NAME} SOURCES ${P_TESTS} LIBS ${P_PORTABLE} ${P_TEST_LIBS})
    endif()
    foreach(fuzz ${P_FUZZ})
      string(REPLACE ":" ";" fuzz_parts ${fuzz})
      list(GET fuzz_parts 0 fuzz_name)
      string(REGEX REPLACE "^fuzz_" "" corpus ${fuzz_name})
      set(runs "")
      list(LENGTH fuzz_parts fuzz_count)
      if(fuzz_count GREATER 1)
        list(GET fuzz_parts 1 fuzz_runs)
        if(fuzz_runs)
          set(runs RUNS ${fuzz_runs})
        endif()
      endif()
      if(fuzz_count GREATER 2)
        list(GET fuzz_parts 2 corpus)
      endif()
      pelmora_fuzz(${fuzz_name} SOURCES tests/${fuzz_name}.cpp LIBS ${P_PORTABLE} ${P_TEST_LIBS}
                   CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/corpus/${corpus} ${runs})
    endforeach()
  endif()
  if(P_WIN32 AND NOT PELMORA_NATIVE)
    add_library(${P_WIN32} STATIC ${P_WIN32_SOURCES})
    target_include_directories(${P_WIN32} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${P_WIN32} PUBLIC ${P_PORTABLE} ${P_WIN32_LIBS})
    if(P_WIN32_TESTS)
      if(NOT P_WIN32_TEST_NAME)
        set(P_WIN32_TEST_NAME ${P_WIN32}_tests)
      endif()
      # A test of the whole program links the program's group alone: the
      # part's library named beside it would be taken out of the group.
      if(program_libs IN_LIST P_WIN32_TEST_LIBS)
        set(test_libs ${P_WIN32_TEST_LIBS})
      else()
        set(test_libs ${P_WIN32} ${P_WIN32_TEST_LIBS})
      endif()
      pelmora_test(${P_WIN32_TEST_NAME} SOURCES ${P_WIN32_TESTS} LIBS ${test_libs})
    endif()
  endif()
endfunction()
