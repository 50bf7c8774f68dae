# Builds a small project outside the tree that uses the library, and runs
# its program. Run with cmake -P and:
#   MODE         subproject: the project does add_subdirectory(<tree>) and
#                is configured as a machine without a JDK sees it;
#                package: the lane's build is installed into a prefix and
#                the project does find_package(optasnap)
#   SOURCE_DIR   the tree; BUILD_DIR the lane's build (package mode)
#   WORK_DIR     scratch folder in the build tree, made afresh
#   GENERATOR MAKE_PROGRAM C_COMPILER CXX_COMPILER BUILD_TYPE NM
#   TOOLCHAIN_FILE, EMULATOR (items split by |), LINK_FLAGS (the program
#   is then linked as C++)   optional
cmake_minimum_required(VERSION 3.24)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/src)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/consumer_main.c DESTINATION ${WORK_DIR}/src)

cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
math(EXPR jobs "${cores} / 2")
if(jobs LESS 1)
  set(jobs 1)
endif()

set(args -S ${WORK_DIR}/src -B ${WORK_DIR}/build -G ${GENERATOR}
  -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_C_COMPILER=${C_COMPILER}
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
if(TOOLCHAIN_FILE)
  list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
if(LINK_FLAGS)
  list(APPEND args "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}" -DCONSUMER_LINK_AS_CXX=ON)
endif()

if(MODE STREQUAL "subproject")
  file(WRITE ${WORK_DIR}/src/CMakeLists.txt
"cmake_minimum_required(VERSION 3.24)
project(optasnap_subproject_user LANGUAGES C)
add_subdirectory(${SOURCE_DIR} optasnap)
add_executable(consumer consumer_main.c)
target_link_libraries(consumer PRIVATE optasnap)
")
  # No JDK: no JAVA_HOME, and the Java package is not to be found (the
  # javac of this machine sits in a folder that every search looks in).
  run("configure" ${CMAKE_COMMAND} -E env --unset=JAVA_HOME
      ${CMAKE_COMMAND} ${args} -DCMAKE_DISABLE_FIND_PACKAGE_Java=ON)
  if(run_output MATCHES "no jni.h")
    set(bridge c-only)
  elseif(run_output MATCHES "jni.h: the compiler's own")
    set(bridge jni)
  else()
    message(FATAL_ERROR "the configure found the JDK's jni.h:\n${run_output}")
  endif()
  # The library alone: tests, benchmarks, tools and the Java side stay out.
  foreach(part tests bench tools java)
    if(EXISTS ${WORK_DIR}/build/optasnap/${part})
      message(FATAL_ERROR "the subproject configured ${part}/")
    endif()
  endforeach()
elseif(MODE STREQUAL "package")
  run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
  file(WRITE ${WORK_DIR}/src/CMakeLists.txt
"cmake_minimum_required(VERSION 3.24)
project(optasnap_package_user LANGUAGES C)
find_package(optasnap 1.1 REQUIRED)
add_executable(consumer consumer_main.c)
target_link_libraries(consumer PRIVATE optasnap::optasnap)
if(CONSUMER_LINK_AS_CXX)
  enable_language(CXX)
  set_target_properties(consumer PROPERTIES LINKER_LANGUAGE CXX)
endif()
")
  if(TOOLCHAIN_FILE)
    # A cross toolchain searches its own root only: name the package folder.
    file(GLOB_RECURSE config ${WORK_DIR}/prefix/optasnapConfig.cmake)
    get_filename_component(config_dir "${config}" DIRECTORY)
    list(APPEND args -Doptasnap_DIR=${config_dir})
  else()
    list(APPEND args -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix)
  endif()
  run("configure" ${CMAKE_COMMAND} ${args})
else()
  message(FATAL_ERROR "MODE must be subproject or package")
endif()

run("build" ${CMAKE_COMMAND} --build ${WORK_DIR}/build --target consumer -j ${jobs})
if(MODE STREQUAL "subproject")
  # Without jni.h the library exports the C interface alone.
  run("the export check" ${SOURCE_DIR}/tools/check_exports.sh ${NM}
      ${WORK_DIR}/build/optasnap/liboptasnap.so ${SOURCE_DIR} ${bridge})
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
run("the program" ${emulator} ${WORK_DIR}/build/consumer)
message(STATUS "consumer: ${run_output}")
