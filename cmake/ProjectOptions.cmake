# Settings shared by every target of the project, applied per target.

set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Built and installed alike: programs in bin/, libraries and the plug-in in a folder of the
# project's own under the architecture's library folder (CS2_LIBRARY_DIR, relative to the
# prefix: lib/x86_64-linux-gnu/cs2-remaccess), found through a run path relative to the
# binary, so no machine path is written into one. The CMake package lies in the public
# library folder (CMAKE_INSTALL_LIBDIR), where find_package looks.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(CMAKE_INSTALL_LIBDIR lib)
endif()
set(CS2_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR}/cs2-remaccess)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${CS2_LIBRARY_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CS2_LIBRARY_DIR}")
# The store cs2-host uses where neither --store nor $CS2_STORE names one: in the working
# directory, or in the packages' build (./dev package) the system's store, in a folder the
# packages make for the group cs2.
set(CS2_SYSTEM_STORE /var/lib/cs2-remaccess/settings.db)
option(CS2_USE_SYSTEM_STORE "Open ${CS2_SYSTEM_STORE} where neither --store nor CS2_STORE names a store" OFF)
if(CS2_USE_SYSTEM_STORE)
  set(CS2_DEFAULT_STORE ${CS2_SYSTEM_STORE})
else()
  set(CS2_DEFAULT_STORE cs2-settings.db)
endif()
# Where a program finds the libraries and which store it opens by default, for the code
# that needs to know: the host, its documents, the store, the tests.
add_library(cs2_layout INTERFACE)
target_compile_definitions(cs2_layout INTERFACE
  CS2_LIBRARY_DIR="${CS2_LIBRARY_DIR}" CS2_DEFAULT_STORE="${CS2_DEFAULT_STORE}")
# Directories an install makes are 755 whatever the umask, as a Debian package needs them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(GNUInstallDirs)

# Warnings, and source paths relative to the repository root in __FILE__, so
# that reports name repository files and no machine path ends up in a binary.
# CS2_SANITIZE, when set, instruments every target: "address,undefined", "thread", or
# for fuzzing with clang "fuzzer-no-link,address,undefined". Findings end the program.
set(CS2_SANITIZE "" CACHE STRING "Sanitizers to build with (-fsanitize=...), empty for none")

# C++17 is a public compile feature, so that whoever links one of our targets, inside the
# project or against the installed package, compiles as C++17 too.
function(cs2_project_settings target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic
    $<$<BOOL:${CS2_WERROR}>:-Werror>
    "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/="
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/="
    # Full class descriptions in every object's debug information, so that the ABI
    # description of a library also holds the virtual tables of its interfaces.
    $<$<CXX_COMPILER_ID:GNU>:-femit-class-debug-always>)
  if(CS2_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=${CS2_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=${CS2_SANITIZE})
  endif()
endfunction()

# An object that lives in the library folder beside the platform libraries finds them through
# its own directory. Named so, the directory is the one the programs' run path names, and the
# loader looks for its subdirectories of hardware variants there only once.
function(cs2_in_library_directory target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
endfunction()

# A library of the host's that cs2-host loads by its file name, from the library folder, and reaches through
# the one function it exports (the version script EXPORTS names it): hidden symbols, every
# reference defined (where no sanitizer's runtime leaves its own to the program).
function(cs2_host_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPORTS" "SOURCES;LINKS")
  add_library(${target} MODULE ${arg_SOURCES})
  cs2_project_settings(${target})
  target_link_libraries(${target} PRIVATE ${arg_LINKS})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON LINK_DEPENDS ${arg_EXPORTS})
  target_link_options(${target} PRIVATE "-Wl,--version-script=${arg_EXPORTS}" "-Wl,-soname,$<TARGET_FILE_NAME:${target}>")
  if(NOT CS2_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
  cs2_in_library_directory(${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${CS2_LIBRARY_DIR} COMPONENT Runtime)
endfunction()

# The libraries' ABI version: the major version, and while that is 0 the minor one too,
# since a 0.x release may change the ABI (0.2 took the platform's internals out of it).
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(CS2_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
  set(CS2_SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

# A shared platform library: its public headers (PUBLIC_HEADERS, relative to its folder)
# are its faces, installed under include/cs2/platform/<folder>/; its SOURCES, in its src/,
# are private. Symbols are hidden unless KEZ_EXPORT (platform/KezExport.h) marks them, and
# so are the library's copies of standard templates (cmake/StandardLibraryCopies.map).
function(cs2_platform_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PUBLIC_HEADERS;SOURCES")
  add_library(${target} SHARED ${arg_SOURCES})
  add_library(CS2RemAccess::${target} ALIAS ${target})
  cs2_project_settings(${target})
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}/platform FILES ${arg_PUBLIC_HEADERS})
  target_include_directories(${target} PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/cs2/platform>)
  target_link_libraries(${target} PUBLIC kez_export)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${CS2_SOVERSION}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/StandardLibraryCopies.map)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/StandardLibraryCopies.map")
  cs2_in_library_directory(${target})
  install(TARGETS ${target} EXPORT CS2RemAccessTargets
    LIBRARY DESTINATION ${CS2_LIBRARY_DIR} COMPONENT Runtime NAMELINK_COMPONENT Development
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cs2/platform COMPONENT Development)
endfunction()
