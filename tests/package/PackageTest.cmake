# Makes the Debian packages of the build tree with cpack and fails on any error lintian finds in
# them or on a changelog that does not name the version packaged. Then unpacks the runtime
# package alone into a scratch root and runs its cs2-host there, adds the -dev package and
# builds tests/host/consumer against it, and reads with cs2-host what the consumer wrote.
# Needs BUILD_DIR, SOURCE_DIR, WORK_DIR, GENERATOR, CXX_COMPILER, and PACKAGES: the package
# names, the runtime package first.
set(root ${WORK_DIR}/root)
set(consumer ${WORK_DIR}/consumer)
file(REMOVE_RECURSE ${WORK_DIR})

# Runs COMMAND with no library path of the caller's, so that only the run paths written into
# the unpacked binaries find their libraries; fails unless it exits 0 and, when given, its
# output matches EXPECT. OUTPUT names a variable that gets the output.
function(run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "EXPECT;OUTPUT" "COMMAND")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${arg_COMMAND}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR (arg_EXPECT AND NOT output MATCHES "${arg_EXPECT}"))
    message(FATAL_ERROR "${arg_COMMAND}\nexited ${result}, wanted 0 and output matching \"${arg_EXPECT}\":\n${output}${errors}")
  endif()
  if(output OR errors)
    message(STATUS "${output}${errors}")
  endif()
  if(arg_OUTPUT)
    set(${arg_OUTPUT} "${output}" PARENT_SCOPE)
  endif()
endfunction()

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

run(COMMAND lintian --fail-on error --tag-display-limit 0 ${debs})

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

list(SUBLIST debs 1 -1 others)
foreach(deb IN LISTS others)
  run(COMMAND dpkg-deb -x ${deb} ${root})
endforeach()
run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/host/consumer -B ${consumer} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${root}/usr
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
run(COMMAND ${CMAKE_COMMAND} --build ${consumer})
run(COMMAND ${consumer}/consumer ${WORK_DIR}/consumer.db EXPECT "renderingIntent449 saturation INTENT_SATURATION")
run(COMMAND ${root}/usr/bin/cs2-host --store ${WORK_DIR}/consumer.db show
    EXPECT "renderingIntent449 +449 +enumeration +saturation \\(2\\) +\\*")
