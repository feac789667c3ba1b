# Fails unless the dynamic symbol table of PLUGIN defines exactly one symbol,
# GetVel2Module. Run as: cmake -DNM=<nm> -DPLUGIN=<file> -P CheckExports.cmake
execute_process(COMMAND "${NM}" -D --defined-only "${PLUGIN}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE problem RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PLUGIN}: ${problem}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
if(NOT names STREQUAL "GetVel2Module")
  message(FATAL_ERROR "the plug-in defines [${names}], expected [GetVel2Module] alone")
endif()
message(STATUS "the plug-in defines GetVel2Module alone")
