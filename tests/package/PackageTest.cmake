# Makes the Debian packages of the build tree with cpack and fails on any error or warning
# lintian finds in them, on any tag at all about the manual page or the completion, or on a
# changelog that does not name the version packaged. Then unpacks the runtime package alone into a scratch root and
# runs its cs2-host and man on its manual page there, adds the -dev package and builds
# tests/host/consumer against it, and reads with cs2-host what the consumer wrote.
# Needs BUILD_DIR, SOURCE_DIR, WORK_DIR, GENERATOR, CXX_COMPILER, and PACKAGES: the package
# names, the runtime package first.
include(${SOURCE_DIR}/tests/host/Consumer.cmake)
set(root ${WORK_DIR}/root)
file(REMOVE_RECURSE ${WORK_DIR})

run(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/packages)

# One file for each package and no other: an install() without a component would make one more.
file(GLOB made ${WORK_DIR}/packages/*.deb)
list(LENGTH made made_count)
list(LENGTH PACKAGES wanted_count)
set(debs)
foreach(package IN LISTS PACKAGES)
  file(GLOB deb ${WORK_DIR}/packages/${package}_*.deb)
  list(LENGTH deb count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "wanted one package ${package}, cpack made: ${made}")
  endif()
  list(APPEND debs ${deb})
endforeach()
if(NOT made_count EQUAL wanted_count)
  message(FATAL_ERROR "wanted the packages ${PACKAGES}, cpack made: ${made}")
endif()

run(COMMAND lintian --fail-on error,warning --tag-display-limit 0 ${debs} OUTPUT tags)
# The manual page and the shell completion draw no tag at all, not even a warning.
if(tags MATCHES "[^\n]*(manual-page|manpage|groff|completion)[^\n]*")
  message(FATAL_ERROR "lintian on the manual page or the completion: ${CMAKE_MATCH_0}")
endif()

foreach(deb package IN ZIP_LISTS debs PACKAGES)
  run(COMMAND dpkg-deb --field ${deb} Version OUTPUT version)
  execute_process(COMMAND dpkg-deb --fsys-tarfile ${deb}
    COMMAND tar -xOf - ./usr/share/doc/${package}/changelog.gz
    COMMAND gzip -dc
    COMMAND dpkg-parsechangelog --file - --show-field Version
    OUTPUT_VARIABLE logged RESULTS_VARIABLE results)
  string(STRIP "${version}" version)
  string(STRIP "${logged}" logged)
  if(NOT logged STREQUAL version)
    message(FATAL_ERROR "${package} ${version}: its changelog's newest entry is \"${logged}\" (${results})")
  endif()
endforeach()

# The runtime package alone runs cs2-host and the plug-in, wherever it is unpacked.
list(GET debs 0 runtime)
run(COMMAND dpkg-deb -x ${runtime} ${root})
run(COMMAND ${CMAKE_COMMAND} -E env CS2_STORE=${WORK_DIR}/factory.db ${root}/usr/bin/cs2-host show
    EXPECT "renderingIntent449 +449 +enumeration +perceptual \\(0\\)")
# With its manual page, compressed as Debian keeps them, and its completion where bash-completion
# looks for it.
run(COMMAND man -l ${root}/usr/share/man/man1/cs2-host.1.gz EXPECT "renderingIntent449")
if(NOT EXISTS ${root}/usr/share/bash-completion/completions/cs2-host)
  message(FATAL_ERROR "the runtime package has no usr/share/bash-completion/completions/cs2-host")
endif()

list(SUBLIST debs 1 -1 others)
foreach(deb IN LISTS others)
  run(COMMAND dpkg-deb -x ${deb} ${root})
endforeach()
cs2_consumer(${root}/usr ${WORK_DIR})
run(COMMAND ${root}/usr/bin/cs2-host --store ${WORK_DIR}/consumer.db show
    EXPECT "renderingIntent449 +449 +enumeration +saturation \\(2\\) +\\*")
