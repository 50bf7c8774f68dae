# Test helpers: GoogleTest built from source (so every lane, the AArch64
# one included, links a matching copy), test executables and fuzz targets.
include(GoogleTest)

set(OPTASNAP_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${OPTASNAP_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(t gtest gtest_main gmock gmock_main)
  if(TARGET ${t})
    target_link_libraries(${t} PUBLIC opta_sanitize)
  endif()
endforeach()

#   opta_add_test(<name> SOURCES <files...> DEPS <targets...>)
function(opta_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} opta_test_support gmock gtest_main opta_warnings opta_sanitize)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 600)
endfunction()

#   opta_add_fuzzer(<name> SOURCES <files...> DEPS <targets...>
#                   [CORPUS <dirs...>] [SECONDS <n>])
# Built only in the sanitizer lane with clang; ctest runs each for a
# bounded time over its seed corpus.
function(opta_add_fuzzer name)
  cmake_parse_arguments(F "" "SECONDS" "SOURCES;DEPS;CORPUS" ${ARGN})
  if(NOT OPTASNAP_FUZZ)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_DEPS} opta_warnings opta_sanitize)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)  # fuzz_bytes.h
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # libFuzzer adds what it finds to the first folder: a scratch folder in
  # the build tree, so the committed seeds are only read.
  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus)
  file(MAKE_DIRECTORY ${scratch})
  set(corpus ${scratch})
  foreach(d ${F_CORPUS})
    if(EXISTS ${d})
      list(APPEND corpus ${d})
    endif()
  endforeach()
  add_test(NAME fuzz.${name}
    COMMAND ${name} -max_total_time=${F_SECONDS} -rss_limit_mb=2048
            -timeout=10 -print_final_stats=1 ${corpus})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

#   opta_add_fuzz_replay(<name> SOURCES <fuzz target files...> DEPS <targets...> DIR <folder>)
# A normal test in every lane that runs each file of <folder> (inputs a
# fuzz target once failed on) through the target's entry point.
function(opta_add_fuzz_replay name)
  cmake_parse_arguments(R "" "DIR" "SOURCES;DEPS" ${ARGN})
  opta_add_test(${name}
    SOURCES ${PROJECT_SOURCE_DIR}/tests/common/fuzz_replay_test.cpp ${R_SOURCES}
    DEPS ${R_DEPS})
  target_compile_definitions(${name} PRIVATE FUZZ_REPLAY_DIR="${R_DIR}")
endfunction()
