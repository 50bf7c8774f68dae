# Helpers that every subsystem folder uses to declare its library target.
#
#   opta_add_module(<name>
#       SOURCES <files...>          # always compiled
#       NEON_SOURCES <files...>     # compiled only for AArch64
#       SSE41_SOURCES <files...>    # compiled only for x86-64
#       DEPS <targets...>           # public dependencies (other modules)
#       PRIVATE_DEPS <targets...>)
#
# A module is a static library with position-independent code, hidden
# symbols by default, its public headers in <folder>/include and its
# internals in <folder>/src. Every module is linked whole into
# liboptasnap.so.

add_library(opta_warnings INTERFACE)
target_compile_options(opta_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wno-unused-parameter)

add_library(opta_sanitize INTERFACE)
if(OPTASNAP_SANITIZE AND OPTASNAP_TSAN)
  message(FATAL_ERROR "OPTASNAP_SANITIZE and OPTASNAP_TSAN exclude each other: one lane each")
endif()
if(OPTASNAP_SANITIZE)
  set(_opta_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  if(OPTASNAP_FUZZ)
    list(APPEND _opta_san -fsanitize=fuzzer-no-link)
  endif()
  target_compile_options(opta_sanitize INTERFACE ${_opta_san})
  target_link_options(opta_sanitize INTERFACE -fsanitize=address,undefined)
elseif(OPTASNAP_TSAN)
  target_compile_options(opta_sanitize INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(opta_sanitize INTERFACE -fsanitize=thread)
endif()

define_property(GLOBAL PROPERTY OPTA_MODULES
  BRIEF_DOCS "module targets linked into liboptasnap.so"
  FULL_DOCS "module targets linked into liboptasnap.so")

function(opta_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;NEON_SOURCES;SSE41_SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(srcs ${M_SOURCES})
  if(OPTASNAP_AARCH64)
    list(APPEND srcs ${M_NEON_SOURCES})
  endif()
  if(OPTASNAP_X86_64)
    list(APPEND srcs ${M_SSE41_SOURCES})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_DEPS} opta_sanitize
                                PRIVATE ${M_PRIVATE_DEPS} opta_warnings)
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  set_property(GLOBAL APPEND PROPERTY OPTA_MODULES ${name})
  # Tests reach a module's internals through <name>_internal.
  add_library(${name}_internal INTERFACE)
  target_include_directories(${name}_internal INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name}_internal INTERFACE ${name})
endfunction()

include(GNUInstallDirs)

function(opta_add_shared_library name)
  get_property(modules GLOBAL PROPERTY OPTA_MODULES)
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${name}_anchor.cpp)
  file(WRITE ${anchor} "// The shared library's objects come from its modules.\n")
  add_library(${name} SHARED ${anchor})
  set(map ${PROJECT_SOURCE_DIR}/cmake/exports.map)
  # Modules depend on one another, so linking them as libraries would name
  # some twice (whole and plain); pass every archive whole to the linker in
  # one group (CMake would fold repeated --whole-archive options).
  set(archives "")
  foreach(m ${modules})
    add_dependencies(${name} ${m})
    # The archives reach the linker as options only: name them as link
    # dependencies too, so a changed archive relinks the library.
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${m}>)
    string(APPEND archives " $<TARGET_FILE:${m}>")
    # Programs that link the shared library see the modules' public headers
    # (installed together under one include folder).
    target_include_directories(${name} INTERFACE
      $<BUILD_INTERFACE:$<TARGET_PROPERTY:${m},INTERFACE_INCLUDE_DIRECTORIES>>)
  endforeach()
  target_include_directories(${name} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_options(${name} PRIVATE "SHELL:-Wl,--whole-archive${archives} -Wl,--no-whole-archive")
  target_link_libraries(${name} PRIVATE opta_sanitize Threads::Threads)
  target_link_options(${name} PRIVATE -Wl,--version-script=${map})
  if(NOT OPTASNAP_SANITIZE AND NOT OPTASNAP_TSAN)
    # Sanitizer runtimes come with the executable, so only plain builds
    # insist that the library resolves every symbol itself.
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-z,defs)
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

find_package(Threads REQUIRED)
