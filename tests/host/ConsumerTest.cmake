# Installs the build tree into a scratch prefix, builds tests/host/consumer against the
# installed package, and runs both it and the installed cs2-host.
# Needs BUILD_DIR, SOURCE_DIR, WORK_DIR, GENERATOR, CXX_COMPILER; SANITIZE may be empty.
include(${CMAKE_CURRENT_LIST_DIR}/LinkSnippet.cmake)
set(prefix ${WORK_DIR}/prefix)
set(consumer ${WORK_DIR}/consumer)
file(REMOVE_RECURSE ${WORK_DIR})

# Runs COMMAND; fails unless it exits 0 and, when given, its output matches EXPECT.
function(run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "EXPECT" "COMMAND")
  execute_process(COMMAND ${arg_COMMAND} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR (arg_EXPECT AND NOT output MATCHES "${arg_EXPECT}"))
    message(FATAL_ERROR "${arg_COMMAND}\nexited ${result}, wanted 0 and output matching \"${arg_EXPECT}\":\n${output}")
  endif()
  message(STATUS "${output}")
endfunction()

if(SANITIZE)
  set(flags -DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE} -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE})
endif()

run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
cs2_link_snippet(${SOURCE_DIR}/README.md ${WORK_DIR}/link-snippet.cmake)
run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/host/consumer -B ${consumer} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
    -DCS2_LINK_SNIPPET=${WORK_DIR}/link-snippet.cmake ${flags}
    # C++14 unless a target asks for more: the package's targets must ask for C++17 themselves.
    -DCMAKE_CXX_STANDARD=14)
run(COMMAND ${CMAKE_COMMAND} --build ${consumer})
run(COMMAND ${consumer}/my_host ${WORK_DIR}/consumer.db EXPECT "renderingIntent449 saturation INTENT_SATURATION")
# The installed host finds the installed plug-in beside it and reads what the consumer wrote.
run(COMMAND ${prefix}/bin/cs2-host --store ${WORK_DIR}/consumer.db get renderingIntent449
    EXPECT "saturation \\(2\\)")
