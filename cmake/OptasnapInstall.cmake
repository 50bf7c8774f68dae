# Install rules: liboptasnap.so, the public headers of its modules (each
# module's include/ tree; the Android stand-ins excepted, whose functions
# the library keeps to itself) and a CMake package, so that another project
# can do find_package(optasnap) and link optasnap::optasnap.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(OPTASNAP_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/optasnap)

install(TARGETS optasnap EXPORT optasnapTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
get_property(_opta_modules GLOBAL PROPERTY OPTA_MODULES)
foreach(m ${_opta_modules})
  get_target_property(_dir ${m} SOURCE_DIR)
  if(m STREQUAL "opta_androidshim" OR NOT IS_DIRECTORY ${_dir}/include)
    continue()  # the app host keeps no public headers
  endif()
  install(DIRECTORY ${_dir}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endforeach()

install(EXPORT optasnapTargets NAMESPACE optasnap:: DESTINATION ${OPTASNAP_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/optasnapConfig.cmake.in
  ${PROJECT_BINARY_DIR}/optasnapConfig.cmake
  INSTALL_DESTINATION ${OPTASNAP_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/optasnapConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/optasnapConfig.cmake ${PROJECT_BINARY_DIR}/optasnapConfigVersion.cmake
  DESTINATION ${OPTASNAP_INSTALL_CMAKEDIR})
