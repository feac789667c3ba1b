# Debian packages of the installed tree, one for each install component, made by cpack in the
# build tree (./dev package): cs2-remaccess holds what runs (cs2-host, the plug-in, the platform
# libraries with the call log the others link, the README), cs2-remaccess-dev what a colour
# server or a test is built with (headers, the call log's too, the unversioned library links,
# the CMake package) and depends on the first. Each carries its own copyright
# and changelog; the changelog's newest entry names the version packaged. tests/package/ makes
# them from the test build, with the names in CS2_DEBIAN_PACKAGE_NAMES (the runtime one first).
set(CS2_DEBIAN_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
set(CS2_DEBIAN_BINARY_DIR ${PROJECT_BINARY_DIR}/debian)

# component  package  section
set(CS2_DEBIAN_PACKAGES
  Runtime     cs2-remaccess      misc
  Development cs2-remaccess-dev  libdevel)

set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "colour settings plug-in for a print controller, with its host
The plug-in publishes the access object through which a print controller's
colour server reads and writes its colour settings, kept in a persistent
settings store. The package also holds the platform libraries the plug-in
runs on (module framework, settings store, diagnostics, assertion service)
and cs2-host, which loads the plug-in and shows and changes the settings.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "colour settings plug-in for a print controller - development files
Headers of the platform libraries and of the persisted settings vocabulary,
the links to the libraries a linker uses, and the CMake package
CS2RemAccess, with which a colour server or a test host is built through
find_package(CS2RemAccess CONFIG).")

# The changelog as Debian keeps it, compressed at most and without a name or time of its own.
find_program(CS2_GZIP gzip REQUIRED)
file(MAKE_DIRECTORY ${CS2_DEBIAN_BINARY_DIR})
execute_process(COMMAND ${CS2_GZIP} -9nc ${CS2_DEBIAN_SOURCE_DIR}/changelog
  OUTPUT_FILE ${CS2_DEBIAN_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CS2_DEBIAN_SOURCE_DIR}/changelog)

set(CPACK_DEB_COMPONENT_INSTALL ON)
while(CS2_DEBIAN_PACKAGES)
  list(POP_FRONT CS2_DEBIAN_PACKAGES component package section)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section})
  install(FILES ${CS2_DEBIAN_SOURCE_DIR}/copyright ${CS2_DEBIAN_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  list(APPEND CS2_DEBIAN_PACKAGE_NAMES ${package})
endwhile()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cs2-remaccess)
set(CPACK_PACKAGE_VENDOR "cs2-remaccess authors")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "cs2-remaccess authors <maintainers@cs2-remaccess.example>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SOURCE cs2-remaccess)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The libraries lie in a folder of the package's own, which the loader reaches through the
# binaries' run paths only: no shlibs file and no ldconfig trigger. The maintainer scripts
# make the system user cs2 and the folder of the system's store, and take them at a purge.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS adduser)
get_filename_component(CS2_SYSTEM_STORE_DIR ${CS2_SYSTEM_STORE} DIRECTORY)
foreach(script postinst postrm)
  configure_file(${CS2_DEBIAN_SOURCE_DIR}/${script}.in ${CS2_DEBIAN_BINARY_DIR}/${script} @ONLY)
  list(APPEND CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CS2_DEBIAN_BINARY_DIR}/${script})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/cs2-remaccess
  COMPONENT Runtime)
include(CPack)
