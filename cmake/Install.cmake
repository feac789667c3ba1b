# The installed package: cs2-host in bin/, the plug-in and the platform libraries in the
# project's library folder (CS2_LIBRARY_DIR), the
# public headers under include/cs2/, and a CMake package, so that an integrator can build a
# colour server or a test host with find_package(CS2RemAccess CONFIG). The targets' own
# install() calls sit beside their definitions; this file adds the package around them.
include(CMakePackageConfigHelpers)

set(CS2_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/CS2RemAccess)
get_target_property(plugin_name CS2_RemAccess NAME)
set(CS2_PLUGIN_FILE_NAME ${CMAKE_SHARED_MODULE_PREFIX}${plugin_name}${CMAKE_SHARED_MODULE_SUFFIX})

install(EXPORT CS2RemAccessTargets NAMESPACE CS2RemAccess:: DESTINATION ${CS2_PACKAGE_DIR} COMPONENT Development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/CS2RemAccessConfig.cmake.in
  ${PROJECT_BINARY_DIR}/CS2RemAccessConfig.cmake
  INSTALL_DESTINATION ${CS2_PACKAGE_DIR}
  PATH_VARS CS2_LIBRARY_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/CS2RemAccessConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/CS2RemAccessConfig.cmake ${PROJECT_BINARY_DIR}/CS2RemAccessConfigVersion.cmake
  DESTINATION ${CS2_PACKAGE_DIR} COMPONENT Development)
