# What the tests that build the consumer against an installed package share: running a
# command checked, and building tests/host/consumer with the README's link snippet.

# run(COMMAND ... [EXPECT REGEX] [OUTPUT VAR]): runs COMMAND with no library path of the
# caller's, so that only the run paths written into installed binaries find their libraries;
# fails unless it exits 0 and, when given, its output matches EXPECT. OUTPUT names a
# variable that gets the output.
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

# cs2_consumer(PREFIX WORK [ARGS...]): builds tests/host/consumer in WORK/consumer against the
# package installed in PREFIX, with the cmake block of the README that follows its "<!-- link
# snippet" comment, word for word: a target or variable the README leaves out fails the
# build. The project is C++14 unless a target asks for more, so the package's targets must
# ask for C++17 themselves. ARGS go to the configure step. Then the consumer writes a rendering
# intent into WORK/consumer.db and checks the record the store keeps.
function(cs2_consumer prefix work)
  file(READ ${SOURCE_DIR}/README.md text)
  string(FIND "${text}" "<!-- link snippet" marker)
  if(marker EQUAL -1)
    message(FATAL_ERROR "README.md has no link snippet")
  endif()
  string(SUBSTRING "${text}" ${marker} -1 text)
  string(REGEX MATCH "```cmake\n(.*)" block "${text}")
  string(FIND "${CMAKE_MATCH_1}" "```" end)
  string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${end} snippet)
  file(WRITE ${work}/link-snippet.cmake "${snippet}")
  run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/host/consumer -B ${work}/consumer -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_STANDARD=14
      -DCS2_LINK_SNIPPET=${work}/link-snippet.cmake
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF ${ARGN})
  run(COMMAND ${CMAKE_COMMAND} --build ${work}/consumer)
  run(COMMAND ${work}/consumer/my_host ${work}/consumer.db EXPECT "renderingIntent449 saturation INTENT_SATURATION")
endfunction()
